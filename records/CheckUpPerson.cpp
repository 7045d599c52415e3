/*
 * Maps the visit record's public members to its table's columns through one column table, and uses
 * that table to read a row, to build the insert and update statements and to copy one record into
 * another. The column order of each SQL template is parsed from the template itself on first use
 * and checked against its placeholders. Statement then formats the table name followed by one
 * value per listed column. A row is read through Read, which converts each field by its member's
 * type, and then Store, which writes the values only after all of them were read. Lookups run a
 * query through OpenAndLoad and load its first row, and Save chooses Update or Insert by whether
 * the bar code already has a row.
 */
#include "records/CheckUpPerson.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "common/Exceptions.h"
#include "common/Format.h"
#include "common/Strings.h"
#include "plugin/SingleComm.h"
#include "records/ChargeProxy.h"
#include "records/CheckResultsProxy.h"
#include "records/Photo.h"
#include "records/PhotoProxy.h"

namespace korva {
namespace {

using P = TCheckUpPerson;
using Member = std::variant<std::string P::*, int P::*, TDateTime P::*, bool P::*>;

// One column of the visit row: its name, the member that holds it, and whether
// Assign copies it (the conclusion of a visit is never carried over to another).
struct Column {
  // The column's name as the data set and the templates spell it; ColumnNamed matches it without
  // regard to ASCII case.
  const char* name;
  // A typed member pointer; Read, Store, ArgumentOf and Assign each dispatch on its alternative.
  Member member;
  bool assigned = true;
};

// A named value for the assigned flag, so the rows whose value Assign keeps read as such.
constexpr bool kKept = false;

// Every column the record reads, in the order of the table's definition.
const std::array<Column, 69> kColumns = {{
    {"BarID", &P::BarID},
    {"Name", &P::Name},
    {"AreaName", &P::AreaName},
    {"BatchID", &P::BatchID},
    {"Birthday", &P::Birthday},
    {"CardType", &P::CardType},
    {"CardYears", &P::CardYears},
    {"ChkDt", &P::ChkDt},
    {"DeployDt", &P::DeployDt},
    {"Doctor", &P::Doctor},
    {"Evaluate", &P::Evaluate},
    {"FormPCount", &P::FormPCount},
    {"NameOfUnits", &P::NameOfUnits},
    {"Nationality", &P::Nationality},
    {"NoOfIDCard", &P::NoOfIDCard},
    {"PassWord", &P::PassWord},
    {"Rebate", &P::Rebate},
    {"RegDate", &P::RegDate},
    {"RegisterMan", &P::RegisterMan},
    {"SecDt", &P::SecDt},
    {"Sex", &P::Sex},
    {"ShortNameOfUnits", &P::ShortNameOfUnits},
    {"VerifyCode", &P::VerifyCode},
    {"Status", &P::Status},
    {"Term", &P::Term},
    {"TestID", &P::TestID},
    {"Trade", &P::Trade},
    {"TypeOfUnits", &P::TypeOfUnits},
    {"TypeOfWork", &P::TypeOfWork},
    {"SelItemType", &P::SelItemType},
    {"SelItemCodes", &P::SelItemCodes},
    {"ArchivesID", &P::ArchivesID},
    {"ResultFlag", &P::ResultFlag},
    {"pxDeployDt", &P::pxDeployDt},
    {"pxTerm", &P::pxTerm},
    {"pxCardYears", &P::pxCardYears},
    {"DefSetCodes", &P::DefSetCodes, kKept},
    {"Vocational", &P::Vocational},
    {"Appraise", &P::Appraise},
    {"HazardName", &P::HazardName},
    {"CareerName", &P::CareerName},
    {"ExportFlag", &P::ExportFlag},
    {"ExportDate", &P::ExportDate},
    {"ImportFlag", &P::ImportFlag},
    {"ImportDate", &P::ImportDate},
    {"CountrysideFlag", &P::CountrysideFlag},
    {"ReAppraise", &P::ReAppraise},
    {"MarrStatus", &P::MarrStatus},
    {"WorkDate", &P::WorkDate},
    {"CountryName", &P::CountryName},
    {"WorkAge", &P::WorkAge},
    {"MainDoc", &P::MainDoc},
    {"SectorID", &P::SectorID},
    {"JinJiResult", &P::JinJiResult, kKept},
    {"JinJiYiJian", &P::JinJiYiJian, kKept},
    {"OtherResult", &P::OtherResult, kKept},
    {"OtherResultYiJian", &P::OtherResultYiJian, kKept},
    {"Department", &P::Department},
    {"OccupationalDisease", &P::OccupationalDisease, kKept},
    {"OccupationalJinJi", &P::OccupationalJinJi, kKept},
    {"IsReCheck", &P::IsReCheck, kKept},
    {"IsOtherResult", &P::IsOtherResult, kKept},
    {"IsCheckFlag", &P::IsCheckFlag, kKept},
    {"ContractCode", &P::ContractCode, kKept},
    {"MainDate", &P::MainDate},
    {"FirstBarID", &P::FirstBarID},
    {"CardPrintedFlag", &P::CardPrintedFlag},
    {"XId", &P::XId},
    {"XIdDate", &P::XIdDate},
}};

// InsertOrder reads its columns from the list between the first '(' and ')'. A column added here
// needs a placeholder in the same position and a row in kColumns, or the first Insert throws.
// CardPrintedFlag, XId and XIdDate are not in the list.
constexpr std::string_view kInsertSQL =
    "Insert Into %s (BarID, Name, AreaName, BatchID, Birthday, CardType,CardYears, ChkDt, "
    "DeployDt, Doctor, Evaluate, FormPCount,NameOfUnits, Nationality, NoOfIDCard, PassWord, "
    "Rebate, RegDate, RegisterMan, SecDt, Sex, ShortNameOfUnits, VerifyCode,Status, Term, TestID, "
    "Trade, TypeOfUnits, TypeOfWork,SelItemType,SelItemCodes,ArchivesID,ResultFlag,pxDeployDt,"
    "pxTerm,pxCardYears,DefSetCodes, Vocational, Appraise,HazardName,CareerName,ExportFlag,"
    "ExportDate,ImportFlag,ImportDate,CountrysideFlag,ReAppraise,MarrStatus,WorkDate,CountryName,"
    "WorkAge,MainDoc,SectorID, JinJiResult, JinJiYiJian, OtherResult, OtherResultYiJian,"
    "Department, OccupationalDisease, OccupationalJinJi, IsReCheck, IsOtherResult, IsCheckFlag, "
    "ContractCode, MainDate, FirstBarID) Values ('%s', '%s', '%s', '%s', '%s', '%s', %d, '%s', "
    "'%s', '%s', '%s', %d, '%s', '%s', '%s', '%s', '%s', '%s', '%s', '%s', '%s','%s', '%s', "
    "'%s','%s', %d,  '%s', '%s', '%s',%d,'%s','%s',%d,'%s','%s',%d,'%s', %d, '%s','%s','%s',%d,"
    "'%s',%d,'%s','%s','%s','%s','%s','%s','%s','%s','%s', '%s', '%s', '%s', '%s','%s', %d, %d, "
    "%d, %d, %d, '%s', '%s', '%s')";

// UpdateOrder reads the names before each '=' between " Set " and " where ". BarID is not in the
// Set list, so Update never changes a visit's bar code.
constexpr std::string_view kUpdateSQL =
    "Update %s Set  Name = '%s', AreaName = '%s', BatchID = '%s',Birthday = '%s', CardType = "
    "'%s', CardYears = %d, ChkDt = '%s',DeployDt = '%s', Doctor = '%s', Evaluate = '%s', "
    "FormPCount = %d, NameOfUnits = '%s', Nationality = '%s', NoOfIDCard = '%s', PassWord = "
    "'%s',Rebate = '%s', RegDate = '%s', RegisterMan = '%s', SecDt = '%s', Sex = "
    "'%s',ShortNameOfUnits = '%s',  VerifyCode = '%s', Status = '%s', Term = '%s', TestID = %d, "
    "Trade = '%s', TypeOfUnits = '%s', TypeOfWork = '%s',SelItemType=%d,SelItemCodes= "
    "'%s',ArchivesID='%s', CardPrintedFlag=%d ,ResultFlag=%d,pxDeployDt='%s',pxTerm='%s',"
    "pxCardYears=%d,DefSetCodes='%s', Vocational=%d, Appraise='%s', HazardName='%s',"
    "CareerName='%s',ExportFlag=%d,ExportDate='%s',ImportFlag=%d,ImportDate='%s',"
    "CountrysideFlag='%s',ReAppraise='%s',MarrStatus= '%s',Department='%s', WorkDate='%s',"
    "CountryName='%s',WorkAge='%s',MainDoc='%s', SectorID ='%s', JinJiResult = '%s', "
    "JinJiYiJian = '%s', OtherResult = '%s', OtherResultYiJian = '%s', OccupationalDisease = "
    "%d, OccupationalJinJi = %d, IsReCheck = %d, IsOtherResult = %d, IsCheckFlag = %d, "
    "ContractCode = '%s', MainDate = '%s', FirstBarID = '%s'  where Barid = '%s' ";

// A linear scan of kColumns. An unknown name throws, so a misspelt template column fails loudly
// instead of yielding a null column.
const Column& ColumnNamed(std::string_view name) {
  for (const Column& c : kColumns)
    if (SameTextAscii(c.name, name)) return c;
  throw Exception("TCheckUpPerson: no column " + std::string(name));
}

// The columns behind a template's value placeholders, in order, taken from the
// template's own column names so the two can never disagree. Each placeholder is
// checked against the column's kind: quoted '%s' for texts and dates, %d for
// integers and booleans.
std::vector<const Column*> ArgumentOrder(std::string_view tmpl,
                                         const std::vector<std::string>& names) {
  std::vector<const Column*> order;
  // Trimmed because the split items keep their blanks, e.g. " Name".
  for (const std::string& n : names) order.push_back(&ColumnNamed(Trim(n)));
  std::vector<bool> quoted;  // per placeholder after the table name
  bool first = true;
  // Looks at every '%' that has a following character. The first one is the table's %s, which has
  // no column, so it is skipped.
  for (size_t i = 0; i + 1 < tmpl.size(); ++i) {
    if (tmpl[i] != '%') continue;
    if (first) {
      first = false;
      continue;
    }
    // A %s counts as text only when a quote directly precedes it. A bare %s after the table's, or
    // any other conversion, throws.
    const bool isText = tmpl[i + 1] == 's' && i > 0 && tmpl[i - 1] == '\'';
    const bool isNumber = tmpl[i + 1] == 'd';
    if (!isText && !isNumber) throw Exception("TCheckUpPerson: unexpected placeholder");
    quoted.push_back(isText);
  }
  // Example: columns Name and CardYears with placeholders '%s' and %d give quoted {true, false},
  // which matches a string member and then an int member. Swapping the two placeholders throws at
  // Name.
  if (quoted.size() != order.size()) throw Exception("TCheckUpPerson: placeholder count");
  for (size_t i = 0; i < order.size(); ++i) {
    // Dates must be quoted because ArgumentOf formats them as text. Booleans take %d because
    // ArgumentOf turns them into 1 or 0.
    const bool wantsText = std::holds_alternative<std::string P::*>(order[i]->member) ||
                           std::holds_alternative<TDateTime P::*>(order[i]->member);
    if (wantsText != quoted[i])
      throw Exception(std::string("TCheckUpPerson: placeholder kind of ") + order[i]->name);
  }
  return order;
}

const std::vector<const Column*>& InsertOrder() {
  // Built once, on the first call. If the checks throw, the static stays uninitialised and the
  // next call parses again, so every Insert keeps throwing rather than running a mismatched
  // statement.
  static const std::vector<const Column*> order = [] {
    const size_t open = kInsertSQL.find('('), close = kInsertSQL.find(')');
    return ArgumentOrder(kInsertSQL, SplitList(kInsertSQL.substr(open + 1, close - open - 1), ','));
  }();
  return order;
}

const std::vector<const Column*>& UpdateOrder() {
  static const std::vector<const Column*> order = [] {
    // The +5 skips " Set " itself. Each item, such as " Name = '%s'", then yields " Name ", which
    // ArgumentOrder trims.
    const size_t set = kUpdateSQL.find(" Set ") + 5, where = kUpdateSQL.find(" where ");
    std::vector<std::string> names;
    for (const std::string& item : SplitList(kUpdateSQL.substr(set, where - set), ','))
      names.push_back(item.substr(0, item.find('=')));
    // The template spells this column Barid; ColumnNamed ignores ASCII case, so the condition's
    // placeholder still maps to BarID.
    names.push_back("BarID");  // the condition
    return ArgumentOrder(kUpdateSQL, names);
  }();
  return order;
}

// Gives each member the argument its placeholder expects: a bool as 1 or 0 for %d, a date as
// FormatDate's text for '%s', and strings and ints as they are.
FormatArg ArgumentOf(const TCheckUpPerson& person, const Column& column) {
  return std::visit(
      [&](auto member) -> FormatArg {
        const auto& value = person.*member;
        using V = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<V, bool>) {
          return value ? 1 : 0;
        } else if constexpr (std::is_same_v<V, TDateTime>) {
          return FormatDate(value);
        } else {
          return value;
        }
      },
      column.member);
}

// Argument 0 is the table name for the template's first %s, followed by one argument per column in
// template order.
std::string Statement(const TCheckUpPerson& person, std::string_view tmpl,
                      const std::vector<const Column*>& order, const std::string& table) {
  std::vector<FormatArg> args;
  args.reserve(order.size() + 1);
  args.emplace_back(table);
  for (const Column* c : order) args.push_back(ArgumentOf(person, *c));
  return FormatSQLArgs(tmpl, args);
}

using Value = std::variant<std::string, int, TDateTime, bool>;

// Looks the field up by the column's name and uses the accessor that fits the member's type, so
// the alternative returned is always the one Store takes out.
Value Read(const TDataSet& ds, const Column& column) {
  const TField field = ds.FieldByName(column.name);
  return std::visit(
      [&](auto member) -> Value {
        using V = std::decay_t<decltype(std::declval<P&>().*member)>;
        if constexpr (std::is_same_v<V, std::string>) {
          return field.AsString();
        } else if constexpr (std::is_same_v<V, int>) {
          return static_cast<int>(field.AsInteger());
        } else if constexpr (std::is_same_v<V, TDateTime>) {
          // in_place_type selects the TDateTime alternative explicitly instead of leaving the
          // choice to a conversion.
          return Value(std::in_place_type<TDateTime>, field.AsDateTime());
        } else {
          return field.AsBoolean();
        }
      },
      column.member);
}

// value must hold the member's own type, as Read produces for the same column; any other
// alternative would make std::get throw.
void Store(TCheckUpPerson& person, const Column& column, Value&& value) {
  std::visit(
      [&](auto member) {
        using V = std::decay_t<decltype(person.*member)>;
        person.*member = std::get<V>(std::move(value));
      },
      column.member);
}

}  // namespace

