// A large examination database for the benchmarks, written straight through
// sqlite3: examinees with a first visit and up to two re-check visits, their results
// (single and combined items, some concluded "4"), criteria, samples, photos and
// charges, on a catalogue of single items, combined items and check sets, with
// re-check rules, hazard items and appraisal items. The same parameters always give
// the same database.
#pragma once

#include <cstdint>
#include <string>

namespace korva::bench {

struct TGenParams {
  int persons = 100000;
  int visits = 3;    // at most this many visits per person (first visit included)
  int results = 60;  // results per visit, about
  int items = 2000;  // catalogue size
  std::uint64_t seed = 1;

  // The parameters as one line, e.g. "persons=1000 visits=3 results=60 items=2000 seed=1".
  std::string Text() const;
};

// What the generated catalogue and examinees look like, for the benchmarks that
// read them back.
struct TGenLayout {
  explicit TGenLayout(const TGenParams& params);
  int singles = 0;   // ItemType 0: ItemID 1..singles
  int combined = 0;  // ItemType 1: the next ItemIDs
  int sets = 0;      // ItemType 2: the last ItemIDs
  int grouped = 0;   // single items 1..grouped are members of combined items
};

// The catalogue code of item `id` (1-based): six digits.
std::string ItemCode(int id);
// The bar code of person `person`'s first visit (0-based).
std::string FirstBarID(int person);
// The bar code of that person's re-check visit `testID` (1 or 2).
std::string ReCheckBarID(int person, int testID);

// Whether person `person`'s first visit concluded "examine again" (IsReCheck = 1),
// and how many re-check visits that person has had since.
bool IsReCheckPerson(const TGenParams& params, int person);
int ReCheckVisitCount(const TGenParams& params, int person);

// Writes the database to `path` (replacing any file there). Returns the number of
// result rows written. Raises std::runtime_error on a failure.
long long GenerateDatabase(const std::string& path, const TGenParams& params);

// The path of a generated database in the temp folder for `params`, generating it
// when it is missing or was made with other parameters.
std::string CachedDatabase(const std::string& name, const TGenParams& params);

}  // namespace korva::bench
