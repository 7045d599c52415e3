// A persistent object interface that passes every call through to a real object
// and notes the statements opened through it, so a test sees what a control asked
// of the database (the database itself is the real one).
#pragma once

#include <string>
#include <vector>

#include "persist/BaseDBObject.h"

namespace korva::test {

class RecordingObject : public TInterfacedObject<IBaseDBObjectIntf> {
 public:
  explicit RecordingObject(IBaseDBObjectIntf* inner) : inner_(inner) {}

  std::vector<std::string> opened;  // every OpenSQL text, in order

  int OpenSQL(const std::string& sql) override {
    opened.push_back(sql);
    return inner_->OpenSQL(sql);
  }
  std::string LastOpened() const { return opened.empty() ? std::string() : opened.back(); }

  int UpdateFields(const std::string& s, const std::string& w) override {
    return inner_->UpdateFields(s, w);
  }
  void CloseDataSet() override { inner_->CloseDataSet(); }
  int Delete(bool t) override { return inner_->Delete(t); }
  int Find() override { return inner_->Find(); }
  int Open() override { return inner_->Open(); }
  TDataSet* GetDataSet() override { return inner_->GetDataSet(); }
  std::string GetLastError() override { return inner_->GetLastError(); }
  std::string GetOrderBy() override { return inner_->GetOrderBy(); }
  std::string GetFields() override { return inner_->GetFields(); }
  std::string GetTableName() override { return inner_->GetTableName(); }
  std::string GetWhere() override { return inner_->GetWhere(); }
  void InitObject() override { inner_->InitObject(); }
  int Insert(bool t) override { return inner_->Insert(t); }
  int LoadFromDataSet(TDataSet* d) override { return inner_->LoadFromDataSet(d); }
  int Reserved() override { return inner_->Reserved(); }
  void SetDataSet(TDataSet* d) override { inner_->SetDataSet(d); }
  void SetOrderBy(const std::string& v) override { inner_->SetOrderBy(v); }
  void SetFields(const std::string& v) override { inner_->SetFields(v); }
  void SetTableName(const std::string& v) override { inner_->SetTableName(v); }
  void SetWhere(const std::string& v) override { inner_->SetWhere(v); }
  int Update(bool t) override { return inner_->Update(t); }

 private:
  TIntfPtr<IBaseDBObjectIntf> inner_;
};

}  // namespace korva::test
