/*
 * Keeps one TJItem row as a catalogue item, reads and writes it through formatted statements, and
 * links it to other items as members and containers. The members come from ItemsString, a list of
 * item codes each followed by ";". ExpandMembers looks up every code in TItemManager, drops the
 * codes it cannot resolve, and rewrites ItemsString from the members it linked. Each link is
 * recorded on both sides: members_ pairs with the member's heldBy_, and containers_ pairs with the
 * container's listedIn_. That lets the destructor and the Unlink methods clear every pointer to an
 * item. The expanding_ and collecting_ flags mark a walk in progress, so a cycle is cut instead of
 * followed.
 */
#include "catalogue/BaseItem.h"

#include <algorithm>

#include "catalogue/ItemManager.h"
#include "common/Exceptions.h"
#include "common/Format.h"
#include "plugin/SingleComm.h"

namespace korva {
namespace {

// Compares addresses, not codes, so two distinct items with the same ItemCode are different
// entries.
template <class T>
bool Contains(const std::vector<T*>& list, const T* item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

// Removes only the first match, so a pointer that was pushed twice still appears once afterwards.
template <class T>
void EraseFirst(std::vector<T*>& list, const T* item) {
  auto it = std::find(list.begin(), list.end(), item);
  if (it != list.end()) list.erase(it);
}

// The codes of a code list: the text before each ";", the last one also when no
// ";" follows it; an empty code between two ";" counts.
std::vector<std::string_view> CodesOf(std::string_view list) {
  std::vector<std::string_view> codes;
  size_t start = 0;
  // Worked example: "a;;b;" gives "a", "", "b". The trailing ";" moves start to the end, so it
  // adds no empty code, and an empty list gives none.
  while (start < list.size()) {
    size_t sep = list.find(';', start);
    if (sep == std::string_view::npos) sep = list.size();
    codes.push_back(list.substr(start, sep - start));
    start = sep + 1;
  }
  return codes;
}

// As Trim, without a copy.
std::string_view TrimmedView(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= 32) text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= 32) text.remove_suffix(1);
  // The result views the caller's text and must not outlive it. Only bytes up to 32 are cut, so
  // multibyte UTF-8 characters are kept whole.
  return text;
}

// Sets a flag for the lifetime of the guard, so a throw cannot leave it set.
class FlagGuard {
 public:
  explicit FlagGuard(bool& flag) : flag_(flag) { flag_ = true; }
  ~FlagGuard() { flag_ = false; }
  FlagGuard(const FlagGuard&) = delete;
  FlagGuard& operator=(const FlagGuard&) = delete;

 private:
  // A reference, so the guarded bool must outlive the guard.
  bool& flag_;
};

}  // namespace

// Column positions of one data set, looked up once per data set rather than once
// per row and column.
struct TBaseItem::Columns {
  // All 34 columns are looked up here, so a data set must return every one of them, whatever field
  // list opened it.
  explicit Columns(const TDataSet& ds)
      : itemID(At(ds, "ItemID")),
        itemCode(At(ds, "ItemCode")),
        itemName(At(ds, "ItemName")),
        abCustom(At(ds, "AbCustom")),
        abForPY(At(ds, "ABForPy")),
        abForWB(At(ds, "ABForWb")),
        aliasID(At(ds, "AliasID")),
        checkOrder(At(ds, "CheckOrder")),
        dispOrder(At(ds, "DispOrder")),
        hintForLower(At(ds, "HintForLower")),
        hintForUpper(At(ds, "HintForUpper")),
        isSecCheck(At(ds, "IsSecCheck")),
        isInUse(At(ds, "IsInUse")),
        isRePorted(At(ds, "IsRePorted")),
        itemUnit(At(ds, "ItemUnit")),
        lowerLimit(At(ds, "LowerLimit")),
        upLimit(At(ds, "UpLimit")),
        max(At(ds, "Max")),
        min(At(ds, "Min")),
        naturalResult(At(ds, "NaturalResult")),
        resultType(At(ds, "ResultType")),
        sampleTypeID(At(ds, "SampleTypeID")),
        sex(At(ds, "Sex")),
        unitPrice(At(ds, "UnitPrice")),
        standItemName(At(ds, "StandItemName")),
        cateId(At(ds, "CateID")),
        cateName(At(ds, "CateName")),
        chargeType(At(ds, "ChargeType")),
        itemType(At(ds, "ItemType")),
        itemsString(At(ds, "ItemsString")),
        isHaveExamProcess(At(ds, "IsHaveExamProcess")),
        isInstrument(At(ds, "IsInstrument")),
        valueFormat(At(ds, "ValueFormat")),
        excludeItems(At(ds, "ExcludeItems")) {}

