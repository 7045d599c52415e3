// Building and committing numbers over a numbering rule of our own.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/DateTime.h"
#include "common/Exceptions.h"
#include "persist/Numbering.h"
#include "persist/NumberingRule.h"

namespace korva {
namespace {

using test::TCounterStore;
using test::TTestField;
using test::TTestRule;

// The message of the error of class E that `run` raises; fails the test otherwise.
template <class E>
std::string ErrorOf(const std::function<void()>& run) {
  // The E handler is tried before the std::exception one, so an error of class E is matched there
  // even if E derives from std::exception. Any other standard error becomes a test failure that
  // shows its what() text, and the empty string is returned so the comparison fails too.
  try {
    run();
  } catch (const E& e) {
    return e.Message();
  } catch (const std::exception& e) {
    ADD_FAILURE() << "unexpected error class: " << e.what();
    return {};
  }
  ADD_FAILURE() << "no error raised";
  return {};
}

// Each test gets a fresh counter store and rule. The three field pointers stay null until
// MakeBarCodeRule runs, and then point at fields owned by rule_.
class NumberingTest : public ::testing::Test {
 protected:
  // "TJ" + date + 4-digit sequence counting per prefix and date, with the pieces
  // computed in an order other than their positions.
  void MakeBarCodeRule() {
    // Arguments here and below are position, computation order and then the piece's own values, so
    // the prefix sits first but is computed last.
    prefix_ = &rule_.Fixed(1, 3, "TJ");
    date_ = &rule_.Date(2, 1, EncodeDate(2024, 5, 1));
    // Position 3, computed second, four digits wide, counted in store_, with the fields at
    // positions 1 and 2 kept in its mask. So "TJ" plus the date selects the counter.
    seq_ = &rule_.Sequence(3, 2, 4, store_, {1, 2});
  }

