// Date-times are doubles counting days from 1899-12-30 (0.0 is that midnight); the
// fraction is the time of day. Dates go to the database as "yyyy-mm-dd"; where a
// date-and-time text is needed it is "yyyy-mm-dd hh:nn:ss", which every engine parses.
#pragma once

#include <string>
#include <string_view>

namespace korva {

using TDateTime = double;

struct DateParts {
  int year = 1899, month = 12, day = 30;
  int hour = 0, minute = 0, second = 0, msec = 0;
};

// Raises Exception for a date that does not exist (month 13, 30 February, ...).
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeDateTime(const DateParts& parts);
DateParts DecodeDateTime(TDateTime value);

TDateTime Now();
TDateTime Today();

std::string FormatDate(TDateTime value);      // "yyyy-mm-dd"
std::string FormatDateTime(TDateTime value);  // "yyyy-mm-dd hh:nn:ss"

// Reads "yyyy-mm-dd" with an optional " hh:nn[:ss[.fff]]" (or 'T' before the time);
// '/' is accepted in place of '-'. Raises Exception on anything else.
TDateTime ParseDateTime(std::string_view text);
// As ParseDateTime, but returns false instead of raising.
bool TryParseDateTime(std::string_view text, TDateTime& value);

}  // namespace korva
