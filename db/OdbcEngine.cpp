/*
 * Runs SQL through ODBC and fills TDataSet results from what the driver returns. Connect builds
 * the environment and connection handles in a Handles bundle that becomes the engine's only once
 * the driver connection succeeds. Run either turns ':Name' markers into '?' and sends the text
 * unchanged, or, when the driver named itself SQLite, translates T-SQL, splits it into single
 * statements and hands each to RunDirect with its share of the blobs. RunDirect binds the blobs,
 * executes, walks every result and lets ReadResultSet read each cell in the way ReadingFor picks.
 * Failed calls go through Check or CheckOptional, which raise EDatabaseError with the driver's
 * diagnostics and the statement text.
 */
#include "db/OdbcEngine.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <vector>

#include "common/Exceptions.h"
#include "common/Format.h"
#include "common/Strings.h"
#include "db/TsqlTranslator.h"

namespace korva {
namespace {

// Seconds a login may take; statements use the command timeout instead.
constexpr SQLUINTEGER kLoginTimeoutSeconds = 15;
// Long text and blobs arrive in pieces of this size.
constexpr SQLLEN kChunk = 64 * 1024;

// "[state] message" for every diagnostic record of `handle`, one per line.
std::string Diagnostics(SQLSMALLINT type, SQLHANDLE handle, SQLRETURN rc) {
  // Stays empty when the handle is null or has no records, so the fallback below names the return
  // code instead.
  std::string out;
  if (handle != SQL_NULL_HANDLE) {
    std::vector<SQLCHAR> text(1024);
    // Records are numbered from 1. The loop ends at the first index for which SQLGetDiagRec stops
    // succeeding, which is SQL_NO_DATA after the last record.
    for (SQLSMALLINT i = 1;; ++i) {
      SQLCHAR state[6] = {};
      SQLINTEGER native = 0;
      SQLSMALLINT length = 0;
      SQLRETURN r = SQLGetDiagRec(type, handle, i, state, &native, text.data(),
                                  static_cast<SQLSMALLINT>(text.size()), &length);
      // A message longer than the buffer comes back cut, with its full length in `length`. The
      // buffer grows to that length plus the terminator and the same record is read again. The
      // larger buffer is kept for the records that follow.
      if (r == SQL_SUCCESS_WITH_INFO && length >= static_cast<SQLSMALLINT>(text.size())) {
        text.resize(static_cast<size_t>(length) + 1);
        r = SQLGetDiagRec(type, handle, i, state, &native, text.data(),
                          static_cast<SQLSMALLINT>(text.size()), &length);
      }
      if (!SQL_SUCCEEDED(r)) break;
      // Records after the first go on new lines, so a message has no leading line break.
      if (!out.empty()) out += "\r\n";
      // Appended piece by piece: the temporaries of a '+' chain make GCC 12 at -O3
      // report a false overlap (-Wrestrict).
      out += '[';
      out += reinterpret_cast<const char*>(state);
      out += "] ";
      out += reinterpret_cast<const char*>(text.data());
    }
  }
  // Example: a failed allocation with a null input handle and return code -1 gives "ODBC call
  // failed (return code -1)".
  if (out.empty()) out = "ODBC call failed (return code " + std::to_string(rc) + ")";
  return out;
}

// Every ODBC failure in this file ends here. The context is the statement text or a fixed phrase,
// and it goes on its own line after the driver's records.
[[noreturn]] void Raise(SQLSMALLINT type, SQLHANDLE handle, SQLRETURN rc,
                        std::string_view context) {
  std::string message = Diagnostics(type, handle, rc);
  if (!context.empty()) message += "\r\n" + std::string(context);
  throw EDatabaseError(message);
}

// SQL_SUCCEEDED takes both SQL_SUCCESS and SQL_SUCCESS_WITH_INFO, so warnings never raise.
void Check(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE handle, std::string_view context) {
  if (!SQL_SUCCEEDED(rc)) Raise(type, handle, rc, context);
}

// The SQLSTATE of the first diagnostic record, empty when there is none.
std::string FirstState(SQLSMALLINT type, SQLHANDLE handle) {
  SQLCHAR state[6] = {};
  SQLINTEGER native = 0;
  // Only the five-character state is wanted, so the message buffer is tiny. A cut message gives
  // SQL_SUCCESS_WITH_INFO, which still counts as success, and the state is filled either way.
  SQLCHAR text[8];
  SQLSMALLINT length = 0;
  SQLRETURN r = SQLGetDiagRec(type, handle, 1, state, &native, text, sizeof text, &length);
  return SQL_SUCCEEDED(r) ? std::string(reinterpret_cast<const char*>(state)) : std::string();
}

// Timeouts are advice: a driver that has no such option still does the work, so
// only "optional feature not implemented" and "invalid attribute" are let pass.
void CheckOptional(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE handle, std::string_view context) {
  if (SQL_SUCCEEDED(rc)) return;
  const std::string state = FirstState(type, handle);
  // HYC00 and HY092 are the ODBC 3 states; S1C00 and S1092 are the same conditions as ODBC 2
  // drivers report them. Any other state raises as Check would.
  if (state == "HYC00" || state == "HY092" || state == "S1C00" || state == "S1092") return;
  Raise(type, handle, rc, context);
}

// Owns one statement handle for the length of a single RunDirect or of ProcedureBody's lookup.
// When allocation fails the constructor throws, so the destructor never runs on a null handle.
struct Statement {
  SQLHSTMT h = SQL_NULL_HSTMT;
  explicit Statement(SQLHDBC dbc) {
    SQLRETURN rc = SQLAllocHandle(SQL_HANDLE_STMT, dbc, &h);
    if (!SQL_SUCCEEDED(rc)) {
      h = SQL_NULL_HSTMT;
      Raise(SQL_HANDLE_DBC, dbc, rc, "Cannot allocate an ODBC statement");
    }
  }
  // The cursor is closed before the handle is freed, so any unread result is dropped with it.
  ~Statement() {
    SQLFreeStmt(h, SQL_CLOSE);
    SQLFreeHandle(SQL_HANDLE_STMT, h);
  }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
};

// How a column is read, chosen from the SQL type the driver describes.
enum class ReadAs { Integer, Real, Decimal, Text, Binary, Date, Time, Timestamp };

// SQL_BIT counts as an integer, so a bit column reads as 0 or 1 and not as text.
ReadAs ReadingFor(SQLSMALLINT sqlType) {
  switch (sqlType) {
    case SQL_BIT:
    case SQL_TINYINT:
    case SQL_SMALLINT:
    case SQL_INTEGER:
    case SQL_BIGINT:
      return ReadAs::Integer;
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
      return ReadAs::Real;
    case SQL_DECIMAL:
    case SQL_NUMERIC:
      return ReadAs::Decimal;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
      return ReadAs::Binary;
    case SQL_TYPE_DATE:
    case SQL_DATE:
      return ReadAs::Date;
    case SQL_TYPE_TIME:
    case SQL_TIME:
      return ReadAs::Time;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP:
      return ReadAs::Timestamp;
    default:  // char, varchar, wide types, GUIDs and whatever a driver adds
      return ReadAs::Text;
  }
}

struct Column {
  std::string name;
  ReadAs read = ReadAs::Text;
};

// Names and read kinds for columns 1..count of the current result, in column order.
std::vector<Column> DescribeColumns(SQLHSTMT st, SQLSMALLINT count, std::string_view sql) {
  std::vector<Column> columns(static_cast<size_t>(count));
  std::vector<SQLCHAR> name(256);
  for (SQLUSMALLINT c = 1; c <= static_cast<SQLUSMALLINT>(count); ++c) {
    SQLSMALLINT length = 0, type = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    SQLRETURN rc = SQLDescribeCol(st, c, name.data(), static_cast<SQLSMALLINT>(name.size()),
                                  &length, &type, &size, &digits, &nullable);
    // As in Diagnostics: a cut name is read again into a buffer sized from the reported length.
    // The larger buffer then serves the later columns.
    if (SQL_SUCCEEDED(rc) && length >= static_cast<SQLSMALLINT>(name.size())) {
      name.resize(static_cast<size_t>(length) + 1);
      rc = SQLDescribeCol(st, c, name.data(), static_cast<SQLSMALLINT>(name.size()), &length,
                          &type, &size, &digits, &nullable);
    }
    Check(rc, SQL_HANDLE_STMT, st, sql);
    // The length is clamped at zero, so a negative length from a driver yields an empty name
    // rather than a huge size_t.
    columns[c - 1].name.assign(reinterpret_cast<const char*>(name.data()),
                               static_cast<size_t>(std::max<SQLSMALLINT>(length, 0)));
    columns[c - 1].read = ReadingFor(type);
  }
  return columns;
}

// Reads a character or binary value whole, piece by piece; false for NULL.
bool ReadLong(SQLHSTMT st, SQLUSMALLINT column, SQLSMALLINT cType, std::vector<char>& buffer,
              std::string& out, std::string_view sql) {
  // A character piece ends in a terminating zero that is not part of the value.
  const SQLLEN room = cType == SQL_C_CHAR ? kChunk - 1 : kChunk;
  // `out` is cleared first, so a NULL value leaves it empty and the caller sees `false`.
  out.clear();
  for (;;) {
    SQLLEN indicator = 0;
    // Every call asks for a whole chunk. The driver returns SQL_SUCCESS_WITH_INFO while more of
    // the value remains, SQL_SUCCESS with the last piece, and SQL_NO_DATA once nothing is left.
    SQLRETURN rc = SQLGetData(st, column, cType, buffer.data(), kChunk, &indicator);
    // Reached when the previous piece ended exactly at a chunk boundary and the driver still
    // reported truncation.
    if (rc == SQL_NO_DATA) return true;  // every piece has been read
    Check(rc, SQL_HANDLE_STMT, st, sql);
    if (indicator == SQL_NULL_DATA) return false;
    // A cut piece fills the room, and an unknown total (SQL_NO_TOTAL) means the same. Example: a
    // 150000-byte blob arrives as 65536, 65536 and 18928 bytes; as character data the full pieces
    // are 65535 bytes each.
    const SQLLEN n = indicator == SQL_NO_TOTAL || indicator > room ? room : indicator;
    out.append(buffer.data(), static_cast<size_t>(std::max<SQLLEN>(n, 0)));
    // Only a piece that was not cut ends the value; SQL_SUCCESS_WITH_INFO loops for the next
    // piece.
    if (rc == SQL_SUCCESS) return true;
  }
}

// For fixed-size C types (integers, doubles, date and time structs), read in one call into
// `value`. On NULL, `value` is left as it was and the result is false.
template <typename T>
bool ReadFixed(SQLHSTMT st, SQLUSMALLINT column, SQLSMALLINT cType, T& value,
               std::string_view sql) {
  SQLLEN indicator = 0;
  Check(SQLGetData(st, column, cType, &value, sizeof value, &indicator), SQL_HANDLE_STMT, st,
        sql);
  return indicator != SQL_NULL_DATA;
}

// Only the last two decimal digits are kept: 3 becomes "03" and 123 becomes "23".
std::string TwoDigits(unsigned v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02u", v % 100);
  return buf;
}

// The year is padded to at least four digits; month and day to two. The result has the form
// "YYYY-MM-DD".
std::string DateText(int year, unsigned month, unsigned day) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-", year);
  return buf + TwoDigits(month) + "-" + TwoDigits(day);
}

std::string TimeText(unsigned hour, unsigned minute, unsigned second) {
  return TwoDigits(hour) + ":" + TwoDigits(minute) + ":" + TwoDigits(second);
}

// `sqlite` reads as SQLite stores: its values keep their own type whatever the
// column declares, so text-like and date columns are taken byte for byte as binary
// (the driver would hex-encode a blob asked for as text, and turn a date it cannot
// parse into NULL).
void ReadCell(SQLHSTMT st, SQLUSMALLINT column, ReadAs read, bool sqlite,
              std::vector<char>& buffer, TValue& v, std::string_view sql) {
  // Every branch leaves `v` untouched for a NULL cell, so the row keeps whatever AddRow put there.
  switch (read) {
    case ReadAs::Integer: {
      SQLBIGINT i = 0;
      if (ReadFixed(st, column, SQL_C_SBIGINT, i, sql)) v = TValue::Int(i);
      return;
    }
    case ReadAs::Real: {
      double d = 0;
      if (ReadFixed(st, column, SQL_C_DOUBLE, d, sql)) v = TValue::Real(d);
      return;
    }
    case ReadAs::Decimal: {
      // As text, so no driver rounds through a narrower binary type first.
      std::string text;
      // A NULL decimal returns before any parse.
      if (!ReadLong(st, column, SQL_C_CHAR, buffer, text, sql)) return;
      double d = 0;
      const char* b = text.data();
      const char* e = b + text.size();
      // std::from_chars does not accept a leading '+', so it is stepped over. "+12.50" parses as
      // 12.5.
      if (b != e && *b == '+') ++b;
      auto res = std::from_chars(b, e, d);
      // Only text that parses whole to a finite double becomes Real. Anything left over, or a
      // value such as "NaN", keeps its original text.
      v = res.ec == std::errc() && res.ptr == e && std::isfinite(d) ? TValue::Real(d)
                                                                     : TValue::Text(text);
      return;
    }
    case ReadAs::Binary: {
      std::string bytes;
      if (ReadLong(st, column, SQL_C_BINARY, buffer, bytes, sql)) v = TValue::Blob(bytes);
      return;
    }
    case ReadAs::Text: {
      std::string text;
      if (ReadLong(st, column, sqlite ? SQL_C_BINARY : SQL_C_CHAR, buffer, text, sql))
        v = TValue::Text(std::move(text));
      return;
    }
    case ReadAs::Date:
    case ReadAs::Time:
    case ReadAs::Timestamp:
      break;
  }
  // Date and time kinds end up here. With SQLite they are read as raw bytes and kept as text, as
  // the comment above the function explains. Other drivers fill the ODBC structs below.
  if (sqlite) {
    std::string text;
    if (ReadLong(st, column, SQL_C_BINARY, buffer, text, sql)) v = TValue::Text(std::move(text));
    return;
  }
  if (read == ReadAs::Date) {
    SQL_DATE_STRUCT d{};
    if (ReadFixed(st, column, SQL_C_TYPE_DATE, d, sql))
      v = TValue::Text(DateText(d.year, d.month, d.day));
  } else if (read == ReadAs::Time) {
    SQL_TIME_STRUCT t{};
    if (ReadFixed(st, column, SQL_C_TYPE_TIME, t, sql))
      v = TValue::Text(TimeText(t.hour, t.minute, t.second));
  } else {
    SQL_TIMESTAMP_STRUCT t{};
    if (ReadFixed(st, column, SQL_C_TYPE_TIMESTAMP, t, sql))
      v = TValue::Text(DateText(t.year, t.month, t.day) + " " +
                       TimeText(t.hour, t.minute, t.second));
  }
}

// Reads one result set. Column 1 is the first ODBC column, so cell c of a row comes from column c
// + 1. One chunk buffer is shared by all long reads of the set.
void ReadResultSet(SQLHSTMT st, SQLSMALLINT count, bool sqlite, TDataSet& into,
                   std::string_view sql) {
  std::vector<Column> columns = DescribeColumns(st, count, sql);
  std::vector<std::string> names;
  names.reserve(columns.size());
  for (const Column& c : columns) names.push_back(c.name);
  // Called once for each result set that has columns, each time with that set's names.
  into.Open(std::move(names));
  std::vector<char> buffer(static_cast<size_t>(kChunk));
  for (;;) {
    SQLRETURN rc = SQLFetch(st);
    if (rc == SQL_NO_DATA) break;
    Check(rc, SQL_HANDLE_STMT, st, sql);
    // AddRow returns the new row's cells, which ReadCell fills in place by index.
    TValue* row = into.AddRow();
    for (size_t c = 0; c < columns.size(); ++c)
      ReadCell(st, static_cast<SQLUSMALLINT>(c + 1), columns[c].read, sqlite, buffer, row[c],
               sql);
  }
  // The cursor is put back on the first row, so the caller reads from the start.
  into.First();
}

// The identity function the translator writes is the embedded engine's own; the
// SQLite driver has only the connection's last rowid, which it returns even after
// an insert into a table without identity (the embedded engine returns NULL).
std::string WithDriverIdentity(const std::string& sql) {
  static constexpr std::string_view kOurs = "korva_identity()";
  static constexpr std::string_view kDriver = "last_insert_rowid()";
  std::string out;
  out.reserve(sql.size());
  size_t i = 0;
  while (i < sql.size()) {
    const char c = sql[i];
    // Quoted runs are copied as they are, so an identity call written inside a literal or a
    // bracketed name is left alone. An unclosed quote copies the rest of the text.
    if (c == '\'' || c == '"' || c == '[') {  // a literal or quoted name: copied whole
      const char close = c == '[' ? ']' : c;
      size_t j = sql.find(close, i + 1);
      j = j == std::string::npos ? sql.size() : j + 1;
      out.append(sql, i, j - i);
      i = j;
    } else if (sql.compare(i, 2, "--") == 0 || sql.compare(i, 2, "/*") == 0) {
      const bool line = sql[i + 1] == '-';
      size_t j = sql.find(line ? "\n" : "*/", i + 2);
      j = j == std::string::npos ? sql.size() : j + (line ? 1 : 2);
      out.append(sql, i, j - i);
      i = j;
    } else if (sql.compare(i, kOurs.size(), kOurs) == 0) {
      out += kDriver;
      i += kOurs.size();
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

}  // namespace

// The live connection. Connect fills it step by step, and its destructor undoes whatever steps
// completed, so a throw partway through Connect frees every handle made so far.
struct OdbcEngine::Handles {
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  bool connected = false;
  std::string dbmsName;

  Handles() = default;
  Handles(const Handles&) = delete;
  Handles& operator=(const Handles&) = delete;
  // Order matters: disconnect before the connection handle is freed, and free that handle before
  // the environment that owns it.
  ~Handles() {
    if (connected) SQLDisconnect(dbc);
    if (dbc != SQL_NULL_HDBC) SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    if (env != SQL_NULL_HENV) SQLFreeHandle(SQL_HANDLE_ENV, env);
  }
};

OdbcEngine::OdbcEngine(std::string connectionString)
    : connectionString_(std::move(connectionString)) {}

OdbcEngine::~OdbcEngine() { Disconnect(); }

// Any earlier connection is dropped first, so calling Connect again reconnects rather than leaking
// handles.
void OdbcEngine::Connect() {
  Disconnect();
  // The connection string may carry a password: it never goes into a message.
  static constexpr std::string_view kConnecting = "Cannot open the ODBC connection";
  // Built in a local pointer and moved into h_ only at the end. A failure at any step leaves the
  // engine disconnected, and Connected() reports false.
  auto h = std::make_unique<Handles>();
  SQLRETURN rc = SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &h->env);
  if (!SQL_SUCCEEDED(rc)) {
    h->env = SQL_NULL_HENV;
    Raise(SQL_HANDLE_ENV, SQL_NULL_HANDLE, rc, kConnecting);
  }
  // ODBC requires the version on the environment before a connection handle can be allocated from
  // it.
  Check(SQLSetEnvAttr(h->env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3),
                      0),
        SQL_HANDLE_ENV, h->env, kConnecting);
  rc = SQLAllocHandle(SQL_HANDLE_DBC, h->env, &h->dbc);
  if (!SQL_SUCCEEDED(rc)) {
    h->dbc = SQL_NULL_HDBC;
    Raise(SQL_HANDLE_ENV, h->env, rc, kConnecting);
  }
  // A login timeout has to be set before connecting to take effect.
  CheckOptional(SQLSetConnectAttr(h->dbc, SQL_ATTR_LOGIN_TIMEOUT,
                                  reinterpret_cast<SQLPOINTER>(SQLULEN{kLoginTimeoutSeconds}), 0),
                SQL_HANDLE_DBC, h->dbc, kConnecting);
  // A negative command timeout is sent as 0.
  CheckOptional(SQLSetConnectAttr(h->dbc, SQL_ATTR_CONNECTION_TIMEOUT,
                                  reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(
                                      std::max(timeoutSeconds_, 0))),
                                  0),
                SQL_HANDLE_DBC, h->dbc, kConnecting);
  // The text is copied with a terminator added; the length passed is one less, so it excludes that
  // terminator.
  std::vector<SQLCHAR> in(connectionString_.begin(), connectionString_.end());
  in.push_back(0);
  SQLCHAR out[1024];
  SQLSMALLINT outLength = 0;
  // SQL_DRIVER_NOPROMPT makes a connection string that lacks something fail instead of opening a
  // dialog. The completed string written to `out` is not used.
  Check(SQLDriverConnect(h->dbc, nullptr, in.data(), static_cast<SQLSMALLINT>(in.size() - 1), out,
                         sizeof out, &outLength, SQL_DRIVER_NOPROMPT),
        SQL_HANDLE_DBC, h->dbc, kConnecting);
  h->connected = true;

