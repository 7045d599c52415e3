#include "records/CheckResultsProxy.h"

#include <iostream>
#include <memory>

#include "common/Exceptions.h"
#include "common/Format.h"
#include "common/Strings.h"
#include "plugin/SingleComm.h"

namespace korva {
namespace {

constexpr const char* kHandOverFailed = "导入B超接口表失败。";

bool SameResult(const TCheckResults& a, const TCheckResults& b) {
  return a.BarID == b.BarID && a.ItemCode == b.ItemCode && a.TestID == b.TestID;
}

const TCheckResults* FindMatch(const TDBObjectList& list, const TCheckResults& row) {
  for (TBaseDBObject* object : list) {
    const auto* other = dynamic_cast<const TCheckResults*>(object);
    if (other && SameResult(*other, row)) return other;
  }
  return nullptr;
}

}  // namespace

TCheckResultsProxy::TCheckResultsProxy() { InitObject(); }

TCheckResultsProxy::TCheckResultsProxy(TBaseDBConnPool& pool) : TDBObject(pool) { InitObject(); }

void TCheckResultsProxy::InitObject() {
  TDBObject::InitObject();
  SetWhere("A.BarId='-1'");
}

void TCheckResultsProxy::SetResults(const TDBObjectList& list) {
  if (&list == &CurrentResults) return;  // clearing first would destroy the sources
  CurrentResults.Clear();
  for (TBaseDBObject* object : list) {
    const auto* source = dynamic_cast<const TCheckResults*>(object);
    if (!source) continue;
    auto copy = std::make_unique<TCheckResults>(*TSingleComm::Instance().Pool());
    copy->Assign(*source);
    CurrentResults.Add(copy.release());
  }
}

int TCheckResultsProxy::Save() {
  for (TBaseDBObject* object : StoredResults) {
    auto* stored = dynamic_cast<TCheckResults*>(object);
    if (!stored || FindMatch(CurrentResults, *stored)) continue;
    stored->SetWhere("BarID=" + QuotedSql(stored->BarID) + " and ItemCode=" +
                     QuotedSql(stored->ItemCode) + " and TestID=" + std::to_string(stored->TestID));
    stored->Delete(true);
  }
  // Read once for the whole save: a parameter changed meanwhile applies from the
  // next save on.
  const bool handOver = InterfaceConfigured();
  // Without a hand-over, the new rows are written together (one round trip to a
  // server, in the caller's transaction); a failing one ends the save there as
  // when they go one by one. Updates keep their place before the inserts after them.
  IDBOperator& op = Operator();
  auto flush = [&] {
    try {
      RunQueuedSQLs(op);
    } catch (...) {
      RethrowWithPrefix("保存检查项目结果时出现错误!");
    }
  };
  for (TBaseDBObject* object : CurrentResults) {
    auto* current = dynamic_cast<TCheckResults*>(object);
    if (!current) continue;
    if (FindMatch(StoredResults, *current)) {
      flush();
      current->Update(true);
    } else if (handOver) {
      current->Insert(true);
      SendToInterface(*current);
    } else {
      std::string sql;
      try {
        sql = current->InsertStatement();
      } catch (...) {
        op.ClearSQLs();
        RethrowWithPrefix("保存检查项目结果时出现错误!");
      }
      op.AddSQL(sql);
    }
  }
  flush();
  return 0;
}

bool TCheckResultsProxy::InterfaceConfigured() const {
  IWinMain* host = TSingleComm::Instance().WinMain();
  return host &&
         !Trim(TSingleComm::GetParamValue(host->GetSysParams(), "BInterfaceDataBase")).empty();
}

std::string TCheckResultsProxy::InterfaceCall(const std::string& procedure,
                                              const std::string& barID, const std::string& itemCode,
                                              int testID) {
  return "exec " + procedure + " " + QuotedSql(barID) + ", " + QuotedSql(itemCode) + ", " +
         QuotedSql(std::to_string(testID));
}

void TCheckResultsProxy::SendToInterface(const TCheckResults& result) {
  auto lookup = std::make_unique<TDBObject>(*TSingleComm::Instance().Pool());
  try {
    TDataSet* ds = lookup->Operator().OpenSQL(
        "SELECT SendToInterface FROM TJItemSendToInterface WHERE ItemCode = " +
        QuotedSql(result.ItemCode));
    if (ds->Eof()) return;
    const std::string procedure = ds->FieldByName("SendToInterface").AsString();
    if (procedure.empty()) return;
    lookup->Operator().ExecSQL(
        InterfaceCall(procedure, result.BarID, result.ItemCode, result.TestID));
  } catch (const std::exception& e) {
    // The result row stays written and the save goes on with the next row; the
    // engine's words go with the warning and to the log, for support.
    const std::string warning = kHandOverFailed;
    LogReplacedError(warning, e.what());
    Warn(warning + "\n" + e.what());
  }
}

void TCheckResultsProxy::Warn(const std::string& message) {
  if (notices_) {
    notices_->Warning(message);
  } else {
    std::cerr << message << '\n';
  }
}

}  // namespace korva
