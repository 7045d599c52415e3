#include "db/PgDialect.h"

#include <cctype>

#include "common/Format.h"
#include "common/Strings.h"

namespace korva {
namespace {

bool IsNameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}

// One past the end of the literal, quoted name or comment that starts at i, or i
// when none starts there.
size_t SkipQuoted(std::string_view s, size_t i) {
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

bool WordAt(std::string_view s, size_t i, std::string_view word) {
  return i + word.size() <= s.size() && SameTextAscii(s.substr(i, word.size()), word) &&
         (i + word.size() == s.size() || !IsNameChar(s[i + word.size()]));
}

}  // namespace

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

std::string PgProcedureCall(std::string_view procedure, const std::vector<std::string>& args) {
  std::string out = "SELECT " + std::string(procedure) + "(";
  for (size_t k = 0; k < args.size(); ++k) {
    if (k) out += ", ";
    out += QuotedSql(args[k]);
  }
  return out + ")";
}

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
