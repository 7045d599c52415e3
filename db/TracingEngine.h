// A statement trace on request: when the environment names a file in KORVA_SQL_TRACE,
// every engine that CreateSqlEngine makes is wrapped in a TTracingEngine, which appends
// one line per statement sent to that file:
//
//   2026-12-12 19:40:01.123<TAB>0.412 ms<TAB>3 rows<TAB>select ... (on one line)
//
// "-" stands for the rows of a statement without a result set, "failed: <cause>" for
// them when the statement failed. Transactions appear as BEGIN, COMMIT and ROLLBACK.
// Lines from every connection and thread go to the one file, whole. A file that
// cannot be written to is left alone: tracing never makes a statement fail.
#pragma once

#include <memory>
#include <string>

#include "db/SqlEngine.h"

namespace korva {

class TTracingEngine : public ISqlEngine {
 public:
  TTracingEngine(std::unique_ptr<ISqlEngine> inner, std::string file);

  void Connect() override { inner_->Connect(); }
  void Disconnect() override { inner_->Disconnect(); }
  bool Connected() const override { return inner_->Connected(); }
  void Execute(std::string_view sql, std::span<const TBytes> blobs) override;
  void Open(std::string_view sql, std::span<const TBytes> blobs, TDataSet& into) override;
  void BeginTrans() override;
  void BeginReadTrans() override;
  void CommitTrans() override;
  void RollbackTrans() override;
  bool InTransaction() const override { return inner_->InTransaction(); }
  void SetCommandTimeout(int seconds) override { inner_->SetCommandTimeout(seconds); }
  // One line per statement; the batch's time stands on its first line ("batch of N"
  // after the rows), 0 on the others, as they went to the server together.
  void ExecuteBatch(std::span<const TBatchEntry> batch, TDataSet& into) override;
  // One line for the selects handed over; each shows again when it is opened.
  void ReadAhead(std::span<const std::string> selects) override;
  void ReadAfterCommit(std::span<const std::string> selects) override;
  void ReadWithNextBatch(std::span<const std::string> selects) override;

  ISqlEngine* Inner() const { return inner_.get(); }

 private:
  template <class F>
  void Traced(std::string_view sql, F&& run, const TDataSet* rows);
  void Write(double ms, const std::string& outcome, std::string_view sql) const;

  std::unique_ptr<ISqlEngine> inner_;
  std::string file_;
};

// The trace file KORVA_SQL_TRACE names; empty when tracing is off.
std::string SqlTraceFile();

}  // namespace korva
