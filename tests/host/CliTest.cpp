// The command-line workstation run as a program on a fresh demo database; the
// database is checked afterwards with the sqlite3 API.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "db/DBConnPool.h"
#include "db/DBConnection.h"
#include "db/SqliteEngine.h"
#include "host/DemoDatabase.h"
#include "persist/DBObjectList.h"
#include "plugin/SingleComm.h"
#include "recheck/ReCheckSession.h"
#include "support/SqliteFile.h"
#include "support/TempDir.h"

namespace korva {
namespace {

// Runs the command-line workstation program (KORVA_CLI) as a child process against a private copy
// of a demo database and checks three things: its exit code, its standard output and error text,
// and the rows it leaves, read back with SQL. The fixture builds the demo database once per suite,
// and SetUp copies it for each test so one test's writes never reach another. Run assembles the
// shell command, reads stdout through a pipe and stderr from a numbered file. Q and Exec work on
// the copy directly, and Waiting lists first visits with no re-check yet. The tests read exit code
// 0 as done, 1 as refused with a message and 2 as bad usage.
struct Result {
  // Run always overwrites this: with the exit status when the child ended through exit, and with
  // -1 when it did not, for example when killed by a signal.
  int code = -1;
  // out holds everything written to standard output; err holds the standard error text, read back
  // from the file the shell redirected it to.
  std::string out, err;
};

// Each test gets its own temporary directory, so its database copy, error files and printed PDFs
// are removed with the fixture.
class CliTest : public ::testing::Test {
 protected:
  // Building the demo database is done once for all tests; demo_ is a raw pointer that
  // TearDownTestSuite deletes.
  static void SetUpTestSuite() {
    demo_ = new test::TempDir;
    host::CreateDemoDatabase(demo_->File("demo.db"), 80, 7);
  }
  static void TearDownTestSuite() { delete demo_; }
  void SetUp() override {
    // every test works on its own copy of the demo database
    db_ = dir_.File("t.db");
    // The temporary ofstream is flushed and closed at the end of this statement, so the copy is
    // complete before the test starts the program.
    std::ifstream src(demo_->File("demo.db"), std::ios::binary);
    std::ofstream(db_, std::ios::binary) << src.rdbuf();
  }

  // args is appended unquoted, so an argument holding spaces or quotes must carry its own shell
  // quoting, as the tests do with \"...\". Each call gets a fresh error file, so calls made at
  // once from several threads never share one.
  Result Run(const std::string& args) const {
    // counter_ is atomic and mutable so that this const method, called from several threads, still
    // gets distinct names such as err-0.txt and err-1.txt.
    const std::string err = dir_.File("err-" + std::to_string(counter_++) + ".txt");
    const std::string cmd = std::string(KORVA_CLI) + " --db " + db_ + " " + args + " 2>" + err;
    Result r;
    // Only stdout comes through the pipe. It is read to end-of-file before pclose, so the child is
    // never left waiting on a full pipe.
    FILE* p = popen(cmd.c_str(), "r");
    std::array<char, 4096> buf{};
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
    // pclose returns the wait status, which WIFEXITED and WEXITSTATUS decode.
    const int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // The error file is read only after pclose, once the child has finished writing it.
    std::ifstream e(err);
    std::stringstream ss;
    ss << e.rdbuf();
    r.err = ss.str();
    return r;
  }
  // Answers come back as text, so counts are compared with strings such as "0" and "1".
  std::string Q(const std::string& sql) const { return test::QueryText(db_, sql); }
  void Exec(const std::string& sql) const { test::MakeSqliteFile(db_, sql); }
  // Registration prints the new bar code on its last line. Trailing newlines are dropped first,
  // then the text after the last newline is kept: "ok\nB123\n\n" gives "B123", and text with no
  // newline is returned whole.
  static std::string LastLine(const std::string& out) {
    std::string s = out;
    while (!s.empty() && s.back() == '\n') s.pop_back();
    return s.substr(s.find_last_of('\n') == std::string::npos ? 0 : s.find_last_of('\n') + 1);
  }
  // First visits waiting for a re-check that have none registered yet.
  std::vector<std::string> Waiting() const {
    std::vector<std::string> out;
    // Each line of the search output begins with a bar code followed by a tab. A visit is kept
    // only while no row names it as its FirstBarID.
    std::istringstream lines(Run("search").out);
    std::string line;
    while (std::getline(lines, line)) {
      // A line without a tab makes find return npos, and substr then takes the whole line.
      const std::string bar = line.substr(0, line.find('\t'));
      if (Q("select count(*) from TJPersonRecs where FirstBarID = '" + bar + "'") == "0")
        out.push_back(bar);
    }
    return out;
  }

