// The result holder of a visit: saving its rows and the interface hand-over, against
// the embedded database and its stored procedures.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/Exceptions.h"
#include "common/Notices.h"
#include "common/Strings.h"
#include "persist/DBObjectList.h"
#include "plugin/SingleComm.h"
#include "records/CheckResults.h"
#include "records/CheckResultsProxy.h"
#include "support/SchemaDb.h"

namespace korva {
namespace {

// Only the system parameters matter to the holder.
class ParamsHost : public TWinMainBase {
 public:
  class Params : public ISysParams {
   public:
    std::vector<std::pair<std::string, std::string>> items;
    int Count() const override { return static_cast<int>(items.size()); }
    std::string Name(int i) const override { return items.at(static_cast<size_t>(i)).first; }
    std::string Value(int i) const override { return items.at(static_cast<size_t>(i)).second; }
  } params;

  QWidget* GetChildOwner() override { return nullptr; }
  IUser* GetCurrentUser() override { return nullptr; }
  ICustomQuery* GetCustomQuery() override { return nullptr; }
  IPrintService* GetPrintService() override { return nullptr; }
  ISysParams* GetSysParams() override {
    ++asked;
    return &params;
  }
  int asked = 0;  // requests for the parameters
  INumberingRule* GetNumberingRule(int) override { return nullptr; }
  void MDIChildCreate(QWidget*) override {}
  void MDIChildDestroy(QWidget*) override {}
  void MDIChildShow(QWidget*) override {}
  void MDIChildClose(QWidget*, TCloseAction&) override {}
  void MDIChildActivate(QWidget*) override {}
  void MDIChildDeactivate(QWidget*) override {}
};

const char* const kHandOverFailed = "导入B超接口表失败。";

class CheckResultsProxyTest : public test::SchemaDbTest {
 protected:
  void SetUp() override {
    SchemaDbTest::SetUp();
    if (IsSkipped()) return;  // no server for this engine
    host_ = new ParamsHost;
    TSingleComm::Instance().SetWinMain(host_);  // the context holds the only reference
    SetInterfaceParam("DB_B");
    // On PostgreSQL the procedures are functions of three texts.
    Exec(OnPostgres() ? "CREATE FUNCTION p_fail(a text, b text, c text) RETURNS void LANGUAGE "
                        "plpgsql AS 'BEGIN INSERT INTO NoSuchTable (x) VALUES (a); END';"
                      : "INSERT INTO TJProcedures (ProcName, ProcBody) VALUES "
                        "('p_fail', 'INSERT INTO NoSuchTable (x) VALUES (?1)');");
    Exec(
        "INSERT INTO TJItemSendToInterface (ItemCode, SendToInterface) VALUES "
        "('000201', 'p_SendToBInterface'), ('000202', 'p_fail'), ('000203', ''), "
        "('000204', 'p_missing');");
    proxy_ = std::make_unique<TCheckResultsProxy>(*pool_);
    proxy_->SetNotices(&notices_);
  }
  void TearDown() override {
    proxy_.reset();
    SchemaDbTest::TearDown();
  }

  void SetInterfaceParam(const std::string& value) {
    host_->params.items = {{"Other", "x"}, {"BInterfaceDataBase", value}};
  }

  static std::unique_ptr<TCheckResults> Row(TBaseDBConnPool& pool, const std::string& barID,
                                            const std::string& itemCode, int testID,
                                            const std::string& value = "") {
    auto r = std::make_unique<TCheckResults>(pool);
    r->BarID = barID;
    r->ItemCode = itemCode;
    r->TestID = testID;
    r->ResultValue = value;
    return r;
  }
  void AddCurrent(TDBObjectList& list, const std::string& barID, const std::string& itemCode,
                  int testID, const std::string& value = "") {
    list.Add(Row(*pool_, barID, itemCode, testID, value).release());
  }
  // Saves rows with the given item codes for visit B1, examination 1.
  void SaveItems(const std::vector<std::string>& codes) {
    TDBObjectList rows;
    for (const auto& code : codes) AddCurrent(rows, "B1", code, 1);
    proxy_->SetResults(rows);
    proxy_->Save();
  }

