// The library on one benchmark database, as a workstation runs it: a small host
// (the current user, numbering rule 15 with its counter in memory, the system
// parameters read from the database on every request as the workstation's host
// reads them), torn down again afterwards so the other benchmarks find the pool and
// the catalogue as they left them.
#pragma once

#include <sqlite3.h>

#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/CheckResultManager.h"
#include "catalogue/ItemManager.h"
#include "catalogue/SampleType.h"
#include "common/Notices.h"
#include "db/DBConnPool.h"
#include "db/DBConnection.h"
#include "db/PgEngine.h"
#include "db/SqliteEngine.h"
#include "db/TracingEngine.h"
#include "host/HostSysParams.h"
#include "persist/Numbering.h"
#include "plugin/HostInterfaces.h"
#include "plugin/SingleComm.h"

namespace korva::bench {

// ---- A small host: the current user and numbering rule 15 ("RB" and eight digits,
// the counter kept in memory).

class TBenchCounter : public korva::ISeqCounter {
 public:
  std::string CounterMask() const override { return mask_; }
  void SetCounterMask(const std::string& mask) override { mask_ = mask; }
  int CounterValue() const override { return value_; }
  void SetCounterValue(int value) override { value_ = value; }
  int Find() override {
    auto it = rows_.find(mask_);
    if (it == rows_.end()) return -1;
    value_ = it->second;
    return 0;
  }
  int Insert() override { return Store(); }
  int Update() override { return Store(); }
  void BeginTrans() override {}
  void CommitTrans() override {}
  void RollbackTrans() override {}

 private:
  int Store() {
    rows_[mask_] = value_;
    return 0;
  }
  std::map<std::string, int> rows_;
  std::string mask_;
  int value_ = 0;
};

class TBenchSequence : public korva::INumberField {
 public:
  int CalcOrder() const override { return 1; }
  int Position() const override { return 1; }
  int FieldLength() const override { return 10; }
  int FieldKind() const override { return korva::kSequenceFieldKind; }
  std::string FieldText() const override { return text_; }
  void SetFieldText(const std::string& text) override { text_ = text; }
  std::string Mask() const override { return mask_; }
  void SetMask(const std::string& mask) override { mask_ = mask; }
  std::vector<korva::TMaskFieldEntry> MaskFields() const override { return {}; }
  std::string CalcText() override {
    counter_.SetCounterMask(mask_);
    const int next = counter_.Find() == 0 ? counter_.CounterValue() + 1 : 1;
    seqText_ = std::to_string(next);
    char text[16];
    std::snprintf(text, sizeof text, "RB%08d", next);
    return text;
  }
  std::string GetSeqText() const override { return seqText_; }
  korva::ISeqCounter* Counter() override { return &counter_; }

 private:
  TBenchCounter counter_;
  std::string text_, mask_, seqText_;
};

class TBenchRule : public korva::INumberingRule {
 public:
  int RuleNo() const override { return 15; }
  std::vector<korva::INumberField*>& RuleFields() override { return fields_; }

 private:
  TBenchSequence sequence_;
  std::vector<korva::INumberField*> fields_{&sequence_};
};

class TBenchUser : public korva::IUser {
 public:
  std::string UserName() const override { return "登记员"; }
  std::optional<std::string> AccountValue() const override { return std::nullopt; }
  std::vector<std::string> FunctionCodes() const override { return {}; }
};

class TBenchHost : public korva::TWinMainBase {
 public:
  QWidget* GetChildOwner() override { return nullptr; }
  korva::IUser* GetCurrentUser() override { return &user_; }
  korva::ICustomQuery* GetCustomQuery() override { return nullptr; }
  korva::IPrintService* GetPrintService() override { return nullptr; }
  // As the workstation's host does: read again on every request.
  korva::ISysParams* GetSysParams() override {
    if (!params_) return nullptr;
    params_->Reload();
    return params_.get();
  }
  void SetSysParams(std::unique_ptr<korva::host::THostSysParams> params) {
    params_ = std::move(params);
  }
  korva::INumberingRule* GetNumberingRule(int ruleNo) override {
    return ruleNo == 15 ? &rule_ : nullptr;
  }
  void MDIChildCreate(QWidget*) override {}
  void MDIChildDestroy(QWidget*) override {}
  void MDIChildShow(QWidget*) override {}
  void MDIChildClose(QWidget*, korva::TCloseAction&) override {}
  void MDIChildActivate(QWidget*) override {}
  void MDIChildDeactivate(QWidget*) override {}