  // Shared by every test: created before the first and deleted after the last.
  static test::TempDir* demo_;
  // This test's own directory; db_ is the path of the database copy inside it.
  test::TempDir dir_;
  std::string db_;
  // Numbers the error files of Run; it only ever counts up.
  mutable std::atomic<int> counter_{0};
};

// Out-of-class definition of the static member; SetUpTestSuite sets it.
test::TempDir* CliTest::demo_ = nullptr;

TEST_F(CliTest, RegistrationWritesTheVisitAndASecondIsRefused) {
  const std::vector<std::string> waiting = Waiting();
  ASSERT_FALSE(waiting.empty());
  const std::string first = waiting[0];
  // only a contract on record can be chosen
  Result unknown = Run("register " + first + " --contract HT-9");
  // A refusal exits with 1 and writes its message to stderr. The count that follows shows that
  // nothing was written.
  EXPECT_EQ(unknown.code, 1);
  EXPECT_NE(unknown.err.find("没有此合同: HT-9"), std::string::npos) << unknown.err;
  EXPECT_EQ(Q("select count(*) from TJPersonRecs where FirstBarID = '" + first + "'"), "0");
  // the items registered are the ones proposed
  std::string proposed;
  {
    // Item lines of the propose output start with exactly two spaces, and the code runs from
    // column 2 to the next space. For example "  000130 PR间期" adds "000130;", the form
    // SelItemCodes is compared with below.
    std::istringstream lines(Run("propose " + first).out);
    std::string line;
    while (std::getline(lines, line))
      // the reasons below each item are indented further
      if (line.rfind("  ", 0) == 0 && line[2] != ' ')
        proposed += line.substr(2, line.find(' ', 2) - 2) + ";";
  }
  ASSERT_FALSE(proposed.empty());
  // A contract on record is accepted, and the new visit's bar code is the last line of the output.
  Result r = Run("register " + first + " --contract XY2025001");
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string bar = LastLine(r.out);
  const std::string where = " where BarID = '" + bar + "'";
  EXPECT_EQ(Q("select SelItemCodes from TJPersonRecs" + where), proposed);
  // The new visit's TestID must be one more than the highest among the first visit and its other
  // re-checks. The query leaves out the new bar itself, so its own TestID does not count.
  EXPECT_EQ(Q("select TestID from TJPersonRecs" + where),
            Q("select max(TestID) + 1 from TJPersonRecs where BarID = '" + first +
              "' or (FirstBarID = '" + first + "' and BarID <> '" + bar + "')"));
  // Every result row of the new visit must carry that visit's TestID.
  EXPECT_EQ(Q("select count(*) from TJCheckResults" + where +
              " and TestID <> (select TestID "
              "from TJPersonRecs" +
              where + ")"),
            "0");
  // No charge row may have Rm differing from Om or a Rebate other than 1.
  EXPECT_EQ(Q("select count(*) from TJCharge" + where + " and (Rm <> Om or Rebate <> 1)"), "0");
  EXPECT_EQ(Q("select count(*) from TJPhoto" + where), "1");
  EXPECT_EQ(Q("select FirstBarID from TJPersonRecs where BarID = '" + bar + "'"), first);
  EXPECT_EQ(Q("select ContractCode from TJPersonRecs where BarID = '" + bar + "'"), "XY2025001");
  // With no --user option, the registering user is expected to be "admin".
  EXPECT_EQ(Q("select RegisterMan from TJPersonRecs where BarID = '" + bar + "'"), "admin");
  EXPECT_NE(Q("select count(*) from TJCheckResults where BarID = '" + bar + "'"), "0");
  EXPECT_NE(Q("select count(*) from TJCharge where BarID = '" + bar + "'"), "0");
  // A second registration of the same first visit is refused, here without --contract.
  Result again = Run("register " + first);
  EXPECT_EQ(again.code, 1);
  EXPECT_NE(again.err.find("已经进行过复检登记。"), std::string::npos) << again.err;
  // the new visit shows as one page more
  EXPECT_NE(Run("show " + first).out.find("== 复检 " + bar), std::string::npos);
}

TEST_F(CliTest, UnknownBarCodeAndBadUsage) {
  Result r = Run("show NOSUCH");
  EXPECT_EQ(r.code, 1);
  // The message must name the unknown bar code.
  EXPECT_NE(r.err.find("NOSUCH"), std::string::npos);
  // bad usage never runs the command
  for (const char* usage :
       {"frobnicate", "show", "print X", "show A B", "propose A B",
        "search --query a --where \"1=1\"", "search extra", "demo-db x.db --persons abc",
        "demo-db x.db --seed -3", "queries remove a b"}) {
    // Each malformed command line must end with code 2 and print the usage text, never a refusal
    // with code 1.
    Result bad = Run(usage);
    EXPECT_EQ(bad.code, 2) << usage << ": " << bad.err;
    EXPECT_NE(bad.err.find("usage:"), std::string::npos) << usage;
  }
  // a condition the database refuses is a failure with the search's own message
  Result refused = Run("search --where \"NoSuchColumn = 1\"");
  EXPECT_EQ(refused.code, 1);
  // rfind with position 0 is a starts-with check: the message must begin with the search's own
  // prefix.
  EXPECT_EQ(refused.err.rfind("查询体检人员信息出错,", 0), 0u) << refused.err;
}

TEST_F(CliTest, FirstVisitNotConcludedForReCheckIsRefused) {
  // A first visit (empty FirstBarID) whose IsReCheck is 0 was not concluded as needing a re-check.
  const std::string bar =
      Q("select BarID from TJPersonRecs where FirstBarID = '' and IsReCheck = 0 limit 1");
  ASSERT_FALSE(bar.empty());
  Result r = Run("register " + bar);
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("该体检人员的初检结论不需要复检。"), std::string::npos) << r.err;
  EXPECT_EQ(Q("select count(*) from TJPersonRecs where FirstBarID = '" + bar + "'"), "0");
}

TEST_F(CliTest, ShowGivesEachVisitsConclusion) {
  // a concluded first visit with re-check asked for, and its texts
  const std::string bar = Waiting().at(0);
  // Marks the visit as concluded with occupational contraindication and re-check asked for, with a
  // contraindication text to show.
  test::MakeSqliteFile(
      db_,
      "update TJPersonRecs set IsCheckFlag = 1, OccupationalJinJi = 1, IsReCheck = 1, "
      "JinJiResult = '听力下降' where BarID = '" +
          bar + "'");
  Result r = Run("show " + bar);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("结论：职业禁忌证，复查"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("职业禁忌相关检查结果：听力下降"), std::string::npos) << r.out;
  // with no flag ticked, a concluded visit shows nothing abnormal found
  test::MakeSqliteFile(
      db_,
      "update TJPersonRecs set OccupationalDisease = 0, OccupationalJinJi = 0, IsReCheck = 0, "
      "IsOtherResult = 0 where BarID = '" +
          bar + "'");
  EXPECT_NE(Run("show " + bar).out.find("结论：目前未见异常"), std::string::npos);
  // --json comes before the command as a global option.
  Result json = Run("--json show " + bar);
  EXPECT_NE(json.out.find("\"Conclusions\":[\"目前未见异常\"]"), std::string::npos) << json.out;
}

TEST_F(CliTest, ShowNamesLaterReChecksAndListsVisitsOfSingleItems) {
  // Three concluded re-checks; the third examined two single items only.
  const std::string bar = Waiting().at(0);
  // Adds re-check visits R1, R2 and R3 of the same first visit, with TestID 1, 2 and 3, each
  // marked as checked.
  for (int n = 1; n <= 3; ++n) {
    const std::string visit = "R" + std::to_string(n);
    test::MakeSqliteFile(db_,
                         "insert into TJPersonRecs (BarID, Name, FirstBarID, TestID, IsCheckFlag) "
                         "values ('" +
                             visit + "', 'x', '" + bar + "', " + std::to_string(n) + ", 1)");
  }
  // Only R3 gets results: one with tijianjielun '1' and one with '4'.
  test::MakeSqliteFile(
      db_,
      "insert into TJCheckResults (BarID, ItemCode, TestID, ResultValue, tijianjielun) "
      "values ('R3', '000130', 3, '160', '1'), ('R3', '000131', 3, '130', '4')");
  Result r = Run("show " + bar);
  ASSERT_EQ(r.code, 0) << r.err;
  // Each re-check page header carries its ordinal, so the third is "== 3次复检 R3".
  const size_t third = r.out.find("== 3次复检 R3");
  ASSERT_NE(third, std::string::npos) << r.out;
  EXPECT_NE(r.out.find("== 2次复检 R2"), std::string::npos) << r.out;
  const std::string page = r.out.substr(third);
  EXPECT_NE(page.find("000130 PR间期 160"), std::string::npos) << page;
  // Of the two rows, only the one with tijianjielun '4' is expected to carry the re-check mark.
  EXPECT_NE(page.find("000131 QRS时限 130  复查  <<< 需复查"), std::string::npos) << page;
}

TEST_F(CliTest, ProposedItemsCannotBeRemovedAddedOnesCan) {
  std::string bar, proposed;
  // Takes the first waiting visit whose proposal has at least one item, reading the code the same
  // way as in the first test.
  for (const std::string& b : Waiting()) {
    Result p = Run("propose " + b);
    std::istringstream lines(p.out);
    std::string line;
    while (std::getline(lines, line))
      if (line.rfind("  ", 0) == 0) {
        proposed = line.substr(2, line.find(' ', 2) - 2);
        break;
      }
    if (!proposed.empty()) {
      bar = b;
      break;
    }
  }
  ASSERT_FALSE(bar.empty());
  // Removing a proposed item refuses the whole registration; the message names the item and no
  // visit is made.
  Result refused = Run("register " + bar + " --remove " + proposed);
  EXPECT_EQ(refused.code, 1);
  EXPECT_NE(refused.err.find(proposed), std::string::npos);
  EXPECT_EQ(Q("select count(*) from TJPersonRecs where FirstBarID = '" + bar + "'"), "0");
  // an item added and removed again in the same picker pass
  const std::string extra =
      Q("select ItemCode from TJItem where ItemType = 1 and ItemCode not in "
        "(select ItemCode from TJCheckResults where BarID = '" +
        bar + "') order by ItemCode limit 1");
  ASSERT_FALSE(extra.empty());
  // The item is added and removed in one call, so the registration succeeds and the new visit must
  // have no row for it.
  Result ok = Run("register " + bar + " --add " + extra + " --remove " + extra);
  ASSERT_EQ(ok.code, 0) << ok.err;
  const std::string newBar = LastLine(ok.out);
  EXPECT_EQ(Q("select count(*) from TJCheckResults where BarID = '" + newBar +
              "' and ItemCode = '" + extra + "'"),
            "0");
}

TEST_F(CliTest, TwoRegistrationsAtOnceGetTwoBarCodes) {
  const std::vector<std::string> waiting = Waiting();
  ASSERT_GE(waiting.size(), 2u);
  Result a, b;
  // Each thread runs its own child process and writes only its own Result. Both Results are read
  // after join.
  std::thread ta([&] { a = Run("register " + waiting[0]); });
  std::thread tb([&] { b = Run("register " + waiting[1]); });
  ta.join();
  tb.join();
  ASSERT_EQ(a.code, 0) << a.err;
  ASSERT_EQ(b.code, 0) << b.err;
  EXPECT_NE(LastLine(a.out), LastLine(b.out));
}

TEST_F(CliTest, EightWorkstationsRegisteringOneExamineeMakeOneVisit) {
  const std::string first = Waiting().at(0);
  std::vector<Result> results(8);
  std::vector<std::thread> threads;
  // results is sized before the threads start, so each reference stays valid and each thread
  // writes only its own element.
  for (Result& r : results) threads.emplace_back([&r, &first, this] { r = Run("register " + first); });
  for (std::thread& t : threads) t.join();
  int registered = 0;
  for (const Result& r : results) {
    if (r.code == 0) {
      ++registered;
    } else {
      // Every process that lost must have been refused with the already-registered message, not
      // have failed in another way.
      EXPECT_EQ(r.code, 1);
      EXPECT_NE(r.err.find("已经进行过复检登记。"), std::string::npos) << r.err;
    }
  }
  EXPECT_EQ(registered, 1);
  const std::string visits = " from TJPersonRecs where FirstBarID = '" + first + "'";
  EXPECT_EQ(Q("select count(*)" + visits), "1");
  // the one visit is whole: results, charges and photo
  const std::string bar = Q("select BarID" + visits);
  EXPECT_NE(Q("select count(*) from TJCheckResults where BarID = '" + bar + "'"), "0");
  EXPECT_EQ(Q("select count(*) from TJPhoto where BarID = '" + bar + "'"), "1");
  // Refused processes must leave no result rows whose visit does not exist.
  EXPECT_EQ(Q("select count(*) from TJCheckResults where BarID not in (select BarID from "
              "TJPersonRecs)"),
            "0");
}

// The search blocks inside its read until told to go on.
struct TSearchGate {
  // m and cv are shared by the gate function, running on the search's thread, and by the test's
  // main thread.
  std::mutex m;
  std::condition_variable cv;
  // reading is set by the gate once the search's read reaches it; release is set by the test to
  // let it go on.
  bool reading = false, release = false;

