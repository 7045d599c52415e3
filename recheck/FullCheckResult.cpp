#include "recheck/FullCheckResult.h"

#include <algorithm>

#include "catalogue/Charge.h"
#include "catalogue/CheckResultManager.h"
#include "catalogue/Item.h"
#include "catalogue/ItemCharge.h"
#include "catalogue/ItemManager.h"
#include "catalogue/ItemSelection.h"
#include "catalogue/ReCheckItemRecord.h"
#include "common/DateTime.h"
#include "common/Exceptions.h"
#include "common/Format.h"
#include "common/Strings.h"
#include "db/ReadAhead.h"
#include "persist/DBObject.h"
#include "persist/Numbering.h"
#include "plugin/SingleComm.h"
#include "recheck/GetVideo.h"
#include "records/ChargeProxy.h"
#include "records/CheckResultInput.h"
#include "records/CheckResults.h"
#include "records/CheckResultsProxy.h"
#include "records/CheckUpPerson.h"
#include "records/JpegImage.h"
#include "records/Photo.h"

namespace korva {
namespace {

TBaseDBConnPool& SharedPool() { return *TSingleComm::Instance().Pool(); }

// A plain object for one-off statements on the shared pool.
class TQuery : public TDBObject {
 public:
  TQuery() : TDBObject(SharedPool()) { InitObject(); }
  // The text of column `column` of every row of `sql`, in order.
  std::vector<std::string> Column(const std::string& sql, const char* column) {
    std::vector<std::string> out;
    OpenSQL(sql);
    for (TDataSet* ds = GetDataSet(); !ds->Eof(); ds->Next())
      out.push_back(ds->FieldByName(column).AsString());
    return out;
  }
};

// The hazard names of a visit ("噪声;苯;") as the list of an "in (...)". Each name
// becomes a quoted literal of its own, so a name holding a quote stays a value and
// cannot break the statement.
std::string HazardListSql(const std::string& hazardNames) {
  std::string names = hazardNames;
  if (!names.empty() && names.back() == ';') names.pop_back();
  std::vector<std::string> parts = SplitList(names, ';');
  if (names.empty() || names.back() == ';') parts.push_back("");  // an empty last name
  std::string hazardList;
  for (const std::string& name : parts)
    hazardList += (hazardList.empty() ? "" : ",") + QuotedSql(name);
  return hazardList;
}

constexpr const char* kAppraiseCodesSql = "select Itemcode from TJSummaryItemSet where IsAppraise = 1";

// The three reads of GetHazardItemFlags: every combined item, the items the hazards
// list, and the combined items contained in those.
std::vector<std::string> HazardFlagSQLs(const std::string& hazardNames,
                                        const std::string& careerName) {
  const std::string hazardList = HazardListSql(hazardNames);
  const std::string career = QuotedSql(careerName);
  return {"select ItemCode from TJItem where ItemType = 1",
          "select ItemCode from TJHazardCheckItem where HazardName in (" + hazardList +
              ") and CareerName = " + career,
          " select a.ItemCode from TJItem a INNER JOIN TJItem b on   b.ItemsString like '%%' + "
          "a.ItemCode + '%%' and a.ItemType = 1 INNER JOIN TJHazardView c on   c.HazardName in (" +
              hazardList + ") and c.CareerName=" + career + " and b.ItemCode = c.ItemCode "};
}

// The one read of RefuseIfRegisteredMeanwhile.
std::string RegisteredMeanwhileSQL(const std::string& firstBarID) {
  return FormatSQL("select max(TestID) as LastTestID, sum(case when IsCheckFlag = 0 then 1 "
                   "else 0 end) as OpenCount from TJPersonRecs where FirstBarID = '%s'",
                   firstBarID);
}

// The read behind the proposal's hazard explanation: the items its hazards list.
std::string HazardListedSQL(const std::string& hazardNames, const std::string& careerName) {
  return "select ItemCode, HazardName from TJHazardCheckItem where HazardName in (" +
         HazardListSql(hazardNames) + ") and CareerName = " + QuotedSql(careerName) +
         " order by HazardName";
}

}  // namespace

void TNameValueList::Add(const std::string& name, const std::string& value) {
  lines_.emplace_back(name, value);
}

void TNameValueList::SetValue(const std::string& name, const std::string& value) {
  for (auto& line : lines_)
    if (SameTextAscii(line.first, name)) {
      line.second = value;
      return;
    }
  Add(name, value);
}

std::string TNameValueList::Value(const std::string& name) const {
  for (const auto& line : lines_)
    if (SameTextAscii(line.first, name)) return line.second;
  return {};
}

void RebuildSelection(TItem& selection, const std::string& codes) {
  selection.ClearMembers();
  selection.Reasons.clear();
  selection.ReleaseUnused();
  selection.Expanded = false;
  selection.ItemsString = codes;
  selection.Expand();
  // The selection's own copies: what the user and the registration change in it
  // must not reach the catalogue objects the next examinee's selection starts from.
  selection.OwnMembers();
}

TFullCheckResult::TFullCheckResult()
    : firstVisit_(std::make_unique<TCheckUpPerson>(SharedPool())),
      reCheckVisits_(std::make_unique<TDBObjectList>()),
      reCheckItems_(std::make_unique<TItem>(SharedPool())),
      proposedItems_(std::make_unique<TItem>(SharedPool())),
      ruleRecord_(std::make_unique<TReCheckItemRecord>(SharedPool())) {}

TFullCheckResult::~TFullCheckResult() { ClearGroups(); }

void TFullCheckResult::ClearGroups() {
  groups_.clear();
  registered_.clear();
}

const std::string& TFullCheckResult::GroupKey(int index) const {
  if (index < 0 || index >= GroupCount())
    throw Exception(Format("List index out of bounds (%d)", index));
  return groups_[static_cast<size_t>(index)].first;
}

TCheckResultInput& TFullCheckResult::GroupByKey(const std::string& key) const {
  for (const auto& [k, group] : groups_)
    if (k == key) return *group;
  throw Exception("没有检查结果分组 " + key);
}

TCheckUpPerson& TFullCheckResult::LastVisit() const {
  if (groups_.empty()) throw Exception("没有已加载的体检记录");
  return *GroupByKey(GroupKey(GroupCount() - 1)).Person();
}

std::string TFullCheckResult::LoadAppraiseCodes() {
  TQuery q;
  std::string codes;
  for (const auto& code : q.Column(kAppraiseCodesSql, "ItemCode"))
    codes += code + ",";
  if (!codes.empty()) codes.pop_back();
  return codes;
}

void TFullCheckResult::AddGroupEntry(std::string key, std::unique_ptr<TCheckResultInput> group) {
  groups_.emplace_back(std::move(key), std::move(group));
}

void TFullCheckResult::AddGroups(const std::vector<TCheckUpPerson*>& visits, TReadAhead& ahead) {
  std::vector<std::unique_ptr<TCheckResultInput>> made;
  std::vector<std::string> selects;
  for (TCheckUpPerson* visit : visits) {
    made.push_back(std::make_unique<TCheckResultInput>());
    made.back()->SetPerson(visit);
    for (std::string& select : made.back()->ResultsSQLs(visit->BarID))
      selects.push_back(std::move(select));
  }
  ahead.Read(selects);
  for (size_t i = 0; i < visits.size(); ++i) {
    made[i]->LoadResults(visits[i]->BarID, appraiseCodes_);
    AddGroupEntry(std::to_string(visits[i]->TestID), std::move(made[i]));
  }
}

void TFullCheckResult::Load(const std::string& condition, const std::string& likelyFirstBarID) {
  ClearGroups();
  reCheckVisits_->Clear();
  reCheckCodes_.clear();
  firstVisit_->UseBaseView();
  // On a server every statement is a round trip: the reads that do not wait for
  // another's answer go together.
  TReadAhead ahead(firstVisit_->Operator());
  firstVisit_->SetOrderBy("TestID");
  if (!Trim(condition).empty()) {
    std::vector<std::string> reads = {kAppraiseCodesSql, firstVisit_->FindByWhereSQL(condition)};
    if (!likelyFirstBarID.empty()) {
      for (std::string& read : TCheckResultInput().ResultsSQLs(likelyFirstBarID))
        reads.push_back(std::move(read));
      reads.push_back(firstVisit_->LoadListSQL(FormatSQL("FirstBarID = '%s'", likelyFirstBarID)));
    }
    ahead.Read(reads);
  }
  appraiseCodes_ = LoadAppraiseCodes();
  std::string firstBarID;
  if (firstVisit_->FindByWhere(condition) == 0 &&
      (firstVisit_->FirstBarID.empty() ||
       firstVisit_->FindByWhere("BarID = " + QuotedSql(firstVisit_->FirstBarID)) == 0)) {
    firstBarID = firstVisit_->BarID;
    AddGroups({firstVisit_.get()}, ahead);
  }
  if (!firstBarID.empty()) {
    firstVisit_->LoadList(FormatSQL("FirstBarID = '%s'", firstBarID), *reCheckVisits_, -1);
    std::vector<TCheckUpPerson*> visits;
    for (TBaseDBObject* visit : *reCheckVisits_) visits.push_back(static_cast<TCheckUpPerson*>(visit));
    AddGroups(visits, ahead);
  }
  if (groups_.empty()) {
    // Nothing of the previous examinee may answer for this one.
    const std::string orphanOf = firstVisit_->FirstBarID;
    const bool orphan = !firstVisit_->BarID.empty() && !orphanOf.empty();
    firstVisit_ = std::make_unique<TCheckUpPerson>(SharedPool());
    RebuildSelection(*reCheckItems_, "");
    proposalText_.clear();
    RebuildSelection(*proposedItems_, "");
    if (orphan) throw Exception("没有找到初检记录: BarID = " + QuotedSql(orphanOf));
    throw Exception("没有找到体检记录: " + condition);
  }
  DeriveReCheckCodes();
}

bool TFullCheckResult::HasOpenReCheck() {
  TQuery q;
  q.OpenSQL(FormatSQL("select * from TJPersonRecs where IsCheckFlag = 0 and FirstBarID = '%s'",
                      firstVisit_->BarID));
  return !q.GetDataSet()->IsEmpty();
}

void TFullCheckResult::DeriveReCheckCodes() {
  const TCheckResultInput& last = GroupByKey(GroupKey(GroupCount() - 1));
  reCheckCodes_.clear();
  bool skip = false;
  const TDBObjectList& list = last.ResultList();
  for (int i = 0; i < list.Count(); ++i) {
    const TCheckResults* r = last.Result(i);
    if (!r) continue;  // the separator leaves the skip flag as it is
    if (skip) {
      skip = r->ItemType == 0;
      if (skip) continue;
    }
    if (r->tijianjielun == "4") {
      if (r->ItemType == 1) skip = true;
      reCheckCodes_ += r->ItemCode + ";";
    }
  }
  RebuildSelection(*reCheckItems_, reCheckCodes_);
}

TItem& TFullCheckResult::ProposeReCheckItems() {
  std::vector<std::string> proposal;
  auto holds = [&](const std::string& code) {
    for (const auto& p : proposal)
      if (SameTextAscii(p, code)) return true;
    return false;
  };
  TOrigins origins;  // proposed code -> a result behind it
  TOrigins ownCodes;  // each re-check code -> its result, without a rule
  // Each code's rule and the hazards' rows (ExplainProposal) go to a server together.
  TReadAhead ahead(ruleRecord_->Operator());
  {
    std::vector<std::string> selects;
    for (const std::string& code : SplitList(reCheckCodes_, ';'))
      selects.push_back(
          ruleRecord_->FirstByPrioritySQL(TReCheckItemRecord::CodeMatchWhere(code)));
    selects.push_back(HazardListedSQL(firstVisit_->HazardName, firstVisit_->CareerName));
    ahead.Read(selects);
  }
  for (const std::string& code : SplitList(reCheckCodes_, ';')) {
    TReCheckOrigin origin = ResultOrigin(code);
    ownCodes.emplace_back(code, origin);
    ruleRecord_->SetWhere(TReCheckItemRecord::CodeMatchWhere(code));
    if (ruleRecord_->FindFirstByPriority() != 0) {
      proposal.push_back(code);
      origins.emplace_back(code, origin);
      continue;
    }
    origin.ByRule = true;
    origin.RulePRI = ruleRecord_->PRI;
    origin.RuleProcess = ruleRecord_->ProcessName;
    for (const std::string& item : SplitList(ruleRecord_->CheckItemNames, ';')) {
      if (!holds(item)) proposal.push_back(item);
      origins.emplace_back(item, origin);
    }
  }
  std::string text;
  for (const auto& p : proposal) text += p + ";";
  proposalText_ = proposal.empty() ? reCheckCodes_ : text;
  RebuildSelection(*proposedItems_, proposalText_);
  ExplainProposal(proposal.empty() ? ownCodes : origins);
  return *proposedItems_;
}

TReCheckOrigin TFullCheckResult::ResultOrigin(const std::string& code) const {
  TReCheckOrigin origin;
  origin.ResultCode = code;
  if (groups_.empty()) return origin;
  const TCheckResultInput& last = GroupByKey(GroupKey(GroupCount() - 1));
  origin.TestID = last.Person() ? last.Person()->TestID : 0;
  const TDBObjectList& list = last.ResultList();
  auto valueOf = [](const TCheckResults& r) {
    return r.ItemName + " " + r.ResultValue + (r.Units.empty() ? "" : " " + r.Units);
  };
  for (int i = 0; i < list.Count(); ++i) {
    const TCheckResults* r = last.Result(i);
    if (!r || r->ItemCode != code || r->tijianjielun != "4") continue;
    origin.ResultName = r->ItemName;
    origin.TestID = r->TestID;
    origin.Value = r->ResultValue;
    // A combined item holds no value of its own: its members' findings that are
    // not normal, up to the next combined item, say what was found.
    if (origin.Value.empty() && r->ItemType == 1)
      for (int j = i + 1; j < list.Count(); ++j) {
        const TCheckResults* m = last.Result(j);
        if (!m || m->ItemType != 0) break;
        if (m->ResultFlag == 2 || m->ResultFlag == 3 || m->tijianjielun == "4")
          origin.Value += (origin.Value.empty() ? "" : "，") + valueOf(*m);
      }
    break;
  }
  return origin;
}

void TFullCheckResult::ExplainProposal(const TOrigins& origins) {
  TItem& proposed = *proposedItems_;
  proposed.Reasons.clear();
  if (proposed.MemberCount() == 0) return;
  // The flags exactly as the registration will store them (GetHazardItemFlags), taken
  // from the rows behind them: a 1 where a listed item contains the item, else a 2
  // where the item is listed, else 0. Reading the flags as well would ask the
  // database the same two questions again.
  const THazardSources sources = HazardSources(firstVisit_->HazardName, firstVisit_->CareerName);
  auto among = [](const std::vector<THazardSource>& rows, const std::string& code) {
    return std::any_of(rows.begin(), rows.end(),
                       [&](const THazardSource& row) { return SameTextAscii(row.code, code); });
  };
  auto hazard = [&](const TBaseItem& item) {
    THazardOrigin h;
    h.ItemCode = item.ItemCode;
    h.ItemName = item.ItemName;
    h.Flag = among(sources.contained, item.ItemCode) ? 1
             : among(sources.listed, item.ItemCode)  ? 2
                                                     : 0;
    h.Career = firstVisit_->CareerName;
    const auto& behind = h.Flag == 2 ? sources.listed : sources.contained;
    if (h.Flag != 0)
      for (const auto& [code, hazardName, via] : behind) {
        if (!SameTextAscii(code, item.ItemCode)) continue;
        if (std::find(h.Hazards.begin(), h.Hazards.end(), hazardName) == h.Hazards.end())
          h.Hazards.push_back(hazardName);
        if (!via.empty() && std::find(h.Via.begin(), h.Via.end(), via) == h.Via.end())
          h.Via.push_back(via);
      }
    return h;
  };
  for (TBaseItem* member : proposed.Members()) {
    TProposalReason reason;
    reason.ItemCode = member->ItemCode;
    reason.ItemName = member->ItemName;
    for (const auto& [code, origin] : origins)
      if (SameTextAscii(Trim(code), member->ItemCode)) reason.Results.push_back(origin);
    if (member->ItemType == 1) {
      reason.Hazards.push_back(hazard(*member));
    } else if (member->ItemType == 2) {
      std::vector<TBaseItem*> combined;
      member->CollectByType(combined, 1);
      for (const TBaseItem* item : combined) reason.Hazards.push_back(hazard(*item));
    }
    proposed.Reasons.push_back(std::move(reason));
  }
}

TFullCheckResult::THazardSources TFullCheckResult::HazardSources(const std::string& hazardNames,
                                                                 const std::string& careerName) {
  THazardSources sources;
  TQuery q;
  q.OpenSQL(HazardListedSQL(hazardNames, careerName));
  for (TDataSet* ds = q.GetDataSet(); !ds->Eof(); ds->Next())
    sources.listed.push_back({ds->FieldByName("ItemCode").AsString(),
                              ds->FieldByName("HazardName").AsString(), std::string()});
  // The combined items each listed item holds, found in the catalogue the proposal
  // expands its items with (the server would compare every combined item's code
  // with every listed item's member list).
  TItemManager& catalogue = TItemManager::Instance();
  std::vector<const TBaseItem*> combined;
  for (const TBaseItem* item : catalogue.Members())
    if (item->ItemType == 1) combined.push_back(item);
  for (const THazardSource& listed : sources.listed) {
    const TBaseItem* holder = catalogue.FindByCode(listed.code);
    if (!holder) continue;
    const std::string members = LowerCaseAscii(holder->ItemsString);
    for (const TBaseItem* item : combined)
      if (members.find(LowerCaseAscii(item->ItemCode)) != std::string::npos)
        sources.contained.push_back({item->ItemCode, listed.hazard, holder->ItemName});
  }
  return sources;
}

TNameValueList TFullCheckResult::GetHazardItemFlags(const std::string& hazardNames,
                                                    const std::string& careerName) {
  const std::vector<std::string> sql = HazardFlagSQLs(hazardNames, careerName);
  TNameValueList flags;
  TQuery q;
  for (const auto& code : q.Column(sql[0], "ItemCode")) flags.Add(code, "0");
  for (const auto& code : q.Column(sql[1], "ItemCode")) flags.SetValue(code, "2");
  for (const auto& code : q.Column(sql[2], "ItemCode")) flags.SetValue(code, "1");
  return flags;
}

namespace {

constexpr int kBarCodeRule = 15;

int FlagValue(const std::string& code, const std::string& flag) {
  try {
    size_t used = 0;
    int value = std::stoi(flag, &used);
    if (used == flag.size()) return value;
  } catch (const std::exception&) {
  }
  throw EConvertError("'" + flag + "' is not a valid integer value (" + code + ")");
}

}  // namespace

void TFullCheckResult::RefuseIfRegisteredMeanwhile(int lastTestID) {
  // One statement, so both answers come from the same moment.
  TQuery q;
  q.OpenSQL(RegisteredMeanwhileSQL(firstVisit_->BarID));
  TDataSet* row = q.GetDataSet();
  if (row->IsEmpty() || row->FieldByName("LastTestID").IsNull()) return;
  if (row->FieldByName("OpenCount").AsInteger() > 0)
    throw EBusinessException("已经进行过复检登记。");
  // A re-check registered and concluded since the examinee was loaded: the proposal
  // was made from an older visit.
  if (row->FieldByName("LastTestID").AsInteger() > lastTestID)
    throw EBusinessException("该体检人员已有新的复检记录，请重新查询后再登记。");
}

std::vector<std::string> TFullCheckResult::PhotoCopyReads(const std::string& barID, int testID) {
  TGetVideo video(SharedPool());
  std::vector<std::string> reads = video.LoadForBarIDSQLs(barID, testID);
  reads.push_back(firstVisit_->PhotoSQL());
  return reads;
}

std::string TFullCheckResult::CopyPhotoInTransaction(IDBOperator& op, const std::string& barID,
                                                     const std::vector<std::string>& reads) {
  // Under a savepoint: a photo that cannot be written goes back alone and the
  // registration stands; a crash leaves the visit with its photo or neither.
  op.ExecSQL("SAVE TRANSACTION KorvaPhotoCopy");
  try {
    TGetVideo video(SharedPool());
    // On a server the copy's reads go together (or went with the charge rows).
    TReadAhead ahead(op);
    ahead.Read(reads);
    video.LoadForBarID(barID);
    TPhoto* photo = firstVisit_->GetPhoto();
    video.PhotoOperator = photo ? photo->Operator : std::string();
    TJpegImage empty;
    video.Image = &empty;
    video.SourcePhoto = photo;  // its bytes as stored, decodable or not
    video.SavePhoto(false);
    return {};
  } catch (const std::exception& e) {
    const std::string reason = e.what();
    op.ExecSQL("ROLLBACK TRANSACTION KorvaPhotoCopy");
    return reason;
  }
}

std::string TFullCheckResult::RegisterReCheck(const std::string& contractCode, INotices& notices) {
  if (groups_.empty()) throw Exception("没有初检登记无法复检。");
  IWinMain* host = TSingleComm::Instance().WinMain();
  INumberingRule* rule = host ? host->GetNumberingRule(kBarCodeRule) : nullptr;
  if (!rule) throw ENumberingError(Format("规则编号 %d 无效", kBarCodeRule));

  // Everything that can be checked comes before a bar-code number is drawn, so a
  // refused registration uses none up.
  // 1. The new visit, a copy of the first one.
  auto visit = std::make_unique<TCheckUpPerson>(SharedPool());
  visit->Assign(*firstVisit_);

  // 3 to 7.
  const int lastTestID = LastVisit().TestID;
  visit->FirstBarID = firstVisit_->BarID;
  visit->TestID = lastTestID + 1;
  visit->RegDate = Today();
  visit->ContractCode = contractCode;
  IUser* user = host->GetCurrentUser();
  visit->RegisterMan = user ? user->UserName() : std::string();

  // 8. Exclusions, each told to the user, then the chosen codes.
  ApplyExclusions(*proposedItems_, notices);
  visit->SelItemCodes = proposedItems_->MemberCodes();

  // 9, 10. Result rows, combined items flagged from the hazards. On a server the
  // flags' reads and the check before the number go together.
  TReadAhead ahead(visit->Operator());
  {
    std::vector<std::string> selects = HazardFlagSQLs(visit->HazardName, visit->CareerName);
    selects.push_back(RegisteredMeanwhileSQL(firstVisit_->BarID));
    ahead.Read(selects);
  }
  const TNameValueList flags = GetHazardItemFlags(visit->HazardName, visit->CareerName);
  TCheckResultManager& manager = TCheckResultManager::Instance();
  manager.Selection = proposedItems_.get();
  manager.BuildResults();
  for (TBaseDBObject* object : manager.Results) {
    auto* row = static_cast<TCheckResults*>(object);
    row->TestID = visit->TestID;
    if (row->ItemType == 1)
      row->ItemMustCheck = FlagValue(row->ItemCode, flags.Value(row->ItemCode));
  }

  // 11. Charge rows per charge type; items without one are named in a warning.
  TDBObjectList charges;
  MakeReCheckCharges(*proposedItems_, std::string(), visit->TestID, notices, charges);

  // Another workstation may have registered this examinee since it was loaded.
  RefuseIfRegisteredMeanwhile(lastTestID);
  // Every row must be one the database can be given.
  try {
    visit->InsertStatement();
    for (TBaseDBObject* object : manager.Results)
      static_cast<TCheckResults*>(object)->InsertStatement();
    for (TBaseDBObject* object : charges) static_cast<TCharge*>(object)->InsertStatement();
  } catch (...) {
    RethrowWithPrefix("复检登记的数据无法保存：");
  }

  // 2. The bar code; the counters are stored now, so a later failure leaves a gap
  // in the sequence rather than a number used twice.
  visit->BarID = BuildNumber(*rule);
  CommitNumber(*rule);
  const std::string barID = visit->BarID;
  for (TBaseDBObject* object : manager.Results) static_cast<TCheckResults*>(object)->BarID = barID;
  for (TBaseDBObject* object : charges) static_cast<TCharge*>(object)->BarID = barID;
  visit->SetResults(manager.Results);
  visit->ResultHolder().SetNotices(&notices);
  visit->SetCharges(charges);

  // 12, 14. The visit row, its result rows, its charge rows and its photo in one
  // transaction of the thread's connection.
  IDBOperator& op = visit->Operator();
  std::string photoFailure;
  op.BeginTrans();
  try {
    // With BEGIN on a server: both questions below.
    ahead.Read({RegisteredMeanwhileSQL(firstVisit_->BarID), visit->ExistsSQL(barID)});
    // Asked again under the write lock: of two workstations registering the same
    // examinee, the second finds the first's visit here.
    RefuseIfRegisteredMeanwhile(lastTestID);
    // A counter behind the stored visits (imported data, a reset) must not turn the
    // insert of the new visit into an update of someone else's.
    if (visit->Exists(barID) == 0)
      throw EBusinessException("条码号 " + barID +
                               " 已被其他体检记录使用，请检查条码编号规则的计数。");
    // Known to be new since the question just above, in this transaction: written
    // as new without asking again.
    visit->Insert(true);
    visit->ResultHolder().Save();
    // The charge rows go together (one round trip to a server, which the photo
    // copy's reads follow); the first refused one ends the registration as a single
    // insert would.
    const std::vector<std::string> photoReads = PhotoCopyReads(barID, visit->TestID);
    ahead.ReadWithNextBatch(photoReads);
    try {
      for (TBaseDBObject* charge : visit->ChargeHolder().Charges)
        op.AddSQL(static_cast<TCharge*>(charge)->InsertStatement());
      RunQueuedSQLs(op);
    } catch (...) {
      op.ClearSQLs();
      RethrowWithPrefix("保存收费信息时出现错误!");
    }
    photoFailure = CopyPhotoInTransaction(op, barID, photoReads);
    // The new visit's page is read with the COMMIT.
    ahead.ReadAfterCommit(TCheckResultInput().ResultsSQLs(barID));
    op.CommitTrans();
  } catch (...) {
    try {
      if (op.GetInTransaction()) op.RollbackTrans();
    } catch (...) {  // the save's failure is what the caller must hear of
    }
    // Where two transactions may both read before either writes (SQL Server), the
    // unique index of re-check visits stops the second one: tell it in words.
    bool registeredMeanwhile = false;
    try {
      registeredMeanwhile = HasOpenReCheck();
    } catch (...) {  // the save's failure stands
    }
    if (registeredMeanwhile) throw EBusinessException("已经进行过复检登记。");
    throw;
  }
  // The caller's notices do not outlive this call; the kept record must not point at them.
  visit->ResultHolder().SetNotices(nullptr);
  if (!photoFailure.empty())
    notices.Warning("复检登记已保存（条码号 " + barID + "），但复制照片失败：" + photoFailure);

  // 13. The new visit's group; the engine keeps the record as long as the group.
  TCheckUpPerson& kept = *visit;
  registered_.push_back(std::move(visit));
  try {
    auto group = std::make_unique<TCheckResultInput>();
    group->SetPerson(&kept);
    TCheckResultInput& added = *group;
    AddGroupEntry(std::to_string(kept.TestID), std::move(group));
    added.LoadResults(barID, appraiseCodes_);
  } catch (const std::exception& e) {
    notices.Warning("复检登记已保存（条码号 " + barID + "），但读取新检查结果失败：" + e.what());
  }
  return barID;
}

}  // namespace korva