  // Raises "Field 'x' not found" for a column the statement did not return.
  static int At(const TDataSet& ds, std::string_view name) { return ds.FieldByName(name).Index(); }

  // These are field positions, valid only for data sets with the same column order as the one they
  // were taken from.
  int itemID, itemCode, itemName, abCustom, abForPY, abForWB, aliasID, checkOrder, dispOrder,
      hintForLower, hintForUpper, isSecCheck, isInUse, isRePorted, itemUnit, lowerLimit, upLimit,
      max, min, naturalResult, resultType, sampleTypeID, sex, unitPrice, standItemName, cateId,
      cateName, chargeType, itemType, itemsString, isHaveExamProcess, isInstrument, valueFormat,
      excludeItems;
};

// Both constructors end in InitObject, so each item starts on TJItem with every row, every field
// and the type-then-name order.
TBaseItem::TBaseItem() { InitObject(); }

TBaseItem::TBaseItem(TBaseDBConnPool& pool) : TDBObject(pool) { InitObject(); }

// The item drops its own links first, then leaves every item still pointing at it. Each holder
// loses it as a member and rebuilds its ItemsString, and each item listed as a container forgets
// it. Taking back() before pop_back keeps each loop going while the vector shrinks.
TBaseItem::~TBaseItem() {
  UnlinkAllMembers();
  UnlinkAllContainers();
  while (!heldBy_.empty()) {
    TBaseItem* holder = heldBy_.back();
    heldBy_.pop_back();
    EraseFirst(holder->members_, this);
    holder->ChangedMembers();
    holder->RebuildItemsString();
  }
  while (!listedIn_.empty()) {
    TBaseItem* member = listedIn_.back();
    EraseFirst(member->containers_, this);
    listedIn_.pop_back();
  }
}

// No duplicate check is made here. AddMember and ExpandMembers test Contains before calling this.
void TBaseItem::LinkMember(TBaseItem* item) {
  members_.push_back(item);
  item->heldBy_.push_back(this);
  ChangedMembers();
}

// Leaves ItemsString as it is; RemoveMember rebuilds it afterwards.
void TBaseItem::UnlinkMember(TBaseItem* item) {
  auto it = std::find(members_.begin(), members_.end(), item);
  if (it == members_.end()) return;
  members_.erase(it);
  EraseFirst(item->heldBy_, this);
  ChangedMembers();
}

// ChangedMembers is called even when there were no members to unlink.
void TBaseItem::UnlinkAllMembers() {
  for (TBaseItem* member : members_) EraseFirst(member->heldBy_, this);
  members_.clear();
  ChangedMembers();
}

// The container's listedIn_ gets the back link that the destructor uses to erase this item from
// its containers_.
void TBaseItem::LinkContainer(TBaseItem* container) {
  containers_.push_back(container);
  container->listedIn_.push_back(this);
}

void TBaseItem::UnlinkAllContainers() {
  for (TBaseItem* container : containers_) EraseFirst(container->listedIn_, this);
  containers_.clear();
}

// The "1=1" filter makes the default selection cover every row of TJItem.
void TBaseItem::InitObject() {
  TDBObject::InitObject();
  SetTableName("TJItem");
  SetWhere("1=1");
  SetFields("*");
  SetOrderBy("ItemType, ItemName ASC");
}

