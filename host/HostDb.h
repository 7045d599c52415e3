// What the host's services share: an operator of their own on the calling thread's
// connection, the host's error class and code-list reading.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/Exceptions.h"
#include "db/DBConnPool.h"

namespace korva::host {

// Failures of the host's own services (an unknown user, a broken rule definition).
class EHostError : public EBusinessException {
 public:
  using EBusinessException::EBusinessException;
};

// An operator of `pool`, connected to the connection the pool binds to the calling
// thread. The object that keeps it must be used on that thread only.
TIntfPtr<IDBOperator> ConnectOperator(TBaseDBConnPool& pool);

// Runs `work` inside a transaction on `db`. When the connection is in a transaction
// already, that one (begun IMMEDIATE, so holding the write lock) covers the work and
// the caller commits it.
template <class Work>
void InTransaction(IDBOperator& db, Work work) {
  if (db.GetInTransaction()) {
    work();
    return;
  }
  db.BeginTrans();
  try {
    work();
  } catch (...) {
    try {
      db.RollbackTrans();
    } catch (...) {  // the work's error is the one worth reporting
    }
    throw;
  }
  db.CommitTrans();
}

// The entries of a code list ("A;B;"), blanks trimmed, empty entries dropped.
std::vector<std::string> ReadCodeList(std::string_view list);

}  // namespace korva::host
