#include "db/DBOperator.h"

#include "common/Exceptions.h"
#include "db/DBConnPool.h"

namespace korva {

TDBOperator::~TDBOperator() {
  // The connection goes first, then the statement; the connection stays open in
  // the pool.
  connection_.Reset();
  statement_.Reset();
}

IDBConnection& TDBOperator::Conn() {
  if (!connection_) throw Exception("The database operator is not connected");
  return *connection_;
}

IDBStatement& TDBOperator::St() {
  if (!statement_) throw Exception("The database operator is not connected");
  return *statement_;
}

void TDBOperator::Connect(int threadID) {
  TDBConnPool* pool = TDBConnPool::GetDBConnPool();
  TIntfPtr<IDBConnection> connection = pool->AcquireConnection(threadID);
  TIntfPtr<IDBStatement> statement = connection->CreateStatement();
  connection_ = connection;
  statement_ = statement;
}

}  // namespace korva