  SQLCHAR name[256] = {};
  SQLSMALLINT nameLength = 0;
  Check(SQLGetInfo(h->dbc, SQL_DBMS_NAME, name, sizeof name, &nameLength), SQL_HANDLE_DBC, h->dbc,
        "Cannot read the DBMS name");
  h->dbmsName = reinterpret_cast<const char*>(name);
  // The case-insensitive test means any DBMS name containing "sqlite" turns on translation for
  // every later Run and raw-byte reads in ReadCell.
  translate_ = LowerCaseAscii(h->dbmsName).find("sqlite") != std::string::npos;
  inTransaction_ = false;
  h_ = std::move(h);
}

// Safe to call when not connected.
void OdbcEngine::Disconnect() {
  if (!h_) return;
  // An open transaction is rolled back before the handles go; the result of that rollback is
  // ignored.
  if (inTransaction_) SQLEndTran(SQL_HANDLE_DBC, h_->dbc, SQL_ROLLBACK);
  inTransaction_ = false;
  h_.reset();
}

bool OdbcEngine::Connected() const { return h_ != nullptr; }

std::string OdbcEngine::DbmsName() const { return h_ ? h_->dbmsName : std::string(); }

void OdbcEngine::RequireConnection() const {
  if (!h_) throw EDatabaseError("The connection is not open");
}

