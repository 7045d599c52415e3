/*
 * Rewrites SQL for PostgreSQL. PgStatementText turns ':Name' markers into numbered $n markers and
 * the identity call into lastval(). PgProcedureCall writes a procedure call as a SELECT of the
 * function. PgParameterize breaks a simple SELECT or INSERT into tokens and lifts chosen literals
 * out as $n parameters, each with its value text and a type OID. PgInsertTarget returns the bare
 * lower-case table name of an INSERT. All of them rely on SkipQuoted, so markers, identity calls
 * and literals inside strings, quoted names and comments are never rewritten.
 */
#include "db/PgDialect.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <initializer_list>
#include <system_error>

#include "common/Format.h"
#include "common/Strings.h"

namespace korva {
namespace {

// Bytes 0x80 and above count as name characters, so a UTF-8 identifier is taken whole.
bool IsNameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}

// One past the end of the literal, quoted name or comment that starts at i, or i
// when none starts there.
size_t SkipQuoted(std::string_view s, size_t i) {
  // Inside a literal or quoted name, a doubled quote stands for the quote itself and does not
  // close it: for 'it''s' the result is one past the last quote. An unclosed one runs to the end
  // of the text.
  const char c = s[i];
  if (c == '\'' || c == '"') {
    size_t j = i + 1;
    while (j < s.size()) {
      if (s[j] == c) {
        if (j + 1 < s.size() && s[j + 1] == c) {
          j += 2;
          continue;
        }
        return j + 1;
      }
      ++j;
    }
    return s.size();
  }
  if (c == '-' && i + 1 < s.size() && s[i + 1] == '-') {
    // A line comment ends at its newline, which is not skipped.
    const size_t eol = s.find('\n', i);
    return eol == std::string_view::npos ? s.size() : eol;
  }
  if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
    const size_t close = s.find("*/", i + 2);
    return close == std::string_view::npos ? s.size() : close + 2;
  }
  return i;
}

size_t SkipBlanks(std::string_view s, size_t i) {
  for (;;) {
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    if (i >= s.size() || s[i] == '\'' || s[i] == '"') return i;
    const size_t after = SkipQuoted(s, i);
    if (after == i) return i;
    i = after;
  }
}

// Case-insensitive match of a whole word: "insert" matches in "INSERT INTO" but not in "inserts".
bool WordAt(std::string_view s, size_t i, std::string_view word) {
  return i + word.size() <= s.size() && SameTextAscii(s.substr(i, word.size()), word) &&
         (i + word.size() == s.size() || !IsNameChar(s[i + word.size()]));
}

}  // namespace

// Example: "WHERE a = :Id AND b::text = :Name" becomes "WHERE a = $1 AND b::text = $2" with
// *markers = 2. A colon after a colon (a cast), or before a digit, is not a marker.
std::string PgStatementText(std::string_view sql, bool identityKnown, int* markers) {
  static constexpr std::string_view kIdentity = "korva_identity()";
  std::string out;
  out.reserve(sql.size() + 8);
  int count = 0;
  size_t i = 0;
  while (i < sql.size()) {
    const size_t skipped = SkipQuoted(sql, i);
    if (skipped != i) {
      out.append(sql, i, skipped - i);
      i = skipped;
      continue;
    }
    const char c = sql[i];
    if (c == ':' && i + 1 < sql.size() && IsNameChar(sql[i + 1]) &&
        !std::isdigit(static_cast<unsigned char>(sql[i + 1])) && (i == 0 || sql[i - 1] != ':')) {
      size_t j = i + 1;
      while (j < sql.size() && IsNameChar(sql[j])) ++j;
      out += '$' + std::to_string(++count);
      i = j;
    } else if (sql.compare(i, kIdentity.size(), kIdentity) == 0 &&
               (i == 0 || !IsNameChar(sql[i - 1]))) {
      // lastval() stands for the identity only when identityKnown; otherwise the text yields a
      // typed NULL.
      out += identityKnown ? "lastval()" : "CAST(NULL AS bigint)";
      i += kIdentity.size();
    } else if (IsNameChar(c)) {  // a whole word, so no marker is found inside a name
      size_t j = i + 1;
      while (j < sql.size() && IsNameChar(sql[j])) ++j;
      out.append(sql, i, j - i);
      i = j;
    } else {
      out += c;
      ++i;
    }
  }
  if (markers) *markers = count;
  return out;
}

// Each argument is passed through QuotedSql and the arguments are separated by ", ". With no
// arguments the result is "SELECT name()".
std::string PgProcedureCall(std::string_view procedure, const std::vector<std::string>& args) {
  std::string out = "SELECT " + std::string(procedure) + "(";
  for (size_t k = 0; k < args.size(); ++k) {
    if (k) out += ", ";
    out += QuotedSql(args[k]);
  }
  return out + ")";
}