  // Registered as a zero-argument SQL function. Each call records that reading has begun, wakes
  // the test and blocks until release, then returns 1 so the condition korva_gate() = 1 holds.
  // Once release is set, later calls return at once.
  static void Wait(sqlite3_context* ctx, int, sqlite3_value**) {
    auto* gate = static_cast<TSearchGate*>(sqlite3_user_data(ctx));
    std::unique_lock<std::mutex> lock(gate->m);
    gate->reading = true;
    gate->cv.notify_all();
    gate->cv.wait(lock, [gate] { return gate->release; });
    sqlite3_result_int(ctx, 1);
  }
};

TEST_F(CliTest, ALongSearchDoesNotHoldUpARegistration) {
  const std::string first = Waiting().at(0);
  // The in-process pool is set up on this test's copy with the embedded engine, so the library and
  // the child program share one file.
  TDBConnPool* pool = TDBConnPool::GetDBConnPool();
  pool->InitPoolWith(db_, "", "", "embedded", 0, 4);
  TSingleComm::Instance().SetPool(pool);
  TSearchGate gate;
  int found = -1;
  // A search on this workstation, through the library, whose read goes on until the
  // registration on the other workstation has finished.
  std::thread search([&] {
    // The connection is bound to the search thread's id, and the gate function is registered on
    // that connection's SQLite handle before the session searches.
    TIntfPtr<IDBConnection> bound = pool->AcquireConnection(CurrentThreadID());
    auto* connection = static_cast<TDBConnection*>(bound.Get());
    auto* engine = static_cast<SqliteEngine*>(connection->Engine());
    sqlite3_create_function(engine->Handle(), "korva_gate", 0, SQLITE_UTF8, &gate,
                            &TSearchGate::Wait, nullptr, nullptr);
    TReCheckSession session;
    TDBObjectList list;
    // The condition calls the gate, so the search stops inside its read until released.
    session.Search("korva_gate() = 1", list);
    found = list.Count();
  });
  {
    // The registration must not start before the search is inside its read, or it could finish
    // first and the test would show nothing.
    std::unique_lock<std::mutex> lock(gate.m);
    gate.cv.wait(lock, [&] { return gate.reading; });
  }
  // The search is reading now: the registration must go through to the end.
  Result r = Run("register " + first);
  {
    std::lock_guard<std::mutex> lock(gate.m);
    gate.release = true;
  }
  gate.cv.notify_all();
  search.join();
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(Q("select count(*) from TJPersonRecs where FirstBarID = '" + first + "'"), "1");
  EXPECT_GT(found, 0);
  // The comm instance and the pool singleton are freed only after the search thread has joined.
  delete TSingleComm::AccessInstance(0);
  TDBConnPool::ReleaseInstance();
}

TEST_F(CliTest, AnUndecodablePhotoNeitherHidesTheExamineeNorStopsPrintingOrCopying) {
  const std::string first = Waiting().at(0);
  // Only the first bytes of a JPEG header, which cannot be decoded as a picture.
  Exec("insert or replace into TJPhoto (BarID, Operator, Photo) values ('" + first +
       "', '摄影员', X'FFD8FFE000104A4649460001')");
  Result show = Run("show " + first);
  ASSERT_EQ(show.code, 0) << show.err;
  // show must still print the examinee, with the photo shown as none, and must warn on stderr
  // naming the bar code.
  EXPECT_NE(show.out.find("照片：无"), std::string::npos) << show.out;
  EXPECT_NE(show.out.find("== 初检 " + first), std::string::npos) << show.out;
  EXPECT_NE(show.err.find("照片无法显示"), std::string::npos) << show.err;
  EXPECT_NE(show.err.find(first), std::string::npos) << show.err;

  // Printing goes on without the photo, warns about it, and still writes the PDF.
  Result print = Run("print " + first + " --out " + dir_.File("form.pdf"));
  ASSERT_EQ(print.code, 0) << print.err;
  EXPECT_NE(print.err.find("登记表将不带照片打印"), std::string::npos) << print.err;
  EXPECT_TRUE(std::filesystem::exists(dir_.File("form.pdf")));

  // Registration copies the photo bytes unchanged and, unlike show and print, gives no photo
  // warning.
  Result r = Run("register " + first);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err.find("照片"), std::string::npos) << r.err;
  EXPECT_EQ(Q("select hex(Photo) from TJPhoto where BarID = '" + LastLine(r.out) + "'"),
            "FFD8FFE000104A4649460001");
}

