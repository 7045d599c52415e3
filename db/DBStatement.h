// One statement on a connection: runs single statements, opens result sets, reads
// identities and runs a queued batch with blob parameters, optionally in a
// transaction. It owns its query (the data set it returns) and the queued batch;
// blobs are copied when queued.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "db/DBConnection.h"
#include "db/DBInterfaces.h"

namespace korva {

class TBaseDBStatement : public TInterfacedObject<IDBStatement> {
 public:
  int ReservedCall1(int, int, bool) override { return 0; }
  int ReservedCall2() override { return 0; }
  void ReservedCall3(int, const std::string&, bool) override {}
  void ClearSQLs() override {}
  void CloseQuery() override {}
  void ExecSQL(const std::string&) override {}
  void GetIdentity(const std::string&, int&) override {}
  bool ExecSQLs(bool) override { return false; }
  TDataSet* OpenSQL(const std::string&) override { return nullptr; }
  TDataSet* GetDataSet() override { return nullptr; }
  std::string GetReservedText() override { return {}; }
  void AddBlobParam(std::istream&) override {}
  void SetStatementTag(int tag) override { statementTag_ = tag; }
  void AddSQL(const std::string&) override {}

  void AttachConnection(std::shared_ptr<TConnectionCore> connection) {
    connection_ = std::move(connection);
  }
  const std::shared_ptr<TConnectionCore>& GetAttachedConnection() const { return connection_; }

 protected:
  std::shared_ptr<TConnectionCore> connection_;
  int statementTag_ = 0;
};

class TDBStatement : public TBaseDBStatement {
 public:
  struct Entry {
    std::string sql;             // as queued, unchanged
    std::vector<TBytes> blobs;   // one per parameter marker, in order
  };

  void ClearSQLs() override;
  void CloseQuery() override;
  void ExecSQL(const std::string& sql) override;
  void GetIdentity(const std::string& sql, int& id) override;
  // With `useTransaction`, a batch of selects only runs in a read transaction (no
  // write lock), any other in a writing one. A failure raises EDBException
  // "ExecSQLs 失败" (its Message()), the engine's cause on a second line of what();
  // when the database stayed locked, the words of EDatabaseBusy follow it on the
  // same line.
  bool ExecSQLs(bool useTransaction) override;
  TDataSet* OpenSQL(const std::string& sql) override;
  TDataSet* GetDataSet() override { return &query_; }
  // Queues a copy of the whole stream, from its beginning, for the last queued
  // statement. Raises Exception when nothing is queued.
  void AddBlobParam(std::istream& stream) override;
  void AddSQL(const std::string& sql) override;

  // Runs the queued statements in whatever transaction the caller holds, together
  // as ExecSQLs runs them, and empties the queue. A failure raises the failing
  // statement's own error (with its cause) and nothing after it runs.
  void ExecQueued();

  const std::vector<Entry>& Batch() const { return batch_; }
  int SQLCount() const { return static_cast<int>(batch_.size()); }

 private:
  bool ExecBatch();
  // True when every queued statement is a select: its transaction only reads.
  bool ReadsOnly() const;
  ISqlEngine& Engine();

  TDataSet query_;
  std::vector<Entry> batch_;
};

}  // namespace korva
