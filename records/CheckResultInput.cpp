#include "records/CheckResultInput.h"

#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "common/Format.h"
#include "common/Strings.h"
#include "plugin/SingleComm.h"
#include "records/CheckResults.h"
#include "records/CheckUpPerson.h"

namespace korva {
namespace {

TBaseDBConnPool& SharedPool() { return *TSingleComm::Instance().Pool(); }

// The two reads of a result list: its single items, then its combined items.
std::string SinglesWhere(const std::string& condition) { return " B.ItemType = 0 AND " + condition; }
std::string CombinedWhere(const std::string& condition) { return " B.ItemType = 1 AND " + condition; }

// Takes the loaded results out of an owning list, so the caller owns them.
std::vector<std::unique_ptr<TCheckResults>> TakeAll(TDBObjectList& list) {
  std::vector<std::unique_ptr<TCheckResults>> out;
  out.reserve(static_cast<size_t>(list.Count()));
  while (list.Count() > 0)
    out.emplace_back(static_cast<TCheckResults*>(list.Extract(0)));
  return out;
}

// Answers "does this code occur anywhere in the filter text" (ignoring ASCII case)
// without scanning the whole text for every member: the filter, usually the
// appraisal codes and the same for every page, is kept with the set of its
// substrings of each length asked for.
class FilterIndex {
 public:
  bool Contains(const std::string& filter, const std::string& code) {
    if (filter != filter_) {
      filter_ = filter;
      upper_ = UpperCaseAscii(filter);
      byLength_.clear();
    }
    const std::string key = UpperCaseAscii(code);
    if (key.empty()) return true;
    if (key.size() > upper_.size()) return false;
    auto& set = byLength_[key.size()];
    if (set.empty())
      for (size_t i = 0; i + key.size() <= upper_.size(); ++i)
        set.insert(std::string_view(upper_).substr(i, key.size()));
    return set.count(key) > 0;
  }

 private:
  std::string filter_;
  std::string upper_;
  std::unordered_map<size_t, std::unordered_set<std::string_view>> byLength_;
};

bool FilterContains(const std::string& filter, const std::string& code) {
  thread_local FilterIndex index;
  return index.Contains(filter, code);
}

}  // namespace

TCheckResultInput::TCheckResultInput() : reader_(std::make_unique<TCheckResults>(SharedPool())) {
  reader_->UseBaseView();
  SetPerson(nullptr);
}

TCheckResultInput::~TCheckResultInput() { FreePerson(); }

void TCheckResultInput::FreePerson() {
  if (ownsPerson_) delete person_;
  person_ = nullptr;
  ownsPerson_ = false;
}

void TCheckResultInput::SetPerson(TCheckUpPerson* person) {
  if (person && person == person_) return;
  FreePerson();
  if (person) {
    person_ = person;
    ownsPerson_ = false;
  } else {
    auto owned = std::make_unique<TCheckUpPerson>(SharedPool());
    owned->UseBaseView();
    person_ = owned.release();
    ownsPerson_ = true;
  }
}

TCheckResults* TCheckResultInput::Result(int index) const {
  return static_cast<TCheckResults*>(resultList_.Items(index));
}

void TCheckResultInput::LoadResults(const std::string& barID, const std::string& filter) {
  BuildResultList("A.BarID = " + QuotedSql(barID), filter);
}

std::vector<std::string> TCheckResultInput::ResultsSQLs(const std::string& barID) {
  const std::string condition = "A.BarID = " + QuotedSql(barID);
  return {reader_->ListSQL(SinglesWhere(condition)), reader_->ListSQL(CombinedWhere(condition))};
}

void TCheckResultInput::BuildResultList(const std::string& condition, const std::string& filter) {
  resultList_.Clear();

  // Single items, kept by code in the order read; the ones no combined item claims
  // end up after the separator.
  TDBObjectList read;
  reader_->LoadList(SinglesWhere(condition), read, -1);
  std::vector<std::unique_ptr<TCheckResults>> singles = TakeAll(read);
  std::vector<bool> grouped(singles.size(), false);
  std::unordered_map<std::string, size_t> ungrouped;  // code -> first index in singles
  for (size_t i = 0; i < singles.size(); ++i) ungrouped.emplace(singles[i]->ItemCode, i);

  reader_->LoadList(CombinedWhere(condition), read, -1);
  std::vector<std::unique_ptr<TCheckResults>> groups = TakeAll(read);

  for (auto& group : groups) {
    // The members are the single items of the same read whose code the combined
    // item's ItemsString holds (what "ItemsString Like '%' + ItemCode + '%'" selects),
    // in the same order: taken from the rows at hand rather than read again per group.
    std::vector<std::unique_ptr<TCheckResults>> members;
    if (!group->ItemsString.empty()) {
      // As the databases compare codes: without regard to case.
      const std::string codes = LowerCaseAscii(group->ItemsString);
      for (const auto& single : singles) {
        if (codes.find(LowerCaseAscii(single->ItemCode)) == std::string::npos) continue;
        auto member = std::make_unique<TCheckResults>(SharedPool());
        member->CopyLoaded(*single);
        members.push_back(std::move(member));
      }
    }
    for (const auto& member : members) {
      auto hit = ungrouped.find(member->ItemCode);
      if (hit != ungrouped.end()) {
        grouped[hit->second] = true;
        ungrouped.erase(hit);
      }
    }
    if (!filter.empty()) {
      std::erase_if(members, [&](const std::unique_ptr<TCheckResults>& m) {
        return !FilterContains(filter, m->ItemCode);
      });
    }
    if (members.empty()) continue;
    resultList_.Add(group.release());
    for (auto& m : members) resultList_.Add(m.release());
  }

  // The separator only parts grouped rows from the rest. A visit without any combined
  // item still lists its single items, so its page is not empty.
  if (!groups.empty()) resultList_.Add(nullptr);
  for (size_t i = 0; i < singles.size(); ++i)
    if (!grouped[i]) resultList_.Add(singles[i].release());
}

}  // namespace korva
