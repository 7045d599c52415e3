// A fixture with a fresh database made from the application's schema, the library's
// pool initialised on it and handed to the plug-in context. Fixture rows are written
// past the library (Exec: the sqlite3 API, or libpq), so a test never depends on the
// code it tests to set itself up.
//
// The engine is the one KORVA_TEST_ENGINE names, so each suite built on this fixture
// runs unchanged on every engine (tests/CMakeLists.txt registers it once per engine):
//   embedded (or unset)  the embedded engine on a database file
//   odbc                 the same file through the ODBC engine and SQLite's ODBC driver
//   postgres             a fresh database on the server of KORVA_PG (support/PgDatabase.h);
//                        the tests skip with a clear line when there is none
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "db/DBConnPool.h"
#include "db/EmbeddedSchema.h"
#include "db/PgSchema.h"
#include "plugin/SingleComm.h"
#include "support/PgDatabase.h"
#include "support/SqliteFile.h"
#include "support/TempDir.h"

namespace korva::test {

enum class TestEngine { kEmbedded, kOdbc, kPostgres };

inline TestEngine SelectedEngine() {
  const char* e = std::getenv("KORVA_TEST_ENGINE");
  const std::string name = e ? e : "";
  if (name == "odbc") return TestEngine::kOdbc;
  if (name == "postgres") return TestEngine::kPostgres;
  return TestEngine::kEmbedded;
}

class SchemaDbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_ = SelectedEngine();
    if (engine_ == TestEngine::kPostgres) {
      pg_ = std::make_unique<PgDatabase>();
      if (!pg_->Available()) GTEST_SKIP() << pg_->Why();
      CreatePostgresSchema(pg_->Settings());
      // What the tests read with SQLite's functions.
      pg_->Exec(R"(
CREATE FUNCTION korva_gc(acc text, v text, sep text) RETURNS text LANGUAGE sql IMMUTABLE AS
  'SELECT CASE WHEN v IS NULL THEN acc WHEN acc IS NULL THEN v ELSE acc || sep || v END';
CREATE AGGREGATE group_concat(text, text) (SFUNC = korva_gc, STYPE = text);
CREATE FUNCTION korva_gc1(acc text, v text) RETURNS text LANGUAGE sql IMMUTABLE AS
  'SELECT CASE WHEN v IS NULL THEN acc WHEN acc IS NULL THEN v ELSE acc || '','' || v END';
CREATE AGGREGATE group_concat(text) (SFUNC = korva_gc1, STYPE = text);
CREATE FUNCTION substr(timestamp, int, int) RETURNS text LANGUAGE sql IMMUTABLE AS
  'SELECT substr(CAST($1 AS text), $2, $3)';
CREATE FUNCTION korva_refuse() RETURNS trigger LANGUAGE plpgsql AS
  'BEGIN RAISE EXCEPTION ''refused''; END';
CREATE FUNCTION korva_sync_ids() RETURNS void LANGUAGE plpgsql AS $$
DECLARE t text;
BEGIN
  FOREACH t IN ARRAY ARRAY['tjcharge', 'tjsampletype', 'tjrecheckitemrecords', 'tjcontract'] LOOP
    EXECUTE format('SELECT setval(pg_get_serial_sequence(%L, ''id''), '
                   'coalesce((SELECT max(id) FROM %I), 0) + 1, false)', t, t);
  END LOOP;
END $$;
CREATE FUNCTION length(bytea) RETURNS int LANGUAGE sql IMMUTABLE AS 'SELECT octet_length($1)';
CREATE FUNCTION hex(bytea) RETURNS text LANGUAGE sql IMMUTABLE AS 'SELECT upper(encode($1, ''hex''))';
)");
      path_ = pg_->Name();
      pool_ = TDBConnPool::GetDBConnPool();
      pool_->InitPoolWith(path_, "", "", pg_->Uri(), 0, 8);
    } else {
      path_ = dir_.File("korva.db");
      CreateEmbeddedDatabase(path_);
      pool_ = TDBConnPool::GetDBConnPool();
      pool_->InitPoolWith(path_, "", "", DataSource(), 0, 8);
    }
    TSingleComm::Instance().SetPool(pool_);
  }
  void TearDown() override {
    delete TSingleComm::AccessInstance(0);
    TDBConnPool::ReleaseInstance();
  }

  bool OnPostgres() const { return engine_ == TestEngine::kPostgres; }
  // The Data Source that opens this test's database.
  std::string DataSource() const {
    switch (engine_) {
      case TestEngine::kOdbc:
        return "odbc:DRIVER=/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so;NoCreat=1;Database=" +
               path_;
      case TestEngine::kPostgres:
        return pg_->Uri();
      default:
        return "embedded";
    }
  }

  // Runs SQL on the database, outside the library (SQLite's dialect, which for the
  // plain statements of the fixtures is PostgreSQL's too).
  // On PostgreSQL the identity columns then count on after the highest key a
  // fixture wrote itself.
  void Exec(const std::string& sql) {
    if (pg_)
      pg_->Exec(sql + ";\nSELECT korva_sync_ids()");
    else
      MakeSqliteFile(path_, sql);
  }
  // The first column of the first row, as text; empty when there is none.
  std::string Query(const std::string& sql) {
    return pg_ ? pg_->Query(sql) : QueryText(path_, sql);
  }
  // A trigger `name` that makes the database refuse every `event` ("insert",
  // "update") on `table`, or only those whose new row meets `when` (a condition on
  // "new."); RemoveRefusal drops it again.
  void RefuseWrites(const std::string& name, const std::string& table, const std::string& event,
                    const std::string& when = "") {
    if (OnPostgres())
      Exec("create trigger " + name + " before " + event + " on " + table + " for each row " +
           (when.empty() ? "" : "when (" + when + ") ") + "execute function korva_refuse()");
    else
      Exec("create trigger " + name + " before " + event + " on " + table + " " +
           (when.empty() ? "" : "when " + when + " ") +
           "begin select raise(abort, 'refused'); end;");
  }
  void RemoveRefusal(const std::string& name, const std::string& table) {
    Exec("drop trigger " + name + (OnPostgres() ? " on " + table : ""));
  }
  // A blob literal of the engine's dialect from hex digits.
  std::string Blob(const std::string& hex) const {
    return OnPostgres() ? "'\\x" + hex + "'::bytea" : "X'" + hex + "'";
  }
  int Count(const std::string& table, const std::string& where = "1=1") {
    return std::stoi(Query("select count(*) from " + table + " where " + where));
  }

  TestEngine engine_ = TestEngine::kEmbedded;
  std::unique_ptr<PgDatabase> pg_;
  TempDir dir_;
  std::string path_;  // the database file, or the PostgreSQL database's name
  TDBConnPool* pool_ = nullptr;
};

}  // namespace korva::test
