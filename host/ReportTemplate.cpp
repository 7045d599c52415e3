/*
 * Parses a line-based report template into a TReportTemplate holding a page size and a list of
 * positioned elements, then fills each element's text from field and parameter maps. Tokenize
 * splits each line, the first token picks the element kind, and a TLineReader reads the remaining
 * tokens in a fixed order. Any mismatch or leftover token throws EHostError with a "file:line"
 * prefix. The current font carries across lines: a font line changes it for every element read
 * after it. FillReportTexts returns one string per element, in the order of form.elements.
 */
#include "host/ReportTemplate.h"

#include <cctype>
#include <cmath>
#include <sstream>

#include "common/Strings.h"

namespace korva::host {
namespace {

// More columns than this cannot hold a readable name on any page.
constexpr int kMaxColumns = 100;

// ---- reading a template -----------------------------------------------------

struct TToken {
  std::string text;
  // Set for tokens written in double quotes, so Number and Word reject them even when the text
  // matches; for example "12" is not a number.
  bool quoted = false;
};

// Splits a line into bare words and quoted strings, and a # outside quotes ends the line. Inside
// quotes a backslash takes the next character literally, so "a\"b" gives a"b. A bare word runs to
// the next whitespace, so a#b or x"y stay one token.
std::vector<TToken> Tokenize(const std::string& line, const std::string& where) {
  std::vector<TToken> tokens;
  size_t i = 0;
  while (i < line.size()) {
    const unsigned char c = static_cast<unsigned char>(line[i]);
    if (std::isspace(c)) {
      ++i;
    } else if (c == '#') {
      break;
    } else if (c == '"') {
      TToken token{"", true};
      ++i;
      bool closed = false;
      while (i < line.size()) {
        if (line[i] == '\\' && i + 1 < line.size()) {
          token.text += line[i + 1];
          i += 2;
        } else if (line[i] == '"') {
          ++i;
          closed = true;
          break;
        } else {
          token.text += line[i++];
        }
      }
      if (!closed) throw EHostError(where + ": unclosed quotation");
      tokens.push_back(std::move(token));
    } else {
      TToken token;
      while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])))
        token.text += line[i++];
      tokens.push_back(std::move(token));
    }
  }
  return tokens;
}

// Consumes tokens left to right; each reading method takes one token on success, and where_
// prefixes every error.
class TLineReader {
 public:
  TLineReader(std::vector<TToken> tokens, std::string where)
      : tokens_(std::move(tokens)), where_(std::move(where)) {}

  double Number(const char* what) {
    const TToken& token = Next(what);
    try {
      size_t used = 0;
      // The check used == size rejects trailing characters such as "12mm"; stod throwing on no
      // digits or out of range ends in the same error.
      const double value = std::stod(token.text, &used);
      // "nan" and "inf" read as numbers too, but no form can be drawn with them.
      if (!token.quoted && used == token.text.size() && std::isfinite(value)) return value;
    } catch (const std::exception&) {
    }
    throw EHostError(where_ + ": " + what + " must be a number, not '" + token.text + "'");
  }
  std::string Quoted(const char* what) {
    const TToken& token = Next(what);
    if (!token.quoted) throw EHostError(where_ + ": " + what + " must be in double quotes");
    return token.text;
  }
  // The bare word `word` when it comes next.
  bool Word(const char* word) {
    // Unlike Number and Quoted, it neither consumes nor throws on a mismatch, so optional keywords
    // can be tested.
    if (pos_ < tokens_.size() && !tokens_[pos_].quoted && tokens_[pos_].text == word) {
      ++pos_;
      return true;
    }
    return false;
  }
  bool AtEnd() const { return pos_ >= tokens_.size(); }
  // Called after an element's last field so that extra tokens are an error rather than ignored.
  void End() {
    if (!AtEnd()) throw EHostError(where_ + ": unexpected '" + tokens_[pos_].text + "'");
  }
  const std::string& Where() const { return where_; }

 private:
  const TToken& Next(const char* what) {
    if (AtEnd()) throw EHostError(where_ + ": " + what + " is missing");
    return tokens_[pos_++];
  }

  std::vector<TToken> tokens_;
  std::string where_;
  size_t pos_ = 0;
};

// A4 landscape gives width 297 and height 210; the positive-size check runs after the swap, so
// explicit sizes are validated too.
void ReadPage(TLineReader& in, TReportTemplate& page) {
  if (in.Word("A4")) {
    page.pageWidth = 210, page.pageHeight = 297;
  } else if (in.Word("A5")) {
    page.pageWidth = 148, page.pageHeight = 210;
  } else {
    page.pageWidth = in.Number("page width");
    page.pageHeight = in.Number("page height");
  }
  if (in.Word("landscape")) std::swap(page.pageWidth, page.pageHeight);
  if (page.pageWidth <= 0 || page.pageHeight <= 0)
    throw EHostError(in.Where() + ": the page needs a positive size");
}

}  // namespace