void OdbcEngine::SetCommandTimeout(int seconds) { timeoutSeconds_ = seconds; }

void OdbcEngine::Execute(std::string_view sql, std::span<const TBytes> blobs) {
  Run(sql, blobs, nullptr);
}

// Resetting `into` first means a statement with no result set still leaves it open, with no
// columns.
void OdbcEngine::Open(std::string_view sql, std::span<const TBytes> blobs, TDataSet& into) {
  into.Close();
  into.Open({});
  Run(sql, blobs, &into);
}

// Shared by Execute and Open; `into` is null for Execute, so results are walked but not read.
void OdbcEngine::Run(std::string_view sql, std::span<const TBytes> blobs, TDataSet* into) {
  RequireConnection();
  // Drivers other than SQLite get the caller's SQL as written, with only its markers rewritten.
  if (!translate_) {
    int markers = 0;
    std::string text = OdbcParameterMarkers(sql, &markers);
    RunDirect(text, markers, blobs, into);
    return;
  }
  // A procedure call is replaced by the stored body, with the arguments bound into it. The
  // identity call is swapped only after that, so it is swapped inside procedure bodies too.
  TsqlTranslation t = TranslateForSqlite(sql);
  const std::string text = WithDriverIdentity(
      t.isProcedureCall ? BindProcedureArgs(ProcedureBody(t.procedure), t.args) : t.sql);
  // The SQLite driver takes one statement per call; the blobs go to the markers in
  // order across the statements.
  size_t nextBlob = 0;
  for (const std::string& piece : SplitStatements(text)) {
    int markers = 0;
    std::string one = OdbcParameterMarkers(piece, &markers);
    // Example: pieces with 2 and 1 markers and 2 blobs. The first gets blobs 0 and 1. The second
    // gets first = min(2, 2) = 2 and n = 0, an empty span, so its marker is bound to NULL. The min
    // also keeps `first` in range once nextBlob passes the blob count.
    const size_t first = std::min(nextBlob, blobs.size());
    const size_t n = std::min(static_cast<size_t>(markers), blobs.size() - first);
    RunDirect(one, markers, blobs.subspan(first, n), into);
    // Advanced by the markers, not the blobs bound, so later pieces stay aligned with the marker
    // order across the whole text.
    nextBlob += static_cast<size_t>(markers);
  }
}