void TBaseItem::CopyColumns(const TBaseItem& s) {
  ItemID = s.ItemID;
  ItemCode = s.ItemCode;
  ItemName = s.ItemName;
  AbCustom = s.AbCustom;
  AbForPY = s.AbForPY;
  AbForWB = s.AbForWB;
  AliasID = s.AliasID;
  CheckOrder = s.CheckOrder;
  DispOrder = s.DispOrder;
  HintForLower = s.HintForLower;
  HintForUpper = s.HintForUpper;
  IsSecCheck = s.IsSecCheck;
  IsInUse = s.IsInUse;
  IsRePorted = s.IsRePorted;
  ItemUnit = s.ItemUnit;
  LowerLimit = s.LowerLimit;
  UpLimit = s.UpLimit;
  Max = s.Max;
  Min = s.Min;
  NaturalResult = s.NaturalResult;
  ResultType = s.ResultType;
  SampleTypeID = s.SampleTypeID;
  Sex = s.Sex;
  UnitPrice = s.UnitPrice;
  StandItemName = s.StandItemName;
  CateId = s.CateId;
  CateName = s.CateName;
  ChargeType = s.ChargeType;
  ItemType = s.ItemType;
  ItemsString = s.ItemsString;
  IsHaveExamProcess = s.IsHaveExamProcess;
  IsInstrument = s.IsInstrument;
  ValueFormat = s.ValueFormat;
  ExcludeItems = s.ExcludeItems;
}

void TBaseItem::Assign(const TBaseDBObject& source) {
  TDBObject::Assign(source);
  const auto* s = dynamic_cast<const TBaseItem*>(&source);
  // A source of another class copies only the base part. Assigning an item to itself stops here,
  // before its own links would be walked and copied. New links are added to those this item
  // already has.
  if (!s || s == this) return;
  CopyColumns(*s);
  // The copies carry the columns only: a member's Containers hold the source
  // again, so copying them in depth would never end. MemberCodes, MemberNames and
  // SampleTypeName follow from the copied members and SampleTypeID.
  auto copy = [this](const TBaseItem& from) {
    // The copies are owned by copies_ and live as long as this item. They use the shared pool, not
    // the source's connection.
    auto item = std::make_unique<TBaseItem>(*TSingleComm::Instance().Pool());
    item->TDBObject::Assign(from);
    item->CopyColumns(from);
    copies_.push_back(std::move(item));
    return copies_.back().get();
  };
  for (const TBaseItem* member : s->members_) LinkMember(copy(*member));
  for (const TBaseItem* container : s->containers_) LinkContainer(copy(*container));
}

int TBaseItem::Delete(bool) {
  // Deletion is refused with an exception for any item IsReferenced reports. The bool argument is
  // not used.
  if (IsReferenced()) throw ETJItemException("引用项目不能被删除!");
  Operator().ExecSQL(FormatSQL("DELETE FROM %s WHERE ItemID = %d ", GetTableName(), ItemID));
  return 0;
}

// The first key that is set wins. With ItemCode "000012" and ItemID 12 both set, only the code is
// searched. The result is LoadFromDataSet's: -1 when no row matched.
int TBaseItem::Find() {
  std::string sql;
  if (!ItemCode.empty())
    sql = FormatSQL("select %s from %s where ItemCode = '%s' ", GetFields(), GetTableName(),
                    ItemCode);
  else if (ItemID != 0)
    sql = FormatSQL("Select %s From %s where ItemID = %d ", GetFields(), GetTableName(), ItemID);
  else if (!ItemName.empty())
    sql = FormatSQL("select %s from %s where ItemName = '%s' ", GetFields(), GetTableName(),
                    ItemName);
  else
    throw ETJItemException("查询条件不正确");
  SetDataSet(Operator().OpenSQL(sql));
  return LoadFromDataSet(GetDataSet());
}

void TBaseItem::Validate() const {
  if (ItemName.empty()) throw ETJItemException("项目名称不能为空！");
  // Only result type 1 needs the limits, and it needs both. Other types may leave them empty.
  if (ResultType == 1 && UpLimit.empty())
    throw ETJItemException("结果类型为[数值类型]，上限不能为空！");
  if (ResultType == 1 && LowerLimit.empty())
    throw ETJItemException("结果类型为[数值类型]，下限不能为空！");
}