TReportTemplate ParseReportTemplate(const std::string& text, const std::string& fileName) {
  TReportTemplate page;
  // Applies to elements that come before any font line.
  std::string font = "WenQuanYi Zen Hei";
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    // The byte-order mark is stripped only from the first line.
    if (number == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);  // BOM
    // Drops the CR of CRLF files so the last token does not end in it.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string where = fileName + ":" + std::to_string(number);
    std::vector<TToken> tokens = Tokenize(line, where);
    // Blank and comment-only lines are skipped but still counted, so reported line numbers match
    // the file.
    if (tokens.empty()) continue;
    const std::string keyword = tokens.front().text;
    tokens.erase(tokens.begin());
    TLineReader in(std::move(tokens), where);
    TReportElement e;
    e.line = number;
    using K = TReportElement::Kind;
    if (keyword == "page") {
      ReadPage(in, page);
      in.End();
      continue;
    }
    if (keyword == "font") {
      font = in.Quoted("font family");
      in.End();
      continue;
    }
    if (keyword == "text" || keyword == "textbox") {
      e.kind = keyword == "text" ? K::Text : K::TextBox;
      e.x = in.Number("x");
      e.y = in.Number("y");
      if (e.kind == K::TextBox) {
        e.w = in.Number("width");
        e.h = in.Number("height");
      }
      e.size = in.Number("text size");
      // The optional bold must come between the size and the quoted text.
      e.bold = in.Word("bold");
      e.text = in.Quoted("text");
    } else if (keyword == "line" || keyword == "box" || keyword == "barcode" ||
               keyword == "photo") {
      e.kind = keyword == "line"      ? K::Line
               : keyword == "box"     ? K::Box
               : keyword == "barcode" ? K::Barcode
                                      : K::Photo;
      e.x = in.Number("x");
      e.y = in.Number("y");
      e.w = in.Number(e.kind == K::Line ? "x2" : "width");
      e.h = in.Number(e.kind == K::Line ? "y2" : "height");
      if (e.kind == K::Barcode) e.text = in.Quoted("bar code data");
    } else if (keyword == "items") {
      e.kind = K::Items;
      e.x = in.Number("x");
      e.y = in.Number("y");
      e.w = in.Number("width");
      e.size = in.Number("text size");
      // Columns and height are optional and positional, so a height can only be given after a
      // column count.
      if (!in.AtEnd()) {
        // Checked before it becomes an int: a count beyond int's range has no value.
        const double columns = in.Number("columns");
        if (columns < 1) throw EHostError(where + ": columns must be at least 1");
        if (columns > kMaxColumns)
          throw EHostError(where + ": at most " + std::to_string(kMaxColumns) + " columns");
        // The cast truncates, so 2.7 gives 2 columns.
        e.columns = static_cast<int>(columns);
      }
      if (!in.AtEnd()) e.h = in.Number("height");
      if (e.h < 0) throw EHostError(where + ": the height must not be negative");
    } else {
      throw EHostError(where + ": unknown element '" + keyword + "'");
    }
    in.End();
    // This check runs for every kind, including those that never read a size.
    if (e.size <= 0) throw EHostError(where + ": the text size must be positive");
    e.font = font;
    page.elements.push_back(std::move(e));
  }
  return page;
}

// Fields are matched by the trimmed, lower-cased name as given, while parameter names are
// lower-cased here. A field wins over a parameter of the same name.
std::vector<std::string> FillReportTexts(const TReportTemplate& form,
                                         const std::map<std::string, std::string>& fields,
                                         const std::map<std::string, std::string>& params,
                                         const std::string& fileName) {
  std::map<std::string, std::string> lowerParams;
  // When two parameters differ only in case, the one later in map order overwrites the other.
  for (const auto& [name, value] : params) lowerParams[LowerCaseAscii(name)] = value;
  const auto lookup = [&](const std::string& name, std::string& value) {
    const std::string key = LowerCaseAscii(Trim(name));
    if (auto f = fields.find(key); f != fields.end()) {
      value = f->second;
      return true;
    }
    if (auto p = lowerParams.find(key); p != lowerParams.end()) {
      value = p->second;
      return true;
    }
    return false;
  };
  std::vector<std::string> texts;
  texts.reserve(form.elements.size());
  for (const TReportElement& e : form.elements) {
    try {
      texts.push_back(FillPlaceholders(e.text, lookup));
    } catch (const EHostError& error) {
      // Rethrows with the file name and the element's template line so the failing placeholder can
      // be located.
      throw EHostError(fileName + ":" + std::to_string(e.line) + ": " + error.Message());
    }
  }
  return texts;
}

}  // namespace korva::host
