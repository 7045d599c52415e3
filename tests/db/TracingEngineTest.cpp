/*
 * Checks that CreateSqlEngine returns a TTracingEngine only when KORVA_SQL_TRACE is set at the
 * moment of the call. It also checks that the trace file then gets one line per statement, with
 * its time, a row count or "-", and a failure message when the statement raised.
 */
#include "db/TracingEngine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "common/Exceptions.h"
#include "db/EmbeddedSchema.h"
#include "support/TempDir.h"

namespace korva {
namespace {

// Reads the trace back one line at a time; getline drops each newline, and a file that cannot be
// opened gives an empty vector, which the size check below then reports.
std::vector<std::string> Lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// KORVA_SQL_TRACE=FILE: each statement sent, its time and rows, one line each, for
// the statements that fail too; without it the engine comes as it is.
TEST(TracingEngine, TraceOnRequestOnly) {
  test::TempDir dir;
  const std::string db = dir.File("korva.db"), trace = dir.File("trace.log");
  CreateEmbeddedDatabase(db);
  const TConnectionSettings settings{db, "", "", "embedded"};

  // Cleared first so a value inherited from the environment cannot turn the first engine into a
  // tracing one.
  unsetenv("KORVA_SQL_TRACE");
  EXPECT_EQ(dynamic_cast<TTracingEngine*>(CreateSqlEngine(settings).get()), nullptr);

  setenv("KORVA_SQL_TRACE", trace.c_str(), 1);
  std::unique_ptr<ISqlEngine> engine = CreateSqlEngine(settings);
  // Cleared right after creation, yet the engine goes on tracing, so only the value at the
  // CreateSqlEngine call counts.
  unsetenv("KORVA_SQL_TRACE");
  ASSERT_NE(dynamic_cast<TTracingEngine*>(engine.get()), nullptr);
  engine->Connect();
  engine->BeginTrans();
  // The CR LF inside this statement appears in the trace as two spaces, which keeps the statement
  // on one line.
  engine->Execute("insert into TJContract (Code) values ('A'),\r\n('B')", {});
  engine->CommitTrans();
  TDataSet rows;
  engine->Open("select Code from TJContract", {}, rows);
  EXPECT_THROW(engine->Execute("select * from NoSuchTable", {}), EDatabaseError);

  const std::vector<std::string> lines = Lines(trace);
  // Connect writes no line; BEGIN, the insert, COMMIT, the select and the failing select make
  // five.
  ASSERT_EQ(lines.size(), 5u);
  // Two fragments each line must contain; an empty fragment always matches, since find("") returns
  // 0.
  const char* expected[][2] = {
      {"\t-\tBEGIN", ""},
      {"\t-\tinsert into TJContract (Code) values ('A'),  ('B')", ""},
      {"\t-\tCOMMIT", ""},
      {"\t2 rows\tselect Code from TJContract", ""},
      {"\tfailed: no such table: NoSuchTable", "\tselect * from NoSuchTable"},
  };
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_NE(lines[i].find(" ms\t"), std::string::npos) << lines[i];
    EXPECT_NE(lines[i].find(expected[i][0]), std::string::npos) << lines[i];
    EXPECT_NE(lines[i].find(expected[i][1]), std::string::npos) << lines[i];
  }
}

}  // namespace
}  // namespace korva