namespace {

// PostgreSQL's type OIDs for int4, int8 and numeric, sent as parameter types.
constexpr unsigned kInt4Oid = 23, kInt8Oid = 20, kNumericOid = 1700;

// One token, given as the half-open range [begin, end) of the SQL text.
struct TToken {
  enum Kind { kWord, kQuotedName, kText, kNumber, kPunct } kind;
  size_t begin, end;
};

bool IsWordIn(std::string_view word, std::initializer_list<std::string_view> words) {
  for (std::string_view w : words)
    if (SameTextAscii(word, w)) return true;
  return false;
}

// The tokens of `sql`; false when it holds what is not taken apart here.
bool Tokens(std::string_view sql, std::vector<TToken>& out) {
  size_t i = 0;
  while (i < sql.size()) {
    const char c = sql[i];
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else if (c == '\'' || c == '"') {
      const size_t end = SkipQuoted(sql, i);
      // Catches an unclosed literal: the text either ends on another character, or stops right
      // after a lone opening quote.
      if (sql[end - 1] != c || end == i + 1) return false;  // not closed
      out.push_back({c == '\'' ? TToken::kText : TToken::kQuotedName, i, end});
      i = end;
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
      size_t j = i;
      while (j < sql.size() && (std::isdigit(static_cast<unsigned char>(sql[j])) || sql[j] == '.'))
        ++j;
      if (j < sql.size() && IsNameChar(sql[j])) return false;  // 1e5, 0x1F: left alone
      out.push_back({TToken::kNumber, i, j});
      i = j;
    } else if (IsNameChar(c)) {
      size_t j = i;
      while (j < sql.size() && IsNameChar(sql[j])) ++j;
      // An escape string (E'...') or a typed literal (date '...') reads otherwise.
      if (j < sql.size() && sql[j] == '\'') return false;
      out.push_back({TToken::kWord, i, j});
      i = j;
    } else if (c == '$' || c == '\\' || c == '?' ||
               (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') ||
               (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*')) {
      return false;  // markers, comments, escapes
    } else {
      size_t j = i + 1;
      static constexpr std::string_view kTwo[] = {"<>", "!=", "<=", ">=", "||", "::"};
      for (std::string_view two : kTwo)
        if (sql.compare(i, 2, two) == 0) j = i + 2;
      out.push_back({TToken::kPunct, i, j});
      i = j;
    }
  }
  return true;
}

}  // namespace

// Example: "SELECT * FROM T WHERE Name = 'ab' AND Kind = 0" gives the text "SELECT * FROM T WHERE
// Name = $1 AND Kind = 0", the values {"ab"} and the types {0}. The number stays in the text
// because it is outside a VALUES list.
TPgParameterized PgParameterize(std::string_view sql) {
  TPgParameterized out;
  std::vector<TToken> t;
  // Returns an empty result with done false when the statement cannot be tokenized or does not
  // start with a word.
  if (!Tokens(sql, t) || t.empty() || t[0].kind != TToken::kWord) return out;
  auto text = [&](size_t k) { return sql.substr(t[k].begin, t[k].end - t[k].begin); };
  auto punct = [&](size_t k, std::string_view p) {
    return k < t.size() && t[k].kind == TToken::kPunct && text(k) == p;
  };
  if (!IsWordIn(text(0), {"select", "insert"})) return out;
  static constexpr std::string_view kComparisons[] = {"=", "<>", "!=", "<", ">", "<=", ">="};
  // What each open bracket holds: an IN list, a VALUES list, anything else.
  enum TList { kOther, kIn, kValues };
  // A stack that follows the brackets, so a value knows whether its innermost bracket is an IN
  // list or a VALUES list.
  std::vector<TList> lists;
  std::vector<size_t> taken;   // tokens that become parameters
  std::vector<size_t> starts;  // where each begins in `sql`: at its sign, if any
  std::vector<bool> negative;
  for (size_t k = 0; k < t.size(); ++k) {
    if (punct(k, "(")) {
      const bool word = k > 0 && t[k - 1].kind == TToken::kWord;
      lists.push_back(word && IsWordIn(text(k - 1), {"in"})       ? kIn
                      : word && IsWordIn(text(k - 1), {"values"}) ? kValues
                                                                  : kOther);
      continue;
    }
    if (punct(k, ")")) {
      if (!lists.empty()) lists.pop_back();
      continue;
    }
    if (t[k].kind != TToken::kText && t[k].kind != TToken::kNumber) continue;
    // A sign in front of a number belongs to it where a value begins.
    size_t before = k;  // the value's first token
    // A sign joins a number only when a punctuation mark other than ")" precedes it. So "(-5" is
    // the value -5, while "a - 5" is a subtraction.
    if (t[k].kind == TToken::kNumber && k > 0 && (punct(k - 1, "-") || punct(k - 1, "+")) &&
        k > 1 && t[k - 2].kind == TToken::kPunct && !punct(k - 2, ")"))
      before = k - 1;
    if (before == 0) continue;
    const size_t prev = before - 1, next = k + 1;
    // The value must be complete: it is followed by the end of the text, a comma, a bracket, a
    // semicolon or a word that closes an expression.
    const bool ends = next == t.size() || punct(next, ",") || punct(next, ")") ||
                      punct(next, ";") ||
                      (t[next].kind == TToken::kWord &&
                       IsWordIn(text(next), {"and", "or", "order", "group", "limit", "offset",
                                             "union", "except", "intersect", "having", "then",
                                             "when", "else", "end", "where", "returning"}));
    if (!ends) continue;
    bool compared = false;
    for (std::string_view op : kComparisons) compared = compared || punct(prev, op);
    // The other side must be a column, which gives the value its type.
    compared = compared && prev > 0 &&
               (t[prev - 1].kind == TToken::kQuotedName ||
                (t[prev - 1].kind == TToken::kWord &&
                 !IsWordIn(text(prev - 1), {"null", "and", "or", "not", "true", "false", "end"})));
    const bool listed =
        !lists.empty() && lists.back() != kOther && (punct(prev, "(") || punct(prev, ","));
    // A number compared with a column is mostly a kind or a flag (ItemType = 0): kept
    // in the text, the server plans for what it selects.
    const bool number = t[k].kind == TToken::kNumber;
    // Inside VALUES, every literal is taken. Elsewhere numbers are kept, and text is taken only
    // when compared with a column or listed in IN.
    if (!(listed && lists.back() == kValues) && (number || (!compared && !listed))) continue;
    taken.push_back(k);
    starts.push_back(t[before].begin);
    negative.push_back(before != k && punct(before, "-"));
  }
  // Set before the values are built, but the return for a number with several dots gives back an
  // empty result with done false.
  out.done = true;
  size_t copied = 0;
  for (size_t n = 0; n < taken.size(); ++n) {
    const TToken& v = t[taken[n]];
    // The text up to a value's start is copied, so for "VALUES (-5" the '-' is replaced together
    // with the digits.
    out.text.append(sql, copied, starts[n] - copied);
    out.text += '$' + std::to_string(n + 1);
    copied = v.end;
    std::string_view raw = sql.substr(v.begin, v.end - v.begin);
    if (v.kind == TToken::kText) {
      std::string value;
      // The outer quotes are dropped and each doubled quote becomes one: 'it''s' yields it's.
      for (size_t i = 1; i + 1 < raw.size(); ++i) {
        value += raw[i];
        if (raw[i] == '\'') ++i;  // '' stands for one quote
      }
      out.values.push_back(std::move(value));
      // Type 0 leaves the server to infer the type of a text value.
      out.types.push_back(0);
    } else {
      std::string value = (negative[n] ? "-" : "") + std::string(raw);
      unsigned type = kNumericOid;
      if (raw.find('.') == std::string_view::npos) {
        long long number = 0;
        const auto parsed = std::from_chars(value.data(), value.data() + value.size(), number);
        // Example: 3000000000 is outside the int32 range and becomes int8. A value too long for
        // long long fails to parse and stays numeric.
        if (parsed.ec == std::errc() && parsed.ptr == value.data() + value.size())
          type = number >= INT32_MIN && number <= INT32_MAX ? kInt4Oid : kInt8Oid;
      } else if (std::count(raw.begin(), raw.end(), '.') > 1) {
        return TPgParameterized{};
      }
      out.values.push_back(std::move(value));
      out.types.push_back(type);
    }
  }
  out.text.append(sql, copied, std::string_view::npos);
  return out;
}

// Example: "INSERT INTO dbo.Items (A) VALUES (1)" gives "items". Any statement other than INSERT
// INTO gives an empty string, as does a quoted table name, since '"' stops the scan.
std::string PgInsertTarget(std::string_view sql) {
  size_t i = SkipBlanks(sql, 0);
  if (!WordAt(sql, i, "insert")) return {};
  i = SkipBlanks(sql, i + 6);
  if (!WordAt(sql, i, "into")) return {};
  i = SkipBlanks(sql, i + 4);
  size_t j = i;
  while (j < sql.size() && (IsNameChar(sql[j]) || sql[j] == '.')) ++j;
  std::string name = LowerCaseAscii(sql.substr(i, j - i));
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(dot + 1);
}

}  // namespace korva
