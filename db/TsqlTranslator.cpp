#include "db/TsqlTranslator.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <stdexcept>
#include <utility>

#include "common/Exceptions.h"
#include "common/Format.h"
#include "common/Strings.h"

namespace korva {
namespace {

constexpr size_t kNone = std::numeric_limits<size_t>::max();
// Deeper nesting is refused rather than risking the stack on hostile text; SQLite's
// own expression depth limit is far below what this allows in practice.
constexpr int kMaxNesting = 256;

enum class Kind {
  Space,
  Comment,
  String,
  QuotedIdent,
  Number,
  Ident,
  Op,
  LParen,
  RParen,
  Comma,
  Semicolon,
  Dot,
  Other
};

struct Token {
  Kind kind;
  size_t begin;
  size_t end;
};

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsIdentStart(char c) {
  return IsAlpha(c) || c == '_' || c == '@' || c == '#' || static_cast<unsigned char>(c) >= 0x80;
}
bool IsIdentPart(char c) { return IsIdentStart(c) || IsDigit(c) || c == '$'; }

// The statement as quoted in error messages, cut short at a character boundary.
std::string Excerpt(std::string_view sql) {
  constexpr size_t kMax = 200;
  if (sql.size() <= kMax) return std::string(sql);
  size_t cut = kMax;
  while (cut > 0 && (static_cast<unsigned char>(sql[cut]) & 0xC0) == 0x80) --cut;
  return std::string(sql.substr(0, cut)) + "...";
}

[[noreturn]] void Fail(std::string_view what, std::string_view sql) {
  throw Exception(std::string(what) + " in SQL: " + Excerpt(sql));
}

// End (one past the closing quote) of a quoted run opened at `open`; a doubled
// closing character stands for itself. kNone when the run is never closed.
size_t QuotedEnd(std::string_view s, size_t open, char close) {
  size_t from = open + 1;
  for (;;) {
    const size_t q = s.find(close, from);
    if (q == std::string_view::npos) return kNone;
    if (q + 1 < s.size() && s[q + 1] == close) {
      from = q + 2;
      continue;
    }
    return q + 1;
  }
}

std::vector<Token> Lex(std::string_view s) {
  static constexpr std::string_view kOpChars = "+-*/%=<>!~&|^?:";
  static constexpr std::string_view kTwoCharOps[] = {
      "||", "<=", ">=", "<>", "!=", "!<", "!>", "==", "<<", ">>"};
  std::vector<Token> out;
  const size_t n = s.size();
  size_t i = 0;
  while (i < n) {
    const char c = s[i];
    size_t j = i + 1;
    Kind kind = Kind::Other;
    if (IsSpace(c)) {
      while (j < n && IsSpace(s[j])) ++j;
      kind = Kind::Space;
    } else if (c == '-' && j < n && s[j] == '-') {
      const size_t eol = s.find('\n', j);
      j = eol == std::string_view::npos ? n : eol;
      kind = Kind::Comment;
    } else if (c == '/' && j < n && s[j] == '*') {
      const size_t close = s.find("*/", i + 2);
      if (close == std::string_view::npos)
        Fail(Format("Unterminated comment starting at offset %d", i), s);
      j = close + 2;
      kind = Kind::Comment;
    } else if (c == '\'' || c == '"' || c == '[') {
      j = QuotedEnd(s, i, c == '[' ? ']' : c);
      if (j == kNone)
        Fail(Format(c == '\'' ? "Unterminated string literal starting at offset %d"
                              : "Unterminated quoted identifier starting at offset %d",
                    i),
             s);
      kind = c == '\'' ? Kind::String : Kind::QuotedIdent;
    } else if (IsDigit(c) || (c == '.' && j < n && IsDigit(s[j]))) {
      j = i;
      while (j < n && IsDigit(s[j])) ++j;
      if (j < n && s[j] == '.') {
        ++j;
        while (j < n && IsDigit(s[j])) ++j;
      }
      if (j < n && (s[j] == 'e' || s[j] == 'E')) {
        size_t k = j + 1;
        if (k < n && (s[k] == '+' || s[k] == '-')) ++k;
        if (k < n && IsDigit(s[k])) {
          j = k;
          while (j < n && IsDigit(s[j])) ++j;
        }
      }
      while (j < n && IsIdentPart(s[j])) ++j;  // "1abc" stays one token
      kind = Kind::Number;
    } else if (IsIdentStart(c)) {
      while (j < n && IsIdentPart(s[j])) ++j;
      kind = Kind::Ident;
    } else if (c == '(') {
      kind = Kind::LParen;
    } else if (c == ')') {
      kind = Kind::RParen;
    } else if (c == ',') {
      kind = Kind::Comma;
    } else if (c == ';') {
      kind = Kind::Semicolon;
    } else if (c == '.') {
      kind = Kind::Dot;
    } else if (kOpChars.find(c) != std::string_view::npos) {
      kind = Kind::Op;
      if (j < n) {
        const std::string_view pair = s.substr(i, 2);
        for (std::string_view op : kTwoCharOps)
          if (pair == op) j = i + 2;
      }
    }
    out.push_back({kind, i, j});
    i = j;
  }
  return out;
}

bool Significant(const Token& t) { return t.kind != Kind::Space && t.kind != Kind::Comment; }

// Words after which no operand can follow as part of the same expression term, and
// which cannot be an operand themselves.
constexpr std::string_view kKeywords[] = {
    "SELECT",  "FROM",     "WHERE",  "AND",    "OR",    "NOT",     "LIKE",      "IN",     "IS",
    "BETWEEN", "THEN",     "ELSE",   "WHEN",   "AS",    "ON",      "BY",        "ORDER",  "GROUP",
    "HAVING",  "SET",      "VALUES", "INTO",   "UNION", "EXCEPT",  "INTERSECT", "ALL",    "ANY",
    "SOME",    "DISTINCT", "TOP",    "JOIN",   "INNER", "OUTER",   "FULL",      "CROSS",  "EXISTS",
    "ESCAPE",  "UPDATE",   "DELETE", "INSERT", "EXEC",  "EXECUTE", "ASC",       "DESC",   "LIMIT",
    "OFFSET",  "COLLATE",  "WITH",   "END",    "CASE",  "LEFT",    "RIGHT",     "DEFAULT"};

// The keyword in the letter case of `model`: "INSERT" gives "INTO", "insert" "into".
std::string InCaseOf(std::string_view model, std::string_view word) {
  bool upper = true, lower = true;
  for (char c : model) {
    if (c >= 'a' && c <= 'z') upper = false;
    if (c >= 'A' && c <= 'Z') lower = false;
  }
  if (upper) return UpperCaseAscii(word);
  if (lower) return LowerCaseAscii(word);
  return std::string(word);
}

struct Edit {
  size_t begin;
  size_t end;
  std::string text;   // replacement of [begin, end) when not a swap
  bool swap = false;  // exchange [begin, aEnd) and [bBegin, end)
  size_t aEnd = 0;
  size_t bBegin = 0;
  // Among insertions at one place, the lower rank goes first: a call's closing
  // parenthesis before the LIMIT that ends the select.
  int rank = 0;
};

class Translator {
 public:
  Translator(std::string_view sql, TsqlTarget target, bool functions)
      : s_(sql), functions_(functions), target_(target) {
    for (const Token& t : Lex(sql))
      if (Significant(t)) t_.push_back(t);
  }

