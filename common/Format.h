// Message and SQL templates.
//
// Specifiers: "%s" text, "%d" integer, "%f" fixed point (two decimals unless a
// precision is given, '.' always), "%%" a percent sign. "%N:x" takes argument N
// (counted from 0) and continues from N+1, so "%0:s" and "%000:s" repeat the first
// argument. An optional '-', width and ".precision" may stand between '%' (or the
// index) and the type letter. A specifier whose argument is missing or of the wrong
// kind raises an Exception naming the template; nothing is read out of bounds.
//
// FormatSQL additionally tracks the single-quoted literals of the template: an
// argument that lands inside one has every ' doubled, so text values are stored as
// given. Arguments outside literals (table names, conditions) pass unchanged. An
// argument holding a NUL character is refused.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

namespace korva {

class FormatArg {
 public:
  FormatArg(std::string_view s) : value_(std::string(s)) {}
  FormatArg(const std::string& s) : value_(s) {}
  FormatArg(const char* s) : value_(std::string(s ? s : "")) {}
  template <class I, std::enable_if_t<std::is_integral_v<I>, int> = 0>
  FormatArg(I i) : value_(static_cast<std::int64_t>(i)) {}
  FormatArg(double d) : value_(d) {}

  const std::variant<std::string, std::int64_t, double>& Value() const { return value_; }

 private:
  std::variant<std::string, std::int64_t, double> value_;
};

std::string FormatArgs(std::string_view tmpl, std::span<const FormatArg> args);
std::string FormatSQLArgs(std::string_view tmpl, std::span<const FormatArg> args);

template <class... A>
std::string Format(std::string_view tmpl, const A&... args) {
  if constexpr (sizeof...(A) == 0) {
    return FormatArgs(tmpl, {});
  } else {
    const FormatArg list[] = {FormatArg(args)...};
    return FormatArgs(tmpl, list);
  }
}

template <class... A>
std::string FormatSQL(std::string_view tmpl, const A&... args) {
  if constexpr (sizeof...(A) == 0) {
    return FormatSQLArgs(tmpl, {});
  } else {
    const FormatArg list[] = {FormatArg(args)...};
    return FormatSQLArgs(tmpl, list);
  }
}

// `text` as an SQL string literal: quotes around it, each ' inside doubled.
// Refuses a NUL character.
std::string QuotedSql(std::string_view text);

// Fixed-point text with `decimals` decimals and '.' whatever the locale, rounded half
// away from zero (0.125 -> "0.13"; 2.675, stored as 2.67499..., -> "2.67").
std::string FloatToFixed(double value, int decimals = 2);

}  // namespace korva
