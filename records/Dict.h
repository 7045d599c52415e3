// One entry of the dictionary TJDict: the centre's coded vocabularies, each entry in
// the group named by its ParentDictID (group "06": the conclusion codes of check
// results, matched by Value). Entries are plain rows; a list of them is owned by
// the TDBObjectList it was loaded into.
#pragma once

#include <string>

#include "persist/DBObject.h"

namespace korva {

class TDict : public TDBObject {
 public:
  TDict();
  explicit TDict(TBaseDBConnPool& pool);

  void InitObject() override;
  // 0 done; 1 when the statement failed (the failure is not passed on).
  int Delete(bool useTransaction) override;
  int Find() override;
  int Insert(bool useTransaction) override;
  int LoadFromDataSet(TDataSet* dataSet) override;
  // Empties `list`, then one entry per row in the current order (at most maxCount
  // unless -1). Returns 0.
  int LoadList(const std::string& condition, TDBObjectList& list, int maxCount) override;
  // Finds the row by DictID; a failure has "保存字典信息出现错误！" appended.
  int Update(bool useTransaction) override;

  std::string DictID;
  std::string ParentDictID;
  std::string DictName;
  int Grade = 0;
  std::string Value;
  std::string TypeOfValue;
  std::string PYCode;
  std::string WBCode;
  bool IsDefault = false;
  std::string Remark;

 private:
  void RunBatch(const std::string& sql);
};

}  // namespace korva