  TsqlTranslation Run() {
    Structure();
    size_t statements = 0;
    for (auto [b, e] : segments_)
      if (b < e) ++statements;
    TsqlTranslation result;
    for (auto [b, e] : segments_) {
      SetSegment(b, e);
      if (b < e && (IsWord(b, "EXEC") || IsWord(b, "EXECUTE"))) {
        if (statements > 1) Fail("A procedure call must be the only statement", s_);
        ProcedureCall(b, result);
        return result;
      }
    }
    for (auto [b, e] : segments_) {
      SetSegment(b, e);
      if (b == e) continue;
      InsertInto(b);
      DeleteFrom(b);
      Savepoint(b);
      for (size_t k = b; k < e; ++k) {
        Identity(k);
        NationalLiteral(k);
        Rename(k, "ISNULL", Pg() ? "coalesce" : "ifnull");
        if (functions_) {
          Rename(k, "LEFT", "korva_left");
          Rename(k, "RIGHT", "korva_right");
          if (Pg()) {
            // PostgreSQL's own substring and replace keep the case of letters and refuse
            // what SQL Server accepts; its Cast and Convert go by the type's family.
            Rename(k, "SUBSTRING", "korva_substring");
            Rename(k, "REPLACE", "korva_replace");
            BracketedName(k);
            PgCast(k);
            PgConvert(k);
          } else {
            CastToFunction(k);
            ConvertToFunction(k);
          }
          DatePartArgument(k);
        } else {
          CharIndex(k);
          CastInt(k);
        }
        Top(k);
        Concatenation(k);
      }
    }
    result.sql = Render();
    return result;
  }

 private:
  struct Operand {
    bool ok = false;
    size_t end = 0;
    bool text = false;  // a string literal, or a parenthesised text expression
  };
  struct Chain {
    bool ok = false;
    size_t end = 0;
    bool text = false;
    bool dangling = false;  // a '+' with no operand after it
    std::vector<size_t> pluses;
    std::vector<std::pair<size_t, size_t>> heads;  // each operand's prefix and primary token
  };

  std::string_view Text(size_t k) const { return s_.substr(t_[k].begin, t_[k].end - t_[k].begin); }
  bool Is(size_t k, Kind kind) const { return k < end_ && t_[k].kind == kind; }
  bool IsWord(size_t k, std::string_view word) const {
    return Is(k, Kind::Ident) && SameTextAscii(Text(k), word);
  }
  bool IsOp(size_t k, std::string_view op) const { return Is(k, Kind::Op) && Text(k) == op; }
  bool IsKeyword(size_t k) const {
    if (!Is(k, Kind::Ident)) return false;
    for (std::string_view w : kKeywords)
      if (SameTextAscii(Text(k), w)) return true;
    return false;
  }
  bool IsName(size_t k) const {
    return Is(k, Kind::QuotedIdent) || (Is(k, Kind::Ident) && !IsKeyword(k));
  }
  bool IsWholeNumber(size_t k) const {
    if (!Is(k, Kind::Number)) return false;
    for (char c : Text(k))
      if (!IsDigit(c)) return false;
    return true;
  }
  // A possibly qualified name starting at k (a, a.b, [a].[b]); the index after it.
  size_t NameEnd(size_t k) const {
    size_t m = k + 1;
    while (Is(m, Kind::Dot) && IsName(m + 1)) m += 2;
    return m;
  }

  void SetSegment(size_t b, size_t e) {
    begin_ = b;
    end_ = e;
  }