TCheckUpPerson::TCheckUpPerson() {
  InitObject();
  MakeHolders();
}

TCheckUpPerson::TCheckUpPerson(TBaseDBConnPool& pool) : TDBObject(pool) {
  InitObject();
  MakeHolders();
}

TCheckUpPerson::~TCheckUpPerson() = default;

// Replaces any holders already present; each constructor calls it once, after InitObject.
void TCheckUpPerson::MakeHolders() {
  TBaseDBConnPool& shared = *TSingleComm::Instance().Pool();
  photoHolder_ = std::make_unique<TPhotoProxy>(shared);
  resultHolder_ = std::make_unique<TCheckResultsProxy>(shared);
  chargeHolder_ = std::make_unique<TChargeProxy>(shared);
}

void TCheckUpPerson::InitObject() {
  TDBObject::InitObject();
  SetTableName("TJPersonRecs");
  SetFields("*");
  // The where clause 1=1 matches every row, and Delete refuses to run with it.
  SetWhere("1=1");
  // Sorts by the first selected column, descending; LoadListSQL uses this order with select *.
  SetOrderBy("1 Desc");
}

void TCheckUpPerson::UseBaseView() { SetTableName("TJPersonBaseView"); }

// Only BarID and Name are cleared; every other column keeps the last loaded value.
void TCheckUpPerson::CloseDataSet() {
  TDBObject::CloseDataSet();
  BarID.clear();
  Name.clear();
}

