// One visit of one examinee: a row of TJPersonRecs keyed by its bar code BarID (or,
// after UseBaseView, of the view TJPersonBaseView that the reading parts use). A
// re-check visit stores the first visit's bar code in FirstBarID and its examination
// number in TestID (0 first examination, 1 re-check, ...).
//
// The record owns three holders, made on the plug-in context's pool whatever pool
// the record itself was given: the photo holder, the result holder (whose rows
// SaveAll writes after the visit row) and the charge holder. Loading a row hands its
// bar code to the photo and result holders.
//
// Column values are public members named as the columns; a new record has empty
// texts, zero numbers and dates of 0 (written as 1899-12-30).
#pragma once

#include <memory>
#include <string>

#include "common/DateTime.h"
#include "persist/DBObject.h"
#include "persist/DBObjectList.h"

namespace korva {

class TPhoto;
class TPhotoProxy;
class TCheckResultsProxy;
class TChargeProxy;

class TCheckUpPerson : public TDBObject {
 public:
  TCheckUpPerson();
  explicit TCheckUpPerson(TBaseDBConnPool& pool);
  ~TCheckUpPerson() override;

  // Closes the data set, then empties BarID and Name.
  void CloseDataSet() override;
  void InitObject() override;
  // From another TCheckUpPerson only: every column except DefSetCodes, the
  // conclusion texts and flags, IsCheckFlag and ContractCode, which keep this
  // record's values; SelItemCodes arrives without its "|" characters. The SQL parts
  // and the holders are not touched, so a visit read through the view and copied
  // into a fresh record is written to TJPersonRecs.
  void Assign(const TBaseDBObject& source) override;
  // Sets `setClause` on the rows whose BarID is in `barIDList`, a parenthesised list
  // of quoted bar codes that the caller writes. 0.
  int UpdateFields(const std::string& setClause, const std::string& barIDList) override;
  // Deletes the rows of the current where clause (not the bar code); 0. The default
  // condition 1=1 (or none) is refused with -1 and nothing runs, since it would
  // remove every visit. A database error becomes ETJDBException
  // "删除体检人员信息出现错误！".
  int Delete(bool useTransaction) override;
  // The row of BarID: 0 loaded, -1 none (the record keeps its values).
  int Find() override;
  int Insert(bool useTransaction) override;
  // The statement Insert runs. Raises as Insert would for a value no statement can
  // hold (a NUL character), so a caller can check a record before using anything up.
  std::string InsertStatement();
  // -1 (record unchanged) at the end or on an empty data set; otherwise reads every
  // column of the current row and returns 0. A failure is kept as the last error.
  int LoadFromDataSet(TDataSet* dataSet) override;
  // Empties `list` and loads the rows of `condition` in the current order. With
  // maxCount other than -1, reading the row after the first maxCount rows stops the
  // load with -1 (that row is not kept); otherwise 0, also when the batch reported
  // failure (the list is then left as it was).
  int LoadList(const std::string& condition, TDBObjectList& list, int maxCount) override;
  // The statement LoadList runs for `condition`.
  std::string LoadListSQL(const std::string& condition);
  int Update(bool useTransaction) override;
  // The visit that owns the sample `sampleID`: 0 loaded, -1 none.
  virtual int FindBySampleID(const std::string& sampleID);

  // Reads and writes through TJPersonBaseView from now on.
  void UseBaseView();
  // The first row of `condition`: 0 loaded, -1 none; a blank condition runs nothing.
  int FindByWhere(const std::string& condition);
  // The statement FindByWhere runs for `condition`.
  std::string FindByWhereSQL(const std::string& condition);
  // The statements Find, Exists and the first read of GetPhoto run.
  std::string FindSQL();
  std::string ExistsSQL(const std::string& barID);
  std::string PhotoSQL();
  // 0 when the table holds a row of `barID`, -1 when not.
  int Exists(const std::string& barID);
  // Update when the bar code has a row, Insert otherwise.
  int Save();
  // Save, then the result holder's rows. Neither the photo nor the charges.
  int SaveAll();
  // The photo of this visit, or else of its first visit; owned by the photo holder.
  TPhoto* GetPhoto();
  // The result holder keeps copies of the results in `list`.
  void SetResults(const TDBObjectList& list);
  // The charge holder keeps copies of the charges in `list`.
  void SetCharges(const TDBObjectList& list);

  TPhotoProxy& PhotoHolder() const { return *photoHolder_; }
  TCheckResultsProxy& ResultHolder() const { return *resultHolder_; }
  TChargeProxy& ChargeHolder() const { return *chargeHolder_; }

  std::string BarID;
  std::string Name;
  std::string AreaName;
  std::string BatchID;
  TDateTime Birthday = 0;
  std::string CardType;
  int CardYears = 0;
  TDateTime ChkDt = 0;
  TDateTime DeployDt = 0;
  std::string Doctor;
  std::string Evaluate;
  int FormPCount = 0;
  std::string NameOfUnits;
  std::string Nationality;
  std::string NoOfIDCard;
  std::string PassWord;
  std::string Rebate;
  TDateTime RegDate = 0;
  std::string RegisterMan;
  TDateTime SecDt = 0;
  std::string Sex;
  std::string ShortNameOfUnits;
  std::string VerifyCode;
  std::string Status;
  TDateTime Term = 0;
  int TestID = 0;
  std::string Trade;
  std::string TypeOfUnits;
  std::string TypeOfWork;
  int SelItemType = 0;
  std::string SelItemCodes;
  std::string ArchivesID;
  int ResultFlag = 0;
  TDateTime pxDeployDt = 0;
  TDateTime pxTerm = 0;
  int pxCardYears = 0;
  std::string DefSetCodes;
  bool Vocational = false;
  std::string Appraise;
  std::string HazardName;
  std::string CareerName;
  int ExportFlag = 0;
  TDateTime ExportDate = 0;
  int ImportFlag = 0;
  TDateTime ImportDate = 0;
  std::string CountrysideFlag;
  std::string ReAppraise;
  std::string MarrStatus;
  TDateTime WorkDate = 0;
  std::string CountryName;
  std::string WorkAge;
  std::string MainDoc;
  std::string SectorID;
  std::string JinJiResult;
  std::string JinJiYiJian;
  std::string OtherResult;
  std::string OtherResultYiJian;
  std::string Department;
  bool OccupationalDisease = false;
  bool OccupationalJinJi = false;
  bool IsReCheck = false;
  bool IsOtherResult = false;
  bool IsCheckFlag = false;
  std::string ContractCode;
  TDateTime MainDate = 0;
  std::string FirstBarID;
  // Written by Update only; left to the database's default by Insert.
  bool CardPrintedFlag = false;
  // Read only.
  std::string XId;
  TDateTime XIdDate = 0;

 private:
  void MakeHolders();
  // Opens `sql` and loads its first row; a failure after the query ran gets the
  // lookup prefix.
  int OpenAndLoad(const std::string& sql);

  std::unique_ptr<TPhotoProxy> photoHolder_;
  std::unique_ptr<TCheckResultsProxy> resultHolder_;
  std::unique_ptr<TChargeProxy> chargeHolder_;
};

}  // namespace korva
