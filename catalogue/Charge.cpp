/*
 * Reads and writes rows of TJCharge through the base object's operator. Each write builds one SQL
 * statement from the column fields, runs it, and rethrows any failure with a message prefix.
 * InitObject fixes the table, a where clause matching every row and a descending order on the
 * first column, so Delete with the default where clause removes every charge row. LoadFromDataSet
 * fills the fields from the current data set row, and LoadList uses it to fill the list row by
 * row. Insert and Update both write the date column through GetDtText.
 */
#include "catalogue/Charge.h"

#include <cmath>
#include <memory>

#include "common/Exceptions.h"
#include "common/Format.h"
#include "persist/DBObjectList.h"
#include "plugin/SingleComm.h"

namespace korva {

TCharge::TCharge() { InitObject(); }

TCharge::TCharge(TBaseDBConnPool& pool) : TBaseDBObject(pool) { InitObject(); }

void TCharge::InitObject() {
  // The base InitObject runs first so that its defaults do not overwrite the table, fields, where
  // and order set below.
  TBaseDBObject::InitObject();
  SetTableName("TJCharge");
  SetFields("*");
  SetWhere("1=1");
  SetOrderBy("1 Desc");
}

void TCharge::Assign(const TBaseDBObject& source) {
  const auto* s = dynamic_cast<const TCharge*>(&source);
  // A source of another type, or the object itself, leaves every field unchanged.
  if (!s || s == this) return;
  ID = s->ID;
  BarID = s->BarID;
  ItemName = s->ItemName;
  Rm = s->Rm;
  Om = s->Om;
  Rebate = s->Rebate;
  BFlag = s->BFlag;
  Memo = s->Memo;
  BillType = s->BillType;
  BillNo = s->BillNo;
  TestID = s->TestID;
  GetDt = s->GetDt;
  DeptNo = s->DeptNo;
  ItemCode = s->ItemCode;
  RebateName = s->RebateName;
}

std::string TCharge::GetDtText() const {
  double day = 0;
  // modf splits off the fractional part of the day value: 45000.0 has a zero fraction and is
  // written as a date alone, while 45000.5 also carries the time.
  const bool midnight = std::modf(GetDt, &day) == 0.0;
  return midnight ? FormatDate(GetDt) : FormatDateTime(GetDt);
}

int TCharge::Delete(bool) {
  try {
    Operator().ExecSQL(Format("Delete %s Where %s", GetTableName(), GetWhere()));
  } catch (...) {
    RethrowWithPrefix("删除收费信息出现异常!\r\n");
  }
  return 0;
}

int TCharge::Find() { return TBaseDBObject::Find(); }

int TCharge::Open() { return TBaseDBObject::Open(); }

std::string TCharge::InsertStatement() {
  return FormatSQL(
      "Insert Into %s (BarID, ItemName,Rm,Om,Rebate,BFlag,Memo,BillType,BillNo,TestID,GetDt,"
      "DeptNo,ItemCode,RebateName) Values('%s', '%s',%f,%f,%f,%d,'%s','%s', '%s',%d,'%s', "
      "'%s','%s','%s')",
      GetTableName(), BarID, ItemName, Rm, Om, Rebate, int(BFlag), Memo, BillType, BillNo, TestID,
      GetDtText(), DeptNo, ItemCode, RebateName);
}

int TCharge::Insert(bool) {
  try {
    Operator().ExecSQL(InsertStatement());
  } catch (...) {
    RethrowWithPrefix("保存收费信息时出现错误!");
  }
  return 0;
}

int TCharge::Update(bool) {
  try {
    Operator().ExecSQL(FormatSQL(
        "Update %s set BarID='%s', ItemName='%s',Rm='%f',Om='%f',Rebate='%f',BFlag=%d,Memo='%s',"
        "BillType='%s',BillNo='%s',TestID=%d,GetDt='%s',DeptNo='%s',ItemCode='%s',"
        "RebateName='%s' Where ID = %d",
        GetTableName(), BarID, ItemName, Rm, Om, Rebate, int(BFlag), Memo, BillType, BillNo, TestID,
        GetDtText(), DeptNo, ItemCode, RebateName, ID));
  } catch (...) {
    RethrowWithPrefix("更新收费参数表错误!\r\n");
  }
  return 0;
}

int TCharge::LoadFromDataSet(TDataSet* dataSet) {
  // A null, exhausted or empty data set leaves every field unchanged and returns -1.
  if (!dataSet || dataSet->Eof() || dataSet->IsEmpty()) return -1;
  try {
    const TDataSet& ds = *dataSet;
    ID = ds.FieldByName("ID").AsInteger();
    BarID = ds.FieldByName("BarID").AsString();
    ItemName = ds.FieldByName("ItemName").AsString();
    Rm = ds.FieldByName("Rm").AsFloat();
    Om = ds.FieldByName("om").AsFloat();
    Rebate = ds.FieldByName("Rebate").AsFloat();
    BFlag = ds.FieldByName("BFlag").AsBoolean();
    Memo = ds.FieldByName("Memo").AsString();
    BillType = ds.FieldByName("BillType").AsString();
    BillNo = ds.FieldByName("BillNo").AsString();
    TestID = ds.FieldByName("TestID").AsInteger();
    GetDt = ds.FieldByName("GetDt").AsDateTime();
    DeptNo = ds.FieldByName("DeptNo").AsString();
    ItemCode = ds.FieldByName("ItemCode").AsString();
    RebateName = ds.FieldByName("RebateName").AsString();
  } catch (...) {
    RethrowWithPrefix("装载收费数据出现错误.");
  }
  return 0;
}

int TCharge::LoadList(const std::string& where, TDBObjectList& list, int maxCount) {
  TDataSet* ds =
      Operator().OpenSQL(Format("Select %s from %s Where %s Order By %s", GetFields(),
                                GetTableName(), where.empty() ? GetWhere() : where, GetOrderBy()));
  list.Clear();
  // Each loaded charge gets the plug-in context's pool rather than this object's.
  TBaseDBConnPool& pool = *TSingleComm::Instance().Pool();
  for (int n = 0; !ds->Eof(); ds->Next()) {
    // n counts the rows taken: with maxCount 2, the third pass makes n 3 and stops before loading,
    // so exactly two charges are added.
    if (maxCount != -1 && ++n > maxCount) break;
    auto charge = std::make_unique<TCharge>(pool);
    charge->LoadFromDataSet(ds);
    // release hands the object to the list so the unique_ptr does not free it.
    list.Add(charge.release());
  }
  return 0;
}

}  // namespace korva
