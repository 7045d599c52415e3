// T-SQL's built-in functions and its '+' as SQL functions of an embedded (SQLite)
// connection, so the conditions the centre's staff wrote for SQL Server give the
// answer SQL Server gives. The translator (TranslateForSqlite with functions on)
// sends '+' to korva_add, IsNull to ifnull, Left/Right to korva_left/korva_right,
// Cast/Convert to korva_cast/korva_convert and quotes the date part of DateAdd,
// DateDiff and DatePart; every other name below is called as written.
//
//   korva_add(a, b)        '+' decided by the values: text + text concatenates; a
//                          number and a text convert the text to the number's type
//                          (a text that is no number raises SQL Server's conversion
//                          error); NULL gives NULL
//   charindex(f, s[, n])   position of f in s from character n, letters' case ignored
//   len(s)                 characters without trailing blanks
//   korva_left/right(s, n), substring(s, start, n), replace(s, f, r) (case ignored)
//   getdate(), dateadd(part, n, d), datediff(part, a, b), datepart(part, d),
//   year(d), month(d), day(d)
//   korva_convert(type, v[, style]), korva_cast(v, type)
//
// Dates are texts on the embedded engine. A date a function makes is written
// "yyyy-mm-dd" at midnight and "yyyy-mm-dd hh:nn:ss[.zzz]" otherwise, so it compares
// equal to the dates the library stores and sorts among them. Characters are counted
// in UTF-8; letters' case is that of ASCII, as the schema's COLLATE NOCASE. Failures
// raise the SQL error SQL Server would name.
#pragma once

#include <sqlite3.h>

namespace korva {

// Registers every function above on `db`. Raises EDatabaseError when SQLite refuses one.
void RegisterTsqlFunctions(sqlite3* db);

}  // namespace korva