int TCheckUpPerson::LoadFromDataSet(TDataSet* dataSet) {
  // These checks come before anything is read, so a return of -1 leaves every member unchanged.
  if (!dataSet || dataSet->IsEmpty() || dataSet->Eof()) return -1;
  std::vector<Value> values;
  values.reserve(kColumns.size());
  try {
    // Every column is read before any is stored, so a row that cannot be read
    // leaves the record as it was.
    for (const Column& c : kColumns) values.push_back(Read(*dataSet, c));
  } catch (...) {
    // Records the message, then passes the same exception on.
    SetLastError(CurrentErrorMessage());
    throw;
  }
  // Moves each value into its member in table order. The photo and result holders get the new bar
  // code only after every column is stored.
  for (size_t i = 0; i < kColumns.size(); ++i) Store(*this, kColumns[i], std::move(values[i]));
  photoHolder_->BarID = BarID;
  resultHolder_->BarID = BarID;
  return 0;
}

int TCheckUpPerson::OpenAndLoad(const std::string& sql) {
  // OpenSQL runs outside the try, so a failing query reaches the caller without the lookup prefix.
  Operator().OpenSQL(sql);
  try {
    SetDataSet(Operator().GetDataSet());
    // Loads only the current, first row; returns -1 when the query found nothing.
    return LoadFromDataSet(GetDataSet());
  } catch (...) {
    RethrowWithPrefix("查找体检人员信息出现错误！");
  }
}

