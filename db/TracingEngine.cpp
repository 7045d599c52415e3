/*
 * Wraps another engine and appends one line per call to a trace file: local time, elapsed
 * milliseconds, the outcome (a row count, "-" or the failure message) and the statement on one
 * line. Single calls go through Traced, which times the inner call, writes the line, and rethrows
 * any std::exception after logging it. ExecuteBatch times the whole batch once and writes one line
 * per entry. SqlTraceFile reads the file name from KORVA_SQL_TRACE, and an empty result means no
 * tracing.
 */
#include "db/TracingEngine.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <mutex>

#include "common/Exceptions.h"

namespace korva {
namespace {

std::mutex& TraceLock() {
  // A single lock for the whole process, shared by every tracing engine, so lines from connections
  // on different threads never interleave.
  static std::mutex lock;
  return lock;
}

std::string LocalTimeNow() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  char text[64];
  // Milliseconds come from the epoch count modulo 1000, since time_t keeps only whole seconds.
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                static_cast<int>(ms));
  return text;
}

// The statement on one line: line breaks and tabs become blanks.
std::string OneLine(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c == '\r' || c == '\n' || c == '\t') c = ' ';
  return out;
}

}  // namespace

std::string SqlTraceFile() {
  // An unset variable and one set to an empty value both give an empty name.
  const char* file = std::getenv("KORVA_SQL_TRACE");
  return file ? std::string(file) : std::string();
}

TTracingEngine::TTracingEngine(std::unique_ptr<ISqlEngine> inner, std::string file)
    : inner_(std::move(inner)), file_(std::move(file)) {}

void TTracingEngine::Write(double ms, const std::string& outcome, std::string_view sql) const {
  std::lock_guard<std::mutex> hold(TraceLock());
  // The file is opened and closed for each line under the lock, so every line is on disk once
  // written. A file that cannot be opened drops the line without an error.
  if (std::FILE* f = std::fopen(file_.c_str(), "a")) {
    std::fprintf(f, "%s\t%.3f ms\t%s\t%s\n", LocalTimeNow().c_str(), ms, outcome.c_str(),
                 OneLine(sql).c_str());
    std::fclose(f);
  }
}

template <class F>
void TTracingEngine::Traced(std::string_view sql, F&& run, const TDataSet* rows) {
  const auto start = std::chrono::steady_clock::now();
  auto elapsed = [&] {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
  };
  try {
    run();
  } catch (const std::exception& e) {
    Write(elapsed(), "failed: " + OneLine(e.what()), sql);
    throw;
  }
  // The row count is read after the call, so Open reports the rows it loaded.
  Write(elapsed(), rows ? std::to_string(rows->RecordCount()) + " rows" : std::string("-"), sql);
}

void TTracingEngine::Execute(std::string_view sql, std::span<const TBytes> blobs) {
  Traced(sql, [&] { inner_->Execute(sql, blobs); }, nullptr);
}

void TTracingEngine::Open(std::string_view sql, std::span<const TBytes> blobs, TDataSet& into) {
  Traced(sql, [&] { inner_->Open(sql, blobs, into); }, &into);
}

void TTracingEngine::BeginTrans() {
  Traced("BEGIN", [&] { inner_->BeginTrans(); }, nullptr);
}

void TTracingEngine::BeginReadTrans() {
  Traced("BEGIN (read)", [&] { inner_->BeginReadTrans(); }, nullptr);
}

void TTracingEngine::CommitTrans() {
  Traced("COMMIT", [&] { inner_->CommitTrans(); }, nullptr);
}

void TTracingEngine::RollbackTrans() {
  Traced("ROLLBACK", [&] { inner_->RollbackTrans(); }, nullptr);
}

// The inner batch runs once; its error is held so that a line is still written for every entry
// before rethrowing. Every entry then shows the same failure, including entries that never ran.
// Example: a batch of 3 ending in a select of 5 rows writes "- (batch of 3)" with the total time,
// then "-" and "5 rows" at 0 ms.
void TTracingEngine::ExecuteBatch(std::span<const TBatchEntry> batch, TDataSet& into) {
  const auto start = std::chrono::steady_clock::now();
  std::string failure;
  std::exception_ptr error;
  try {
    inner_->ExecuteBatch(batch, into);
  } catch (const std::exception& e) {
    failure = "failed: " + OneLine(e.what());
    error = std::current_exception();
  }
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  const std::string tag = " (batch of " + std::to_string(batch.size()) + ")";
  for (size_t i = 0; i < batch.size(); ++i) {
    std::string outcome = failure;
    if (outcome.empty())
      outcome = i + 1 == batch.size() && batch[i].reads
                    ? std::to_string(into.RecordCount()) + " rows"
                    : std::string("-");
    Write(i == 0 ? ms : 0.0, i == 0 ? outcome + tag : outcome, batch[i].sql);
  }
  if (error) std::rethrow_exception(error);
}

void TTracingEngine::ReadAhead(std::span<const std::string> selects) {
  // An empty list, which drops what was read ahead, is passed on without a trace line.
  if (selects.empty()) {
    inner_->ReadAhead(selects);
    return;
  }
  Traced("READ AHEAD (" + std::to_string(selects.size()) + " selects)",
         [&] { inner_->ReadAhead(selects); }, nullptr);
}

void TTracingEngine::ReadAfterCommit(std::span<const std::string> selects) {
  Traced("READ AFTER COMMIT (" + std::to_string(selects.size()) + " selects)",
         [&] { inner_->ReadAfterCommit(selects); }, nullptr);
}

void TTracingEngine::ReadWithNextBatch(std::span<const std::string> selects) {
  Traced("READ WITH NEXT BATCH (" + std::to_string(selects.size()) + " selects)",
         [&] { inner_->ReadWithNextBatch(selects); }, nullptr);
}

}  // namespace korva
