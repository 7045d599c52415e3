#include "common/Format.h"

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

std::string FloatToFixed(double value, int decimals) {
  if (!std::isfinite(value)) throw Exception("Invalid floating point value");
  char buf[512];
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
  if (res.ec != std::errc()) throw Exception("Floating point value out of range");
  std::string text(buf, res.ptr);
  if (text == "-0" || text.find_first_not_of("-0.") == std::string::npos) {
    if (text[0] == '-') text.erase(0, 1);  // no "-0.00"
  }
  return text;
}

}  // namespace korva