TEST_F(CliTest, TheBillOfTheDemoCatalogueCountsEachItemOnce) {
  // 000064 and 000153 exclude each other; the proposal holds the one, the user adds
  // the other and a check set holding two of the proposed items.
  for (const std::string& first : Waiting()) {
    const std::string proposed = Run("propose " + first).out;
    // Only an examinee proposed 000153 can show the exclusion; the others are skipped.
    if (proposed.find("000153") == std::string::npos) continue;
    // The check set's code is looked up by its name in the catalogue.
    Result r = Run("register " + first + " --add 000064 --add " + Q("select ItemCode from TJItem "
                                                                     "where ItemName = "
                                                                     "'肝功能简查套餐'"));
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string bar = LastLine(r.out);
    // The program must report that it dropped 000064, keeping the proposed 000153 exactly once.
    EXPECT_NE(r.err.find("已去掉肝功能(000064)"), std::string::npos) << r.err;
    EXPECT_EQ(Q("select count(*) from TJCheckResults where BarID = '" + bar +
                "' and ItemCode = '000153'"),
              "1");
    // The bill must equal the unit prices of the items actually registered. Both sides are
    // formatted to two decimals, so floating-point noise cannot make them differ.
    EXPECT_EQ(Q("select printf('%.2f', sum(Rm)) from TJCharge where BarID = '" + bar + "'"),
              Q("select printf('%.2f', sum(UnitPrice)) from TJItem where ItemCode in (select "
                "ItemCode from TJCheckResults where BarID = '" +
                bar + "')"));
    return;
  }
  GTEST_SKIP() << "no examinee of the demo database is proposed 000153";
}

