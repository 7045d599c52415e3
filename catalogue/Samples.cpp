/*
 * Maps rows of TJSamples to objects and back, keyed by bar code, sample type and sample number.
 * FindLatestSampleID writes a where clause that ends in an Order by; FindSQL wraps any where
 * clause in "Select Top 1", so Find reads the first row in that order. LoadList always sorts
 * newest sampling first, whatever the object's order. Update and Delete pick the row by BarID,
 * SampleTypeID and SampleID.
 */
#include "catalogue/Samples.h"

#include <memory>

#include "common/Exceptions.h"
#include "common/Format.h"
#include "plugin/SingleComm.h"

namespace korva {

TSamples::TSamples() { InitObject(); }

TSamples::TSamples(TBaseDBConnPool& pool) : TDBObject(pool) { InitObject(); }

TSamples::~TSamples() = default;

void TSamples::InitObject() {
  TDBObject::InitObject();
  SetTableName("TJSamples");
  SetFields("*");
  SetWhere("1=1");
  SetOrderBy("1 ASC");
}

void TSamples::FindLatestSampleID(const std::string& barID, int testID, std::string& sampleID,
                                  int sampleTypeID) {
  BarID = barID;
  TestID = testID;
  // The search keys are stored first, so they remain in the fields even when no sample is found.
  SampleTypeID = sampleTypeID;
  // This where clause, Order by included, stays on the object and is reused by any later Find.
  SetWhere(LatestWhere(barID, testID, sampleTypeID));
  // On -1 the object's SampleID keeps its old value, but the caller receives empty text.
  sampleID = Find() == 0 ? SampleID : std::string();
}

std::string TSamples::LatestWhere(const std::string& barID, int testID, int sampleTypeID) {
  // For barID "A1", testID 5 and type 2 this gives "SampleTypeID = 2 and TestID = 5 and BarID =
  // 'A1' Order by InputTime Desc", with quotes in the bar code doubled.
  return FormatSQL("SampleTypeID = %d and TestID = %d and BarID = '%s' Order by InputTime Desc",
                   sampleTypeID, testID, barID);
}

std::string TSamples::LatestSampleIDSQL(const std::string& barID, int testID, int sampleTypeID) {
  return FindSQL(LatestWhere(barID, testID, sampleTypeID));
}

std::string TSamples::FindSQL(const std::string& where) {
  // Top 1 keeps a single row; an Order by carried in `where` decides which row that is.
  return FormatSQL("Select Top 1 * from %s Where %s", GetTableName(), where);
}

int TSamples::Find() {
  try {
    SetDataSet(Operator().OpenSQL(FindSQL(GetWhere())));
    return LoadFromDataSet(GetDataSet());
  } catch (...) {
    RethrowWithPrefix("查找信息出现错误");
  }
}

int TSamples::LoadFromDataSet(TDataSet* dataSet) {
  try {
    // Returns -1 without touching any field when there is no current row.
    if (!dataSet || dataSet->IsEmpty() || dataSet->Eof()) return -1;
    BarID = dataSet->FieldByName("BarID").AsString();
    SampleID = dataSet->FieldByName("SampleID").AsString();
    SampleDT = dataSet->FieldByName("SampleDT").AsDateTime();
    SampleDoc = dataSet->FieldByName("SampleDoc").AsString();
    IsInUse = dataSet->FieldByName("IsInUse").AsBoolean();
    AddItemFlag = dataSet->FieldByName("AddItemFlag").AsInteger();
    InPutTime = dataSet->FieldByName("InPutTime").AsDateTime();
    InPutMan = dataSet->FieldByName("InPutMan").AsString();
    TestID = dataSet->FieldByName("TestID").AsInteger();
    SampleTypeID = dataSet->FieldByName("SampleTypeID").AsInteger();
    return 0;
  } catch (...) {
    RethrowWithPrefix("装载样品数据出现错误.");
  }
}

int TSamples::LoadList(const std::string& where, TDBObjectList& list, int maxCount) {
  try {
    TDataSet* ds = Operator().OpenSQL(
        FormatSQL("Select %s from %s Where %s Order By %s", GetFields(), GetTableName(),
                  where.empty() ? GetWhere() : where, " SampleDT DESC,SampleID DESC"));
    list.Clear();
    for (int i = 1; !ds->Eof(); ++i) {
      if (maxCount != -1 && i > maxCount) break;
      // Listed items use the plug-in context's pool, not the pool this object was built with.
      auto item = std::make_unique<TSamples>(*TSingleComm::Instance().Pool());
      item->LoadFromDataSet(ds);
      list.Add(item.release());
      ds->Next();
    }
    return 0;
  } catch (...) {
    // Any error is replaced by this fixed text; its class and original message are lost.
    throw Exception("加载数据错误");
  }
}

int TSamples::Insert(bool) {
  try {
    Operator().ExecSQL(FormatSQL(
        "Insert Into %s (BarID, SampleID, SampleDT,SampleDoc, IsInUse, AddItemFlag,InPutTime, "
        "InPutMan, TestID, SampleTypeID)Values('%s','%s','%s','%s',%d,%d,'%s','%s',%d,%d)",
        GetTableName(), BarID, SampleID, FormatDateTime(SampleDT), SampleDoc, IsInUse ? 1 : 0,
        AddItemFlag, FormatDateTime(InPutTime), InPutMan, TestID, SampleTypeID));
    return 0;
  } catch (...) {
    RethrowWithPrefix("保存样品表时出现错误!");
  }
}

int TSamples::Update(bool) {
  try {
    Operator().ExecSQL(FormatSQL(
        "Update %s set SampleDT = '%s',SampleDoc = '%s',IsInUse = %d,AddItemFlag = %d,InPutTime = "
        "'%s',InPutMan = '%s',TestID = %d,SampleTypeID = %d Where BarID='%s' and SampleTypeId=%d "
        "and SampleID='%s'",
        GetTableName(), FormatDateTime(SampleDT), SampleDoc, IsInUse ? 1 : 0, AddItemFlag,
        FormatDateTime(InPutTime), InPutMan, TestID, SampleTypeID, BarID, SampleTypeID, SampleID));
    return 0;
  } catch (...) {
    RethrowWithPrefix("更新样品表错误!\r\n");
  }
}

int TSamples::Delete(bool) {
  try {
    Operator().ExecSQL(
        FormatSQL("Delete %s Where BarID = '%s' and SampleID='%s' and SampleTypeID=%d",
                  GetTableName(), BarID, SampleID, SampleTypeID));
    return 0;
  } catch (...) {
    RethrowWithPrefix("删除样品信息出现异常!\r\n");
  }
}

}  // namespace korva
