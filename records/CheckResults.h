// One check result: the outcome of one item in one examination of one visit, a row
// of TJCheckResults identified by BarID, ItemCode and TestID. Reads join the item
// catalogue (alias B) and the visit (alias C), so a loaded result carries the item's
// name, category, type and limits and the examinee's name. Each result owns its
// description reader and the list of its descriptions (Descs), read again after
// every row load when they are next asked for. Writes ignore the transaction flag: they run in whatever
// transaction the caller holds.
#pragma once

#include <memory>
#include <string>

#include "common/DateTime.h"
#include "persist/DBObject.h"
#include "persist/DBObjectList.h"
#include "records/CheckResultsDesc.h"

namespace korva {

class TCheckResults : public TDBObject {
 public:
  TCheckResults();
  explicit TCheckResults(TBaseDBConnPool& pool);

  void InitObject() override;
  // Copies the SQL parts, then (from another result) every written column and the
  // joined ItemName, Name, SampleTypeID, CateName, ItemType, LowerLimit and UpLimit.
  // CateID and the descriptions stay the target's.
  void Assign(const TBaseDBObject& source) override;
  // Deletes the rows of the current where clause, which the caller sets first.
  int Delete(bool useTransaction) override;
  // The first row of the where clause, joined; no examination-step filter.
  int Find() override;
  int Insert(bool useTransaction) override;
  // The statement Insert runs; raises for a value no statement can hold (a NUL).
  std::string InsertStatement();
  // -1 at the end or on an empty data set; otherwise reads the row (which must come
  // from one of the joined reads), reloads the descriptions and returns 0.
  int LoadFromDataSet(TDataSet* dataSet) override;
  // Empties `list`, then appends one result per row of items that have an
  // examination step, in the catalogue's display order (at most maxCount unless -1).
  int LoadList(const std::string& condition, TDBObjectList& list, int maxCount) override;
  // The statement LoadList runs for `condition`.
  std::string ListSQL(const std::string& condition);
  // Rewrites every written column of the row of this result's BarID, ItemCode, TestID.
  int Update(bool useTransaction) override;

  // Reads through the results view; the examinee then comes from TJPersonBaseView.
  void UseBaseView();
  // The row as `other` loaded it, without reading it again: its columns, CateID,
  // ItemsString and the key its descriptions are read by.
  void CopyLoaded(const TCheckResults& other);
  // Replaces Descs with the descriptions of this result; 0 when there are some,
  // -1 when there are none.
  int LoadDescs();
  // This result's descriptions (owned). Loading a row marks them for reloading; they
  // are read when first asked for, so a list of results that nobody opens costs no
  // query per row.
  TDBObjectList& Descs();
  // "正常", "异常", "可疑" for ResultFlag 1, 2, 3; empty otherwise.
  std::string ResultFlagText() const;

  // Written columns.
  std::string BarID;
  std::string ChkDoc;
  TDateTime ChkDt = 0;
  bool ChkFlag = false;
  std::string ItemCode;
  std::string Memo;
  std::string ResultValue;
  int TestID = 0;
  int ResultFlag = 0;
  int ChkSec = 0;
  int IsInstrument = 0;
  int SampleFlag = 0;
  int IsAddItem = 0;
  double Rm = 0;
  double Rebate = 0;
  std::string chuliyijian;
  std::string tijianjielun;
  std::string Propose;
  std::string HazardNames;
  int ItemMustCheck = 0;
  std::string IsAppraise;
  std::string Units;

  // Joined, read only.
  std::string ItemName;
  int SampleTypeID = 0;
  int CateID = 0;
  std::string CateName;
  int ItemType = 0;
  std::string LowerLimit;
  std::string UpLimit;
  std::string Name;
  // The catalogue item's member codes (B.ItemsString), when the read gave them.
  std::string ItemsString;

 private:
  int ReadDescs(const std::string& condition);

  TDBObjectList descs_;
  std::string loadedKey_;  // the descriptions' condition of the row last loaded
  bool descsStale_ = false;
  std::unique_ptr<TCheckResultsDesc> descReader_;  // made on first use
  TBaseDBConnPool* pool_ = nullptr;                 // the reader's pool; null: the provider
};

}  // namespace korva