  ParamsHost* host_ = nullptr;
  TCollectedNotices notices_;
  std::unique_ptr<TCheckResultsProxy> proxy_;
};

TEST_F(CheckResultsProxyTest, NewHolderIsEmpty) {
  EXPECT_EQ(proxy_->GetWhere(), "A.BarId='-1'");
  EXPECT_EQ(proxy_->StoredResults.Count(), 0);
  EXPECT_EQ(proxy_->CurrentResults.Count(), 0);
}

TEST_F(CheckResultsProxyTest, SetResultsKeepsCopiesAndReplacesEarlierOnes) {
  TDBObjectList rows;
  AddCurrent(rows, "B1", "000101", 1, "first");
  AddCurrent(rows, "B1", "000102", 1);
  proxy_->SetResults(rows);
  ASSERT_EQ(proxy_->CurrentResults.Count(), 2);
  rows.ItemAs<TCheckResults>(0)->ResultValue = "changed later";
  auto* copy = proxy_->CurrentResults.ItemAs<TCheckResults>(0);
  EXPECT_NE(copy, rows.ItemAs<TCheckResults>(0));
  EXPECT_EQ(copy->ResultValue, "first");
  EXPECT_EQ(rows.Count(), 2);

  TDBObjectList other;
  AddCurrent(other, "B2", "000103", 0);
  other.Add(nullptr);  // a separator entry is no result
  proxy_->SetResults(other);
  ASSERT_EQ(proxy_->CurrentResults.Count(), 1);
  EXPECT_EQ(proxy_->CurrentResults.ItemAs<TCheckResults>(0)->BarID, "B2");

  proxy_->SetResults(proxy_->CurrentResults);  // handing it its own list keeps it
  EXPECT_EQ(proxy_->CurrentResults.Count(), 1);
}

TEST_F(CheckResultsProxyTest, EmptyResultsWriteNothing) {
  proxy_->SetResults(TDBObjectList());
  EXPECT_EQ(proxy_->Save(), 0);
  EXPECT_EQ(Count("TJCheckResults"), 0);
  EXPECT_EQ(Count("TJBInterface"), 0);
}

TEST_F(CheckResultsProxyTest, SaveDeletesUnmatchedStoredRowsUpdatesMatchedAndInsertsNew) {
  Exec(
      "INSERT INTO TJCheckResults (BarID, ItemCode, TestID, ResultValue) VALUES "
      "('B1', '000201', 1, 'old'), ('B1', '000301', 1, 'gone'), ('b1', '000302', 1, 'case'), "
      "('B1', '000303', 0, 'other exam');");
  // What the database holds, as the holder would know it.
  proxy_->StoredResults.Add(Row(*pool_, "B1", "000201", 1).release());
  proxy_->StoredResults.Add(Row(*pool_, "B1", "000301", 1).release());
  proxy_->StoredResults.Add(Row(*pool_, "b1", "000302", 1).release());
  proxy_->StoredResults.Add(Row(*pool_, "B1", "000303", 0).release());

  TDBObjectList rows;
  AddCurrent(rows, "B1", "000201", 1, "updated");   // matches: updated, not handed over
  AddCurrent(rows, "B1", "000302", 1, "new");       // bar codes differ in case: new
  AddCurrent(rows, "B1", "000303", 1, "new exam");  // examination numbers differ: new
  proxy_->SetResults(rows);
  ASSERT_EQ(proxy_->Save(), 0);

  EXPECT_EQ(Count("TJCheckResults"), 3);
  EXPECT_EQ(Query("select ResultValue from TJCheckResults where ItemCode = '000201'"), "updated");
  EXPECT_EQ(Count("TJCheckResults", "ItemCode = '000301'"), 0);
  // The lower-case row went and the new one holds the bar code as written (every
  // engine compares texts without case, so the stored text is read back instead).
  EXPECT_EQ(Count("TJCheckResults", "ItemCode = '000302'"), 1);
  EXPECT_EQ(Query("select BarID from TJCheckResults where ItemCode = '000302'"), "B1");
  EXPECT_EQ(Query("select ResultValue from TJCheckResults where ItemCode = '000302'"), "new");
  EXPECT_EQ(Query("select TestID from TJCheckResults where ItemCode = '000303'"), "1");
  EXPECT_EQ(Count("TJBInterface"), 0);  // only inserted rows are handed over
  EXPECT_TRUE(notices_.warnings.empty());
}

TEST_F(CheckResultsProxyTest, DeleteOfAStoredRowQuotesItsKey) {
  Exec(
      "INSERT INTO TJCheckResults (BarID, ItemCode, TestID) VALUES ('O''B', '0''1', 2), "
      "('O''B', '0''1', 3);");
  proxy_->StoredResults.Add(Row(*pool_, "O'B", "0'1", 2).release());
  proxy_->Save();
  EXPECT_EQ(Count("TJCheckResults"), 1);
  EXPECT_EQ(Query("select TestID from TJCheckResults"), "3");
}

TEST_F(CheckResultsProxyTest, InsertedResultIsHandedToItsProcedureWithQuotedValues) {
  TDBObjectList rows;
  AddCurrent(rows, "O'B1", "000201", 2);
  proxy_->SetResults(rows);
  proxy_->Save();
  EXPECT_EQ(Count("TJCheckResults", "BarID = 'O''B1'"), 1);
  EXPECT_EQ(Count("TJBInterface", "BarID = 'O''B1' and ItemCode = '000201' and TestID = 2"), 1);
  EXPECT_TRUE(notices_.warnings.empty());
}

TEST_F(CheckResultsProxyTest, TheProcedureReceivesThreeQuotedTexts) {
  // The procedure keeps the type and text of each argument it was called with.
  if (OnPostgres())
    Exec(
        "CREATE TABLE SentArgs (a text, ta text, b text, tb text, c text, tc text);"
        "CREATE FUNCTION p_record(a text, b text, c text) RETURNS void LANGUAGE sql AS "
        "'INSERT INTO SentArgs VALUES (a, pg_typeof(a), b, pg_typeof(b), c, pg_typeof(c))';");
  else
    Exec(
        "CREATE TABLE SentArgs (a, ta, b, tb, c, tc);"
        "INSERT INTO TJProcedures (ProcName, ProcBody) VALUES ('p_record', "
        "'INSERT INTO SentArgs VALUES (?1, typeof(?1), ?2, typeof(?2), ?3, typeof(?3))');");
  Exec("UPDATE TJItemSendToInterface SET SendToInterface = 'p_record' WHERE ItemCode = '000201';");
  TDBObjectList rows;
  AddCurrent(rows, "O'B1", "000201", 2);
  proxy_->SetResults(rows);
  proxy_->Save();
  EXPECT_EQ(Query("select a || '|' || ta || '|' || b || '|' || tb || '|' || c || '|' || tc "
                  "from SentArgs"),
            "O'B1|text|000201|text|2|text");
  EXPECT_TRUE(notices_.warnings.empty());
}

TEST_F(CheckResultsProxyTest, InterfaceCallQuotesAllThreeValues) {
  EXPECT_EQ(TCheckResultsProxy::InterfaceCall("p_send", "B1", "000123", 1),
            "exec p_send 'B1', '000123', '1'");
  EXPECT_EQ(TCheckResultsProxy::InterfaceCall("p_send", "O'B", "0'1", -2),
            "exec p_send 'O''B', '0''1', '-2'");
}

TEST_F(CheckResultsProxyTest, BlankParameterMakesNoInterfaceQuery) {
  // Were the interface table queried, the missing table would raise a warning.
  Exec("DROP TABLE TJItemSendToInterface;");
  for (const char* value : {"", "   ", " \t "}) {
    SCOPED_TRACE(std::string("[") + value + "]");
    Exec("DELETE FROM TJCheckResults;");
    SetInterfaceParam(value);
    SaveItems({"000201", "000202"});
    EXPECT_EQ(Count("TJCheckResults"), 2);
  }
  host_->params.items = {{"binterfacedatabase", "DB_B"}};  // names are compared exactly
  Exec("DELETE FROM TJCheckResults;");
  SaveItems({"000201"});
  EXPECT_EQ(Count("TJCheckResults"), 1);
  EXPECT_EQ(Count("TJBInterface"), 0);
  EXPECT_TRUE(notices_.warnings.empty());
}

TEST_F(CheckResultsProxyTest, ItemWithoutProcedureIsInsertedWithoutCall) {
  SaveItems({"000999", "000203"});  // no interface row; an empty procedure name
  EXPECT_EQ(Count("TJCheckResults"), 2);
  EXPECT_EQ(Count("TJBInterface"), 0);
  EXPECT_TRUE(notices_.warnings.empty());
}

TEST_F(CheckResultsProxyTest, FailingProcedureWarnsOncePerRowAndTheRestIsWritten) {
  SaveItems({"000202", "000201", "000204", "000101"});
  EXPECT_EQ(Count("TJCheckResults"), 4);
  EXPECT_EQ(Count("TJBInterface", "ItemCode = '000201'"), 1);
  ASSERT_EQ(notices_.warnings.size(), 2u);
  for (const std::string& warning : notices_.warnings) {  // the fixed text, then the cause
    const size_t lineEnd = warning.find('\n');
    ASSERT_NE(lineEnd, std::string::npos) << warning;
    EXPECT_EQ(warning.substr(0, lineEnd), kHandOverFailed);
    EXPECT_GT(warning.size(), lineEnd + 1) << "no cause after the fixed text";
  }
}

TEST_F(CheckResultsProxyTest, WithoutNoticesTheWarningGoesToStandardError) {
  proxy_->SetNotices(nullptr);
  testing::internal::CaptureStderr();
  SaveItems({"000202"});
  EXPECT_NE(testing::internal::GetCapturedStderr().find(kHandOverFailed), std::string::npos);
  EXPECT_EQ(Count("TJCheckResults"), 1);
}

TEST_F(CheckResultsProxyTest, WithoutHostNothingIsHandedOver) {
  TSingleComm::Instance().SetWinMain(nullptr);
  host_ = nullptr;
  SaveItems({"000201"});
  EXPECT_EQ(Count("TJCheckResults"), 1);
  EXPECT_EQ(Count("TJBInterface"), 0);
}

TEST_F(CheckResultsProxyTest, FailingWriteEndsTheSaveAtThatRow) {
  Exec("INSERT INTO TJCheckResults (BarID, ItemCode, TestID) VALUES ('B1', '000102', 1);");
  TDBObjectList rows;
  AddCurrent(rows, "B1", "000101", 1);
  AddCurrent(rows, "B1", "000102", 1);  // exists already: the insert fails
  AddCurrent(rows, "B1", "000103", 1);
  proxy_->SetResults(rows);
  try {
    proxy_->Save();
    FAIL() << "the save went through a failing insert";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message().rfind("保存检查项目结果时出现错误!", 0), 0u) << e.Message();
  }
  EXPECT_EQ(Count("TJCheckResults", "ItemCode = '000101'"), 1);
  EXPECT_EQ(Count("TJCheckResults", "ItemCode = '000103'"), 0);
}

// The parameter is read once per save, however many rows it writes: a change made
// meanwhile applies from the next save on.
TEST_F(CheckResultsProxyTest, ParametersAreReadOncePerSave) {
  for (const char* value : {"", "DB_B"}) {
    SCOPED_TRACE(value);
    Exec("DELETE FROM TJCheckResults;");
    SetInterfaceParam(value);
    host_->asked = 0;
    SaveItems({"000101", "000102", "000201"});
    EXPECT_EQ(host_->asked, 1);
    EXPECT_EQ(Count("TJCheckResults"), 3);
  }
  SetInterfaceParam("");
  Exec("DELETE FROM TJCheckResults; DELETE FROM TJBInterface;");
  SaveItems({"000201"});
  EXPECT_EQ(Count("TJBInterface"), 0);  // not configured at this save: nothing handed over
}

// In the caller's transaction the new rows go together; one refused in the middle
// ends the save there with the database's cause after the fixed words, and the
// caller's rollback leaves nothing of the save.
TEST_F(CheckResultsProxyTest, FailingRowInTheMiddleReportsItsCause) {
  SetInterfaceParam("");
  Exec("INSERT INTO TJCheckResults (BarID, ItemCode, TestID) VALUES ('B1', '000102', 1);");
  TDBObjectList rows;
  AddCurrent(rows, "B1", "000101", 1);
  AddCurrent(rows, "B1", "000102", 1);  // exists already: the insert fails
  AddCurrent(rows, "B1", "000103", 1);
  proxy_->SetResults(rows);
  TDBObject session(*pool_);
  session.Operator().BeginTrans();
  try {
    proxy_->Save();
    FAIL() << "the save went through a failing insert";
  } catch (const Exception& e) {
    const std::string prefix = "保存检查项目结果时出现错误!";
    EXPECT_EQ(e.Message().rfind(prefix, 0), 0u) << e.Message();
    // The database's own words follow (each engine words them its own way).
    const std::string cause = e.Message().substr(prefix.size());
    EXPECT_FALSE(Trim(cause).empty()) << e.Message();
    EXPECT_EQ(cause.find("ExecSQLs"), std::string::npos) << e.Message();
  }
  session.Operator().RollbackTrans();
  EXPECT_EQ(Count("TJCheckResults"), 1);  // the row that was there before
  // No stale batch is left behind to run with the next save.
  TDBObjectList next;
  AddCurrent(next, "B1", "000104", 1);
  proxy_->SetResults(next);
  proxy_->Save();
  EXPECT_EQ(Count("TJCheckResults"), 2);
  EXPECT_EQ(Count("TJCheckResults", "ItemCode = '000101'"), 0);
}

TEST_F(CheckResultsProxyTest, WritesRunInTheCallersTransaction) {
  TDBObject session(*pool_);
  session.Operator().BeginTrans();
  SaveItems({"000201", "000202"});
  session.Operator().RollbackTrans();
  EXPECT_EQ(Count("TJCheckResults"), 0);
  EXPECT_EQ(Count("TJBInterface"), 0);
  EXPECT_EQ(notices_.warnings.size(), 1u);
}

}  // namespace
}  // namespace korva
