// Selects an operation is about to run, handed to the engine of the calling thread's
// connection beforehand, so a server engine can read them together in one round
// trip (ISqlEngine::ReadAhead); each is then answered once when it runs. What was
// read and not asked for goes when the scope ends. Through an operator that is not
// this library's (a host's pool), or on an engine that reads nothing ahead, nothing
// changes: the statements run as they come.
#pragma once

#include <string>
#include <vector>

#include "db/DBInterfaces.h"

namespace korva {

class ISqlEngine;

class TReadAhead {
 public:
  explicit TReadAhead(IDBOperator& op);
  ~TReadAhead();
  TReadAhead(const TReadAhead&) = delete;
  TReadAhead& operator=(const TReadAhead&) = delete;

  // Adds to what was read ahead; a select already read is not read again.
  void Read(const std::vector<std::string>& selects);
  // Selects to read with the open transaction's COMMIT (ISqlEngine::ReadAfterCommit).
  void ReadAfterCommit(const std::vector<std::string>& selects);
  // Selects to read after the next batch (ISqlEngine::ReadWithNextBatch).
  void ReadWithNextBatch(const std::vector<std::string>& selects);

 private:
  ISqlEngine* engine_ = nullptr;
};

}  // namespace korva
