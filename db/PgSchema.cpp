#include "db/PgSchema.h"

#include "common/Exceptions.h"
#include "db/PgEngine.h"

namespace korva {

namespace schema_detail {
// Defined in the source that the build generates from schema/postgres.sql.
extern const unsigned char kPostgresSchemaSql[];
}  // namespace schema_detail

const char* PostgresSchemaSql() {
  return reinterpret_cast<const char*>(schema_detail::kPostgresSchemaSql);
}

void LoadPostgresSchema(PgEngine& engine) {
  TDataSet found;
  engine.Open(
      "SELECT count(*) FROM information_schema.tables WHERE table_schema = "
      "ANY (current_schemas(false)) AND lower(table_name) = 'tjpersonrecs'",
      {}, found);
  if (found.Fields(0).AsInteger() != 0)
    throw EDBException("the database already holds an examination schema");
  // The script's only ';' inside a statement are in quoted function bodies, which
  // the server reads as literals: it goes as one text.
  engine.ExecuteNative(PostgresSchemaSql());
}

void CreatePostgresSchema(const TConnectionSettings& settings) {
  try {
    PgEngine engine(PgConnectionParams(settings));
    engine.Connect();
    engine.BeginTrans();
    LoadPostgresSchema(engine);
    engine.CommitTrans();
  } catch (const Exception& e) {
    throw EDBException("Cannot create the PostgreSQL schema: " + e.Message());
  }
}

}  // namespace korva
