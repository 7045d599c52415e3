// A demo database for the workstation: a fresh embedded database holding a
// realistic examination centre — an item catalogue of single items, combined items
// and check sets, the conclusion dictionary, hazards with the items they require,
// re-check rules, contracts, sample types, the host's users and saved conditions —
// and `persons` examinees with their first visits, results, samples, charges and
// photos. Some first visits concluded "examine again" (IsReCheck = 1, results
// concluded "4"); some of those have a re-check visit already, open or concluded.
//
// The data depends on `persons` and `seed` only, never on the clock: the same
// arguments always give the same rows, except the users' password salts, which are
// random. The users are admin (password "admin123", every right) and nurse
// ("nurse123"). Visits are registered on weekdays from
// 2025-03-03 on, bar codes follow numbering rule 15 (yyMMdd and a sequence per
// day), and the rule's counters are left at the last number drawn on each day.
#pragma once

#include <string>

namespace korva::host {

// Upper bound of `persons`: the sequence of rule 15 has four digits per day.
inline constexpr int kMaxDemoPersons = 100000;

// Creates the database at `path` (as CreateEmbeddedDatabase: missing folders are
// made, an empty file is taken over) and fills it in one transaction.
// A folder or a non-empty file at `path` is refused with EDBException and left as
// it is; `persons` outside 1..kMaxDemoPersons raises EHostError before anything is
// written. A failure while filling raises EHostError naming the path and removes
// the half-made database.
void CreateDemoDatabase(const std::string& path, int persons = 200, unsigned seed = 1);

// The same rows in the PostgreSQL database a Data Source names ("postgres...",
// db/PgEngine.h), which must not hold the schema yet: the schema and the rows go in
// one transaction, so a failure (EHostError with the server's cause) leaves the
// database as it was.
void CreatePostgresDemoDatabase(const std::string& dataSource, int persons = 200,
                                unsigned seed = 1);

}  // namespace korva::host