int TCheckUpPerson::Find() { return OpenAndLoad(FindSQL()); }

std::string TCheckUpPerson::LoadListSQL(const std::string& condition) {
  return FormatSQL("select * from %s Where %s Order By %s", GetTableName(), condition,
                   GetOrderBy());
}

std::string TCheckUpPerson::FindSQL() {
  return FormatSQL("Select * from %s Where BarID = '%s'", GetTableName(), BarID);
}

int TCheckUpPerson::FindByWhere(const std::string& condition) {
  // A blank or all-space condition returns -1 without touching the database.
  if (Trim(condition).empty()) return -1;
  return OpenAndLoad(FindByWhereSQL(condition));
}

std::string TCheckUpPerson::FindByWhereSQL(const std::string& condition) {
  return FormatSQL("Select * from %s Where %s", GetTableName(), condition);
}

int TCheckUpPerson::FindBySampleID(const std::string& sampleID) {
  // Joins TjSamples on BarID; if several visits match the sample, only the first row is loaded.
  return OpenAndLoad(
      FormatSQL("Select a.* from %s a, TjSamples b  Where  b.SampleID = '%s' and a.BarID = b.BarID",
                GetTableName(), sampleID));
}

int TCheckUpPerson::Exists(const std::string& barID) {
  // Only whether the result is empty matters; the selected fields are whatever GetFields holds, *
  // by default.
  TDataSet* ds = Operator().OpenSQL(ExistsSQL(barID));
  return ds->IsEmpty() ? -1 : 0;
}

