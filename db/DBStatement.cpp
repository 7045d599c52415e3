#include "db/DBStatement.h"

#include <iterator>

#include "common/Exceptions.h"
#include "common/Strings.h"

namespace korva {

ISqlEngine& TDBStatement::Engine() {
  if (!connection_) throw EDatabaseError("The statement has no connection");
  return connection_->Engine();
}

void TDBStatement::ClearSQLs() { batch_.clear(); }

void TDBStatement::CloseQuery() { query_.Close(); }

void TDBStatement::ExecSQL(const std::string& sql) {
  query_.Close();
  Engine().Execute(sql, {});
}

TDataSet* TDBStatement::OpenSQL(const std::string& sql) {
  query_.Close();
  Engine().Open(sql, {}, query_);
  return &query_;
}

void TDBStatement::GetIdentity(const std::string& sql, int& id) {
  try {
    query_.Close();
    Engine().Open(sql, {}, query_);
    query_.First();
    TField field = query_.FieldByName("IdentityID");
    if (field.IsNull()) throw Exception("取自增字段信息出现异常！");
    id = field.AsInteger();
  } catch (...) {
    RethrowWithSuffix(sql);
  }
}

void TDBStatement::AddSQL(const std::string& sql) {
  if (Trim(sql).empty()) return;
  batch_.push_back(Entry{sql, {}});
}

void TDBStatement::AddBlobParam(std::istream& stream) {
  if (batch_.empty()) throw Exception("AddBlobParam: no statement is queued for the blob");
  stream.clear();
  stream.seekg(0, std::ios::beg);
  TBytes bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
  if (stream.bad()) throw Exception("AddBlobParam: the stream cannot be read");
  batch_.back().blobs.push_back(std::move(bytes));
}

namespace {

// The statement's first word in lower case, as the batch reads it.
std::string Keyword(const std::string& sql) {
  const std::string s = Trim(sql);
  const size_t blank = s.find(' ');
  return blank == std::string::npos ? std::string() : LowerCaseAscii(s.substr(0, blank));
}

}  // namespace

bool TDBStatement::ReadsOnly() const {
  for (const Entry& entry : batch_)
    if (Keyword(entry.sql) != "select") return false;
  return true;
}

bool TDBStatement::ExecSQLs(bool useTransaction) {
  if (batch_.empty()) throw EDBException("SQL 语句空");
  if (useTransaction) {
    if (Engine().InTransaction()) throw EDBException("事务尚未结束，不能开始新事务");
  }
  struct ClearOnExit {
    TDBStatement* self;
    ~ClearOnExit() { self->ClearSQLs(); }
  } clear{this};
  bool began = false;
  try {
    if (useTransaction) {
      // A batch of selects (a visit list, the rules) must not hold up a registration
      // on another workstation while it reads.
      if (ReadsOnly())
        Engine().BeginReadTrans();
      else
        Engine().BeginTrans();
      began = true;
    }
    if (!ExecBatch()) return false;
    if (useTransaction) Engine().CommitTrans();
    return true;
  } catch (...) {
    if (began) {
      try {
        if (Engine().InTransaction()) Engine().RollbackTrans();
      } catch (...) {  // the batch's failure is what the caller must hear of
      }
    }
    // A locked database is told in words on the same line; any other cause follows
    // the batch's fixed text on a line of its own, and both are logged.
    try {
      throw;
    } catch (const EDatabaseBusy& busy) {
      LogReplacedError("ExecSQLs 失败", busy.what());
      RaiseInstead<EDBException>(std::string("ExecSQLs 失败：") + busy.what());
    } catch (...) {
      RaiseInsteadWithCause<EDBException>("ExecSQLs 失败");
    }
  }
}

bool TDBStatement::ExecBatch() {
  // The statements go to the engine together (one round trip where it can); one of
  // an unknown kind ends the batch there, after the ones before it ran.
  std::vector<std::string> texts;
  texts.reserve(batch_.size());
  std::string unknown;
  for (const Entry& entry : batch_) {
    std::string s = Trim(entry.sql);
    const std::string keyword = Keyword(s);
    if (keyword != "select" && keyword != "exec" && keyword != "update" && keyword != "insert" &&
        keyword != "delete" && keyword != "create" && keyword != "if" && keyword != "drop") {
      unknown = keyword;
      break;
    }
    texts.push_back(std::move(s));
  }
  std::vector<ISqlEngine::TBatchEntry> entries;
  entries.reserve(texts.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    const std::string keyword = Keyword(texts[i]);
    entries.push_back({texts[i], batch_[i].blobs, keyword == "select" || keyword == "exec"});
  }
  query_.Close();
  if (!entries.empty()) Engine().ExecuteBatch(entries, query_);
  if (texts.size() < batch_.size()) throw Exception("未知的 SQL 关键字\r\n" + unknown);
  return true;
}

void TDBStatement::ExecQueued() {
  struct ClearOnExit {
    TDBStatement* self;
    ~ClearOnExit() { self->ClearSQLs(); }
  } clear{this};
  if (!batch_.empty()) ExecBatch();
}

}  // namespace korva
