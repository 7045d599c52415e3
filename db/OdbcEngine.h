// The ODBC engine (unixODBC): a data source, a complete driver connection string,
// or SQL Server through FreeTDS. Blobs are bound as long binary; long text and
// blobs are fetched in chunks. ':Name' parameter markers become '?'. When the DBMS
// reports itself as SQLite, statements are translated from T-SQL as for the
// embedded engine.
#pragma once

#include <memory>
#include <string>

#include "db/SqlEngine.h"

namespace korva {

class OdbcEngine : public ISqlEngine {
 public:
  // `connectionString` is a complete ODBC connection string.
  explicit OdbcEngine(std::string connectionString);
  ~OdbcEngine() override;
  OdbcEngine(const OdbcEngine&) = delete;
  OdbcEngine& operator=(const OdbcEngine&) = delete;

  void Connect() override;
  void Disconnect() override;
  bool Connected() const override;
  void Execute(std::string_view sql, std::span<const TBytes> blobs) override;
  void Open(std::string_view sql, std::span<const TBytes> blobs, TDataSet& into) override;
  void BeginTrans() override;
  void CommitTrans() override;
  void RollbackTrans() override;
  bool InTransaction() const override;
  void SetCommandTimeout(int seconds) override;

  // The DBMS name the driver reported at connect ("SQLite", "Microsoft SQL Server").
  std::string DbmsName() const;

 private:
  struct Handles;
  void RequireConnection() const;
  void Run(std::string_view sql, std::span<const TBytes> blobs, TDataSet* into);
  // One text for the driver, its ':Name' markers already '?'; `markers` of them.
  void RunDirect(const std::string& sql, int markers, std::span<const TBytes> blobs,
                 TDataSet* into);
  std::string ProcedureBody(const std::string& name);
  void EndTransaction(short completion);


  std::string connectionString_;
  std::unique_ptr<Handles> h_;
  int timeoutSeconds_ = kCommandTimeoutSeconds;
  bool inTransaction_ = false;
  bool translate_ = false;
};

}  // namespace korva