std::string TCheckUpPerson::ExistsSQL(const std::string& barID) {
  return FormatSQL("select %s from %s where barid='%s'", GetFields(), GetTableName(), barID);
}

int TCheckUpPerson::LoadList(const std::string& condition, TDBObjectList& list, int maxCount) {
  IDBOperator& op = Operator();
  op.AddSQL(LoadListSQL(condition));
  // A failed batch returns 0 before list.Clear, so the caller's list stays as it was.
  if (!ExecQueuedSQLs(op, true)) return 0;
  TDataSet* ds = op.GetDataSet();
  ds->First();
  list.Clear();
  // With maxCount 2, rows one and two are added. The third row is read, count becomes 3 > 2, and
  // the function returns -1 with two items in the list; the third record is freed by its
  // unique_ptr. With -1 every row is kept.
  for (int count = 0; !ds->Eof(); ds->Next()) {
    auto person = std::make_unique<TCheckUpPerson>(*TSingleComm::Instance().Pool());
    person->LoadFromDataSet(ds);
    if (maxCount != -1 && ++count > maxCount) return -1;
    // Ownership passes to the list only after the count check.
    list.Add(person.release());
  }
  return 0;
}

std::string TCheckUpPerson::InsertStatement() {
  return Statement(*this, kInsertSQL, InsertOrder(), GetTableName());
}