  // Pairs parentheses and CASE/END inside each ';'-separated statement.
  void Structure() {
    const size_t n = t_.size();
    match_.assign(n, kNone);
    parent_.assign(n, kNone);
    depth_.assign(n, 0);
    caseEnd_.assign(n, kNone);
    parenText_.assign(n, 0);
    covered_.assign(n, false);
    handled_.assign(n, false);
    top_.assign(n, false);
    std::vector<size_t> parens;
    std::vector<size_t> cases;
    size_t b = 0;
    for (size_t k = 0; k <= n; ++k) {
      if (k == n || t_[k].kind == Kind::Semicolon) {
        if (!parens.empty())
          Fail(Format("'(' at offset %d is never closed", t_[parens.back()].begin), s_);
        cases.clear();
        segments_.emplace_back(b, k);
        b = k + 1;
        continue;
      }
      const int depth = static_cast<int>(parens.size());
      depth_[k] = depth;
      parent_[k] = parens.empty() ? kNone : parens.back();
      switch (t_[k].kind) {
        case Kind::LParen:
          if (depth >= kMaxNesting)
            Fail(Format("Parentheses nest deeper than %d levels", kMaxNesting), s_);
          parens.push_back(k);
          break;
        case Kind::RParen: {
          if (parens.empty()) Fail(Format("')' at offset %d has no matching '('", t_[k].begin), s_);
          const size_t open = parens.back();
          parens.pop_back();
          match_[open] = k;
          match_[k] = open;
          depth_[k] = depth - 1;
          parent_[k] = parent_[open];
          while (!cases.empty() && depth_[cases.back()] > depth_[k]) cases.pop_back();
          break;
        }
        case Kind::Ident:
          if (SameTextAscii(Text(k), "CASE")) {
            cases.push_back(k);
          } else if (SameTextAscii(Text(k), "END") && !cases.empty() &&
                     depth_[cases.back()] == depth) {
            caseEnd_[cases.back()] = k;
            cases.pop_back();
          }
          break;
        default:
          break;
      }
    }
  }

  void Replace(size_t k, std::string text) {
    edits_.push_back({t_[k].begin, t_[k].end, std::move(text)});
  }
  void InsertAt(size_t pos, std::string text, int rank = 0) {
    Edit e{pos, pos, std::move(text)};
    e.rank = rank;
    edits_.push_back(std::move(e));
  }

  // exec <procedure> 'a', 'b', 3: the name as written, the literal values.
  void ProcedureCall(size_t b, TsqlTranslation& result) {
    result.isProcedureCall = true;
    size_t k = b + 1;
    if (!IsName(k)) Fail("exec needs a procedure name", s_);
    const size_t nameEnd = NameEnd(k);
    result.procedure = std::string(s_.substr(t_[k].begin, t_[nameEnd - 1].end - t_[k].begin));
    k = nameEnd;
    while (k < end_) {
      std::string sign;
      if (IsOp(k, "-") || IsOp(k, "+")) sign = std::string(Text(k++));
      if (Is(k, Kind::String) && sign.empty()) {
        std::string_view quoted = Text(k);
        std::string value;
        for (size_t i = 1; i + 1 < quoted.size(); ++i) {
          value += quoted[i];
          if (quoted[i] == '\'') ++i;  // '' stands for one quote
        }
        result.args.push_back(std::move(value));
      } else if (Is(k, Kind::Number)) {
        result.args.push_back(sign + std::string(Text(k)));
      } else {
        Fail("exec accepts only string and number literals as arguments", s_);
      }
      ++k;
      if (k == end_) break;
      if (!Is(k, Kind::Comma) || k + 1 == end_)
        Fail("exec arguments must be separated by single commas", s_);
      ++k;
    }
  }

  // Insert <table>( ... -> Insert Into <table>( ...
  void InsertInto(size_t b) {
    if (!IsWord(b, "INSERT") || IsWord(b + 1, "INTO") || !IsName(b + 1)) return;
    const size_t m = NameEnd(b + 1);
    if (Is(m, Kind::LParen) || IsWord(m, "VALUES") || IsWord(m, "SELECT"))
      InsertAt(t_[b].end, " " + InCaseOf(Text(b), "Into"));
  }

  // Save Tran[saction] x -> SAVEPOINT x; Rollback Tran[saction] x -> ROLLBACK TO x.
  // A rollback without a name stays the rollback of the whole transaction.
  void Savepoint(size_t b) {
    const bool tran = IsWord(b + 1, "TRAN") || IsWord(b + 1, "TRANSACTION");
    if (!tran || !IsName(b + 2) || b + 3 != end_) return;
    if (IsWord(b, "SAVE"))
      edits_.push_back({t_[b].begin, t_[b + 1].end, "SAVEPOINT"});
    else if (IsWord(b, "ROLLBACK"))
      Replace(b + 1, "TO");
  }

  // Delete <table> Where ... -> Delete From <table> Where ...
  void DeleteFrom(size_t b) {
    if (!IsWord(b, "DELETE") || IsWord(b + 1, "FROM") || !IsName(b + 1)) return;
    const size_t m = NameEnd(b + 1);
    if (m >= end_ || IsWord(m, "WHERE")) InsertAt(t_[b].end, " " + InCaseOf(Text(b), "From"));
  }

  void Identity(size_t k) {
    if (IsWord(k, "@@IDENTITY")) Replace(k, "korva_identity()");
  }

  bool FunctionCall(size_t k, std::string_view name) const {
    return IsWord(k, name) && !(k > begin_ && Is(k - 1, Kind::Dot)) && Is(k + 1, Kind::LParen);
  }

  // The top-level arguments of the call whose '(' is at `open`: first and one-past-last token.
  std::vector<std::pair<size_t, size_t>> Arguments(size_t open) const {
    const size_t close = match_[open];
    std::vector<std::pair<size_t, size_t>> args;
    size_t start = open + 1;
    for (size_t m = open + 1; m < close; ++m) {
      if (t_[m].kind == Kind::LParen) {
        m = match_[m];
      } else if (t_[m].kind == Kind::Comma) {
        args.emplace_back(start, m);
        start = m + 1;
      }
    }
    args.emplace_back(start, close);
    return args;
  }
  std::string_view TokensText(size_t first, size_t last) const {
    return s_.substr(t_[first].begin, t_[last].end - t_[first].begin);
  }