TEST_F(CliTest, PrintsTheFormAsPdf) {
  const std::string bar = Waiting().at(0);
  const std::string pdf = dir_.File("form.pdf");
  Result r = Run("print " + bar + " --out " + pdf);
  ASSERT_EQ(r.code, 0) << r.err;
  std::ifstream f(pdf, std::ios::binary);
  // head has five zeroed bytes, so the four read form a terminated C string.
  char head[5] = {};
  f.read(head, 4);
  EXPECT_STREQ(head, "%PDF");
  // pdftotext with "-" writes the PDF's text to stdout, where the bar code and name must appear.
  FILE* p = popen(("pdftotext " + pdf + " -").c_str(), "r");
  std::string text;
  std::array<char, 4096> buf{};
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) text.append(buf.data(), n);
  pclose(p);
  EXPECT_NE(text.find(bar), std::string::npos);
  EXPECT_NE(text.find(Q("select Name from TJPersonRecs where BarID = '" + bar + "'")),
            std::string::npos);
}

TEST_F(CliTest, SavedConditionsPerUser) {
  // Added under the default user, so another user (nurse) must not see it.
  EXPECT_EQ(Run("queries add 男性 \"Sex = '男'\"").code, 0);
  Result list = Run("queries list");
  EXPECT_NE(list.out.find("男性\tSex = '男'"), std::string::npos);
  Result nurse = Run("--user nurse queries list");
  EXPECT_EQ(nurse.out.find("男性"), std::string::npos);
  Result found = Run("search --query 男性");
  ASSERT_EQ(found.code, 0) << found.err;
  // The saved condition keeps only men, so no row may show 女 between tabs.
  EXPECT_EQ(found.out.find("\t女\t"), std::string::npos);
  EXPECT_EQ(Run("queries remove 男性").code, 0);
  // The condition is gone after the first removal, so the second must fail with 1.
  EXPECT_EQ(Run("queries remove 男性").code, 1);
  // A user unknown to the database is refused before any search.
  EXPECT_EQ(Run("--user nobody search").code, 1);
}