int TBaseItem::Insert(bool) {
  // Validation runs first, so an invalid item throws before its ItemID and ItemCode are replaced.
  Validate();
  ItemID = NextID("ItemID");
  ItemCode = NextCode("000000", "ItemCode");
  // The booleans are passed as int to match their %d placeholders.
  Operator().ExecSQL(FormatSQL(
      "Insert Into %s (ItemID, ItemCode, ItemName, AbCustom, AbForPY, AbForWB, AliasID, "
      "CheckOrder, DispOrder, HintForLower, HintForUpper, IsSecCheck,   IsInUse, IsRePorted, "
      "ItemUnit, LowerLimit, UpLimit, Max, Min,  NaturalResult, ResultType, SampleTypeID, Sex, "
      "UnitPrice, StandItemName, CateId, CateName, ChargeType, ItemType, ItemsString, "
      "IsHaveExamProcess, IsInstrument, ValueFormat, ExcludeItems) Values (%d, '%s', '%s', "
      "'%s', '%s', '%s', '%s', %d, %d, '%s', '%s', %d, %d, %d, '%s', '%s', '%s', '%s', '%s',  "
      "'%s', %d, %d, '%s', %f, '%s', %d, '%s', '%s', %d, '%s', %d, %d, '%s', '%s')",
      GetTableName(), ItemID, ItemCode, ItemName, AbCustom, AbForPY, AbForWB, AliasID, CheckOrder,
      DispOrder, HintForLower, HintForUpper, int(IsSecCheck), int(IsInUse), int(IsRePorted),
      ItemUnit, LowerLimit, UpLimit, Max, Min, NaturalResult, ResultType, SampleTypeID, Sex,
      UnitPrice, StandItemName, CateId, CateName, ChargeType, ItemType, ItemsString,
      int(IsHaveExamProcess), int(IsInstrument), ValueFormat, ExcludeItems));
  return 0;
}

int TBaseItem::Update(bool) {
  Validate();
  // Every column except ItemID is written, and the row is chosen by ItemID, so the key itself
  // cannot be changed here.
  Operator().ExecSQL(FormatSQL(
      "Update  %s  Set ItemCode = '%s', ItemName = '%s',ItemUnit = '%s', Min = '%s',LowerLimit "
      "= '%s', UpLimit = '%s', NaturalResult = '%s',HintForLower = '%s', HintForUpper = "
      "'%s',Sex = '%s', UnitPrice = %f,  Max = '%s', DispOrder = %d,  AbForPY = '%s', AbForWB = "
      "'%s',AbCustom = '%s', IsRePorted = %d, IsInUse = %d,  ResultType = %d, AliasID = '%s', "
      "CheckOrder = %d,SampleTypeID = %d, StandItemName = '%s', CateId = %d, CateName = '%s',   "
      "ChargeType = '%s', ItemType = %d, ItemsString = '%s', IsSecCheck = %d, IsHaveExamProcess "
      "= %d, IsInstrument = %d, ValueFormat = '%s', ExcludeItems='%s'  WHERE ItemID = %d",
      GetTableName(), ItemCode, ItemName, ItemUnit, Min, LowerLimit, UpLimit, NaturalResult,
      HintForLower, HintForUpper, Sex, UnitPrice, Max, DispOrder, AbForPY, AbForWB, AbCustom,
      int(IsRePorted), int(IsInUse), ResultType, AliasID, CheckOrder, SampleTypeID, StandItemName,
      CateId, CateName, ChargeType, ItemType, ItemsString, int(IsSecCheck), int(IsHaveExamProcess),
      int(IsInstrument), ValueFormat, ExcludeItems, ItemID));
  return 0;
}

