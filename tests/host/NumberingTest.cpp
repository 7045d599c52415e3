/*
 * Tests the host numbering rules. A rule is loaded from HostNumberRules and HostNumberFields
 * through the pool with a clock. BuildNumber reserves the next sequence value in HostSeqCounters
 * under a mask key, and CommitNumber stores it. Rule 15 from the schema gives date digits followed
 * by a four-digit sequence, counted per mask, so each day starts again at 1. The fixture's clock
 * reads today_, so a test can move the day between draws and check the counter rows by mask.
 */
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "common/Exceptions.h"
#include "host/HostDb.h"
#include "host/HostFixture.h"
#include "host/HostNumbering.h"
#include "persist/Numbering.h"

namespace korva::host::test {
namespace {

class NumberingTest : public HostDbTest {
 protected:
  // A clock the test moves by hand.
  TClock Clock() {
    // Captures this, so each call reads today_ as it is at that moment; a test changes the day
    // just by assigning today_.
    return [this] { return today_; };
  }
  // Each call loads a new rule object from the database, so it starts from the stored counters and
  // not from another object's state.
  std::unique_ptr<THostNumberingRule> Rule(int ruleNo) {
    return THostNumberingRule::Load(*pool_, ruleNo, Clock());
  }
  // BuildNumber then CommitNumber, as the registration does.
  static std::string Draw(THostNumberingRule& rule) {
    std::string number = BuildNumber(rule);
    CommitNumber(rule);
    return number;
  }
  // The mask is spliced into the SQL text, so it must not contain a quote.
  std::string Counter(const std::string& mask) {
    return Query("select CounterValue from HostSeqCounters where CounterMask = '" + mask + "'");
  }

