// One examination's page of results: the visit record and its result rows arranged
// for display as a two-level list, each combined item followed by its single items,
// then one empty entry (a null) and the single items that belong to no combined
// item. A visit without any combined item lists its single items alone (no
// separator).
//
// Person is either owned (made here on TJPersonBaseView) or borrowed through
// SetPerson (the caller keeps it). ResultList owns its results.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "persist/DBObjectList.h"

namespace korva {

class TCheckResults;
class TCheckUpPerson;

class TCheckResultInput {
 public:
  TCheckResultInput();
  ~TCheckResultInput();
  TCheckResultInput(const TCheckResultInput&) = delete;
  TCheckResultInput& operator=(const TCheckResultInput&) = delete;

  TCheckUpPerson* Person() const { return person_; }
  bool OwnsPerson() const { return ownsPerson_; }
  // A record: it becomes Person, borrowed (nothing happens when it is Person
  // already). Null: a new owned record on the view becomes Person.
  void SetPerson(TCheckUpPerson* person);

  // BuildResultList for "A.BarID = '<barID>'" (the bar code quoted safely).
  void LoadResults(const std::string& barID, const std::string& filter);
  // The selects LoadResults runs for `barID`, to be read ahead.
  std::vector<std::string> ResultsSQLs(const std::string& barID);
  // Rebuilds ResultList from the results of `condition` (over the results view, alias
  // A, and the catalogue, alias B). A non-empty `filter` keeps, under each combined
  // item, only the members whose code occurs in it (ignoring case). On a failed read
  // the list is left partly built.
  void BuildResultList(const std::string& condition, const std::string& filter);

  // Entries in display order; an entry may be null (the separator).
  const TDBObjectList& ResultList() const { return resultList_; }
  TCheckResults* Result(int index) const;

 private:
  void FreePerson();

  TCheckUpPerson* person_ = nullptr;
  bool ownsPerson_ = false;
  TDBObjectList resultList_;
  std::unique_ptr<TCheckResults> reader_;
};

}  // namespace korva