// The transaction flag is not used; the statement runs directly through ExecSQL.
int TCheckUpPerson::Insert(bool) {
  try {
    Operator().ExecSQL(InsertStatement());
  } catch (...) {
    RethrowWithPrefix("保存体检人员信息时出现错误!");
  }
  return 0;
}

int TCheckUpPerson::Update(bool) {
  try {
    Operator().ExecSQL(Statement(*this, kUpdateSQL, UpdateOrder(), GetTableName()));
  } catch (...) {
    RethrowWithPrefix("更新体检人员数据表时出现错误!");
  }
  return 0;
}

int TCheckUpPerson::Delete(bool) {
  const std::string where = Trim(GetWhere());
  // A trimmed where clause that is empty or the text 1=1 is refused before any statement is built.
  if (where.empty() || where == "1=1") return -1;
  try {
    Operator().ExecSQL(Format("Delete %s Where  %s", GetTableName(), GetWhere()));
  } catch (const ETJDBException&) {
    // The library's own database error gets this record's text; an engine's error
    // reaches the caller with its own message, which says what went wrong.
    throw ETJDBException("删除体检人员信息出现错误！");
  }
  return 0;
}

// Both texts go into the statement as given, so barIDList must already be the parenthesised list,
// e.g. ('A1','A2'). No error prefix is added.
int TCheckUpPerson::UpdateFields(const std::string& setClause, const std::string& barIDList) {
  Operator().ExecSQL(
      Format("Update %s Set %s where BarID in %s", GetTableName(), setClause, barIDList));
  return 0;
}

// One Exists query decides the path: 0 means the bar code already has a row, so Update runs; -1
// leads to Insert.
int TCheckUpPerson::Save() { return Exists(BarID) == 0 ? Update(true) : Insert(true); }

int TCheckUpPerson::SaveAll() {
  const int result = Save();
  // Runs after the visit row whatever Save returned, but an exception from Save stops it. The
  // value returned is Save's.
  resultHolder_->Save();
  return result;
}

std::string TCheckUpPerson::PhotoSQL() {
  // Also leaves this visit's bar code in the photo holder for its later queries.
  photoHolder_->BarID = BarID;
  return photoHolder_->FindSQL();
}

TPhoto* TCheckUpPerson::GetPhoto() {
  photoHolder_->BarID = BarID;
  TPhoto* photo = photoHolder_->GetPhoto();
  // If this visit has no photo, the lookup is retried with FirstBarID, and the holder then keeps
  // FirstBarID as its bar code.
  if (photo->IsEmpty()) {
    photoHolder_->BarID = FirstBarID;
    photo = photoHolder_->GetPhoto();
  }
  return photo;
}

void TCheckUpPerson::SetResults(const TDBObjectList& list) { resultHolder_->SetResults(list); }

void TCheckUpPerson::SetCharges(const TDBObjectList& list) { chargeHolder_->SetCharges(list); }

void TCheckUpPerson::Assign(const TBaseDBObject& source) {
  // A source of any other type leaves this record untouched, without an error.
  const auto* from = dynamic_cast<const TCheckUpPerson*>(&source);
  if (!from) return;
  for (const Column& c : kColumns) {
    if (!c.assigned) continue;
    // Copies through the typed member pointer; columns marked kKept keep this record's value.
    std::visit([&](auto member) { this->*member = from->*member; }, c.member);
  }
  // Applied after the copy; for example, "A|B|C" becomes "ABC".
  std::erase(SelItemCodes, '|');
}

}  // namespace korva
