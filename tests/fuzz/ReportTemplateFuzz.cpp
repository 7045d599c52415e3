// libFuzzer target for the report templates: the input is a template's text, up to
// a NUL byte, and after it the text every field of the visit holds. The template is
// read and its texts filled as a print does before drawing. A template may be refused
// with korva::Exception (EHostError naming the line); a crash, a sanitizer report or a
// foreign exception is a fault, and so is a template read into something the drawing
// cannot take (a page or a number that is not finite, a text size that is not
// positive, no columns) or a filling that expands a field's own braces again.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <string>

#include "common/Exceptions.h"
#include "host/ReportTemplate.h"

namespace {

void Fail(const char* what, int line) {
  std::fprintf(stderr, "%s (template line %d)\n", what, line);
  std::abort();
}

bool Sane(double v) { return std::isfinite(v); }

void Check(const korva::host::TReportTemplate& form) {
  if (!Sane(form.pageWidth) || !Sane(form.pageHeight) || form.pageWidth <= 0 ||
      form.pageHeight <= 0)
    Fail("page size out of range", 0);
  for (const korva::host::TReportElement& e : form.elements) {
    if (!Sane(e.x) || !Sane(e.y) || !Sane(e.w) || !Sane(e.h)) Fail("coordinate out of range", e.line);
    if (!Sane(e.size) || e.size <= 0) Fail("text size out of range", e.line);
    if (e.columns < 1 || e.columns > 100) Fail("columns out of range", e.line);
    if (e.line < 1) Fail("no template line", e.line);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4096) return 0;
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::size_t nul = input.find('\0');
  const std::string text = input.substr(0, nul);
  const std::string value = nul == std::string::npos ? "{Name}" : input.substr(nul + 1);
  // The fields of the registration form and of the re-check notices.
  std::map<std::string, std::string> fields;
  for (const char* name : {"barid", "name", "sex", "birthday", "noofidcard", "nameofunits",
                           "careername", "hazardname", "firstbarid", "testid", "regdate",
                           "registerman", "contractcode", "selitemcodes", "testlabel",
                           "itemnames", "printdate"})
    fields[name] = value;
  const std::map<std::string, std::string> params = {{"BarID", value}, {"Recipient", value}};
  try {
    const korva::host::TReportTemplate form =
        korva::host::ParseReportTemplate(text, "fuzz.pdc");
    Check(form);
    const std::vector<std::string> texts =
        korva::host::FillReportTexts(form, fields, params, "fuzz.pdc");
    if (texts.size() != form.elements.size()) Fail("texts and elements differ in number", 0);
    for (std::size_t i = 0; i < texts.size(); ++i) {
      const std::string& t = form.elements[i].text;
      // Without braces a text is printed as it stands.
      if (t.find_first_of("{}") == std::string::npos && texts[i] != t)
        Fail("a text without fields changed", form.elements[i].line);
      // "{BarID}" alone is the field's value as it stands, braces and all.
      if (t == "{BarID}" && texts[i] != value) Fail("a field's value was filled again", form.elements[i].line);
    }
  } catch (const korva::Exception&) {
  } catch (const std::exception& e) {
    std::fprintf(stderr, "foreign exception: %s\n", e.what());
    std::abort();
  }
  return 0;
}
