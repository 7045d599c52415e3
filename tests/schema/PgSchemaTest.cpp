// The PostgreSQL schema loaded on a real server (KORVA_PG, support/PgDatabase.h):
// the same tables, columns, views and indexes as a fresh embedded database, the
// identities where the embedded database has them, and a second load refused.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/Exceptions.h"
#include "common/Strings.h"
#include "db/EmbeddedSchema.h"
#include "db/PgSchema.h"
#include "support/PgDatabase.h"
#include "support/TempDir.h"

namespace korva {
namespace {

using Names = std::map<std::string, std::vector<std::string>>;  // relation -> columns

// The values of a one-column query, in order.
std::vector<std::string> Column(test::PgDatabase& pg, const std::string& sql) {
  // Runs the query as a subquery with the column x and joins its values with '|' in sorted order,
  // so the result is sorted rather than in the query's own order. Empty pieces are dropped.
  const std::string joined =
      pg.Query("select string_agg(x, '|' order by x) from (" + sql + ") q(x)");
  std::vector<std::string> out;
  for (const std::string& piece : SplitList(joined, '|'))
    if (!piece.empty()) out.push_back(piece);
  return out;
}

// Tables and views mapped to their lower-case column names in declared order, plus the names of
// the views, the indexes, and the tables declared with AUTOINCREMENT.
struct Embedded {
  Names relations;
  std::set<std::string> views, indexes, identities;
};

Embedded ReadEmbedded() {
  test::TempDir dir;
  const std::string path = dir.File("e.db");
  CreateEmbeddedDatabase(path);
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  Embedded e;
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db,
                     "select m.type, lower(m.name), lower(p.name), m.sql from sqlite_master m "
                     "left join pragma_table_info(m.name) p where m.name not like 'sqlite_%' "
                     "and m.name <> 'TJProcedures' order by m.name, p.cid",
                     -1, &st, nullptr);
  while (sqlite3_step(st) == SQLITE_ROW) {
    const std::string type = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    const std::string name = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
    const char* column = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
    const char* sql = reinterpret_cast<const char*>(sqlite3_column_text(st, 3));
    if (type == "index") {
      e.indexes.insert(name);
      continue;
    }
    if (type == "view") e.views.insert(name);
    if (column) e.relations[name].push_back(column);
    // A table counts as an identity when its CREATE text says AUTOINCREMENT; this is compared
    // against the columns PostgreSQL marks is_identity.
    if (type == "table" && sql && LowerCaseAscii(sql).find("autoincrement") != std::string::npos)
      e.identities.insert(name);
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return e;
}

// Skipped without a server. The counts of more than 20 relations and of 5 identities check that
// the embedded side was read at all.
TEST(PgSchema, HoldsWhatTheEmbeddedDatabaseHolds) {
  test::PgDatabase pg;
  if (!pg.Available()) GTEST_SKIP() << pg.Why();
  CreatePostgresSchema(pg.Settings());
  const Embedded e = ReadEmbedded();
  ASSERT_GT(e.relations.size(), 20u);
  ASSERT_EQ(e.identities.size(), 5u);

  Names relations;
  // Positions are padded to 3 digits so that the sorted text follows column order: "002" sorts
  // before "010", whereas "10" would sort before "2".
  for (const std::string& row :
       Column(pg,
              "select lower(table_name) || ':' || lpad(ordinal_position::text, 3, '0') || ':' || "
              "lower(column_name) from information_schema.columns where table_schema = "
              "'public'")) {
    const std::vector<std::string> parts = SplitList(row, ':');
    relations[parts[0]].push_back(parts[2]);  // ordered by position within the table
  }
  EXPECT_EQ(relations, e.relations);
  const std::vector<std::string> views =
      Column(pg,
             "select lower(table_name) from information_schema.views where table_schema = "
             "'public'");
  EXPECT_EQ(std::set<std::string>(views.begin(), views.end()), e.views);
  // Every index of the embedded database, by name (keys are named on PostgreSQL only).
  const std::vector<std::string> indexes =
      Column(pg, "select lower(indexname) from pg_indexes where schemaname = 'public'");
  // Only containment is checked, since PostgreSQL also lists the indexes behind its named keys.
  for (const std::string& index : e.indexes)
    EXPECT_NE(std::find(indexes.begin(), indexes.end(), index), indexes.end()) << index;
  const std::vector<std::string> identities =
      Column(pg,
             "select lower(table_name) from information_schema.columns where table_schema = "
             "'public' and is_identity = 'YES'");
  EXPECT_EQ(std::set<std::string>(identities.begin(), identities.end()), e.identities);
}

// A second load throws EDBException with "already holds", and the row inserted before it survives.
TEST(PgSchema, ASecondLoadIsRefusedAndChangesNothing) {
  test::PgDatabase pg;
  if (!pg.Available()) GTEST_SKIP() << pg.Why();
  CreatePostgresSchema(pg.Settings());
  pg.Exec("insert into TJDict (DictID, DictName) values ('X1', '甲')");
  try {
    CreatePostgresSchema(pg.Settings());
    FAIL() << "no error";
  } catch (const EDBException& e) {
    EXPECT_NE(e.Message().find("already holds"), std::string::npos) << e.Message();
  }
  EXPECT_EQ(pg.Query("select DictName from TJDict where DictID = 'x1'"), "甲");  // case-insensitive
}

}  // namespace
}  // namespace korva