// Reads only the row at the data set's cursor; the Columns must come from a data set with the same
// column order.
void TBaseItem::ReadColumns(const TDataSet& ds, const Columns& c) {
  ItemID = ds.Fields(c.itemID).AsInteger();
  ItemCode = ds.Fields(c.itemCode).AsString();
  ItemName = ds.Fields(c.itemName).AsString();
  AbCustom = ds.Fields(c.abCustom).AsString();
  AbForPY = ds.Fields(c.abForPY).AsString();
  AbForWB = ds.Fields(c.abForWB).AsString();
  AliasID = ds.Fields(c.aliasID).AsString();
  CheckOrder = ds.Fields(c.checkOrder).AsInteger();
  DispOrder = ds.Fields(c.dispOrder).AsInteger();
  HintForLower = ds.Fields(c.hintForLower).AsString();
  HintForUpper = ds.Fields(c.hintForUpper).AsString();
  IsSecCheck = ds.Fields(c.isSecCheck).AsBoolean();
  IsInUse = ds.Fields(c.isInUse).AsBoolean();
  IsRePorted = ds.Fields(c.isRePorted).AsBoolean();
  ItemUnit = ds.Fields(c.itemUnit).AsString();
  LowerLimit = ds.Fields(c.lowerLimit).AsString();
  UpLimit = ds.Fields(c.upLimit).AsString();
  Max = ds.Fields(c.max).AsString();
  Min = ds.Fields(c.min).AsString();
  NaturalResult = ds.Fields(c.naturalResult).AsString();
  ResultType = ds.Fields(c.resultType).AsInteger();
  SampleTypeID = ds.Fields(c.sampleTypeID).AsInteger();
  Sex = ds.Fields(c.sex).AsString();
  UnitPrice = ds.Fields(c.unitPrice).AsFloat();
  StandItemName = ds.Fields(c.standItemName).AsString();
  CateId = ds.Fields(c.cateId).AsInteger();
  CateName = ds.Fields(c.cateName).AsString();
  ChargeType = ds.Fields(c.chargeType).AsString();
  ItemType = ds.Fields(c.itemType).AsInteger();
  ItemsString = ds.Fields(c.itemsString).AsString();
  IsHaveExamProcess = ds.Fields(c.isHaveExamProcess).AsBoolean();
  IsInstrument = ds.Fields(c.isInstrument).AsBoolean();
  ValueFormat = ds.Fields(c.valueFormat).AsString();
  ExcludeItems = ds.Fields(c.excludeItems).AsString();
}

int TBaseItem::LoadFromDataSet(TDataSet* dataSet) {
  // Returns -1 when there is no data set or no row, and 0 once the first row is loaded.
  if (!dataSet || dataSet->IsEmpty()) return -1;
  ReadColumns(*dataSet, Columns(*dataSet));
  return 0;
}

int TBaseItem::LoadList(const std::string& where, TDBObjectList& list, int maxCount) {
  const std::string sql = FormatSQL("Select %s from %s Where %s Order By %s", GetFields(),
                                    GetTableName(), where, GetOrderBy());
  // The list is cleared before the statement opens, so it stays empty if opening throws or no row
  // matches. Both of those cases return 0.
  list.Clear();
  TDataSet* ds = Operator().OpenSQL(sql);
  if (ds->IsEmpty()) return 0;
  const Columns columns(*ds);
  TBaseDBConnPool& pool = *TSingleComm::Instance().Pool();
  for (int n = 0; !ds->Eof(); ds->Next()) {
    // A maxCount of -1 means no limit. With 2, rows n = 1 and 2 are loaded and n = 3 stops the
    // loop.
    if (maxCount != -1 && ++n > maxCount) break;
    auto item = std::make_unique<TBaseItem>(pool);
    item->ReadColumns(*ds, columns);
    list.Add(item.release());
  }
  return 0;
}

void TBaseItem::Expand() { ExpandMembers(true); }

void TBaseItem::ExpandMembers(bool deep) {
  // Expanded is set only at the end, so an expansion that throws can run again. The guard still
  // clears expanding_.
  if (Expanded) return;
  FlagGuard busy(expanding_);
  UnlinkAllMembers();
  const std::string list = ItemsString;  // DropCode edits ItemsString as we go
  for (const std::string_view code : CodesOf(list)) {
    TBaseItem* member = TItemManager::Instance().FindByCode(TrimmedView(code));
    if (!member) {
      // The untrimmed code is dropped so that it matches the entry exactly as written in
      // ItemsString.
      DropCode(std::string(code));
      continue;
    }
    if (deep) {
      // A code whose own expansion is still under way would make the tree contain
      // its root: it is dropped like a code the catalogue does not know.
      if (member->expanding_) {
        DropCode(std::string(code));
        continue;
      }
      // Only members with a nonzero ItemType are expanded in turn. Expand returns at once for a
      // member that is already expanded.
      if (member->ItemType != 0) member->Expand();
    }
    if (!Contains(members_, member)) LinkMember(member);  // a code listed twice: one member
    // Container back links are made only in a deep expansion; a shallow one links members alone.
    if (deep && !Contains(member->containers_, this)) member->LinkContainer(this);
  }
  // Once at the end rather than per member: the result is the same, the resolved
  // codes each followed by ";".
  RebuildItemsString();
  Expanded = true;
}