  // A data type from `first` to `last`: a name, or a name with a length or a
  // precision and scale ("varchar(10)", "nvarchar(max)", "decimal(10, 2)").
  bool IsDataType(size_t first, size_t last) const {
    if (!Is(first, Kind::Ident) || IsKeyword(first) || !IsAlpha(Text(first)[0])) return false;
    if (first == last) return true;
    if (!Is(first + 1, Kind::LParen) || match_[first + 1] != last) return false;
    for (size_t m = first + 2; m < last; ++m) {
      const bool value = Is(m, Kind::Number) || IsWord(m, "MAX");
      if ((m - first) % 2 == 0 ? !value : !Is(m, Kind::Comma)) return false;
    }
    return last > first + 2 && (last - first) % 2 == 1;
  }

  // N'text' -> 'text': SQLite's texts are Unicode already.
  void NationalLiteral(size_t k) {
    if (IsWord(k, "N") && Is(k + 1, Kind::String) && t_[k].end == t_[k + 1].begin) Replace(k, "");
  }

  // A T-SQL function whose name SQLite reads as a keyword, called by another name.
  void Rename(size_t k, std::string_view name, std::string_view to) {
    if (FunctionCall(k, name)) Replace(k, std::string(to));
  }

  // Cast(x As type) -> korva_cast(x, 'type'): SQL Server's conversions and their errors.
  void CastToFunction(size_t k) {
    if (!FunctionCall(k, "CAST")) return;
    const size_t open = k + 1, close = match_[open];
    size_t as = kNone;
    for (size_t m = open + 1; m < close; ++m) {
      if (t_[m].kind == Kind::LParen)
        m = match_[m];
      else if (IsWord(m, "AS"))
        as = m;
    }
    if (as == kNone || as == open + 1 || as + 1 == close || !IsDataType(as + 1, close - 1))
      Fail("Cast needs 'expression As type'", s_);
    Replace(k, "korva_cast");
    edits_.push_back(
        {t_[as].begin, t_[close - 1].end, ", " + QuotedSql(TokensText(as + 1, close - 1))});
  }

  // Convert(type, x[, style]) -> korva_convert('type', x[, style]).
  void ConvertToFunction(size_t k) {
    if (!FunctionCall(k, "CONVERT")) return;
    const auto args = Arguments(k + 1);
    if (args.size() < 2 || args.size() > 3 || args[0].first == args[0].second ||
        args[1].first == args[1].second || !IsDataType(args[0].first, args[0].second - 1))
      Fail("Convert needs a type, an expression and optionally a style", s_);
    Replace(k, "korva_convert");
    edits_.push_back({t_[args[0].first].begin, t_[args[0].second - 1].end,
                      QuotedSql(TokensText(args[0].first, args[0].second - 1))});
  }

  bool Pg() const { return target_ == TsqlTarget::kPostgres; }

  // [Name] -> "name": PostgreSQL folds the schema's unquoted names to lower case,
  // and T-SQL's names ignore case.
  void BracketedName(size_t k) {
    if (!Is(k, Kind::QuotedIdent) || Text(k).front() != '[') return;
    std::string name;
    const std::string_view inner = Text(k).substr(1, Text(k).size() - 2);
    for (size_t i = 0; i < inner.size(); ++i) {
      if (inner[i] == ']' && i + 1 < inner.size() && inner[i + 1] == ']') ++i;
      if (inner[i] == '"') name += '"';
      name += inner[i];
    }
    Replace(k, "\"" + LowerCaseAscii(name) + "\"");
  }

  // How PostgreSQL converts to a T-SQL type (schema/postgres.sql): to a whole number,
  // a text or a date by the T-SQL functions; to a decimal or float by its own cast.
  enum class Family { kInteger, kText, kDateTime, kDate, kNumber };
  struct PgType {
    Family family;
    std::string name;  // the T-SQL type as written, or PostgreSQL's for kNumber
  };
  PgType PgTypeOf(size_t first, size_t last) const {
    const std::string written(TokensText(first, last));
    const std::string base = LowerCaseAscii(Text(first));
    auto one = [&base](std::initializer_list<const char*> names) {
      for (const char* n : names)
        if (base == n) return true;
      return false;
    };
    if (one({"int", "integer", "bigint", "smallint", "tinyint", "bit"}))
      return {Family::kInteger, written};
    if (one({"varchar", "nvarchar", "char", "nchar", "text", "ntext"}))
      return {Family::kText, written};
    if (one({"datetime", "smalldatetime", "datetime2"})) return {Family::kDateTime, written};
    if (base == "date") return {Family::kDate, written};
    if (one({"decimal", "numeric"}))
      return {Family::kNumber, "numeric" + std::string(first == last ? "(18, 0)"
                                                                     : TokensText(first + 1, last))};
    if (one({"float"})) return {Family::kNumber, "double precision"};
    if (one({"real"})) return {Family::kNumber, "real"};
    if (one({"money"})) return {Family::kNumber, "numeric(19, 4)"};
    if (one({"smallmoney"})) return {Family::kNumber, "numeric(10, 4)"};
    Fail("Type " + written + " is not supported by Cast and Convert here", s_);
  }

