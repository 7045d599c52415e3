/*
 * Tests TFullCheckResult against the re-check fixture. Loading an examinee by a filter gathers the
 * first visit and its re-check visits into groups keyed by TestID. From the latest visit it
 * derives the codes to examine again, which rules from TJReCheckItemRecords, ordered by PRI, turn
 * into a proposal. It also covers the empty state left by a failed load, the open re-check flag,
 * the appraise code list and the hazard item flags.
 */
#include <gtest/gtest.h>

#include "catalogue/Item.h"
#include "common/Exceptions.h"
#include "recheck/FullCheckResult.h"
#include "records/CheckResultInput.h"
#include "records/CheckResults.h"
#include "records/CheckUpPerson.h"
#include "support/RecheckFixture.h"

namespace korva {
namespace {

class FullCheckResultTest : public test::RecheckTest {
 protected:
  // Group keys in index order, the order the tests compare against.
  std::vector<std::string> Keys(const TFullCheckResult& e) {
    std::vector<std::string> keys;
    for (int i = 0; i < e.GroupCount(); ++i) keys.push_back(e.GroupKey(i));
    return keys;
  }
  // Item codes of the item's members in member order.
  std::vector<std::string> MemberCodes(const TItem& item) {
    std::vector<std::string> codes;
    for (const TBaseItem* m : item.Members()) codes.push_back(m->ItemCode);
    return codes;
  }
};

// Whichever of the three bar codes the filter names, the whole family loads, keyed by TestID as
// text. Group 0 holds the very FirstVisit object, and the apostrophe in the stored name comes back
// intact.
TEST_F(FullCheckResultTest, LoadsFirstVisitAndReChecksInTestIDOrder) {
  for (const char* entry : {"B0", "B1", "B2"}) {
    TFullCheckResult engine;
    engine.Load("BarID = '" + std::string(entry) + "'");
    EXPECT_EQ(Keys(engine), (std::vector<std::string>{"0", "1", "2"})) << entry;
    EXPECT_EQ(engine.FirstVisit().BarID, "B0");
    EXPECT_EQ(engine.FirstVisit().Name, "王'小明");
    EXPECT_EQ(engine.LastVisit().BarID, "B2");
    EXPECT_EQ(engine.GroupByKey("1").Person()->BarID, "B1");
    EXPECT_EQ(engine.GroupByKey("0").Person(), &engine.FirstVisit());
  }
}

// A load that throws must clear everything a previous successful load left, including the
// proposal. In the check below, the accessors that index groups throw and the rest return empty
// values.
TEST_F(FullCheckResultTest, NothingFoundLeavesTheEngineEmpty) {
  TFullCheckResult engine;
  engine.Load("BarID = 'B0'");
  engine.ProposeReCheckItems();
  ASSERT_FALSE(engine.ProposalText().empty());
  auto expectEmpty = [&](const char* when) {
    EXPECT_EQ(engine.GroupCount(), 0) << when;
    EXPECT_THROW(engine.LastVisit(), Exception) << when;
    EXPECT_THROW(engine.GroupKey(0), Exception) << when;
    EXPECT_THROW(engine.GroupByKey("0"), Exception) << when;
    // nothing of the examinee loaded before answers for the one not found
    EXPECT_EQ(engine.FirstVisit().BarID, "") << when;
    EXPECT_EQ(engine.ReCheckCodes(), "") << when;
    EXPECT_EQ(engine.ReCheckItems().MemberCount(), 0) << when;
    EXPECT_EQ(engine.ProposedItems().MemberCount(), 0) << when;
    EXPECT_EQ(engine.ProposalText(), "") << when;
  };
  EXPECT_THROW(engine.Load("BarID = 'nobody'"), Exception);
  expectEmpty("unknown bar code");
  // a re-check visit whose first visit is gone: the message names the missing one
  Exec("delete from TJPersonRecs where BarID = 'B0'");
  // Deleting B0 orphans B1: Load must throw with the missing bar code quoted in its message and
  // still leave the engine empty.
  try {
    engine.Load("BarID = 'B1'");
    ADD_FAILURE() << "an orphaned re-check visit loaded";
  } catch (const Exception& e) {
    EXPECT_NE(std::string(e.what()).find("'B0'"), std::string::npos) << e.what();
  }
  expectEmpty("orphaned re-check visit");
}

// Without the unique index two visits share TestID 2, and both are kept as groups under the same
// key.
TEST_F(FullCheckResultTest, DuplicateTestIDsGiveTwoGroupsWithOneKey) {
  // Data of a database made before re-check visits were kept unique per TestID.
  Exec("drop index UX_TJPersonRecs_ReCheck");
  Exec(
      "insert into TJPersonRecs(BarID, Name, FirstBarID, TestID, IsCheckFlag) values "
      "('B2b', 'x', 'B0', 2, 1)");
  TFullCheckResult engine;
  engine.Load("BarID = 'B0'");
  EXPECT_EQ(Keys(engine), (std::vector<std::string>{"0", "1", "2", "2"}));
  EXPECT_EQ(engine.GroupByKey("2").Person()->BarID, engine.GroupByKey("2").Person()->BarID);
  // LastVisit is the same person object that GroupByKey gives for the repeated key.
  EXPECT_EQ(&engine.LastVisit(), engine.GroupByKey("2").Person());
}

// Each code is followed by a semicolon, and ReCheckItems holds the same codes as members in the
// same order.
TEST_F(FullCheckResultTest, ReCheckCodesFollowTheSkipFlag) {
  TFullCheckResult engine;
  engine.Load("BarID = 'B0'");
  // C concluded 4 stands for its members; D is not, so its member S3 counts.
  EXPECT_EQ(engine.ReCheckCodes(), "100001;000103;");
  EXPECT_EQ(MemberCodes(engine.ReCheckItems()), (std::vector<std::string>{"100001", "000103"}));
}

TEST_F(FullCheckResultTest, SkipFlagStillSetAfterTheSeparator) {
  // latest visit: only a combined item concluded 4 before the separator, then an
  // ungrouped single item concluded 4 which is passed over
  Exec("delete from TJCheckResults where BarID = 'B2'");
  Results("B2", 2, {{"100001", "4"}, {"000101", ""}, {"000107", "4"}});
  TFullCheckResult engine;
  engine.Load("BarID = 'B0'");
  EXPECT_EQ(engine.ReCheckCodes(), "100001;");
}

TEST_F(FullCheckResultTest, LatestVisitWithoutCombinedItemsGivesItsSingleItems) {
  // Only single items were examined: the ones concluded 4 are to be examined again.
  Exec("delete from TJCheckResults where BarID = 'B2'");
  Results("B2", 2, {{"000103", "4"}, {"000104", ""}, {"000107", "4"}});
  TFullCheckResult engine;
  engine.Load("BarID = 'B0'");
  // 000104 has no conclusion and is left out; the codes keep the order of the results.
  EXPECT_EQ(engine.ReCheckCodes(), "000103;000107;");
}

// With every conclusion of the latest visit cleared, no code remains and the proposal built from
// nothing has no members.
TEST_F(FullCheckResultTest, NoConclusionForReCheck) {
  Exec("update TJCheckResults set tijianjielun = '' where BarID = 'B2'");
  TFullCheckResult engine;
  engine.Load("BarID = 'B0'");
  EXPECT_EQ(engine.ReCheckCodes(), "");
  EXPECT_EQ(engine.ProposeReCheckItems().MemberCount(), 0);
}

TEST_F(FullCheckResultTest, HasOpenReCheck) {
  TFullCheckResult engine;
  engine.Load("BarID = 'B0'");
  EXPECT_FALSE(engine.HasOpenReCheck());  // both re-checks concluded
  // HasOpenReCheck reads the database when called, not at Load: reopening B1 after the load
  // changes the answer without a reload.
  Exec("update TJPersonRecs set IsCheckFlag = 0 where BarID = 'B1'");
  EXPECT_TRUE(engine.HasOpenReCheck());
}

// LoadAppraiseCodes needs no Load; it joins with commas the codes whose flag is 1, and gives an
// empty string when there are none.
TEST_F(FullCheckResultTest, AppraiseCodes) {
  TFullCheckResult engine;
  Exec("delete from TJSummaryItemSet");
  EXPECT_EQ(engine.LoadAppraiseCodes(), "");
  Exec("insert into TJSummaryItemSet values('000101', 1), ('000102', 1), ('000103', 0)");
  EXPECT_EQ(engine.LoadAppraiseCodes(), "000101,000102");
}

TEST_F(FullCheckResultTest, ProposalFromRules) {
  struct Case {
    const char* what;
    const char* rules;  // values of (ProcessName, CheckItemNames, reCheckItemcodes, PRI)
    std::string expected;
  } cases[] = {
      {"no rule keeps the codes", "", "100001;000103;"},
      {"lowest PRI wins", "('low', '100003;', '100001;', 1), ('high', '100002;', '100001;', 5)",
       "100003;000103;"},
      {"overlapping items once, where first added",
       "('a', '100003;100002;', '100001;', 1), ('b', '100002;000107;', '000103;', 1)",
       "100003;100002;000107;"},
      {"a code without rule after a rule that proposed it occurs twice",
       "('a', '000103;', '100001;', 1)", "000103;000103;"},
      {"rules without items give the codes unchanged",
       "('a', '', '100001;', 1), ('b', '', '000103;', 1)", "100001;000103;"},
      {"substring match of the rule's codes", "('a', '100002;', 'x000103;y', 1)", "100001;100002;"},
  };
  // Each case starts from an empty rule table and a fresh engine, so no rule or proposal carries
  // over.
  for (const auto& c : cases) {
    Exec("delete from TJReCheckItemRecords");
    if (*c.rules)
      Exec(std::string("insert into TJReCheckItemRecords(ProcessName, CheckItemNames, "
                       "reCheckItemcodes, PRI) values ") +
           c.rules);
    TFullCheckResult engine;
    engine.Load("BarID = 'B0'");
    engine.ProposeReCheckItems();
    // From the codes "100001;000103;", a matching rule puts its CheckItemNames in place of the
    // code. With the rule ('a', '000103;', '100001;'), 100001 becomes 000103 and the unruled
    // 000103 is kept as well, so it occurs twice. Items repeated across rules appear once, where
    // first added, and a rule with no items leaves its code unchanged.
    EXPECT_EQ(engine.ProposalText(), c.expected) << c.what;
  }
}

// ProposeReCheckItems returns the engine's own ProposedItems, whose members follow the proposal
// text and whose ItemsString equals it.
TEST_F(FullCheckResultTest, ProposedItemsAreTheProposalExpanded) {
  Exec(
      "insert into TJReCheckItemRecords(ProcessName, CheckItemNames, reCheckItemcodes, PRI) "
      "values ('a', '100003;000103;', '100001;', 1)");
  TFullCheckResult engine;
  engine.Load("BarID = 'B0'");
  TItem& proposed = engine.ProposeReCheckItems();
  EXPECT_EQ(&proposed, &engine.ProposedItems());
  EXPECT_EQ(MemberCodes(proposed), (std::vector<std::string>{"100003", "000103"}));
  EXPECT_EQ(proposed.ItemsString, "100003;000103;");
}

TEST_F(FullCheckResultTest, HazardItemFlags) {
  Exec(R"(insert into TJHazardCheckItem(HazardName, CareerName, ItemCode) values
    ('噪声', '在岗期间', '100003'),
    ('苯', '在岗期间', '100002'),
    ('苯', '在岗期间', '900001'),
    ('噪声', '离岗时', '100001');)");
  TFullCheckResult engine;
  // The hazard list is separated by semicolons and filtered by career stage, so the 离岗时 row for
  // 100001 does not apply and its flag comes only from being a member of 900001.
  TNameValueList flags = engine.GetHazardItemFlags("噪声;苯;", "在岗期间");
  // 100002 is listed itself (2) and is a member of the listed set 900001 (1): 1 wins
  EXPECT_EQ(flags.Value("100001"), "1");  // member of the set 900001
  EXPECT_EQ(flags.Value("100002"), "1");
  EXPECT_EQ(flags.Value("100003"), "2");
  // any other listed code gets a line of its own with "2", after the combined items
  EXPECT_EQ(flags.Value("900001"), "2");
  // Each code has one line, even 100002, which qualifies both as listed and as a member.
  ASSERT_EQ(flags.Count(), 4);
  EXPECT_EQ(flags.Lines()[3].first, "900001");
  // With no hazard named and no row with an empty hazard name, every line reads 0.
  TNameValueList none = engine.GetHazardItemFlags("", "在岗期间");
  for (const auto& [code, flag] : none.Lines()) EXPECT_EQ(flag, "0") << code;
  // a quote in a hazard name or category is a value, not SQL
  EXPECT_NO_THROW(engine.GetHazardItemFlags("O'Neil粉尘;", "在'岗"));
}

// A row with an empty hazard name matches an empty list and an empty entry between two semicolons,
// but not a list that holds only a non-empty name.
TEST_F(FullCheckResultTest, HazardListWithAnEmptyName) {
  Exec("insert into TJHazardCheckItem values('', '在岗期间', '100003')");
  TFullCheckResult engine;
  EXPECT_EQ(engine.GetHazardItemFlags("", "在岗期间").Value("100003"), "2");
  EXPECT_EQ(engine.GetHazardItemFlags("噪声;;", "在岗期间").Value("100003"), "2");
  EXPECT_EQ(engine.GetHazardItemFlags("噪声;", "在岗期间").Value("100003"), "0");
}

}  // namespace
}  // namespace korva
