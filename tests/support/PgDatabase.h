// A fresh PostgreSQL database for a test, on the server KORVA_PG names (a libpq URI
// of a database the test may create databases from; scripts/test starts a throw-away
// cluster and sets it). Without the variable, or when the server cannot be reached,
// Available() is false and Why() says so: the test then skips with that line.
// Fixture rows are written with libpq directly, never through the code under test.
#pragma once

#include <libpq-fe.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <random>
#include <stdexcept>
#include <string>

#include "db/SqlEngine.h"

namespace korva::test {

class PgDatabase {
 public:
  PgDatabase() {
    const char* uri = std::getenv("KORVA_PG");
    if (!uri || !*uri) {
      why_ = "KORVA_PG is not set: no PostgreSQL server to test on (scripts/test starts one)";
      return;
    }
    uri_ = uri;
    PGconn* admin = Connect({});
    if (PQstatus(admin) != CONNECTION_OK) {
      why_ = std::string("PostgreSQL at KORVA_PG cannot be reached: ") + PQerrorMessage(admin);
      PQfinish(admin);
      return;
    }
    static std::atomic<int> serial{0};
    std::random_device rd;
    name_ = "korva_t_" + std::to_string(getpid()) + "_" + std::to_string(serial++) + "_" +
            std::to_string(rd() % 100000);
    RunOn(admin, "CREATE DATABASE " + name_ + " TEMPLATE template0 ENCODING 'UTF8'");
    PQfinish(admin);
    conn_ = Connect(name_);
    if (PQstatus(conn_) != CONNECTION_OK)
      throw std::runtime_error(std::string("test database: ") + PQerrorMessage(conn_));
    RunOn(conn_, "SET client_min_messages = warning");
  }
  ~PgDatabase() {
    if (conn_) PQfinish(conn_);
    if (name_.empty()) return;
    PGconn* admin = Connect({});
    PQclear(PQexec(admin, ("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)").c_str()));
    PQfinish(admin);
  }
  PgDatabase(const PgDatabase&) = delete;
  PgDatabase& operator=(const PgDatabase&) = delete;

  bool Available() const { return conn_ != nullptr; }
  const std::string& Why() const { return why_; }
  const std::string& Name() const { return name_; }

  // The connection settings of this database as the library's configuration gives
  // them: the server's URI as Data Source, the database as Initial Catalog.
  TConnectionSettings Settings() const { return {name_, "", "", uri_}; }
  const std::string& Uri() const { return uri_; }

  // Runs PostgreSQL SQL (several statements allowed); throws on an error.
  void Exec(const std::string& sql) { RunOn(conn_, sql); }
  // The first column of the first row as text; empty when there is none or NULL.
  // Values read as the embedded database shows what the library wrote, so one
  // expectation serves every engine: a timestamp at midnight as its date, a whole
  // float with ".0".
  std::string Query(const std::string& sql) {
    PGresult* r = PQexec(conn_, sql.c_str());
    if (PQresultStatus(r) != PGRES_TUPLES_OK) {
      std::string message = PQresultErrorMessage(r);
      PQclear(r);
      throw std::runtime_error("query: " + message + sql);
    }
    std::string out = PQntuples(r) > 0 && !PQgetisnull(r, 0, 0) ? PQgetvalue(r, 0, 0) : "";
    const Oid type = PQnfields(r) > 0 ? PQftype(r, 0) : 0;
    PQclear(r);
    constexpr Oid kFloat4 = 700, kFloat8 = 701, kTimestamp = 1114;
    if (type == kTimestamp && out.size() == 19 && out.compare(10, 9, " 00:00:00") == 0)
      out.resize(10);
    if ((type == kFloat4 || type == kFloat8) && !out.empty() &&
        out.find_first_not_of("-0123456789") == std::string::npos)
      out += ".0";
    return out;
  }

 private:
  PGconn* Connect(const std::string& database) const {
    const char* keys[] = {"dbname", "dbname", nullptr};
    const char* values[] = {uri_.c_str(), database.empty() ? nullptr : database.c_str(), nullptr};
    if (database.empty()) keys[1] = nullptr;
    return PQconnectdbParams(keys, values, 1);
  }
  static void RunOn(PGconn* c, const std::string& sql) {
    PGresult* r = PQexec(c, sql.c_str());
    const ExecStatusType status = PQresultStatus(r);
    std::string message = PQresultErrorMessage(r);
    PQclear(r);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
      throw std::runtime_error("postgres: " + message + sql);
  }

  std::string uri_, name_, why_;
  PGconn* conn_ = nullptr;
};

}  // namespace korva::test