  // Cast(x As type) on PostgreSQL: korva_cast_int(x, 'type'), korva_cast_text(x,
  // 'type'), korva_datetime(x), Cast(korva_datetime(x) As date) or Cast(x As numeric(p, s)).
  void PgCast(size_t k) {
    if (!FunctionCall(k, "CAST")) return;
    const size_t open = k + 1, close = match_[open];
    size_t as = kNone;
    for (size_t m = open + 1; m < close; ++m) {
      if (t_[m].kind == Kind::LParen)
        m = match_[m];
      else if (IsWord(m, "AS"))
        as = m;
    }
    if (as == kNone || as == open + 1 || as + 1 == close || !IsDataType(as + 1, close - 1))
      Fail("Cast needs 'expression As type'", s_);
    const PgType type = PgTypeOf(as + 1, close - 1);
    PgConversion(k, type, t_[as - 1].end, t_[close - 1].end);
  }

  // Convert(type, x[, style]) on PostgreSQL: korva_convert('type', x[, style]) for a
  // text (the style formats a date), else as Cast(x As type).
  void PgConvert(size_t k) {
    if (!FunctionCall(k, "CONVERT")) return;
    const auto args = Arguments(k + 1);
    if (args.size() < 2 || args.size() > 3 || args[0].first == args[0].second ||
        args[1].first == args[1].second || !IsDataType(args[0].first, args[0].second - 1))
      Fail("Convert needs a type, an expression and optionally a style", s_);
    const PgType type = PgTypeOf(args[0].first, args[0].second - 1);
    if (type.family == Family::kText) {
      Replace(k, "korva_convert");
      edits_.push_back({t_[args[0].first].begin, t_[args[0].second - 1].end,
                        QuotedSql(TokensText(args[0].first, args[0].second - 1))});
      return;
    }
    // The type and its comma go; the style (which only formats texts) too.
    edits_.push_back({t_[args[0].first].begin, t_[args[1].first].begin, ""});
    const size_t close = match_[k + 1];
    PgConversion(k, type, t_[args[1].second - 1].end, t_[close - 1].end);
  }

  // Rewrites the call at k whose value ends where [tailBegin, tailEnd) (the "As type"
  // or the style) begins: the name at k and that tail.
  void PgConversion(size_t k, const PgType& type, size_t tailBegin, size_t tailEnd) {
    std::string name, tail;
    switch (type.family) {
      case Family::kInteger:
        name = "korva_cast_int";
        tail = ", " + QuotedSql(type.name);
        break;
      case Family::kText:
        name = "korva_cast_text";
        tail = ", " + QuotedSql(type.name);
        break;
      case Family::kDateTime:
        name = "korva_datetime";
        break;
      case Family::kDate:
        name = "CAST(korva_datetime";
        tail = ") AS date";
        break;
      case Family::kNumber:
        name = "CAST";
        tail = " AS " + type.name;
        break;
    }
    Replace(k, name);
    if (tailBegin == tailEnd) {
      InsertAt(tailBegin, tail, 1);
    } else {
      // Blanks before the tail stay; the tail's own text is replaced.
      edits_.push_back({tailBegin, tailEnd, tail});
    }
  }

  // DateAdd(day, ..) -> DateAdd('day', ..): the date part is a word in T-SQL.
  void DatePartArgument(size_t k) {
    if (!FunctionCall(k, "DATEADD") && !FunctionCall(k, "DATEDIFF") && !FunctionCall(k, "DATEPART"))
      return;
    const auto args = Arguments(k + 1);
    if (args[0].second != args[0].first + 1 ||
        !((Is(args[0].first, Kind::Ident) && IsAlpha(Text(args[0].first)[0])) ||
          Is(args[0].first, Kind::String)))
      Fail(std::string(Text(k)) + " needs a date part such as day or month first", s_);
    if (Is(args[0].first, Kind::Ident)) Replace(args[0].first, QuotedSql(Text(args[0].first)));
  }

  // CharIndex(a, b) -> instr(b, a)
  void CharIndex(size_t k) {
    if (!FunctionCall(k, "CHARINDEX")) return;
    const size_t open = k + 1, close = match_[open];
    std::vector<std::pair<size_t, size_t>> args;  // first and one-past-last token
    size_t start = open + 1;
    for (size_t m = open + 1; m < close; ++m) {
      if (t_[m].kind == Kind::LParen) {
        m = match_[m];
      } else if (t_[m].kind == Kind::Comma) {
        args.emplace_back(start, m);
        start = m + 1;
      }
    }
    args.emplace_back(start, close);
    if (args.size() == 3)
      Fail("CharIndex with a start position (a third argument) is not supported", s_);
    if (args.size() != 2 || args[0].first == args[0].second || args[1].first == args[1].second)
      Fail("CharIndex needs two arguments", s_);
    Replace(k, target_ == TsqlTarget::kPostgres ? "strpos" : "instr");
    Edit swap{t_[args[0].first].begin, t_[args[1].second - 1].end, {}};
    swap.swap = true;
    swap.aEnd = t_[args[0].second - 1].end;
    swap.bBegin = t_[args[1].first].begin;
    edits_.push_back(std::move(swap));
  }

  // Cast(x As Int) -> Cast(x As Integer)
  void CastInt(size_t k) {
    if (!FunctionCall(k, "CAST")) return;
    const size_t close = match_[k + 1];
    if (close >= k + 4 && IsWord(close - 1, "INT") && IsWord(close - 2, "AS"))
      Replace(close - 1, InCaseOf(Text(close - 1), "Integer"));
  }

