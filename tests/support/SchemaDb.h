// A fixture with a fresh embedded database made from the application's schema, the
// library's pool initialised on it and handed to the plug-in context. Fixture rows
// are written with the sqlite3 API directly (Exec), so a test never depends on the
// code it tests to set itself up.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "db/DBConnPool.h"
#include "db/EmbeddedSchema.h"
#include "plugin/SingleComm.h"
#include "support/SqliteFile.h"
#include "support/TempDir.h"

namespace korva::test {

class SchemaDbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_.File("korva.db");
    CreateEmbeddedDatabase(path_);
    pool_ = TDBConnPool::GetDBConnPool();
    pool_->InitPoolWith(path_, "", "", "embedded", 0, 8);
    TSingleComm::Instance().SetPool(pool_);
  }
  void TearDown() override {
    delete TSingleComm::AccessInstance(0);
    TDBConnPool::ReleaseInstance();
  }

  // Runs SQL (SQLite dialect) on the database, outside the library.
  void Exec(const std::string& sql) { MakeSqliteFile(path_, sql); }
  // The first column of the first row, as text; empty when there is none.
  std::string Query(const std::string& sql) { return QueryText(path_, sql); }
  int Count(const std::string& table, const std::string& where = "1=1") {
    return std::stoi(Query("select count(*) from " + table + " where " + where));
  }

  TempDir dir_;
  std::string path_;
  TDBConnPool* pool_ = nullptr;
};

}  // namespace korva::test