 private:
  TBenchUser user_;
  TBenchRule rule_;
  std::unique_ptr<korva::host::THostSysParams> params_;
};

class TQuietNotices : public korva::INotices {
 public:
  void Warning(const std::string&) override { ++warnings; }
  int warnings = 0;
};

// ---- The library on one generated database, torn down again afterwards so the
// other benchmarks find the pool and the catalogue as they left them.

inline void ForgetSingletons() {
  delete korva::TCheckResultManager::AccessInstance(0);
  delete korva::TSampleType::AccessInstance(0);
  delete korva::TItemManager::AccessInstance(0);
}

class TLibrary {
 public:
  // `path` is the embedded database file, or with a PostgreSQL Data Source
  // (db/PgEngine.h) in `source`, the database's name.
  explicit TLibrary(const std::string& path, const std::string& source = "embedded",
                    const std::string& user = "") {
    ForgetSingletons();
    delete korva::TSingleComm::AccessInstance(0);
    korva::TDBConnPool::ReleaseInstance();
    pool_ = korva::TDBConnPool::GetDBConnPool();
    pool_->InitPoolWith(path, user, "", source, 0, 4);
    korva::TSingleComm::Instance().SetPool(pool_);
    host_ = new TBenchHost;
    host_->AddRef();
    host_->SetSysParams(std::make_unique<korva::host::THostSysParams>(*pool_));
    korva::TSingleComm::Instance().SetWinMain(host_);
    korva::TItemManager::Instance();  // the catalogue is loaded once per process
  }
  ~TLibrary() {
    if (traced_) sqlite3_trace_v2(traced_, 0, nullptr, nullptr);
    ForgetSingletons();
    korva::TSingleComm::Instance().SetWinMain(nullptr);
    host_->Release();
    delete korva::TSingleComm::AccessInstance(0);
    korva::TDBConnPool::ReleaseInstance();
  }
  TLibrary(const TLibrary&) = delete;
  TLibrary& operator=(const TLibrary&) = delete;

  // The PostgreSQL engine of the thread's connection; null on another engine.
  korva::PgEngine* Pg() {
    korva::TIntfPtr<korva::IDBConnection> connection =
        pool_->AcquireConnection(korva::CurrentThreadID());
    auto* db = dynamic_cast<korva::TDBConnection*>(connection.Get());
    korva::ISqlEngine* engine = db ? db->Engine() : nullptr;
    if (auto* traced = dynamic_cast<korva::TTracingEngine*>(engine)) engine = traced->Inner();
    return dynamic_cast<korva::PgEngine*>(engine);
  }
  // Statements and round trips so far: the PostgreSQL engine's own counts, or on
  // the embedded engine the statements counted since CountStatements (no round trips).
  long Statements() {
    if (korva::PgEngine* pg = Pg()) return pg->Statements();
    return statements;
  }
  long RoundTrips() {
    korva::PgEngine* pg = Pg();
    return pg ? pg->RoundTrips() : 0;
  }

  // Counts every statement the thread's connection runs from now on.
  void CountStatements() {
    korva::TIntfPtr<korva::IDBConnection> connection =
        pool_->AcquireConnection(korva::CurrentThreadID());
    auto* db = dynamic_cast<korva::TDBConnection*>(connection.Get());
    auto* engine = db ? dynamic_cast<korva::SqliteEngine*>(db->Engine()) : nullptr;
    if (!engine || !engine->Handle()) return;
    traced_ = engine->Handle();
    sqlite3_trace_v2(
        traced_, SQLITE_TRACE_STMT,
        [](unsigned, void* counter, void*, void*) {
          ++*static_cast<long*>(counter);
          return 0;
        },
        &statements);
  }
  long statements = 0;

 private:
  korva::TDBConnPool* pool_ = nullptr;
  TBenchHost* host_ = nullptr;
  sqlite3* traced_ = nullptr;
};


}  // namespace korva::bench
