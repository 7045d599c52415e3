// The embedded database's schema and the helper that makes a fresh database file.
#pragma once

#include <string>

namespace korva {

// The schema script of the embedded database (schema/embedded.sql as it was at
// build time): plain statements separated by ';', NUL-terminated.
const char* EmbeddedSchemaSql();

// Creates a new embedded database file at `path`: missing parent folders are made,
// the journal is switched to WAL and the whole schema runs in one transaction.
// Refuses a path that names a folder or a file that is not empty (an empty file is
// taken over). Any failure raises EDBException naming the path and the cause, and
// leaves no half-made database behind.
void CreateEmbeddedDatabase(const std::string& path);

}  // namespace korva