  TCounterStore store_;
  TTestRule rule_;
  TTestField* prefix_ = nullptr;
  TTestField* date_ = nullptr;
  TTestField* seq_ = nullptr;
};

TEST_F(NumberingTest, RefusesInvalidRulesAndRulesWithoutFields) {
  MakeBarCodeRule();
  // The rule number is checked before any field is computed (no calcs) and before the fields are
  // reordered.
  rule_.ruleNo = -1;
  EXPECT_EQ(ErrorOf<ENumberingError>([&] { BuildNumber(rule_); }), "规则编号 -1 无效");
  EXPECT_EQ(prefix_->calcs + date_->calcs + seq_->calcs, 0);
  EXPECT_EQ(rule_.Positions(), (std::vector<int>{1, 2, 3}));

  // A rule with no fields fails both when building and when committing, with a different message
  // from each.
  TTestRule empty;
  empty.ruleNo = 15;
  EXPECT_EQ(ErrorOf<ENumberingError>([&] { BuildNumber(empty); }), "编号规则 15 中没有域");
  EXPECT_EQ(ErrorOf<ENumberingError>([&] { CommitNumber(empty); }), "规则中没有域");
  // Business errors, so handlers testing for that family catch them.
  EXPECT_THROW(CommitNumber(empty), EBusinessException);
}

TEST_F(NumberingTest, BuildsAndCommitsOneNumber) {
  MakeBarCodeRule();
  // No row exists yet for the mask, so the sequence starts at 1 and is zero-padded to its width of
  // 4: "TJ" + "20240501" + "0001".
  EXPECT_EQ(BuildNumber(rule_), "TJ202405010001");
  EXPECT_EQ(rule_.Positions(), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(seq_->mask, "TJ20240501****");
  // The raw sequence value is kept unpadded; this text is what a commit later stores.
  EXPECT_EQ(seq_->GetSeqText(), "1");
  EXPECT_TRUE(store_.rows.empty()) << "building must not store the counter";

  // The commit stores the built value under the mask, so the next build reads 1 and yields 0002.
  CommitNumber(rule_);
  EXPECT_EQ(store_.rows, (std::map<std::string, int>{{"TJ20240501****", 1}}));
  EXPECT_EQ(BuildNumber(rule_), "TJ202405010002");
}

TEST_F(NumberingTest, ASequenceThatOutgrowsItsFieldIsRefused) {
  MakeBarCodeRule();
  // 9998 + 1 = 9999 still fits four digits; the following 10000 needs five and is refused.
  store_.rows["TJ20240501****"] = 9998;
  EXPECT_EQ(BuildNumber(rule_), "TJ202405019999");
  CommitNumber(rule_);
  const std::string message = ErrorOf<ENumberingError>([&] { BuildNumber(rule_); });
  EXPECT_NE(message.find("10000"), std::string::npos) << message;
  EXPECT_NE(message.find("超出域长度 4 位"), std::string::npos) << message;
  // The refused build leaves the stored counter at its last committed value.
  EXPECT_EQ(store_.rows.at("TJ20240501****"), 9999);  // nothing stored
}

TEST_F(NumberingTest, ComputesInCalcOrderAndJoinsInPositionOrder) {
  // Position 1 copies the date at position 3; it can only see the date because the
  // date is computed first.
  TTestField& date = rule_.Date(3, 1, EncodeDate(2023, 12, 31));
  rule_.Sequence(2, 3, 3, store_, {1});
  rule_.Copy(1, 2, 8, date);
  // Swapping the first and third entries shows that the build orders the fields itself and does
  // not depend on the order they were added in.
  std::swap(rule_.RuleFields()[0], rule_.RuleFields()[2]);

  // Joined by position: the copy "20231231" + the sequence "001" + the date "20231231".
  EXPECT_EQ(BuildNumber(rule_), "2023123100120231231");
  EXPECT_EQ(rule_.Positions(), (std::vector<int>{1, 2, 3}));
  // After the build the fields are sorted by position, so index 1 is the sequence. Only position 1
  // is kept in its mask, leaving 8 characters, and the 3 + 8 remaining become asterisks.
  EXPECT_EQ(rule_.RuleFields()[1]->Mask(), "20231231***********");
}

TEST_F(NumberingTest, MaskKeepsOnlyTheFieldsNamedForTheSequence) {
  struct Case {
    const char* name;
    std::vector<TMaskFieldEntry> entries;
    std::string mask;
  };
  // An entry pairs a sequence position with a field position. Only entries whose first number is
  // the sequence's own position 3 count, and naming the sequence itself masks nothing.
  const std::vector<Case> cases = {
      {"no mask fields", {}, "**************"},
      {"prefix only", {{3, 1}}, "TJ************"},
      {"prefix and date", {{3, 1}, {3, 2}}, "TJ20240501****"},
      {"the sequence itself", {{3, 3}}, "**************"},
      {"entry of another sequence", {{5, 1}, {5, 2}}, "**************"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TCounterStore store;
    TTestRule rule;
    rule.Fixed(1, 1, "TJ");
    rule.Date(2, 2, EncodeDate(2024, 5, 1));
    TTestField& seq = rule.Sequence(3, 3, 4, store);
    seq.maskFields = c.entries;
    // Each case uses a new store, so every build yields the same number and only the mask differs.
    EXPECT_EQ(BuildNumber(rule), "TJ202405010001");
    EXPECT_EQ(seq.mask, c.mask);
  }
}

TEST_F(NumberingTest, IsMaskFieldMatchesBothPositions) {
  MakeBarCodeRule();
  seq_->maskFields = {{3, 1}, {2, 2}};
  EXPECT_TRUE(IsMaskField(*seq_, *prefix_));
  // The entry {2, 2} names position 2 but belongs to a sequence at position 2, so both numbers
  // must match.
  EXPECT_FALSE(IsMaskField(*seq_, *date_)) << "entry belongs to a sequence at position 2";
  EXPECT_FALSE(IsMaskField(*seq_, *seq_));
  seq_->maskFields.clear();
  EXPECT_FALSE(IsMaskField(*seq_, *prefix_));
}

TEST_F(NumberingTest, CountsSeparatelyPerMaskText) {
  // The date separates the counts; a field left out of the mask does not.
  TTestField& date = rule_.Date(1, 1, EncodeDate(2024, 5, 1));
  rule_.Sequence(2, 2, 3, store_, {1});
  TCounterStore sharedStore;
  TTestRule shared;
  TTestField& sharedDate = shared.Date(1, 1, EncodeDate(2024, 5, 1));
  // This sequence has no mask fields, so its mask is all asterisks (8 + 3 = 11) and a single
  // counter serves every date.
  shared.Sequence(2, 2, 3, sharedStore);

  std::vector<std::string> perDate, single;
  for (TDateTime day : {EncodeDate(2024, 5, 1), EncodeDate(2024, 5, 1), EncodeDate(2024, 5, 2)}) {
    date.date = sharedDate.date = day;
    perDate.push_back(BuildNumber(rule_));
    CommitNumber(rule_);
    single.push_back(BuildNumber(shared));
    CommitNumber(shared);
  }
  EXPECT_EQ(perDate, (std::vector<std::string>{"20240501001", "20240501002", "20240502001"}));
  // The shared counter keeps counting across the date change, so 2 May gets 003 rather than 001.
  EXPECT_EQ(single, (std::vector<std::string>{"20240501001", "20240501002", "20240502003"}));
  EXPECT_EQ(store_.rows, (std::map<std::string, int>{{"20240501***", 2}, {"20240502***", 1}}));
  EXPECT_EQ(sharedStore.rows, (std::map<std::string, int>{{"***********", 3}}));
}

TEST_F(NumberingTest, WritesAFieldTextOnlyWhenItChanges) {
  MakeBarCodeRule();
  // Set beforehand to the value the build computes, so the build finds nothing to change.
  prefix_->text = "TJ";
  BuildNumber(rule_);
  EXPECT_EQ(prefix_->textWrites, 0);
  EXPECT_EQ(date_->textWrites, 1);
  // The sequence field: asterisks, then its value.
  EXPECT_EQ(seq_->textWrites, 2);
  BuildNumber(rule_);
  // The date is unchanged on the second build and is not written again, while the sequence is
  // written twice on every build.
  EXPECT_EQ(date_->textWrites, 1);
  EXPECT_EQ(seq_->textWrites, 4);
}

TEST_F(NumberingTest, OnlyTheFirstSequenceInPositionOrderCounts) {
  rule_.Fixed(1, 1, "A");
  // The later sequence is computed first, yet position decides which one counts.
  TTestField& second = rule_.Sequence(4, 2, 2, store_, {4, 1});
  TTestField& first = rule_.Sequence(2, 3, 3, store_, {2, 1});
  rule_.Fixed(3, 4, "-");

  EXPECT_EQ(BuildNumber(rule_), "A001-**");
  EXPECT_EQ(rule_.Positions(), (std::vector<int>{1, 2, 3, 4}));
  // The mask keeps only position 1 ("A") and turns the 3 + 1 + 2 other characters, including the
  // "-", into asterisks.
  EXPECT_EQ(first.mask, "A******");
  EXPECT_EQ(second.mask, "");
  // The second sequence is left with no mask and only asterisks as its text.
  EXPECT_EQ(second.text, "**");

  // Both are committed: the first is stored, the second has no value.
  EXPECT_EQ(ErrorOf<ENumberingError>([&] { CommitNumber(rule_); }), "顺序号为空");
  // The first sequence's counter is stored before the second fails, and that row is kept.
  EXPECT_EQ(store_.rows, (std::map<std::string, int>{{"A******", 1}}));
}

TEST_F(NumberingTest, RuleWithoutSequenceRecomputesItsLastField) {
  TTestField& last = rule_.Fixed(2, 1, "X");
  TTestField& first = rule_.Fixed(1, 2, "AB");
  first.mask = last.mask = "old";
  // With no sequence in the rule, the last field by position is computed a second time and its
  // mask cleared. Other fields keep what they held.
  EXPECT_EQ(BuildNumber(rule_), "ABX");
  EXPECT_EQ(last.mask, "");
  EXPECT_EQ(last.calcs, 2);
  EXPECT_EQ(first.mask, "old");
  EXPECT_EQ(first.calcs, 1);
  CommitNumber(rule_);  // nothing to store
  // Nothing at all reaches the store, not even a lookup.
  EXPECT_TRUE(store_.journal.empty());
}

TEST_F(NumberingTest, SaveSeqCounterRefusesMissingValueOrMask) {
  struct Case {
    std::string seqText, mask, message;
  };
  // The value is checked before the mask, so when both are empty the empty-value message wins.
  for (const Case& c : {Case{"", "TJ****", "顺序号为空"}, Case{"7", "", "掩码号为空"},
                        Case{"", "", "顺序号为空"}}) {
    SCOPED_TRACE(c.message + " [" + c.seqText + "|" + c.mask + "]");
    TCounterStore store;
    TTestRule rule;
    TTestField& seq = rule.Sequence(1, 1, 4, store);
    seq.seqText = c.seqText;
    seq.mask = c.mask;
    EXPECT_EQ(ErrorOf<ENumberingError>([&] { SaveSeqCounter(seq); }), c.message);
    // The checks happen before the store is touched.
    EXPECT_TRUE(store.journal.empty());
  }
}

TEST_F(NumberingTest, CommitWithoutBuildFailsOnTheMissingMask) {
  MakeBarCodeRule();
  seq_->seqText = "12";
  // The sequence has a value, but the mask is set only by a build, so the commit stops on it.
  EXPECT_EQ(ErrorOf<ENumberingError>([&] { CommitNumber(rule_); }), "掩码号为空");
}

TEST_F(NumberingTest, SaveSeqCounterInsertsThenUpdatesEachInItsOwnTransaction) {
  MakeBarCodeRule();
  seq_->mask = "M***";
  seq_->seqText = "41";
  SaveSeqCounter(*seq_);
  // The second save finds the row the first one inserted, so it updates the row instead of
  // inserting a new one.
  seq_->seqText = "0042";  // leading zeros are still the decimal 42
  SaveSeqCounter(*seq_);
  EXPECT_EQ(store_.journal,
            (std::vector<std::string>{"Find M***", "Begin", "Insert M***=41", "Commit", "Find M***",
                                      "Begin", "Update M***=42", "Commit"}));
  EXPECT_EQ(store_.rows, (std::map<std::string, int>{{"M***", 42}}));
}

TEST_F(NumberingTest, NonNumericSeqTextIsAConversionError) {
  // Trailing letters, a decimal point and a value beyond the int range are all refused.
  for (const char* text : {"12a", "abc", "1.5", "99999999999"}) {
    SCOPED_TRACE(text);
    TCounterStore store;
    TTestRule rule;
    TTestField& seq = rule.Sequence(1, 1, 4, store);
    seq.mask = "****";
    seq.seqText = text;
    EXPECT_THROW(SaveSeqCounter(seq), EConvertError);
    EXPECT_TRUE(store.rows.empty());
    // The text is parsed after the lookup but before any transaction begins, so a failure leaves
    // nothing to roll back.
    EXPECT_EQ(store.journal, (std::vector<std::string>{"Find ****"})) << "no transaction begun";
  }
}

TEST_F(NumberingTest, FailedCounterWriteRollsBackAndKeepsEarlierCounters) {
  rule_.Sequence(1, 1, 2, store_);
  TTestField& second = rule_.Sequence(2, 2, 2, store_);
  // Both sequences have no mask fields. The build counts only the first, at position 1, whose mask
  // is "****" (2 + 2 characters).
  BuildNumber(rule_);
  // The host may give the second sequence a value of its own; storing it fails.
  second.mask = "B-**";
  second.seqText = "5";
  store_.rows["B-**"] = 4;
  store_.failingMasks = {"B-**"};

  EXPECT_EQ(ErrorOf<EDatabaseError>([&] { CommitNumber(rule_); }), "disk I/O error");
  // The first counter was committed in its own transaction and survives. The failed update is
  // rolled back, leaving B-** at 4.
  EXPECT_EQ(store_.rows, (std::map<std::string, int>{{"****", 1}, {"B-**", 4}}));
  EXPECT_EQ(store_.journal.back(), "Rollback");
}

}  // namespace
}  // namespace korva
