// Report templates (".pdc", the text format of host/reports/README.md): reading one
// into elements, and filling its texts for one visit. No drawing and no database
// here; the print service (host/PrintService.h) reads the visit and draws the form.
//
// Every failure raises EHostError naming the template file and line: a line that
// cannot be read, a number that is not one ("nan" and "inf" are not), more than 100
// columns, a field the visit does not have.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "host/HostDb.h"

namespace korva::host {

// One element of a template, its coordinates in millimetres from the page's top
// left corner and its text sizes in points.
struct TReportElement {
  enum class Kind { Text, TextBox, Line, Box, Barcode, Photo, Items };
  Kind kind = Kind::Text;
  double x = 0, y = 0, w = 0, h = 0;  // Line: from (x, y) to (w, h)
  double size = 10;
  bool bold = false;
  int columns = 1;    // Items
  std::string font;   // family in force at this element
  std::string text;   // with its {Field} placeholders
  int line = 0;       // in the template file
};

struct TReportTemplate {
  double pageWidth = 210, pageHeight = 297;  // millimetres
  std::vector<TReportElement> elements;
};

// Reads the text of a template; `fileName` only names it in error messages.
TReportTemplate ParseReportTemplate(const std::string& text, const std::string& fileName);

// Replaces every {Name} of `text` by lookup(Name); "{{" and "}}" stand for single
// braces. An unknown name (lookup returning false) raises EHostError.
template <class Lookup>
std::string FillPlaceholders(const std::string& text, Lookup lookup);

// The texts of `form`'s elements, in order, each with its {Field}s filled: first from
// `fields` (keyed by lower-case name), then from `params` (any case); a name matches
// regardless of case and of blanks around it. An unknown field raises EHostError
// "<fileName>:<line>: Unknown field {Name} in the template".
std::vector<std::string> FillReportTexts(const TReportTemplate& form,
                                         const std::map<std::string, std::string>& fields,
                                         const std::map<std::string, std::string>& params,
                                         const std::string& fileName);

// ---- inline ----------------------------------------------------------------

template <class Lookup>
std::string FillPlaceholders(const std::string& text, Lookup lookup) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if ((c == '{' || c == '}') && i + 1 < text.size() && text[i + 1] == c) {
      out += c;
      ++i;
    } else if (c == '{') {
      const size_t end = text.find('}', i);
      if (end == std::string::npos)
        throw EHostError("Unclosed placeholder in \"" + text + "\"");
      const std::string name = text.substr(i + 1, end - i - 1);
      std::string value;
      if (!lookup(name, value)) throw EHostError("Unknown field {" + name + "} in the template");
      out += value;
      i = end;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace korva::host