// A condition holding "or" stays within the search's base condition.
TEST_F(CliTest, SearchConditionCannotReachPastTheBaseCondition) {
  const std::string either = "HazardName like '%噪声%' or HazardName like '%粉尘%'";
  // The condition must match at least one first visit not marked for re-check, or the test would
  // prove nothing.
  ASSERT_NE(Q("select count(*) from TJPersonRecs where IsReCheck = 0 and (" + either + ")"), "0");
  // Joined to a base condition without parentheses, the second branch of "or" would bring in rows
  // the base excludes. Each listed row must therefore be IsReCheck 1 with an empty FirstBarID, and
  // the row count must equal the parenthesised query's.
  Result r = Run("search --where \"" + either + "\"");
  ASSERT_EQ(r.code, 0) << r.err;
  std::istringstream lines(r.out);
  std::string line;
  int rows = 0;
  while (std::getline(lines, line)) {
    const std::string bar = line.substr(0, line.find('\t'));
    EXPECT_EQ(Q("select IsReCheck || '|' || FirstBarID from TJPersonRecs where BarID = '" + bar + "'"), "1|")
        << bar;
    ++rows;
  }
  EXPECT_EQ(std::to_string(rows),
            Q("select count(*) from TJPersonRecs where IsReCheck = 1 and FirstBarID = '' and (" +
              either + ")"));
}