  // Select [Distinct] Top n ... -> Select [Distinct] ... LIMIT n, at the end of that select.
  void Top(size_t k) {
    if (!IsWord(k, "SELECT")) return;
    size_t top = k + 1;
    if (IsWord(top, "DISTINCT") || IsWord(top, "ALL")) ++top;
    if (!IsWord(top, "TOP")) return;
    size_t number, last;
    if (IsWholeNumber(top + 1)) {
      number = last = top + 1;
    } else if (Is(top + 1, Kind::LParen) && IsWholeNumber(top + 2) && match_[top + 1] == top + 3) {
      number = top + 2;
      last = top + 3;
    } else {
      Fail("TOP must be followed by a whole number", s_);
    }
    if (IsWord(last + 1, "PERCENT") || IsWord(last + 1, "WITH"))
      Fail("TOP with PERCENT or WITH TIES is not supported", s_);
    const size_t close = parent_[k] == kNone ? end_ : match_[parent_[k]];
    if (last + 1 >= close) Fail("TOP without a select list", s_);
    // SQLite's LIMIT ends the whole compound select, so TOP in a later arm would cut
    // the union, not its own select.
    for (size_t m = parent_[k] == kNone ? begin_ : parent_[k] + 1; m < k; ++m) {
      if (t_[m].kind == Kind::LParen)
        m = match_[m];
      else if (IsWord(m, "UNION") || IsWord(m, "EXCEPT") || IsWord(m, "INTERSECT"))
        Fail(
            "TOP in a later select of a UNION is not supported; write that select as a subquery: "
            "select * from (select top n ...) t",
            s_);
    }
    // Once TOP is gone these would read as part of the select's head.
    if (IsWord(last + 1, "TOP") || IsWord(last + 1, "DISTINCT") || IsWord(last + 1, "ALL"))
      Fail("TOP must stand right before the select list", s_);
    for (size_t m = last + 1; m < close; ++m) {
      if (t_[m].kind == Kind::LParen) {
        m = match_[m];
      } else if (IsWord(m, "UNION") || IsWord(m, "EXCEPT") || IsWord(m, "INTERSECT")) {
        Fail("TOP in a compound select is not supported", s_);
      } else if (IsWord(m, "SELECT")) {
        Fail("TOP in a select followed by another select is not supported", s_);
      }
    }
    // TOP's number is no operand: "Top 1 + a" selects +a, it adds nothing to 1.
    for (size_t m = top; m <= last; ++m) covered_[m] = top_[m] = true;
    // Drop the blanks before TOP with it, so "Select Top 1 *" becomes "Select *".
    size_t from = t_[top].begin;
    while (from > t_[top - 1].end && IsSpace(s_[from - 1])) --from;
    const size_t to = t_[last].end;
    const bool glue = from > 0 && !IsSpace(s_[from - 1]) && to < s_.size() && !IsSpace(s_[to]);
    edits_.push_back({from, to, glue ? " " : ""});
    InsertAt(t_[close - 1].end, " LIMIT " + std::string(Text(number)), 1);
  }

  // --- '+' between texts -> '||' ---------------------------------------------

  bool CanEndOperand(size_t k) const {
    switch (t_[k].kind) {
      case Kind::String:
      case Kind::Number:
      case Kind::QuotedIdent:
      case Kind::RParen:
        return true;
      case Kind::Ident:
        return IsWord(k, "END") || !IsKeyword(k);
      default:
        return false;
    }
  }

  Operand ParseOperand(size_t k, int depth) {
    Operand r;
    size_t j = k;
    while (IsOp(j, "+") || IsOp(j, "-") || IsOp(j, "~")) ++j;
    if (j >= end_) return r;
    switch (t_[j].kind) {
      case Kind::String:
        return {true, j + 1, true};
      case Kind::Number:
        return {true, j + 1, false};
      case Kind::LParen:
        return {true, match_[j] + 1, ParenIsText(j, depth)};
      case Kind::Ident:
        if (IsWord(j, "N") && Is(j + 1, Kind::String) && t_[j].end == t_[j + 1].begin)
          return {true, j + 2, true};  // N'text'
        if (IsWord(j, "CASE")) {
          if (caseEnd_[j] == kNone) return r;
          return {true, caseEnd_[j] + 1, false};
        }
        if (IsKeyword(j) && !((IsWord(j, "LEFT") || IsWord(j, "RIGHT")) && Is(j + 1, Kind::LParen)))
          return r;
        [[fallthrough]];
      case Kind::QuotedIdent: {
        size_t m = NameEnd(j);
        if (Is(m, Kind::LParen)) m = match_[m] + 1;  // a function call
        return {true, m, false};
      }
      default:
        return r;
    }
  }

  // The primary token of the operand starting at k (after unary signs).
  size_t Primary(size_t k) const {
    while (IsOp(k, "+") || IsOp(k, "-") || IsOp(k, "~")) ++k;
    return k;
  }

  Chain ParseChain(size_t k, int depth) {
    Chain c;
    Operand first = ParseOperand(k, depth);
    if (!first.ok) return c;
    c.ok = true;
    c.end = first.end;
    c.text = first.text;
    c.heads.emplace_back(k, Primary(k));
    while (IsOp(c.end, "+")) {
      Operand next = ParseOperand(c.end + 1, depth);
      if (!next.ok) {
        c.dangling = true;
        break;
      }
      c.pluses.push_back(c.end);
      c.heads.emplace_back(c.end + 1, Primary(c.end + 1));
      c.text = c.text || next.text;
      c.end = next.end;
    }
    return c;
  }

  // Whether the parenthesised expression opened at k is a text concatenation, such
  // as ('a' + b): then a '+' after it concatenates too.
  bool ParenIsText(size_t open, int depth) {
    if (parenText_[open] != 0) return parenText_[open] == 2;
    parenText_[open] = 1;
    const size_t close = match_[open];
    if (open + 1 < close && !IsWord(open + 1, "SELECT") && depth < kMaxNesting) {
      Chain c = ParseChain(open + 1, depth + 1);
      if (c.ok && !c.dangling && c.text && c.end == close) parenText_[open] = 2;
    }
    return parenText_[open] == 2;
  }