// at throws std::out_of_range for any bad index; a negative one becomes a huge size_t.
TBaseItem* TBaseItem::GetMember(int index) const { return members_.at(static_cast<size_t>(index)); }

// Linear search that returns the first member with an equal code, or null.
TBaseItem* TBaseItem::FindMember(std::string_view code) const {
  for (TBaseItem* member : members_)
    if (member->ItemCode == code) return member;
  return nullptr;
}

// Depth-first walk: each matching member is appended in walk order, then its own members are
// walked. Members of ItemType 0 are matched but not descended into.
void TBaseItem::CollectByType(std::vector<TBaseItem*>& list, int itemType) {
  FlagGuard busy(collecting_);
  for (TBaseItem* member : members_) {
    if (member->ItemType == itemType && !Contains(list, member)) list.push_back(member);
    // A member tree put together by hand may lead back to an item whose walk is
    // under way; that walk already covers it.
    if (member->ItemType != 0 && !member->collecting_) member->CollectByType(list, itemType);
  }
}

void TBaseItem::RemoveMember(TBaseItem* item) {
  if (!Contains(members_, item)) return;
  UnlinkMember(item);
  RebuildItemsString();
}

void TBaseItem::AddMember(TBaseItem* item) {
  // A null item or one already linked is ignored.
  if (!item || Contains(members_, item)) return;
  LinkMember(item);
  RebuildItemsString();
}

void TBaseItem::ClearMembers() {
  UnlinkAllMembers();
  RebuildItemsString();
}

void TBaseItem::ClearContainers() {
  UnlinkAllContainers();
  RebuildItemsString();
}

// Worked example: members "000001" and "000002" give "000001;000002;". Every code is followed by
// ";", the same form MemberCodes returns.
void TBaseItem::RebuildItemsString() {
  std::string text;
  for (const TBaseItem* member : members_) {
    text += member->ItemCode;
    text += ';';
  }
  ItemsString = std::move(text);
}

TBaseItem* TBaseItem::LookupCatalogue(const std::string& code) {
  TBaseItem* item = TItemManager::Instance().FindByCode(TrimmedView(code));
  // A code the catalogue does not know is removed from ItemsString before null is returned.
  if (!item) DropCode(code);
  return item;
}

void TBaseItem::DropCode(const std::string& code) {
  // Whole entries only: dropping "12" must not cut the end off "000012;".
  for (size_t start = 0; start < ItemsString.size();) {
    const size_t sep = ItemsString.find(';', start);
    const size_t end = sep == std::string::npos ? ItemsString.size() : sep;
    if (ItemsString.compare(start, end - start, code) == 0) {
      ItemsString.erase(start, (sep == std::string::npos ? end : sep + 1) - start);
      return;
    }
    if (sep == std::string::npos) return;
    start = sep + 1;
  }
}

TBaseItem* TBaseItem::ResolveCode(const std::string& code) {
  const std::string_view trimmed = TrimmedView(code);
  // An item with no members resolves its own code to itself without a catalogue lookup. Otherwise
  // the catalogue must know the code, or this throws.
  if (members_.empty() && trimmed == ItemCode) return this;
  if (TBaseItem* item = TItemManager::Instance().FindByCode(trimmed)) return item;
  throw Exception(
      Format("在项目加载过程中，没有项目找到指定的项目[%s]"
             "，请校对项目的设置，是否存在所包含项目没有定义的现象。",
             code));
}

std::string TBaseItem::MemberCodes() const {
  std::string text;
  for (const TBaseItem* member : members_) {
    text += member->ItemCode;
    text += ';';
  }
  return text;
}

std::string TBaseItem::MemberNames() const {
  std::string text;
  for (size_t i = 0; i < members_.size(); ++i) {
    // Names are separated by ";" with none after the last, unlike the codes in MemberCodes.
    if (i > 0) text += ';';
    text += members_[i]->ItemName;
  }
  return text;
}

std::string TBaseItem::SampleTypeName() const {
  // Each call runs a new query. If no sample type has this ID, the result is an empty string.
  TDataSet* ds =
      Operator().OpenSQL("select SampleTypeName from TJSampleType where SampleTypeID = " +
                         std::to_string(SampleTypeID));
  if (ds->IsEmpty()) return {};
  return ds->FieldByName("SampleTypeName").AsString();
}

}  // namespace korva
