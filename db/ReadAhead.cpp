/*
 * Finds the SQL engine behind an operator, when it is a TDBOperator on a TDBConnection, and passes
 * select lists to that engine's read-ahead calls; otherwise, or while it is disconnected, each
 * call does nothing.
 */
#include "db/ReadAhead.h"

#include "db/DBConnection.h"
#include "db/DBOperator.h"

namespace korva {

TReadAhead::TReadAhead(IDBOperator& op) {
  auto* ours = dynamic_cast<TDBOperator*>(&op);
  // Any other operator or connection type leaves engine_ null.
  auto* connection = ours ? dynamic_cast<TDBConnection*>(ours->Connection()) : nullptr;
  engine_ = connection ? connection->Engine() : nullptr;
}

TReadAhead::~TReadAhead() {
  // Everything is caught so that the destructor never throws.
  try {
    if (engine_) engine_->ReadAhead({});
  } catch (...) {  // dropping answers cannot fail in a way the caller must hear of
  }
}

void TReadAhead::Read(const std::vector<std::string>& selects) {
  if (engine_ && engine_->Connected()) engine_->ReadAhead(selects);
}

void TReadAhead::ReadAfterCommit(const std::vector<std::string>& selects) {
  if (engine_ && engine_->Connected()) engine_->ReadAfterCommit(selects);
}

void TReadAhead::ReadWithNextBatch(const std::vector<std::string>& selects) {
  if (engine_ && engine_->Connected()) engine_->ReadWithNextBatch(selects);
}

}  // namespace korva
