// Text helpers with the system's rules: trimming removes characters of code 32 or
// lower; upper-casing and case-insensitive comparison touch only ASCII letters, so
// Chinese text compares byte for byte.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korva {

std::string Trim(std::string_view text);
std::string UpperCaseAscii(std::string_view text);
std::string LowerCaseAscii(std::string_view text);
bool SameTextAscii(std::string_view a, std::string_view b);
// <0, 0 or >0 as a and b compare after upper-casing ASCII letters.
int CompareTextAscii(std::string_view a, std::string_view b);
// Splits on `separator`; empty pieces are kept except a trailing one.
std::vector<std::string> SplitList(std::string_view text, char separator);
// Number of characters of UTF-8 text (a malformed byte counts as one).
size_t Utf8Length(std::string_view text);

}  // namespace korva
