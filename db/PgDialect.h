// What PostgreSQL needs beyond the translator's output (TranslateTsql with
// TsqlTarget::kPostgres): numbered parameter markers, the identity of the last
// insert, procedure calls as function calls. Pure functions on statement text; they
// never look inside string literals, quoted identifiers or comments.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korva {

// The text for the server: each ':Name' parameter marker becomes $1, $2, ... in
// order (*markers gets their number), and the translator's "korva_identity()"
// becomes lastval() when `identityKnown`, else a NULL, as T-SQL's @@IDENTITY is
// NULL when the session's last insert went to a table without identity.
std::string PgStatementText(std::string_view sql, bool identityKnown, int* markers);

// "exec p 'a', 1" as PostgreSQL runs it: a call of the function p with the values
// as text literals, "SELECT p('a', '1')" (the interface-table procedures are
// functions taking text).
std::string PgProcedureCall(std::string_view procedure, const std::vector<std::string>& args);

// The table an INSERT statement writes to, in lower case (PostgreSQL folds unquoted
// names); empty when `sql` does not start with INSERT INTO.
std::string PgInsertTarget(std::string_view sql);

}  // namespace korva
