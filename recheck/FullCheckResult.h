// The re-check engine behind the re-check window. For one examinee it loads the
// first visit and every re-check visit and arranges their results into result
// groups, one per visit, keyed by the visit's TestID in decimal; from the latest
// group it derives the items to examine again, proposes the re-check items from the
// rules, and registers the next visit.
//
// Owns FirstVisit, ReCheckVisits, the groups, both selections and RuleRecord. A
// group borrows its visit record: the first group FirstVisit, the others entries of
// ReCheckVisits, a group added by a registration the new visit, which the engine
// keeps as long as the group exists. All persistent objects use the plug-in
// context's pool. The engine never shows a window: warnings go to INotices.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/ProposalReason.h"
#include "common/Notices.h"
#include "persist/DBObjectList.h"

namespace korva {

class IDBOperator;
class TCheckResultInput;
class TCheckUpPerson;
class TItem;
class TReCheckItemRecord;
class TReadAhead;

// A list of "name=value" lines; names compared without regard to ASCII case.
class TNameValueList {
 public:
  // Appends a line (also when the name is already there).
  void Add(const std::string& name, const std::string& value);
  // Replaces the value of the first line with that name, or appends a line.
  void SetValue(const std::string& name, const std::string& value);
  // The value of the first line with that name; empty when there is none.
  std::string Value(const std::string& name) const;
  int Count() const { return static_cast<int>(lines_.size()); }
  const std::vector<std::pair<std::string, std::string>>& Lines() const { return lines_; }

 private:
  std::vector<std::pair<std::string, std::string>> lines_;
};

class TFullCheckResult {
 public:
  TFullCheckResult();
  ~TFullCheckResult();
  TFullCheckResult(const TFullCheckResult&) = delete;
  TFullCheckResult& operator=(const TFullCheckResult&) = delete;

  // Loads the examinee of the first visit matching `condition` (over
  // TJPersonBaseView, e.g. "BarID = '...'"), entered by the first visit or by any of
  // its re-check visits. Raises when no visit is found; the engine is then empty.
  // `likelyFirstBarID`, when given, is the bar code the first visit most likely has
  // (the one a bar-code condition names): on a server, its results and re-check
  // visits are read in the same round trip as the visit.
  void Load(const std::string& condition, const std::string& likelyFirstBarID = {});
  void ClearGroups();
  int GroupCount() const { return static_cast<int>(groups_.size()); }
  // Raises Exception for an index outside the list.
  const std::string& GroupKey(int index) const;
  // The first group with that key; raises Exception when none has it.
  TCheckResultInput& GroupByKey(const std::string& key) const;
  // The visit of the last group; raises Exception when there is no group.
  TCheckUpPerson& LastVisit() const;
  // True when a re-check visit of the first visit exists whose conclusion is open.
  bool HasOpenReCheck();
  // ItemCode of every appraisal item, joined with ",".
  std::string LoadAppraiseCodes();

  // Rebuilds ProposedItems from ReCheckCodes and the re-check rules, with the
  // reason for each member in its Reasons: the results concluded for re-check
  // behind it (with the rule that replaced each), and the hazard flags of its
  // combined items as the registration will store them.
  TItem& ProposeReCheckItems();
  // The code text the last proposal was built from (before expansion merged codes
  // listed twice).
  const std::string& ProposalText() const { return proposalText_; }
  // "code=flag" lines: 0 for every combined item, 2 where the hazards' check items
  // list the item, 1 where a listed item contains it.
  TNameValueList GetHazardItemFlags(const std::string& hazardNames,
                                    const std::string& careerName);

