#include "common/Format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "common/Exceptions.h"

namespace korva {
namespace {

[[noreturn]] void Invalid(std::string_view tmpl) {
  throw Exception("Format '" + std::string(tmpl) + "' invalid or incompatible with argument");
}

void CheckNoNul(std::string_view text) {
  if (text.find('\0') != std::string_view::npos)
    throw Exception("SQL value contains a NUL character");
}

std::string Doubled(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  for (char c : text) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out;
}

std::string Pad(std::string text, int width, bool left) {
  if (width > 0 && static_cast<int>(text.size()) < width) {
    const size_t fill = static_cast<size_t>(width) - text.size();
    if (left)
      text.append(fill, ' ');
    else
      text.insert(0, fill, ' ');
  }
  return text;
}

std::string Render(std::string_view tmpl, const FormatArg& arg, char type, int prec) {
  const auto& v = arg.Value();
  switch (type) {
    case 's':
      if (auto s = std::get_if<std::string>(&v)) return prec >= 0 ? s->substr(0, prec) : *s;
      break;
    case 'd':
      if (auto i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
      break;
    case 'f':
      if (auto d = std::get_if<double>(&v)) return FloatToFixed(*d, prec >= 0 ? prec : 2);
      break;
  }
  Invalid(tmpl);
}

std::string FormatImpl(std::string_view tmpl, std::span<const FormatArg> args, bool sql) {
  std::string out;
  out.reserve(tmpl.size() + 16 * args.size());
  size_t next = 0;
  bool inQuote = false;
  for (size_t i = 0; i < tmpl.size(); ++i) {
    char c = tmpl[i];
    if (c != '%') {
      if (c == '\'') inQuote = !inQuote;
      out += c;
      continue;
    }
    if (++i >= tmpl.size()) Invalid(tmpl);
    if (tmpl[i] == '%') {
      out += '%';
      continue;
    }
    auto readNumber = [&](int& value) {
      size_t start = i;
      value = 0;
      while (i < tmpl.size() && tmpl[i] >= '0' && tmpl[i] <= '9') {
        if (value > 100000) Invalid(tmpl);
        value = value * 10 + (tmpl[i] - '0');
        ++i;
      }
      return i > start;
    };
    int number = 0;
    size_t mark = i;
    if (readNumber(number) && i < tmpl.size() && tmpl[i] == ':') {
      next = static_cast<size_t>(number);
      ++i;
    } else {
      i = mark;
    }
    bool left = false;
    if (i < tmpl.size() && tmpl[i] == '-') {
      left = true;
      ++i;
    }
    int width = 0;
    readNumber(width);
    int prec = -1;
    if (i < tmpl.size() && tmpl[i] == '.') {
      ++i;
      if (!readNumber(prec)) Invalid(tmpl);
    }
    if (i >= tmpl.size()) Invalid(tmpl);
    char type = static_cast<char>(tmpl[i] | 0x20);
    if (type != 's' && type != 'd' && type != 'f') Invalid(tmpl);
    if (next >= args.size()) Invalid(tmpl);
    std::string text = Pad(Render(tmpl, args[next++], type, prec), width, left);
    if (sql) {
      CheckNoNul(text);
      if (inQuote) text = Doubled(text);
    }
    out += text;
  }
  return out;
}

}  // namespace

std::string FormatArgs(std::string_view tmpl, std::span<const FormatArg> args) {
  return FormatImpl(tmpl, args, false);
}

std::string FormatSQLArgs(std::string_view tmpl, std::span<const FormatArg> args) {
  return FormatImpl(tmpl, args, true);
}

std::string QuotedSql(std::string_view text) {
  CheckNoNul(text);
  std::string out;
  out.reserve(text.size() + 2);
  out += '\'';
  out += Doubled(text);
  out += '\'';
  return out;
}

// The workstation rounds half away from zero (0.125 -> "0.13"), which printf and
// to_chars do not (they round exact ties to even). The value is written out in
// full first - a double has at most 53 - exponent fractional binary digits, and as
// many decimal ones - and that exact decimal text is rounded. So only exact ties
// differ from printf: 2.675 is really 2.67499999999999982..., and gives "2.67"
// as printf does; 1.005 gives "1.00".
std::string FloatToFixed(double value, int decimals) {
  if (!std::isfinite(value)) throw Exception("Invalid floating point value");
  if (decimals < 0) decimals = 0;
  int exponent = 0;
  std::frexp(value, &exponent);
  const int exact = std::max(decimals, 53 - exponent);
  std::string text(static_cast<size_t>(exact) + 320, '\0');  // sign, 309 digits, point
  auto res = std::to_chars(text.data(), text.data() + text.size(), value,
                           std::chars_format::fixed, exact);
  if (res.ec != std::errc()) throw Exception("Floating point value out of range");
  text.resize(static_cast<size_t>(res.ptr - text.data()));
  if (exact > decimals) {
    const size_t point = text.find('.');
    const size_t firstDropped = point + 1 + static_cast<size_t>(decimals);
    const bool up = text[firstDropped] >= '5';
    text.erase(decimals == 0 ? point : firstDropped);
    if (up) {  // add one unit of the last kept digit to the magnitude
      size_t i = text.size();
      while (i > 0) {
        char& d = text[i - 1];
        if (d == '.') {
          --i;
        } else if (d == '9') {
          d = '0';
          --i;
        } else if (d == '-') {
          break;
        } else {
          ++d;
          break;
        }
      }
      // One character through an iterator: GCC 12 at -O3 reports a false overlap
      // (-Wrestrict) for the insert of a C string here.
      if (i == 0 || text[i - 1] == '-')
        text.insert(text.begin() + static_cast<std::ptrdiff_t>(i), '1');
    }
  }
  if (text.find_first_not_of("-0.") == std::string::npos && text[0] == '-')
    text.erase(0, 1);  // no "-0.00"
  return text;
}

}  // namespace korva