  TDateTime today_ = EncodeDate(2024, 5, 6);
};

TEST(NumberDate, FormatsTheDatePartsAndKeepsOtherCharacters) {
  const TDateTime when = EncodeDateTime({2024, 5, 6, 7, 8, 9, 0});
  struct Case {
    const char* format;
    const char* text;
  };
  for (const Case& c : {Case{"yyMMdd", "240506"}, Case{"yyyy-MM-dd", "2024-05-06"},
                        Case{"HHmmss", "070809"}, Case{"Xyy/M", "X24/M"}, Case{"", ""}})
    EXPECT_EQ(FormatNumberDate(when, c.format), c.text) << c.format;
}

TEST_F(NumberingTest, BarCodesCountPerDay) {
  auto rule = Rule(15);
  EXPECT_EQ(Draw(*rule), "2405060001");
  EXPECT_EQ(Draw(*rule), "2405060002");
  // A new date changes the date digits and so the mask key; the new key has no counter yet and
  // starts at 1.
  today_ = EncodeDate(2024, 5, 7);
  EXPECT_EQ(Draw(*rule), "2405070001");
  // Going back to the first day resumes that mask's counter, which stood at 2, so this draw gives
  // sequence 3.
  today_ = EncodeDate(2024, 5, 6);
  EXPECT_EQ(Draw(*rule), "2405060003");
  EXPECT_EQ(Counter("240506****"), "3");
  EXPECT_EQ(Counter("240507****"), "1");
  // A rule loaded afresh goes on from the stored counters.
  EXPECT_EQ(Draw(*Rule(15)), "2405060004");
}

TEST_F(NumberingTest, ADayWithAllItsNumbersUsedIsRefusedAndNothingStored) {
  // Seeds the counter one below the four-digit limit: the first draw takes 9999, and the next
  // would need 10000, five digits, making an 11-character number.
  Exec("insert into HostSeqCounters (CounterMask, CounterValue) values ('240506****', 9998)");
  auto rule = Rule(15);
  EXPECT_EQ(Draw(*rule), "2405069999");
  try {
    Draw(*rule);
    ADD_FAILURE() << "a number of 11 characters was issued";
  } catch (const ENumberingError& e) {
    // The message must carry the field-width text and the mask key; the counter stays at 9999
    // because the refused draw stores nothing.
    EXPECT_NE(std::string(e.what()).find("超出域长度 4 位"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("240506****"), std::string::npos) << e.what();
  }
  EXPECT_EQ(Counter("240506****"), "9999");
  // the next day counts afresh
  today_ = EncodeDate(2024, 5, 7);
  // A new date means a new mask key, so the same rule object can go on drawing after the refusal.
  EXPECT_EQ(Draw(*rule), "2405070001");
}

TEST_F(NumberingTest, SequenceWithoutMaskFieldsIsSharedByAllNumbers) {
  // Rule 7's fields are inserted out of order but come out ordered by field number: K, a
  // four-digit year, then a three-digit sequence. The sequence has an empty mask-position list, so
  // its key is stars over all eight characters and one counter serves every year.
  Exec("insert into HostNumberRules values (7, 'shared');"
       "insert into HostNumberFields values (7, 3, 1, 3, 4, '', ''), (7, 1, 3, 1, 1, 'K', ''), "
       "(7, 2, 2, 4, 2, 'yyyy', '')");
  auto rule = Rule(7);
  EXPECT_EQ(Draw(*rule), "K2024001");
  // The year digits change but the key does not, so the count goes on to 002.
  today_ = EncodeDate(2025, 1, 1);
  EXPECT_EQ(Draw(*rule), "K2025002");
  EXPECT_EQ(Counter("********"), "2");
}

TEST_F(NumberingTest, SequenceIsReservedWhenTheNumberIsBuilt) {
  auto first = Rule(15);
  auto second = Rule(15);
  // BuildNumber itself raises the stored counter, so a second rule object loaded separately gets
  // the next value before the first has committed.
  EXPECT_EQ(BuildNumber(*first), "2405060001");
  EXPECT_EQ(Counter("240506****"), "1") << "reserved before any commit";
  EXPECT_EQ(BuildNumber(*second), "2405060002");
  // Committing the older number does not take the counter back.
  CommitNumber(*first);
  EXPECT_EQ(Counter("240506****"), "2");
  CommitNumber(*second);
  EXPECT_EQ(Counter("240506****"), "2");
  // The first object's next build follows the stored counter and gets 3, and its sequence field
  // holds that reserved text.
  EXPECT_EQ(BuildNumber(*first), "2405060003");
  EXPECT_EQ(first->RuleFields().back()->GetSeqText(), "3");
}

TEST_F(NumberingTest, CommitStoresACounterThatWentMissing) {
  auto rule = Rule(15);
  BuildNumber(*rule);
  Exec("delete from HostSeqCounters");
  // The counter row was deleted between build and commit; the commit writes it again with the
  // reserved value.
  CommitNumber(*rule);
  EXPECT_EQ(Counter("240506****"), "1");
}

TEST_F(NumberingTest, TwoThreadsNeverDrawTheSameNumber) {
  constexpr int kPerThread = 50;
  std::vector<std::string> drawn[2];
  std::string errors[2];
  auto work = [&](int t) {
    try {
      // Each thread loads its own rule object. Errors are caught into errors[t], because an
      // exception escaping a std::thread would call std::terminate.
      auto rule = Rule(15);  // operators of this thread's own connection
      for (int i = 0; i < kPerThread; ++i) drawn[t].push_back(Draw(*rule));
    } catch (const std::exception& e) {
      errors[t] = e.what();
    }
  };
  std::thread a(work, 0), b(work, 1);
  a.join();
  b.join();
  EXPECT_EQ(errors[0], "");
  EXPECT_EQ(errors[1], "");
  std::set<std::string> all(drawn[0].begin(), drawn[0].end());
  all.insert(drawn[1].begin(), drawn[1].end());
  // 100 distinct numbers, starting at 0001 and ending at 0100, with the counter at 100, means the
  // two threads shared one sequence with no duplicate.
  EXPECT_EQ(all.size(), 2u * kPerThread);
  EXPECT_EQ(*all.begin(), "2405060001");
  EXPECT_EQ(*all.rbegin(), "2405060100");
  EXPECT_EQ(Counter("240506****"), "100");
}

TEST_F(NumberingTest, UnknownRuleIsInvalid) {
  auto rule = Rule(99);
  // An unknown rule number loads without throwing, into an object with RuleNo -1 and no fields;
  // only BuildNumber refuses it.
  EXPECT_EQ(rule->RuleNo(), -1);
  EXPECT_TRUE(rule->RuleFields().empty());
  try {
    BuildNumber(*rule);
    ADD_FAILURE() << "built a number";
  } catch (const ENumberingError& e) {
    EXPECT_STREQ(e.what(), "规则编号 -1 无效");
  }
}

TEST_F(NumberingTest, BrokenFieldDefinitionsAreRefusedOnLoading) {
  struct Case {
    const char* field;
    const char* message;
  };
  const Case cases[] = {
      {"(8, 1, 1, 2, 3, 'x', '')", "Numbering rule 8, field 1: unknown field kind 3"},
      {"(8, 2, 1, 2, 4, '', '1;x;')", "Numbering rule 8, field 2: bad mask position 'x'"},
  };
  for (const Case& c : cases) {
    // Each case replaces rule 8's fields; insert or ignore keeps the rule row left by the previous
    // case from clashing.
    Exec(std::string("delete from HostNumberFields where RuleNo = 8;"
                     "insert or ignore into HostNumberRules values (8, 'broken');"
                     "insert into HostNumberFields values ") + c.field);
    try {
      // Loading must throw, naming the rule and field numbers: the fifth value in each row is the
      // field kind and the last is the mask-position list.
      Rule(8);
      ADD_FAILURE() << c.field;
    } catch (const EHostError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

TEST_F(NumberingTest, FieldsOtherThanSequencesHaveNoCounter) {
  auto rule = Rule(15);
  // Only fields of kind kSeqField own a counter; every other field of rule 15 must return null
  // from Counter.
  for (INumberField* field : rule->RuleFields())
    EXPECT_EQ(field->Counter() != nullptr, field->FieldKind() == kSeqField) << field->Position();
}

}  // namespace
}  // namespace korva::host::test