TEST_F(CliTest, ContractSearch) {
  Result all = Run("contracts");
  ASSERT_EQ(all.code, 0) << all.err;
  // contracts prints one line per contract row.
  EXPECT_EQ(static_cast<size_t>(std::count(all.out.begin(), all.out.end(), '\n')),
            static_cast<size_t>(std::stoi(Q("select count(*) from TJContract"))));
  EXPECT_NE(all.out.find("XY2025001\t"), std::string::npos);
  // a saved "TJContract" condition of the user
  EXPECT_EQ(Run("queries add 纺织 \"UnitName like '%纺织%'\" --source TJContract").code, 0);
  Result saved = Run("--json contracts --query 纺织");
  ASSERT_EQ(saved.code, 0) << saved.err;
  // --json output is an array of objects beginning with Code.
  EXPECT_EQ(saved.out.rfind("[{\"Code\":", 0), 0u) << saved.out;
  EXPECT_NE(saved.out.find("纺织"), std::string::npos);
  EXPECT_EQ(saved.out.find("机械"), std::string::npos);
  // An unknown saved query name is a refusal (1), while giving both --query and --where is bad
  // usage (2).
  EXPECT_EQ(Run("contracts --query 没有这个").code, 1);
  Result refused = Run("contracts --where \"UnitName like\"");
  EXPECT_EQ(refused.code, 1);
  EXPECT_EQ(refused.err.rfind("查询协议信息出错,", 0), 0u) << refused.err;
  EXPECT_EQ(Run("contracts --query a --where 1=1").code, 2);
}

TEST_F(CliTest, RuleSetup) {
  // A combined item with no rule yet, taking each rule's first code from reCheckItemcodes, the
  // text before its first ';'.
  const std::string item =
      Q("select ItemName from TJItem where ItemType = 1 and ItemCode not in "
        "(select substr(reCheckItemcodes, 1, instr(reCheckItemcodes, ';') - 1) "
        "from TJReCheckItemRecords) order by ItemCode limit 1");
  ASSERT_FALSE(item.empty());
  const std::string code = Q("select ItemCode from TJItem where ItemName = '" + item + "'");
  Result added = Run("rules add " + item + " --pri 2");
  ASSERT_EQ(added.code, 0) << added.err;
  // A rule stores its item as the code followed by ';'.
  EXPECT_EQ(Q("select PRI from TJReCheckItemRecords where reCheckItemcodes = '" + code + ";'"),
            "2");
  Result twice = Run("rules add " + item);
  EXPECT_EQ(twice.code, 1);
  EXPECT_NE(twice.err.find("已有此项目对应记录，不能重复添加！"), std::string::npos);
  const std::string single =
      Q("select ItemCode from TJItem where ItemType = 0 and "
        "IsHaveExamProcess = 1 order by ItemCode limit 1");
  // a code the tick list does not offer (here the combined item itself) is refused
  // by name, and nothing is stored
  Result combined = Run("rules set-items " + item + " " + single + " " + code);
  EXPECT_EQ(combined.code, 1);
  EXPECT_NE(combined.err.find("[" + code + "]"), std::string::npos) << combined.err;
  EXPECT_EQ(combined.out.find("保存成功!"), std::string::npos);
  // A refused set-items stores nothing, so CheckItemNames stays empty.
  EXPECT_EQ(
      Q("select CheckItemNames from TJReCheckItemRecords where reCheckItemcodes = '" + code + ";'"),
      "");
  Result saved = Run("rules set-items " + item + " " + single);
  ASSERT_EQ(saved.code, 0) << saved.err;
  EXPECT_NE(saved.out.find("保存成功!"), std::string::npos);
  EXPECT_EQ(
      Q("select CheckItemNames from TJReCheckItemRecords where reCheckItemcodes = '" + code + ";'"),
      single + ";");
  EXPECT_EQ(Run("rules edit " + item + " --pri 7").code, 0);
  EXPECT_EQ(Q("select PRI from TJReCheckItemRecords where reCheckItemcodes = '" + code + ";'"),
            "7");
  EXPECT_EQ(Run("rules delete " + item).code, 0);
  EXPECT_EQ(Q("select count(*) from TJReCheckItemRecords where reCheckItemcodes = '" + code + ";'"),
            "0");
  // Deleting a rule that is gone is refused with 1.
  EXPECT_EQ(Run("rules delete " + item).code, 1);
}

