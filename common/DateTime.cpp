/*
 * Converts between date-times held as day counts from 1899-12-30 and calendar parts through
 * integer day arithmetic on the proleptic Gregorian calendar. EncodeDateTime validates the parts
 * and joins the day number and the time fraction; DecodeDateTime splits them again, rounding to
 * milliseconds. The format and parse functions are built on these two.
 */
#include "common/DateTime.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "common/Exceptions.h"

namespace korva {
namespace {

// Days between 1970-01-01 and the given civil date (proleptic Gregorian).
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
  // Counting years from March puts the leap day at the end of the year. For 1970-01-01: y becomes
  // 1969, era 4, yoe 369, doy 306, doe 135080, and 4*146097 + 135080 - 719468 = 0.
  y -= m <= 2;
  // Subtracting 399 makes the division round down for negative years.
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

void CivilFromDays(long long z, int& y, int& m, int& d) {
  z += 719468;
  // As above, rounds down so that days before year 0 fall into the right 400-year era.
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long yy = static_cast<long long>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yy + (m <= 2));
}

constexpr long long kEpochOffset = 25569;  // 1970-01-01 as a day count from 1899-12-30

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

}  // namespace

TDateTime EncodeDateTime(const DateParts& p) {
  if (p.year < 1 || p.year > 9999 || p.month < 1 || p.month > 12 || p.day < 1 ||
      p.day > DaysInMonth(p.year, p.month) || p.hour < 0 || p.hour > 23 || p.minute < 0 ||
      p.minute > 59 || p.second < 0 || p.second > 59 || p.msec < 0 || p.msec > 999)
    throw Exception("Invalid argument to date encode");
  // 1970-01-01 gives 0 + 25569 = 25569.
  const double days =
      static_cast<double>(DaysFromCivil(p.year, static_cast<unsigned>(p.month),
                                        static_cast<unsigned>(p.day)) +
                          kEpochOffset);
  // Milliseconds since midnight over a day's milliseconds: 12:00 gives 0.5.
  const double time = (p.hour * 3600000.0 + p.minute * 60000.0 + p.second * 1000.0 + p.msec) /
                      86400000.0;
  // Before the epoch the fraction still counts forwards from midnight.
  return days >= 0 ? days + time : days - time;
}

TDateTime EncodeDate(int year, int month, int day) {
  DateParts p;
  p.year = year;
  p.month = month;
  p.day = day;
  return EncodeDateTime(p);
}

DateParts DecodeDateTime(TDateTime value) {
  DateParts p;
  const double whole = std::trunc(value);
  // The fraction is taken as a magnitude because negative values store the time away from zero:
  // -1.25 has whole -1 and 0.25, that is 1899-12-29 06:00.
  long long ms = std::llround(std::fabs(value - whole) * 86400000.0);
  long long day = static_cast<long long>(whole);
  // A fraction such as 0.9999999999 rounds to 86400000 ms, so it becomes 00:00 of the next day.
  if (ms >= 86400000) {  // rounding reached the next midnight
    ms -= 86400000;
    day += value >= 0 ? 1 : -1;
  }
  CivilFromDays(day - kEpochOffset, p.year, p.month, p.day);
  p.hour = static_cast<int>(ms / 3600000);
  p.minute = static_cast<int>(ms / 60000 % 60);
  p.second = static_cast<int>(ms / 1000 % 60);
  p.msec = static_cast<int>(ms % 1000);
  return p;
}

TDateTime Now() {
  std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  DateParts p;
  p.year = local.tm_year + 1900;
  p.month = local.tm_mon + 1;
  p.day = local.tm_mday;
  p.hour = local.tm_hour;
  p.minute = local.tm_min;
  // A leap second (tm_sec 60) is clamped to 59, which EncodeDateTime accepts.
  p.second = local.tm_sec > 59 ? 59 : local.tm_sec;
  return EncodeDateTime(p);
}

// Dropping the fraction leaves midnight of the current day.
TDateTime Today() { return std::trunc(Now()); }

std::string FormatDate(TDateTime value) {
  DateParts p = DecodeDateTime(value);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", p.year, p.month, p.day);
  return buf;
}

std::string FormatDateTime(TDateTime value) {
  DateParts p = DecodeDateTime(value);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", p.year, p.month, p.day, p.hour,
                p.minute, p.second);
  return buf;
}

bool TryParseDateTime(std::string_view text, TDateTime& value) {
  size_t i = 0;
  // Reads at most maxDigits digits into out; false when no digit is there.
  auto number = [&](int maxDigits, int& out) {
    size_t start = i;
    out = 0;
    while (i < text.size() && i - start < static_cast<size_t>(maxDigits) && text[i] >= '0' &&
           text[i] <= '9')
      out = out * 10 + (text[i++] - '0');
    return i > start;
  };
  // Consumes one character if it is either a or b; passing the same character twice accepts just
  // that one.
  auto expect = [&](char a, char b) {
    if (i < text.size() && (text[i] == a || text[i] == b)) {
      ++i;
      return true;
    }
    return false;
  };
  while (i < text.size() && text[i] == ' ') ++i;
  DateParts p;
  if (!number(4, p.year) || !expect('-', '/') || !number(2, p.month) || !expect('-', '/') ||
      !number(2, p.day))
    return false;
  if (expect(' ', 'T')) {
    if (!number(2, p.hour) || !expect(':', ':') || !number(2, p.minute)) return false;
    if (expect(':', ':')) {
      if (!number(2, p.second)) return false;
      if (expect('.', '.')) {
        size_t start = i;
        int frac = 0;
        if (!number(3, frac)) return false;
        // Scales the fraction to milliseconds: ".5" gives 500 and ".05" gives 50; digits after the
        // third are skipped below.
        for (size_t k = i - start; k < 3; ++k) frac *= 10;
        p.msec = frac;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
      }
    }
  }
  while (i < text.size() && text[i] == ' ') ++i;
  // Any text left after the optional trailing spaces makes the whole input invalid.
  if (i != text.size()) return false;
  try {
    // Values that parse but do not exist, such as month 13 or hour 24, are rejected by
    // EncodeDateTime and reported as false.
    value = EncodeDateTime(p);
  } catch (const Exception&) {
    return false;
  }
  return true;
}

TDateTime ParseDateTime(std::string_view text) {
  TDateTime value = 0;
  if (!TryParseDateTime(text, value))
    throw Exception("'" + std::string(text) + "' is not a valid date and time");
  return value;
}

}  // namespace korva