// Looks the body up in TJProcedures with RunDirect, so the lookup itself is neither translated nor
// split.
std::string OdbcEngine::ProcedureBody(const std::string& name) {
  TDataSet body;
  // COLLATE NOCASE makes the name match without regard to case; QuotedSql quotes the name as a
  // literal.
  RunDirect("SELECT ProcBody FROM TJProcedures WHERE ProcName = " + QuotedSql(name) +
                " COLLATE NOCASE",
            0, {}, &body);
  // A missing procedure is an error. When more than one row matches, the first row's body is used.
  if (body.IsEmpty()) throw EDatabaseError("Could not find stored procedure '" + name + "'.");
  return body.Fields(0).AsString();
}

// Executes one text on a fresh statement handle. The handle is freed on return, so each call is
// independent, and marker k + 1 gets blobs[k].
void OdbcEngine::RunDirect(const std::string& sql, int markers, std::span<const TBytes> blobs,
                           TDataSet* into) {
  Statement st(h_->dbc);
  CheckOptional(SQLSetStmtAttr(st.h, SQL_ATTR_QUERY_TIMEOUT,
                               reinterpret_cast<SQLPOINTER>(
                                   static_cast<SQLULEN>(std::max(timeoutSeconds_, 0))),
                               0),
                SQL_HANDLE_STMT, st.h, sql);
  // Bound by address with their lengths: the blobs outlive the call. A marker
  // without a blob gets NULL, as the embedded engine leaves it.
  static unsigned char empty = 0;
  // The length slots are also the indicators SQLBindParameter keeps pointers to. The driver reads
  // them during SQLExecDirect, so the vector must stay alive, and unresized, until execution ends.
  std::vector<SQLLEN> lengths(static_cast<size_t>(std::max(markers, 0)));
  for (size_t k = 0; k < lengths.size(); ++k) {
    // An empty blob, or a missing one, still points at a real byte, so the driver never gets a
    // null data pointer.
    SQLPOINTER data = &empty;
    if (k < blobs.size()) {
      lengths[k] = static_cast<SQLLEN>(blobs[k].size());
      if (!blobs[k].empty()) data = const_cast<unsigned char*>(blobs[k].data());
    } else {
      // The NULL indicator; the data pointer is never read.
      lengths[k] = SQL_NULL_DATA;
    }
    // The declared size is at least 1, even for an empty blob or a NULL.
    const SQLULEN columnSize = static_cast<SQLULEN>(std::max<SQLLEN>(lengths[k], 1));
    Check(SQLBindParameter(st.h, static_cast<SQLUSMALLINT>(k + 1), SQL_PARAM_INPUT, SQL_C_BINARY,
                           SQL_LONGVARBINARY, columnSize, 0, data, std::max<SQLLEN>(lengths[k], 0),
                           &lengths[k]),
          SQL_HANDLE_STMT, st.h, sql);
  }
  std::vector<SQLCHAR> text(sql.begin(), sql.end());
  text.push_back(0);
  // `text` is a terminated copy, but the length given excludes the terminator.
  SQLRETURN rc = SQLExecDirect(st.h, text.data(), static_cast<SQLINTEGER>(sql.size()));
  // SQL_NO_DATA is changed to success so that Check does not raise on a statement that matched no
  // rows.
  if (rc == SQL_NO_DATA) rc = SQL_SUCCESS;  // an update or delete that matched no row
  Check(rc, SQL_HANDLE_STMT, st.h, sql);
  // Every result is walked, so an error in a later statement of a batch is raised.
  for (;;) {
    SQLSMALLINT columns = 0;
    Check(SQLNumResultCols(st.h, &columns), SQL_HANDLE_STMT, st.h, sql);
    // With `into` given, each result that has columns is read into it. Results with no columns,
    // such as row counts, are only stepped past.
    if (into && columns > 0) ReadResultSet(st.h, columns, translate_, *into, sql);
    rc = SQLMoreResults(st.h);
    if (rc == SQL_NO_DATA) break;
    Check(rc, SQL_HANDLE_STMT, st.h, sql);
  }
}

