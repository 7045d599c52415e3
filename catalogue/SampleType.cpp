/*
 * Maps rows of TJSampleType to objects and back. The private constructor builds the instance's
 * cache by running LoadList over every row in ID order, and FindSampleTypeID answers name lookups
 * from that cache alone. Find and LoadFromDataSet read one row into the fields; Insert, Update and
 * Delete write the fields back.
 */
#include "catalogue/SampleType.h"

#include <memory>

#include "common/Exceptions.h"
#include "common/Format.h"
#include "plugin/SingleComm.h"

namespace korva {

TSampleType::TSampleType() : TDBObject(*TSingleComm::Instance().Pool()) {
  InitObject();
  // "1=1" selects every row and -1 lifts the row limit, so the cache holds the whole table as it
  // stood when the instance was built.
  LoadList("1=1", sampleTypes_, -1);
}

TSampleType::TSampleType(TBaseDBConnPool& pool) : TDBObject(pool) { InitObject(); }

TSampleType::~TSampleType() { ForgetIfCurrent(this); }

void TSampleType::InitObject() {
  TDBObject::InitObject();
  SetTableName("TJSampleType");
  SetFields("*");
  SetWhere("1=1");
  SetOrderBy("ID");
}

int TSampleType::FindSampleTypeID(const std::string& name) const {
  for (const TBaseDBObject* object : sampleTypes_) {
    // sampleTypes_ is filled only by LoadList, which adds TSampleType objects only, so the
    // downcast matches what is stored.
    const auto* type = static_cast<const TSampleType*>(object);
    // When two types share a name, the one with the lower ID wins because the cache is in ID
    // order.
    if (type->SampleTypeName == name) return type->SampleTypeID;
  }
  throw Exception("没有对应类型");
}

int TSampleType::Find() {
  try {
    SetDataSet(Operator().OpenSQL(
        FormatSQL("Select * from %s Where SampleTypeName = '%s'", GetTableName(), SampleTypeName)));
    // Gives -1 when no row has that name; the fields then keep their previous values.
    return LoadFromDataSet(GetDataSet());
  } catch (...) {
    RethrowWithPrefix("查找信息出现错误");
  }
}

int TSampleType::LoadFromDataSet(TDataSet* dataSet) {
  try {
    if (!dataSet || dataSet->IsEmpty() || dataSet->Eof()) return -1;
    SampleTypeID = dataSet->FieldByName("SampleTypeID").AsInteger();
    SampleTypeName = dataSet->FieldByName("SampleTypeName").AsString();
    return 0;
  } catch (...) {
    RethrowWithPrefix("装载样品类型数据出现错误.");
  }
}

int TSampleType::LoadList(const std::string& where, TDBObjectList& list, int maxCount) {
  TDataSet* ds = Operator().OpenSQL(FormatSQL("Select %s from %s Where %s Order By %s", GetFields(),
                                              GetTableName(), where.empty() ? GetWhere() : where,
                                              GetOrderBy()));
  list.Clear();
  // i counts rows from 1: with maxCount 2, rows 1 and 2 are added and the loop stops when i
  // reaches 3.
  for (int i = 1; !ds->Eof(); ++i) {
    if (maxCount != -1 && i > maxCount) break;
    // The unique_ptr frees the new object if LoadFromDataSet throws; release passes ownership to
    // the list only after the row is read.
    auto item = std::make_unique<TSampleType>(*TSingleComm::Instance().Pool());
    item->LoadFromDataSet(ds);
    list.Add(item.release());
    ds->Next();
  }
  return 0;
}

int TSampleType::Insert(bool) {
  try {
    Operator().ExecSQL(FormatSQL("Insert Into %s (SampleTypeID, SampleTypeName) Values(%d, '%s')",
                                 GetTableName(), SampleTypeID, SampleTypeName));
    return 0;
  } catch (...) {
    RethrowWithPrefix("保存样品类型表时出现错误!");
  }
}

int TSampleType::Update(bool) {
  Operator().ExecSQL(
      FormatSQL("Update %s Set SampleTypeID = %d, SampleTypeName = '%s' Where ID = %d",
                GetTableName(), SampleTypeID, SampleTypeName, ID));
  return 0;
}

int TSampleType::Delete(bool) {
  try {
    // ID is never read from a row by LoadFromDataSet, so the caller must set it before Update or
    // Delete.
    Operator().ExecSQL(FormatSQL("Delete %s Where ID = %d", GetTableName(), ID));
    return 0;
  } catch (...) {
    RethrowWithPrefix("删除样品类别信息出现异常!\r\n");
  }
}

}  // namespace korva