// A rule of an item gone from the catalogue stops no rules command: it is listed by
// its code, warned about once, and can be deleted.
TEST_F(CliTest, RuleOfAnUnknownItem) {
  // A rule whose code ZZ404 is not in TJItem.
  test::MakeSqliteFile(db_,
                       "insert into TJReCheckItemRecords (ProcessName, CheckItemNames, "
                       "reCheckItemcodes, PRI) values ('', '', 'ZZ404;', -1)");
  Result listed = Run("rules list");
  ASSERT_EQ(listed.code, 0) << listed.err;
  // The rule must head the listing, shown by its code and marked unknown; the next check requires
  // more lines to follow it.
  EXPECT_EQ(listed.out.rfind("ZZ404 (未知项目)\tPRI -1", 0), 0u) << listed.out;
  EXPECT_GT(std::count(listed.out.begin(), listed.out.end(), '\n'), 1);
  const std::string warning = "没有项目找到指定的项目[ZZ404]";
  ASSERT_NE(listed.err.find(warning), std::string::npos) << listed.err;
  // Equal first and last positions mean the warning appears exactly once.
  EXPECT_EQ(listed.err.find(warning), listed.err.rfind(warning)) << "warned once";

  const std::string item =
      Q("select ItemName from TJItem where ItemCode not in "
        "(select substr(reCheckItemcodes, 1, instr(reCheckItemcodes, ';') - 1) "
        "from TJReCheckItemRecords) order by ItemCode limit 1");
  // Adding another rule must still work while the orphan rule is present.
  Result added = Run("rules add " + item + " --pri 3");
  EXPECT_EQ(added.code, 0) << added.err;
  Result deleted = Run("rules delete ZZ404");
  EXPECT_EQ(deleted.code, 0) << deleted.err;
  EXPECT_EQ(Q("select count(*) from TJReCheckItemRecords where reCheckItemcodes = 'ZZ404;'"), "0");
  // With the orphan deleted, listing gives no warning at all.
  EXPECT_EQ(Run("rules list").err, "");
}

// Two rules of one item: --id reaches the second.
TEST_F(CliTest, RulesOfTheSameItemByID) {
  // The code of the rule that sorts first by PRI and then by ID.
  const std::string code =
      Q("select substr(reCheckItemcodes, 1, instr(reCheckItemcodes, ';') - 1) "
        "from TJReCheckItemRecords order by PRI, ID limit 1");
  const std::string item = Q("select ItemName from TJItem where ItemCode = '" + code + "'");
  // A second rule for the same item; its ID is the newest, read on the next line.
  test::MakeSqliteFile(db_,
                       "insert into TJReCheckItemRecords (ProcessName, CheckItemNames, "
                       "reCheckItemcodes, PRI) values ('second', '', '" +
                           code + ";', 999)");
  const std::string id = Q("select max(ID) from TJReCheckItemRecords");
  const int before = std::stoi(Q("select count(*) from TJReCheckItemRecords"));
  // With two rules for one item, --id picks the second; the count check shows only that one was
  // deleted.
  Result edited = Run("rules edit " + item + " --id " + id + " --pri 998");
  ASSERT_EQ(edited.code, 0) << edited.err;
  EXPECT_EQ(Q("select PRI from TJReCheckItemRecords where ID = " + id), "998");
  EXPECT_EQ(Run("rules delete " + item + " --id " + id).code, 0);
  EXPECT_EQ(Q("select count(*) from TJReCheckItemRecords where ID = " + id), "0");
  EXPECT_EQ(std::stoi(Q("select count(*) from TJReCheckItemRecords")), before - 1);
}

}  // namespace
}  // namespace korva

namespace korva {
namespace {

// Each proposed item comes with the result behind it and, for combined items, the
// hazard flag the registration will store; the JSON carries the same.
TEST_F(CliTest, ProposeSaysWhyEachItemIsThere) {
  for (const std::string& bar : Waiting()) {
    Result text = Run("propose " + bar);
    ASSERT_EQ(text.code, 0) << text.err;
    // No line starts with two spaces, so nothing was proposed for this visit.
    if (text.out.find("\n  ") == std::string::npos) continue;  // nothing proposed
    EXPECT_NE(text.out.find("\n      复查结果："), std::string::npos) << text.out;
    Result json = Run("--json propose " + bar);
    ASSERT_EQ(json.code, 0) << json.err;
    for (const char* key : {"\"Reason\":{\"Results\":[{\"ItemCode\":", "\"Visit\":\"",
                            "\"Value\":", "\"Rule\":", "\"Hazards\":["})
      EXPECT_NE(json.out.find(key), std::string::npos) << key << "\n" << json.out;
    // A flag shown is the flag stored.
    const size_t at = json.out.find("\"Flag\":");
    if (at == std::string::npos) continue;
    // 13 is the length of {"ItemCode":" so code points at the first character of the item code
    // that owns the flag.
    const size_t code = json.out.rfind("{\"ItemCode\":\"", at) + 13;
    const std::string item = json.out.substr(code, json.out.find('"', code) - code);
    // The flag is the single character after "Flag": (7 characters).
    const std::string flag = json.out.substr(at + 7, 1);
    Result reg = Run("register " + bar);
    ASSERT_EQ(reg.code, 0) << reg.err;
    // The ItemMustCheck stored for that item must equal the flag that propose showed.
    EXPECT_EQ(Q("select ItemMustCheck from TJCheckResults where BarID = '" + LastLine(reg.out) +
                "' and ItemCode = '" + item + "'"),
              flag)
        << item;
    return;
  }
  // Reached only when no waiting visit's proposal carries a flag.
  FAIL() << "no proposal with a combined item in the demo database";
}

}  // namespace
}  // namespace korva