  void Concatenation(size_t k) {
    if (covered_[k]) return;
    if (k > begin_ && !top_[k - 1] && (CanEndOperand(k - 1) || t_[k - 1].kind == Kind::Dot))
      return;
    Chain c = ParseChain(k, 0);
    if (!c.ok) return;
    for (auto [from, to] : c.heads)
      for (size_t m = from; m <= to && m < end_; ++m) covered_[m] = true;
    if (c.pluses.empty() || c.dangling || !(c.text || functions_)) return;
    for (size_t p : c.pluses)
      if (handled_[p]) return;
    if (Pg()) {
      // '+' stays, with T-SQL's precedence: the schema's operators decide by the
      // values' types, as SQL Server does. A literal text is made citext, so that
      // '1' + 1 adds (a bare literal would be read as a number) and texts joined
      // with it still compare without regard to case.
      if (!c.text) return;
      for (size_t p : c.pluses) handled_[p] = true;
      for (auto [from, primary] : c.heads) {
        size_t last = primary;
        if (IsWord(primary, "N") && Is(primary + 1, Kind::String) &&
            t_[primary].end == t_[primary + 1].begin)
          last = primary + 1;
        else if (!Is(primary, Kind::String))
          continue;
        bool signs = false;
        for (size_t m = from; m < primary; ++m) signs = signs || !IsOp(m, "+");
        if (signs) continue;
        for (size_t m = from; m < primary; ++m) Replace(m, "");  // a unary '+' does nothing
        InsertAt(t_[primary].begin, "CAST(");
        InsertAt(t_[last].end, " AS citext)");
      }
      return;
    }
    // '||' binds tighter than any operator in SQLite, '+' only as tight as '-' in
    // T-SQL; next to these the grouping would change.
    static constexpr std::string_view kTight[] = {"*", "/", "%", "-", "+", "&", "|", "^"};
    for (size_t m : {k > begin_ ? k - 1 : kNone, c.end < end_ ? c.end : kNone}) {
      if (m == kNone) continue;
      for (std::string_view op : kTight)
        if (IsOp(m, op)) {
          if (!c.text) return;  // arithmetic among its neighbours, as written
          Fail("Cannot translate a text concatenation next to the operator '" + std::string(op) +
                   "'",
               s_);
        }
    }
    if (functions_) {
      // Numbers alone add up as they are; anything else is decided by the values.
      bool numbers = true;
      for (auto [from, primary] : c.heads) numbers = numbers && Is(primary, Kind::Number);
      if (numbers) return;
      InsertAt(t_[k].begin, [&] {
        std::string calls;
        for (size_t i = 0; i < c.pluses.size(); ++i) calls += "korva_add(";
        return calls;
      }());
      for (size_t i = 0; i < c.pluses.size(); ++i) {
        handled_[c.pluses[i]] = true;
        Replace(c.pluses[i], i == 0 ? ", " : "), ");
      }
      InsertAt(t_[c.end - 1].end, ")");
      return;
    }
    for (size_t p : c.pluses) {
      handled_[p] = true;
      Replace(p, "||");
    }
  }

  // --- output -----------------------------------------------------------------

  std::string RenderRange(size_t lo, size_t hi, size_t& idx, bool top) const {
    std::string out;
    size_t pos = lo;
    while (idx < edits_.size()) {
      const Edit& e = edits_[idx];
      if (!top && e.begin >= hi) break;
      if (e.begin < pos || (!top && e.end > hi))
        throw std::logic_error("TsqlTranslator: overlapping rewrites");
      out.append(s_.substr(pos, e.begin - pos));
      ++idx;
      if (e.swap) {
        std::string a = RenderRange(e.begin, e.aEnd, idx, false);
        std::string b = RenderRange(e.bBegin, e.end, idx, false);
        out += b;
        out.append(s_.substr(e.aEnd, e.bBegin - e.aEnd));
        out += a;
      } else {
        out += e.text;
      }
      pos = e.end;
    }
    out.append(s_.substr(pos, hi - pos));
    return out;
  }

  std::string Render() {
    if (edits_.empty()) return std::string(s_);
    std::stable_sort(edits_.begin(), edits_.end(), [](const Edit& x, const Edit& y) {
      if (x.begin != y.begin) return x.begin < y.begin;
      const bool xEmpty = x.begin == x.end, yEmpty = y.begin == y.end;
      if (xEmpty != yEmpty) return xEmpty;  // an insertion goes before what starts there
      if (xEmpty) return x.rank < y.rank;
      return x.end > y.end;  // outer before inner
    });
    size_t idx = 0;
    return RenderRange(0, s_.size(), idx, true);
  }

