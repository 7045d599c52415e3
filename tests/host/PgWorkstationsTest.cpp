// Several workstations on one PostgreSQL database: command-line processes that
// register re-checks at the same moment, on a demo database the program filled.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/PgDatabase.h"

namespace korva {
namespace {

// Number of command-line processes started at once; the first test needs at least this many
// waiting first visits.
constexpr int kWorkstations = 8;

// Wraps text in single quotes for the shell and turns each quote into '\'' (close, escaped quote,
// reopen); for example a'b becomes 'a'\''b', so a data source containing quotes reaches the
// program unchanged.
std::string Shell(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

class PgWorkstationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Without a reachable server the test is skipped with the reason PgDatabase gives.
    if (!pg_.Available()) GTEST_SKIP() << pg_.Why();
    // The library's Data Source for this database: the server's URI and its name.
    const std::string uri = pg_.Uri();
    // Replaces the postgres database in the server URI with this test's database name and keeps
    // the query string. The URI must contain '/postgres?'.
    source_ = uri.substr(0, uri.find("/postgres?")) + "/" + pg_.Name() + uri.substr(uri.find('?'));
    // The demo database is filled with 80 persons from seed 7. The source is given as this
    // command's own argument, so --db is left out.
    ASSERT_EQ(Finish(Start("demo-db " + Shell(source_) + " --persons 80 --seed 7", false)), 0);
  }

  // A running command line; its output is read by Finish.
  FILE* Start(const std::string& args, bool withDb = true) const {
    // Output and error output share one pipe, so Finish sees error messages too.
    const std::string cmd =
        std::string(KORVA_CLI) + (withDb ? " --db " + Shell(source_) : "") + " " + args + " 2>&1";
    return popen(cmd.c_str(), "r");
  }
  // Reads the pipe to its end before pclose, so a child with a full pipe does not block. Returns
  // the exit code, or -1 if the process did not exit normally.
  int Finish(FILE* p, std::string* out = nullptr) const {
    std::array<char, 4096> buf{};
    std::string text;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) text.append(buf.data(), n);
    const int status = pclose(p);
    if (out) *out = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  static std::string LastLine(std::string s) {
    while (!s.empty() && s.back() == '\n') s.pop_back();
    const size_t nl = s.find_last_of('\n');
    return nl == std::string::npos ? s : s.substr(nl + 1);
  }
  // First visits waiting for a re-check that have none registered yet.
  std::vector<std::string> Waiting() {
    std::string out;
    EXPECT_EQ(Finish(Start("search"), &out), 0) << out;
    std::vector<std::string> bars;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
      // The text up to the first tab is taken as a first visit's bar code. It is kept only if no
      // visit names it in FirstBarID yet.
      const std::string bar = line.substr(0, line.find('\t'));
      if (pg_.Query("select count(*) from TJPersonRecs where FirstBarID = '" + bar + "'") == "0")
        bars.push_back(bar);
    }
    return bars;
  }

  test::PgDatabase pg_;
  std::string source_;
};

TEST_F(PgWorkstationsTest, EightRegisteringDifferentExamineesAtOnceGetDistinctBarCodes) {
  const std::vector<std::string> waiting = Waiting();
  ASSERT_GE(waiting.size(), static_cast<size_t>(kWorkstations));
  // Counts taken before the run, so the check afterwards can show exactly kWorkstations visits
  // added.
  const std::string visitsBefore = pg_.Query("select count(*) from TJPersonRecs");
  const std::string resultsBefore = pg_.Query("select count(*) from TJCheckResults");

  std::vector<FILE*> running;
  // All processes are started before any output is read, so their registrations overlap.
  for (int k = 0; k < kWorkstations; ++k) running.push_back(Start("register " + waiting[k]));
  std::set<std::string> bars;
  for (int k = 0; k < kWorkstations; ++k) {
    std::string out;
    EXPECT_EQ(Finish(running[k], &out), 0) << waiting[k] << ":\n" << out;
    bars.insert(LastLine(out));
  }
  // Distinct last lines mean every process printed its own bar code.
  EXPECT_EQ(bars.size(), static_cast<size_t>(kWorkstations)) << "a bar code was given twice";
  EXPECT_EQ(std::stoi(pg_.Query("select count(*) from TJPersonRecs")),
            std::stoi(visitsBefore) + kWorkstations);
  for (int k = 0; k < kWorkstations; ++k) {
    SCOPED_TRACE(waiting[k]);
    // Each examinee got exactly one new visit, and that visit has result rows.
    EXPECT_EQ(
        pg_.Query("select count(*) from TJPersonRecs where FirstBarID = '" + waiting[k] + "'"),
        "1");
    // The new visit has its result rows: nothing of a registration was lost.
    EXPECT_NE(pg_.Query("select count(*) from TJCheckResults r join TJPersonRecs p on "
                        "p.BarID = r.BarID where p.FirstBarID = '" +
                        waiting[k] + "'"),
              "0");
  }
  EXPECT_GT(std::stoi(pg_.Query("select count(*) from TJCheckResults")), std::stoi(resultsBefore));
}

TEST_F(PgWorkstationsTest, EightRegisteringOneExamineeAtOnceMakeOneVisit) {
  const std::vector<std::string> waiting = Waiting();
  ASSERT_FALSE(waiting.empty());
  const std::string first = waiting[0];
  std::vector<FILE*> running;
  // Every process registers the same first visit at once.
  for (int k = 0; k < kWorkstations; ++k) running.push_back(Start("register " + first));
  int registered = 0;
  for (int k = 0; k < kWorkstations; ++k) {
    std::string out;
    const int code = Finish(running[k], &out);
    // Exit code 1 is a refusal with a message; exactly one process may succeed, and only one visit
    // may name this first bar code.
    EXPECT_TRUE(code == 0 || code == 1) << out;  // a bar code, or refused with a message
    if (code == 0) ++registered;
  }
  EXPECT_EQ(registered, 1);
  EXPECT_EQ(pg_.Query("select count(*) from TJPersonRecs where FirstBarID = '" + first + "'"), "1");
  // The refused ones left no result or charge rows behind.
  EXPECT_EQ(pg_.Query("select count(*) from TJCheckResults where BarID not in (select BarID "
                      "from TJPersonRecs)"),
            "0");
  EXPECT_EQ(pg_.Query("select count(*) from TJCharge where BarID not in (select BarID from "
                      "TJPersonRecs)"),
            "0");
}

}  // namespace
}  // namespace korva
