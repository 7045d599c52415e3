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

// A statement with its literal values taken out as parameters, so that statements
// that differ only in their values share one prepared statement on the server.
struct TPgParameterized {
  bool done = false;                // false: run the statement as it is
  std::string text;                 // $1, $2, ... where the values stood
  std::vector<std::string> values;  // each value as text, in order
  std::vector<unsigned> types;      // the literal's own type: 0 (untyped text), int4,
                                    // int8 or numeric (PostgreSQL's type oids)
};

// Takes out only values whose type the statement itself decides, so the server
// reads each as it would read the literal: a text compared with a column
// ("BarID = 'x'"), the texts of an IN list, and the members of an INSERT's VALUES
// list. Anything else stays in the text: a number compared with a column (mostly a
// kind or a flag, which the server's plan should see), a value in a function's
// arguments, a select list, LIMIT, ORDER BY. Only an INSERT or SELECT without
// comments, markers or escape strings is taken; others are not done.
TPgParameterized PgParameterize(std::string_view sql);

// The table an INSERT statement writes to, in lower case (PostgreSQL folds unquoted
// names); empty when `sql` does not start with INSERT INTO.
std::string PgInsertTarget(std::string_view sql);

}  // namespace korva
