// Samples of a visit against the embedded database.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "catalogue/Samples.h"
#include "common/DateTime.h"
#include "common/Exceptions.h"
#include "support/SchemaDb.h"

namespace korva {
namespace {

class SamplesTest : public test::SchemaDbTest {
 protected:
  void AddSample(const std::string& barID, const std::string& sampleID, int testID, int typeID,
                 const std::string& inputTime,
                 const std::string& sampleDT = "2024-05-01 07:00:00") {
    Exec(
        "insert into TJSamples (BarID, SampleID, SampleDT, InPutTime, TestID, SampleTypeID) "
        "values ('" +
        barID + "', '" + sampleID + "', '" + sampleDT + "', '" + inputTime + "', " +
        std::to_string(testID) + ", " + std::to_string(typeID) + ");");
  }

  static std::string ErrorOf(const std::function<void()>& run) {
    try {
      run();
    } catch (const Exception& e) {
      return e.Message();
    }
    ADD_FAILURE() << "no error raised";
    return {};
  }
};

// The winner is the greatest InPutTime among rows matching bar B1, test 1 and type 3, whatever the
// insert order: 10:00:00 beats 09:59:59 and 08:00:00. The later rows below differ in one key each
// and must be filtered out.
TEST_F(SamplesTest, FindLatestSampleIDTakesTheLatestInputOfTheVisitTestAndType) {
  AddSample("B1", "S-early", 1, 3, "2024-05-01 08:00:00");
  AddSample("B1", "S-latest", 1, 3, "2024-05-01 10:00:00");
  AddSample("B1", "S-middle", 1, 3, "2024-05-01 09:59:59");
  // Later, but of another examination number, type or visit.
  AddSample("B1", "X-test0", 0, 3, "2024-05-02 08:00:00");
  AddSample("B1", "X-type4", 1, 4, "2024-05-02 08:00:00");
  // B10 checks that the bar code must match in full; a prefix match is not enough.
  AddSample("B10", "X-bar", 1, 3, "2024-05-02 08:00:00");

  TSamples samples(*pool_);
  // Seeding a value shows that the out parameter is overwritten with the found sample number.
  std::string sampleID = "stale";
  // The arguments run bar code, test number, out sample number, then sample type.
  samples.FindLatestSampleID("B1", 1, sampleID, 3);
  EXPECT_EQ(sampleID, "S-latest");
  // The object is also filled from the row it found.
  EXPECT_EQ(samples.BarID, "B1");
  EXPECT_EQ(samples.TestID, 1);
  EXPECT_EQ(samples.SampleTypeID, 3);
  EXPECT_EQ(FormatDateTime(samples.InPutTime), "2024-05-01 10:00:00");
  // The condition stays on the object afterwards, with type, test and bar in that order and the
  // newest input first.
  EXPECT_EQ(samples.GetWhere(),
            "SampleTypeID = 3 and TestID = 1 and BarID = 'B1' Order by InputTime Desc");

  // The same object can be reused. The test 0 row, dated a day later, is found once the test
  // number changes.
  samples.FindLatestSampleID("B1", 0, sampleID, 3);
  EXPECT_EQ(sampleID, "X-test0");
}

// When no row matches, the out text is cleared, not left as "stale".
TEST_F(SamplesTest, FindLatestSampleIDWithoutMatchYieldsEmptyText) {
  AddSample("B1", "S1", 1, 3, "2024-05-01 08:00:00");
  TSamples samples(*pool_);
  struct Case {
    const char* barID;
    int testID, typeID;
  };
  for (const Case& c : {Case{"B2", 1, 3}, Case{"B1", 2, 3}, Case{"B1", 1, 4}, Case{"", 1, 3},
                        Case{"B1' or '1'='1", 1, 3}}) {
    SCOPED_TRACE(c.barID);
    std::string sampleID = "stale";
    samples.FindLatestSampleID(c.barID, c.testID, sampleID, c.typeID);
    EXPECT_EQ(sampleID, "");
  }
}

TEST_F(SamplesTest, BarCodesWithQuotesAreFound) {
  // AddSample pastes its text into the statement as it stands, so the doubled quotes store
  // O'Hara-1 and S'1.
  AddSample("O''Hara-1", "S''1", 2, 3, "2024-05-01 08:00:00");
  TSamples samples(*pool_);
  std::string sampleID;
  samples.FindLatestSampleID("O'Hara-1", 2, sampleID, 3);
  EXPECT_EQ(sampleID, "S'1");
}

TEST_F(SamplesTest, InsertUpdateDeleteRoundTrip) {
  TSamples s(*pool_);
  s.BarID = "B'7";
  s.SampleID = "S'7";
  s.SampleDT = EncodeDateTime({2024, 6, 3, 7, 30, 5});
  s.SampleDoc = "Dr. O'Neil";
  s.IsInUse = true;
  s.AddItemFlag = 2;
  s.InPutTime = EncodeDateTime({2024, 6, 3, 7, 45, 0});
  s.InPutMan = "王'五";
  s.TestID = 1;
  s.SampleTypeID = 3;
  // Insert, Update and Delete return 0 on success. The Query check shows that dates are stored as
  // text and the flag as 1.
  EXPECT_EQ(s.Insert(false), 0);
  EXPECT_EQ(Query("select SampleDT || '|' || InPutTime || '|' || IsInUse || '|' || SampleDoc "
                  "from TJSamples where BarID = 'B''7'"),
            "2024-06-03 07:30:05|2024-06-03 07:45:00|1|Dr. O'Neil");

  TSamples read(*pool_);
  // SetWhere takes raw SQL, so the quote in the bar code is doubled here by hand.
  read.SetWhere("BarID = 'B''7'");
  ASSERT_EQ(read.Find(), 0);
  EXPECT_EQ(read.SampleID, "S'7");
  EXPECT_EQ(FormatDateTime(read.SampleDT), "2024-06-03 07:30:05");
  EXPECT_EQ(read.SampleDoc, "Dr. O'Neil");
  EXPECT_TRUE(read.IsInUse);
  EXPECT_EQ(read.AddItemFlag, 2);
  EXPECT_EQ(FormatDateTime(read.InPutTime), "2024-06-03 07:45:00");
  EXPECT_EQ(read.InPutMan, "王'五");
  EXPECT_EQ(read.TestID, 1);
  EXPECT_EQ(read.SampleTypeID, 3);

  read.SampleDoc = "it's";
  read.IsInUse = false;
  read.AddItemFlag = 0;
  read.InPutMan = "李四";
  read.TestID = 2;
  // The row is still found by its bar code after TestID changes from 1 to 2.
  EXPECT_EQ(read.Update(false), 0);
  EXPECT_EQ(Query("select SampleDoc || '|' || IsInUse || '|' || InPutMan || '|' || TestID "
                  "from TJSamples where BarID = 'B''7'"),
            "it's|0|李四|2");

  TSamples other(*pool_);  // same bar code, another sample number: must survive
  other.BarID = "B'7";
  other.SampleID = "S8";
  other.SampleTypeID = 3;
  other.Insert(false);
  // Only the row with the matching sample number goes. The other row of the same bar code remains,
  // so one row is counted and S8 is left.
  EXPECT_EQ(read.Delete(false), 0);
  EXPECT_EQ(Count("TJSamples", "BarID = 'B''7'"), 1);
  EXPECT_EQ(Query("select SampleID from TJSamples"), "S8");
}

TEST_F(SamplesTest, LoadListNewestSamplingFirst) {
  AddSample("B1", "S1", 1, 3, "2024-05-01 08:00:00", "2024-05-01 07:00:00");
  AddSample("B1", "S3", 1, 3, "2024-05-01 08:00:00", "2024-05-01 09:00:00");
  AddSample("B1", "S2", 1, 3, "2024-05-01 08:00:00", "2024-05-01 09:00:00");
  AddSample("B2", "S9", 1, 3, "2024-05-01 08:00:00", "2024-05-01 23:00:00");
  TSamples samples(*pool_);
  TDBObjectList list;
  auto ids = [&] {
    std::vector<std::string> out;
    for (int i = 0; i < list.Count(); ++i) out.push_back(list.ItemAs<TSamples>(i)->SampleID);
    return out;
  };
  // LoadList orders by sampling time, newest first, and -1 means no limit. The two 09:00 samplings
  // come out as S3 then S2, ahead of the 07:00 one.
  EXPECT_EQ(samples.LoadList("BarID = 'B1'", list, -1), 0);
  EXPECT_EQ(ids(), (std::vector<std::string>{"S3", "S2", "S1"}));
  samples.SetWhere("BarID = 'B2'");
  // An empty condition falls back on the one set by SetWhere, here bar B2.
  EXPECT_EQ(samples.LoadList("", list, -1), 0);
  EXPECT_EQ(ids(), (std::vector<std::string>{"S9"}));
  // A limit of 2 keeps the two newest over all bars: S9 at 23:00, then S3.
  EXPECT_EQ(samples.LoadList("1=1", list, 2), 0);
  EXPECT_EQ(ids(), (std::vector<std::string>{"S9", "S3"}));

  // A load failure carries only its fixed text, with no cause appended.
  EXPECT_EQ(ErrorOf([&] { samples.LoadList("NoSuchColumn = 1", list, -1); }), "加载数据错误");
}

TEST_F(SamplesTest, FailuresCarryTheirPrefix) {
  // An input time that is not a date makes loading the found row fail. Its message starts with
  // both the find prefix and the load prefix.
  AddSample("B1", "S1", 1, 3, "not a time");
  TSamples bad(*pool_);
  std::string sampleID;
  const std::string loading = ErrorOf([&] { bad.FindLatestSampleID("B1", 1, sampleID, 3); });
  EXPECT_EQ(loading.rfind("查找信息出现错误装载样品数据出现错误.", 0), 0) << loading;

  TSamples s(*pool_);
  // A missing table makes every operation fail, so each one's own prefix can be checked.
  s.SetTableName("TJNoSuchTable");
  const std::pair<const char*, std::function<void()>> cases[] = {
      {"查找信息出现错误", [&] { s.Find(); }},
      {"保存样品表时出现错误!", [&] { s.Insert(false); }},
      {"更新样品表错误!\r\n", [&] { s.Update(false); }},
      {"删除样品信息出现异常!\r\n", [&] { s.Delete(false); }},
  };
  for (const auto& [prefix, run] : cases) {
    SCOPED_TRACE(prefix);
    const std::string message = ErrorOf(run);
    // rfind with position 0 tests that the message starts with the prefix.
    EXPECT_EQ(message.rfind(prefix, 0), 0) << message;
    EXPECT_GT(message.size(), std::string(prefix).size()) << "the cause follows the prefix";
  }
  // LoadList again raises only its fixed text. The temporary list lives until the end of the full
  // expression.
  EXPECT_EQ(ErrorOf([&] { s.LoadList("1=1", *std::make_unique<TDBObjectList>(), -1); }),
            "加载数据错误");
}

}  // namespace
}  // namespace korva
