/*
 * Maps one row of TJCheckResults, or of the results view after UseBaseView, to a result object and
 * writes it back. Find and LoadList run joined selects whose rows LoadFromDataSet reads. Each load
 * records the row's key, so Descs can read the descriptions later through a description reader
 * made on first use. Insert, Update and Delete run statements built from the fields; Delete uses
 * the where clause the caller set. CopyLoaded duplicates a loaded row, descriptions key included,
 * without a new query.
 */
#include "records/CheckResults.h"

#include "common/Exceptions.h"
#include "common/Format.h"
#include "plugin/SingleComm.h"

namespace korva {

TCheckResults::TCheckResults() { InitObject(); }

// pool_ is kept only for the description reader; the default constructor leaves it null, so that
// reader is then made without a pool.
TCheckResults::TCheckResults(TBaseDBConnPool& pool) : TDBObject(pool), pool_(&pool) {
  InitObject();
}

void TCheckResults::InitObject() {
  TDBObject::InitObject();
  SetTableName("TJCheckResults");
  // These defaults match every row in first-column order until a caller narrows them; Find uses
  // both, while LoadList uses neither.
  SetWhere("1=1");
  SetFields("*");
  SetOrderBy("1 ASC");
}

// Any table name other than TJCheckResults makes ListSQL join TJPersonBaseView instead of
// TJPersonRecs; Find still joins TJPersonRecs.
void TCheckResults::UseBaseView() { SetTableName("TJCheckResultsBaseView"); }

void TCheckResults::CopyLoaded(const TCheckResults& other) {
  Assign(other);
  // Assign skips CateID and ItemsString, so they are copied here. The descriptions are emptied and
  // the source's loaded key is taken, so Descs reads the source row's descriptions on first use.
  CateID = other.CateID;
  ItemsString = other.ItemsString;
  descs_.Clear();
  descsStale_ = true;
  loadedKey_ = other.loadedKey_;
}

void TCheckResults::Assign(const TBaseDBObject& source) {
  TDBObject::Assign(source);
  const auto* other = dynamic_cast<const TCheckResults*>(&source);
  // The base part is already copied at this point; a source of another type, or this object
  // itself, gets no field copying.
  if (!other || other == this) return;
  BarID = other->BarID;
  ChkDoc = other->ChkDoc;
  ChkDt = other->ChkDt;
  ChkFlag = other->ChkFlag;
  ItemCode = other->ItemCode;
  Memo = other->Memo;
  ResultValue = other->ResultValue;
  TestID = other->TestID;
  ResultFlag = other->ResultFlag;
  ChkSec = other->ChkSec;
  IsInstrument = other->IsInstrument;
  SampleFlag = other->SampleFlag;
  IsAddItem = other->IsAddItem;
  Rm = other->Rm;
  Rebate = other->Rebate;
  chuliyijian = other->chuliyijian;
  tijianjielun = other->tijianjielun;
  Propose = other->Propose;
  HazardNames = other->HazardNames;
  ItemMustCheck = other->ItemMustCheck;
  IsAppraise = other->IsAppraise;
  Units = other->Units;
  ItemName = other->ItemName;
  Name = other->Name;
  SampleTypeID = other->SampleTypeID;
  CateName = other->CateName;
  ItemType = other->ItemType;
  LowerLimit = other->LowerLimit;
  UpLimit = other->UpLimit;
}

int TCheckResults::Find() {
  SetDataSet(Operator().OpenSQL(FormatSQL(
      "Select A.*,B.ItemName,B.SampleTypeID,B.CateID,C.Name, B.CateName, B.ItemType, "
      "B.ItemsString, B.LowerLimit, B.UpLimit  from %s A left join TJitem B on "
      "A.Itemcode=B.ItemCode Left Join TJPersonRecs C On A.BarID=C.BarID  Where %s Order By %s",
      GetTableName(), GetWhere(), GetOrderBy())));
  return LoadFromDataSet(GetDataSet());
}

std::string TCheckResults::ListSQL(const std::string& condition) {
  const char* person = GetTableName() == "TJCheckResults" ? "TJPersonRecs" : "TJPersonBaseView";
  return FormatSQL(
      "Select A.*,B.ItemName,B.SampleTypeID,B.CateID,C.Name, B.CateName, B.ItemType, "
      "B.ItemsString, B.LowerLimit, B.UpLimit from %s A left join TJitem B on "
      "A.Itemcode=B.ItemCode Left Join %s C On A.BarID=C.BarID Where %s and "
      "B.IsHaveExamProcess = 1 Order By B.DispOrder",
      GetTableName(), person, condition);
}

int TCheckResults::LoadList(const std::string& condition, TDBObjectList& list, int maxCount) {
  // The select runs before the list is cleared, so a failing query leaves `list` as it was.
  TDataSet* ds = Operator().OpenSQL(ListSQL(condition));
  list.Clear();
  int count = 0;
  while (!ds->Eof()) {
    ++count;
    // With maxCount 2, the third row raises count to 3 and stops the loop, so two results are
    // added.
    if (maxCount != -1 && count > maxCount) break;
    auto item = std::make_unique<TCheckResults>(*TSingleComm::Instance().Pool());
    item->LoadFromDataSet(ds);
    list.Add(item.release());
    ds->Next();
  }
  return 0;
}

int TCheckResults::LoadFromDataSet(TDataSet* dataSet) {
  if (!dataSet || dataSet->Eof() || dataSet->IsEmpty()) return -1;
  try {
    auto field = [dataSet](const char* name) { return dataSet->FieldByName(name); };
    BarID = field("BarID").AsString();
    ItemCode = field("ItemCode").AsString();
    TestID = field("TestID").AsInteger();
    ResultValue = field("ResultValue").AsString();
    ChkDt = field("ChkDt").AsDateTime();
    ChkDoc = field("ChkDoc").AsString();
    Memo = field("Memo").AsString();
    ChkFlag = field("ChkFlag").AsBoolean();
    ResultFlag = field("ResultFlag").AsInteger();
    ChkSec = field("ChkSec").AsInteger();
    IsInstrument = field("IsInstrument").AsInteger();
    SampleFlag = field("SampleFlag").AsInteger();
    ItemName = field("ItemName").AsString();
    Name = field("Name").AsString();
    SampleTypeID = field("SampleTypeID").AsInteger();
    IsAddItem = field("IsAddItem").AsInteger();
    CateID = field("CateID").AsInteger();
    CateName = field("CateName").AsString();
    ItemType = field("ItemType").AsInteger();
    LowerLimit = field("LowerLimit").AsString();
    UpLimit = field("UpLimit").AsString();
    Rm = field("Rm").AsFloat();
    Rebate = field("Rebate").AsFloat();
    chuliyijian = field("chuliyijian").AsString();
    tijianjielun = field("tijianjielun").AsString();
    Propose = field("propose").AsString();
    HazardNames = field("HazardNames").AsString();
    ItemMustCheck = field("ItemMustCheck").AsInteger();
    IsAppraise = field("IsAppraise").AsString();
    Units = field("Units").AsString();
    // Only data sets that carry an ItemsString column fill it; any other data set leaves it empty
    // rather than raising.
    ItemsString = dataSet->FindField("ItemsString") >= 0 ? field("ItemsString").AsString() : "";
    descs_.Clear();
    descsStale_ = true;
    // The key is fixed at load time, so later edits to BarID, ItemCode or TestID do not change
    // which descriptions Descs reads.
    loadedKey_ = FormatSQL("BarID = '%s' and ItemCode = '%s' and TestID = %d", BarID, ItemCode,
                           TestID);
  } catch (...) {
    RethrowWithPrefix("装载检查项目结果出现错误.");
  }
  return 0;
}

int TCheckResults::LoadDescs() {
  // Unlike Descs, this uses the current field values, not the key recorded at load.
  return ReadDescs(
      FormatSQL("BarID = '%s' and ItemCode = '%s' and TestID = %d", BarID, ItemCode, TestID));
}

int TCheckResults::ReadDescs(const std::string& condition) {
  if (!descReader_)
    descReader_ = pool_ ? std::make_unique<TCheckResultsDesc>(*pool_)
                        : std::make_unique<TCheckResultsDesc>();
  // Cleared before the read, so Descs does not read again until the next row load, even if this
  // read raises.
  descsStale_ = false;
  return descReader_->LoadList(condition, descs_, -1);
}

TDBObjectList& TCheckResults::Descs() {
  if (descsStale_) ReadDescs(loadedKey_);  // the row as it was loaded
  return descs_;
}

// The transaction flag is unused; the statement runs on this object's operator.
int TCheckResults::Insert(bool) {
  try {
    Operator().ExecSQL(InsertStatement());
  } catch (...) {
    RethrowWithPrefix("保存检查项目结果时出现错误!");
  }
  return 0;
}

std::string TCheckResults::InsertStatement() {
  return FormatSQL(
        "Insert Into %s (BarID, ChkDoc, ChkDt, ChkFlag, ItemCode, Memo, ResultValue,  "
        "TestID,ResultFlag,ChkSec,IsInstrument,SampleFlag,IsAddItem, Rm, Rebate,  chuliyijian, "
        "tijianjielun, Propose, HazardNames, ItemMustCheck, IsAppraise, Units) Values('%s', "
        "'%s', '%s', %d, '%s', '%s', '%s',          %d,%d,%d,%d,%d,%d, %f, %f,         '%s', "
        "'%s', '%s', '%s', %d, '%s', '%s' )",
        GetTableName(), BarID, ChkDoc, FormatDate(ChkDt), ChkFlag, ItemCode, Memo, ResultValue,
        TestID, ResultFlag, ChkSec, IsInstrument, SampleFlag, IsAddItem, Rm, Rebate, chuliyijian,
        tijianjielun, Propose, HazardNames, ItemMustCheck, IsAppraise, Units);
}

int TCheckResults::Update(bool) {
  try {
    // The where clause is built from the current BarID, ItemCode and TestID, so editing any of
    // them makes the update address the row with the new key.
    Operator().ExecSQL(FormatSQL(
        "update %s set BarID = '%s', ChkDoc = '%s', ChkDt = '%s', ChkFlag = %d, ItemCode = '%s', "
        "Memo = '%s', ResultValue = '%s', TestID = %d,ResultFlag=%d,ChkSec=%d,IsInstrument=%d,  "
        "SampleFlag=%d,IsAddItem=%d, Rm = %f, Rebate = %f,  chuliyijian = '%s', tijianjielun = "
        "'%s', Propose = '%s', HazardNames = '%s', ItemMustCheck = %d, IsAppraise = '%s', Units "
        "= '%s' where BarID = '%s' and ItemCode = '%s' and TestID = %d ",
        GetTableName(), BarID, ChkDoc, FormatDate(ChkDt), ChkFlag, ItemCode, Memo, ResultValue,
        TestID, ResultFlag, ChkSec, IsInstrument, SampleFlag, IsAddItem, Rm, Rebate, chuliyijian,
        tijianjielun, Propose, HazardNames, ItemMustCheck, IsAppraise, Units, BarID, ItemCode,
        TestID));
  } catch (...) {
    // Any failure here surfaces as an ETJPersonException built with this message.
    RaiseInsteadWithCause<ETJPersonException>("更新体检项目结果时出现异常！");
  }
  return 0;
}

int TCheckResults::Delete(bool) {
  // Taken before the statement so the error message can show the clause that failed.
  const std::string where = GetWhere();
  try {
    Operator().ExecSQL(FormatSQL("DELETE FROM %s WHERE %s ", GetTableName(), where));
  } catch (...) {
    RaiseInsteadWithCause<ETJDBException>(Format("删除体检结果信息出现错误！[%s]", where));
  }
  return 0;
}

std::string TCheckResults::ResultFlagText() const {
  switch (ResultFlag) {
    case 1:
      return "正常";
    case 2:
      return "异常";
    case 3:
      return "可疑";
    default:
      return {};
  }
}

}  // namespace korva
