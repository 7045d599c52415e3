#include "db/DBConnection.h"

#include <unistd.h>

#include "common/Exceptions.h"
#include "common/Format.h"
#include "db/DBStatement.h"

namespace korva {

int CurrentThreadID() {
  // Asked for by every persistent object's construction; the system call is not free.
  thread_local const int id = static_cast<int>(gettid());
  return id;
}

ISqlEngine& TConnectionCore::Engine() {
  if (!engine || !engine->Connected()) throw EDatabaseError("The connection is not open");
  return *engine;
}

TDBConnection::TDBConnection() : core_(std::make_shared<TConnectionCore>()) {}

TDBConnection::~TDBConnection() {
  try {
    CloseConnection();
  } catch (...) {  // a destructor must not throw; the engine is gone either way
  }
}

void TDBConnection::SetConnectionInfo(const std::string& dbName, const std::string& dbUser,
                                      const std::string& password, const std::string& schema) {
  dbName_ = dbName;
  dbUser_ = dbUser;
  password_ = password;
  schema_ = schema;
  // The values go in as they are: the text is informative; the engine is given
  // the four values separately, so none of them can change another's meaning.
  connectionString_ = Format(kConnectionStringTemplate, password_, dbUser_, dbName_, schema_);
  settings_ = TConnectionSettings{dbName_, dbUser_, password_, schema_};
}

int TDBConnection::OpenConnection() {
  SetConnectionInfo(dbName_, dbUser_, password_, schema_);
  auto engine = CreateSqlEngine(settings_);
  engine->SetCommandTimeout(kCommandTimeoutSeconds);
  engine->Connect();
  if (core_->engine) core_->engine->Disconnect();
  core_->engine = std::move(engine);
  return 0;
}

int TDBConnection::CloseConnection() {
  if (core_->engine) core_->engine->Disconnect();
  return 0;
}

bool TDBConnection::GetConnected() { return core_->engine && core_->engine->Connected(); }

TIntfPtr<IDBStatement> TDBConnection::CreateStatement() {
  auto* st = new TDBStatement();
  st->AttachConnection(core_);
  return TIntfPtr<IDBStatement>(st);
}

bool TDBConnection::GetInTransaction() {
  return core_->engine && core_->engine->Connected() && core_->engine->InTransaction();
}

void TDBConnection::BeginTrans() { core_->Engine().BeginTrans(); }

int TDBConnection::CommitTrans() {
  core_->Engine().CommitTrans();
  return 0;
}

int TDBConnection::RollbackTrans() {
  core_->Engine().RollbackTrans();
  return 0;
}

}  // namespace korva
