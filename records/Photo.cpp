#include "records/Photo.h"

#include <memory>
#include <sstream>

#include "common/Exceptions.h"
#include "common/Format.h"
#include "plugin/SingleComm.h"

namespace korva {

TPhoto::TPhoto() { InitObject(); }

TPhoto::TPhoto(TBaseDBConnPool& pool) : TDBObject(pool) { InitObject(); }

void TPhoto::InitObject() {
  TDBObject::InitObject();
  SetTableName("TJPhoto");
  SetFields("*");
  SetWhere("1=1");
  SetOrderBy("1 Desc");
  BarID.clear();
  Operator.clear();
}

void TPhoto::CloseDataSet() {
  TDBObject::CloseDataSet();
  image_.Clear();
}

std::string TPhoto::GetWhere() { return FormatSQL("BarID = '%s'", BarID); }

int TPhoto::Open(const std::string& sql) {
  SetDataSet(TBaseDBObject::Operator().OpenSQL(sql));
  return LoadFromDataSet(GetDataSet());
}

int TPhoto::Find() {
  return Open(FormatSQL("select %s from %s where %s", GetFields(), GetTableName(), GetWhere()));
}

int TPhoto::FindByBarID(const std::string& barID) {
  return Open(FormatSQL("select %s from %s where BarID='%s'", GetFields(), GetTableName(), barID));
}

int TPhoto::LoadFromDataSet(TDataSet* dataSet) {
  // Whatever the row holds, the previous examinee's picture must not stay.
  image_.Clear();
  if (!dataSet || dataSet->IsEmpty()) return -1;
  BarID = dataSet->FieldByName("BarID").AsString();
  DateOfOperation = dataSet->FieldByName("DateOfOperation").AsDateTime();
  Operator = dataSet->FieldByName("Operator").AsString();
  TypeOfPhoto = dataSet->FieldByName("TypeOfPhoto").AsString();
  const TBytes bytes = dataSet->FieldByName("Photo").AsBytes();
  if (!bytes.empty()) {
    try {
      image_.LoadFromBytes(bytes);
    } catch (...) {
      RethrowWithPrefix("条码号 " + BarID + " 的照片数据无效：");
    }
  }
  return 0;
}

int TPhoto::LoadList(const std::string& condition, TDBObjectList& list, int maxCount) {
  TDataSet* ds = TBaseDBObject::Operator().OpenSQL(
      FormatSQL("select %s from %s where %s", GetFields(), GetTableName(), condition));
  for (int count = 0; !ds->Eof(); ds->Next()) {
    if (maxCount != -1 && ++count > maxCount) break;
    auto photo = std::make_unique<TPhoto>(*TSingleComm::Instance().Pool());
    photo->LoadFromDataSet(ds);
    list.Add(photo.release());
  }
  return 0;
}

void TPhoto::Write(const std::string& sql, bool useTransaction) {
  if (BarID.empty()) throw ETJDBException("未指定条码号");
  // Encoded before anything is queued, so a failure leaves no half-built batch.
  std::stringstream stream;
  image_.SaveToStream(stream);
  IDBOperator& op = TBaseDBObject::Operator();
  op.AddSQL(sql);
  try {
    op.AddBlobParam(stream);
  } catch (...) {
    op.ClearSQLs();
    throw;
  }
  ExecQueuedSQLs(op, useTransaction);
}

int TPhoto::Insert(bool useTransaction) {
  Write(FormatSQL("insert into %s (BarID, Operator, Photo, DateOfOperation, TypeOfPhoto)  "
                  "values('%s', '%s', :P, '%s', '%s')",
                  GetTableName(), BarID, Operator, FormatDateTime(DateOfOperation), TypeOfPhoto),
        useTransaction);
  return 0;
}

int TPhoto::Update(bool useTransaction) {
  Write(FormatSQL("Update %s set Operator = '%s', photo = :P, DateOfOperation = '%s', "
                  "TypeOfPhoto = '%s' where Barid = '%s'",
                  GetTableName(), Operator, FormatDateTime(DateOfOperation), TypeOfPhoto, BarID),
        useTransaction);
  return 0;
}

}  // namespace korva
