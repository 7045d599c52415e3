// Samples taken from an examinee: one TSamples per row of TJSamples, identified by
// bar code, sample type and sample number. The object owns its operator only; the
// lists it loads own their objects.
#pragma once

#include <string>

#include "common/DateTime.h"
#include "persist/DBObject.h"
#include "persist/DBObjectList.h"

namespace korva {

class TSamples : public TDBObject {
 public:
  TSamples();
  explicit TSamples(TBaseDBConnPool& pool);
  ~TSamples() override;

  std::string BarID;
  std::string SampleID;
  TDateTime SampleDT = 0;
  std::string SampleDoc;
  bool IsInUse = false;
  int AddItemFlag = 0;
  TDateTime InPutTime = 0;
  std::string InPutMan;
  int TestID = 0;
  int SampleTypeID = 0;

  // The SampleID of the visit's sample of that type with the latest InPutTime, or
  // empty text when there is none. Leaves the search as the object's where clause.
  void FindLatestSampleID(const std::string& barID, int testID, std::string& sampleID,
                          int sampleTypeID);
  // The statement FindLatestSampleID runs.
  std::string LatestSampleIDSQL(const std::string& barID, int testID, int sampleTypeID);

  void InitObject() override;
  // The first row of the where clause.
  int Find() override;
  int LoadFromDataSet(TDataSet* dataSet) override;
  // Replaces the list's contents, newest sampling first; an empty `where` means the
  // object's own. Any failure raises "加载数据错误".
  int LoadList(const std::string& where, TDBObjectList& list, int maxCount) override;
  int Insert(bool useTransaction) override;
  int Update(bool useTransaction) override;
  int Delete(bool useTransaction) override;

 private:
  static std::string LatestWhere(const std::string& barID, int testID, int sampleTypeID);
  std::string FindSQL(const std::string& where);
};

}  // namespace korva