  std::string_view s_;
  bool functions_;        // the connection has the T-SQL function layer
  TsqlTarget target_;
  std::vector<Token> t_;  // significant tokens only
  std::vector<std::pair<size_t, size_t>> segments_;
  size_t begin_ = 0, end_ = 0;  // the statement being translated
  std::vector<size_t> match_, parent_, caseEnd_;
  std::vector<int> depth_;
  std::vector<signed char> parenText_;
  std::vector<bool> covered_, handled_;
  std::vector<bool> top_;  // TOP and its number, gone from the output
  std::vector<Edit> edits_;
};

}  // namespace

TsqlTranslation TranslateForSqlite(std::string_view tsql, SqliteTarget target) {
  return Translator(tsql, TsqlTarget::kSqlite, target == SqliteTarget::WithTsqlFunctions).Run();
}

TsqlTranslation TranslateTsql(std::string_view tsql, TsqlTarget target) {
  // PostgreSQL's schema has the T-SQL functions (schema/postgres.sql).
  return Translator(tsql, target, target == TsqlTarget::kPostgres).Run();
}

namespace {

// The shape of `sql`: every string literal's contents replaced by 0x01, its index
// and 0x02; the contents (as written, quotes still doubled) go to `contents`.
// False when the text already holds a marker byte; Lex refuses untokenisable text.
bool Shape(std::string_view sql, std::string& shape, std::vector<std::string_view>& contents) {
  if (sql.find_first_of("\x01\x02") != std::string_view::npos) return false;
  shape.reserve(sql.size());
  size_t copied = 0;
  for (const Token& t : Lex(sql)) {
    if (t.kind != Kind::String) continue;
    shape.append(sql.substr(copied, t.begin + 1 - copied));
    shape += '\x01';
    shape += std::to_string(contents.size());
    shape += '\x02';
    contents.push_back(sql.substr(t.begin + 1, t.end - t.begin - 2));
    copied = t.end - 1;  // the closing quote
  }
  shape.append(sql.substr(copied));
  return true;
}

// The translated shape with each literal's contents put back. False when a marker
// is not one Shape wrote.
bool Unshape(std::string_view translated, const std::vector<std::string_view>& contents,
             std::string& out) {
  out.reserve(translated.size() + 16 * contents.size());
  size_t i = 0;
  while (i < translated.size()) {
    const size_t marker = translated.find('\x01', i);
    if (marker == std::string_view::npos) break;
    out.append(translated.substr(i, marker - i));
    const size_t close = translated.find('\x02', marker);
    if (close == std::string_view::npos || close == marker + 1) return false;
    size_t index = 0;
    for (size_t k = marker + 1; k < close; ++k) {
      if (!IsDigit(translated[k]) || index > contents.size()) return false;
      index = index * 10 + static_cast<size_t>(translated[k] - '0');
    }
    if (index >= contents.size()) return false;
    out.append(contents[index]);
    i = close + 1;
  }
  out.append(translated.substr(std::min(i, translated.size())));
  return true;
}

}  // namespace

TsqlTranslation TTranslationCache::Fresh(std::string_view tsql) const {
  return target_ == TsqlTarget::kSqlite ? TranslateForSqlite(tsql, functions_)
                                        : TranslateTsql(tsql, target_);
}

TsqlTranslation TTranslationCache::Translate(std::string_view tsql) {
  std::string shape;
  std::vector<std::string_view> contents;
  try {
    if (!Shape(tsql, shape, contents)) return Fresh(tsql);
  } catch (const Exception&) {
    return Fresh(tsql);  // raises the translator's own message
  }
  auto hit = shapes_.find(shape);
  if (hit == shapes_.end()) {
    TsqlTranslation t;
    try {
      t = Fresh(shape);
    } catch (const Exception&) {
      return Fresh(tsql);
    }
    if (t.isProcedureCall) return Fresh(tsql);
    if (shapes_.size() >= limit_) shapes_.clear();
    hit = shapes_.emplace(std::move(shape), std::move(t.sql)).first;
  }
  TsqlTranslation out;
  if (!Unshape(hit->second, contents, out.sql)) return Fresh(tsql);
  return out;
}

std::vector<std::string> SplitStatements(std::string_view sql) {
  std::vector<std::string> pieces;
  size_t start = 0;
  bool blank = true;
  auto flush = [&](size_t end) {
    std::string piece = Trim(sql.substr(start, end - start));
    if (!blank && !piece.empty()) pieces.push_back(std::move(piece));
    blank = true;
  };
  for (const Token& t : Lex(sql)) {
    if (t.kind == Kind::Semicolon) {
      flush(t.begin);
      start = t.end;
    } else if (Significant(t)) {
      blank = false;
    }
  }
  flush(sql.size());
  return pieces;
}

std::string BindProcedureArgs(std::string_view body, const std::vector<std::string>& args) {
  std::string out;
  size_t pos = 0;
  for (const Token& t : Lex(body)) {
    if (t.kind != Kind::Op || t.begin < pos || body[t.begin] != '?') continue;
    size_t digitsEnd = t.end;
    while (digitsEnd < body.size() && IsDigit(body[digitsEnd])) ++digitsEnd;
    if (digitsEnd == t.end) continue;  // a plain '?' stays
    const std::string_view digits = body.substr(t.end, digitsEnd - t.end);
    size_t index = 0;
    for (char c : digits) {
      index = index * 10 + static_cast<size_t>(c - '0');
      if (index > args.size()) break;  // no overflow on long digit runs
    }
    if (index == 0 || index > args.size())
      throw Exception(
          Format("The procedure body refers to argument ?%s, but the call passes %d "
                 "argument(s)",
                 digits, args.size()));
    out.append(body.substr(pos, t.begin - pos));
    out += QuotedSql(args[index - 1]);
    pos = digitsEnd;
  }
  out.append(body.substr(pos));
  return out;
}

std::string OdbcParameterMarkers(std::string_view sql, int* count) {
  auto isNameChar = [](char c) { return IsAlpha(c) || IsDigit(c) || c == '_'; };
  std::string out;
  size_t pos = 0;
  int markers = 0;
  for (const Token& t : Lex(sql)) {
    if (t.kind != Kind::Op || t.begin < pos || sql[t.begin] != ':') continue;
    if (t.begin > 0 && sql[t.begin - 1] == ':') continue;  // "::" is no marker
    size_t nameEnd = t.end;
    while (nameEnd < sql.size() && isNameChar(sql[nameEnd])) ++nameEnd;
    if (nameEnd == t.end) continue;
    out.append(sql.substr(pos, t.begin - pos));
    out += '?';
    pos = nameEnd;
    ++markers;
  }
  out.append(sql.substr(pos));
  if (count) *count = markers;
  return out;
}

}  // namespace korva