  // Creates the examinee's next visit: a new bar code from numbering rule 15 (its
  // counter stored first, outside the transaction), the visit row copied from the
  // first visit, one result row per examinable item of ProposedItems after
  // exclusions, one charge row per charge type and the first visit's photo (its
  // bytes as stored), all in one transaction; then the new visit's group. Returns
  // the new bar code.
  //
  // Refusals come before a number is drawn where they can: an open re-check
  // registered meanwhile ("已经进行过复检登记。", asked again inside the transaction,
  // so of several workstations registering one examinee at once exactly one
  // succeeds), and a value no statement can hold. Failures up to the commit raise
  // and leave nothing of the visit (a number drawn stays used). The photo is written
  // under a savepoint: if it fails, it alone goes back and a warning naming the new
  // bar code says so. So does a failure after the commit. Items removed by
  // exclusions and items without a charge type are told through `notices` too.
  std::string RegisterReCheck(const std::string& contractCode, INotices& notices);

  TCheckUpPerson& FirstVisit() const { return *firstVisit_; }
  TDBObjectList& ReCheckVisits() const { return *reCheckVisits_; }
  const std::string& ReCheckCodes() const { return reCheckCodes_; }
  TItem& ReCheckItems() const { return *reCheckItems_; }
  TItem& ProposedItems() const { return *proposedItems_; }
  TReCheckItemRecord& RuleRecord() const { return *ruleRecord_; }
  const std::string& AppraiseCodes() const { return appraiseCodes_; }

 protected:
  // The hazard list entries behind the flags of GetHazardItemFlags: for a 2 the
  // hazards whose check items list the item, for a 1 the hazards and the names of
  // the listed items that contain it.
  struct THazardSource {
    std::string code, hazard, via;
  };
  struct THazardSources {
    std::vector<THazardSource> listed, contained;
  };
  THazardSources HazardSources(const std::string& hazardNames, const std::string& careerName);

  // Adds a group for each visit (borrowed) under its TestID, built with
  // AppraiseCodes; their results are read ahead together through `ahead`.
  void AddGroups(const std::vector<TCheckUpPerson*>& visits, TReadAhead& ahead);
  // The re-check codes of the last group, and ReCheckItems rebuilt from them.
  void DeriveReCheckCodes();
  // The records kept for groups added by registrations.
  std::vector<std::unique_ptr<TCheckUpPerson>>& RegisteredVisits() { return registered_; }
  void AddGroupEntry(std::string key, std::unique_ptr<TCheckResultInput> group);
  // Raises "已经进行过复检登记。" when an open re-check of the first visit exists, and
  // a refusal too when a visit later than `lastTestID` was registered meanwhile.
  void RefuseIfRegisteredMeanwhile(int lastTestID);
  // Writes the first visit's photo as the photo of `barID` under a savepoint of the
  // open transaction; `reads` are its reads (PhotoCopyReads), which a server takes in
  // one round trip. Empty when done, otherwise why not (the savepoint rolled back).
  std::string CopyPhotoInTransaction(IDBOperator& op, const std::string& barID,
                                     const std::vector<std::string>& reads);
  // The reads of that copy for the new visit `barID` numbered `testID`.
  std::vector<std::string> PhotoCopyReads(const std::string& barID, int testID);

 private:
  using TOrigins = std::vector<std::pair<std::string, TReCheckOrigin>>;
  // The result of the latest group concluded for re-check with that item code.
  TReCheckOrigin ResultOrigin(const std::string& code) const;
  // Fills ProposedItems' Reasons, one per member.
  void ExplainProposal(const TOrigins& origins);

  std::unique_ptr<TCheckUpPerson> firstVisit_;
  std::unique_ptr<TDBObjectList> reCheckVisits_;
  std::vector<std::pair<std::string, std::unique_ptr<TCheckResultInput>>> groups_;
  std::vector<std::unique_ptr<TCheckUpPerson>> registered_;
  std::string reCheckCodes_;
  std::unique_ptr<TItem> reCheckItems_;
  std::unique_ptr<TItem> proposedItems_;
  std::unique_ptr<TReCheckItemRecord> ruleRecord_;
  std::string appraiseCodes_;
  std::string proposalText_;
};

// Empties the selection's members, clears Expanded, sets ItemsString to `codes`
// and expands it against the catalogue.
void RebuildSelection(TItem& selection, const std::string& codes);

}  // namespace korva
