// The PostgreSQL schema (schema/postgres.sql as it was at build time) and the
// helper that loads it into an empty database.
#pragma once

#include "db/SqlEngine.h"

namespace korva {

// The schema script, NUL-terminated: plain statements for psql or one simple query.
const char* PostgresSchemaSql();

// Loads the schema into the database the settings name (a PostgreSQL Data Source,
// see db/PgEngine.h), in one transaction. Refuses a database that already holds the
// visits table. Any failure raises EDBException naming the cause, and leaves the
// database as it was.
void CreatePostgresSchema(const TConnectionSettings& settings);

class PgEngine;
// The same on an open engine inside the caller's transaction, so more can follow
// before it commits.
void LoadPostgresSchema(PgEngine& engine);

}  // namespace korva