// Transactions do not nest: a second BeginTrans throws.
void OdbcEngine::BeginTrans() {
  RequireConnection();
  if (inTransaction_) throw EDatabaseError("A transaction is already open on this connection");
  // With autocommit off, ODBC starts a transaction implicitly at the next statement, so nothing is
  // sent to the server here.
  Check(SQLSetConnectAttr(h_->dbc, SQL_ATTR_AUTOCOMMIT,
                          reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(SQL_AUTOCOMMIT_OFF)),
                          0),
        SQL_HANDLE_DBC, h_->dbc, "Cannot begin a transaction");
  inTransaction_ = true;
}

void OdbcEngine::EndTransaction(short completion) {
  RequireConnection();
  const char* what = completion == SQL_COMMIT ? "commit" : "roll back";
  // Ending with no open transaction throws, naming whether it was a commit or a rollback.
  if (!inTransaction_) throw EDatabaseError(std::string("No transaction is open to ") + what);
  // A failed end leaves the transaction open, so the caller can still roll back.
  Check(SQLEndTran(SQL_HANDLE_DBC, h_->dbc, completion), SQL_HANDLE_DBC, h_->dbc,
        std::string("Cannot ") + what + " the transaction");
  // The flag is cleared before autocommit is restored. If restoring fails, the exception is raised
  // with the transaction already counted as ended.
  inTransaction_ = false;
  Check(SQLSetConnectAttr(h_->dbc, SQL_ATTR_AUTOCOMMIT,
                          reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(SQL_AUTOCOMMIT_ON)),
                          0),
        SQL_HANDLE_DBC, h_->dbc, "Cannot return to autocommit");
}

void OdbcEngine::CommitTrans() { EndTransaction(SQL_COMMIT); }

void OdbcEngine::RollbackTrans() { EndTransaction(SQL_ROLLBACK); }

// False while disconnected, even if the flag were left set.
bool OdbcEngine::InTransaction() const { return h_ && inTransaction_; }

}  // namespace korva
