/*
 * Implements SQL Server style string, date and conversion functions as SQLite scalar functions, so
 * T-SQL written for SQL Server can run against SQLite. RegisterTsqlFunctions installs each one
 * behind Guarded, which turns a thrown SqlError into the statement's SQLite error. Dates are read
 * into DateTime from text or from a day count since 1900-01-01, computed as days or milliseconds
 * since 1970-01-01, and kept to years 1753..9999. Text lengths and positions count UTF-8
 * characters, not bytes. Nearly every function returns NULL when any argument is NULL.
 */
#include "db/TsqlFunctions.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "common/Exceptions.h"
#include "common/Strings.h"

namespace korva {
namespace {

// --- values ------------------------------------------------------------------

std::string_view TextOf(sqlite3_value* v) {
  // The text is fetched before the byte count, so the count is for the text form. A NULL value
  // gives a null pointer here, which becomes an empty view.
  const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
  return p ? std::string_view(p, static_cast<size_t>(sqlite3_value_bytes(v))) : std::string_view();
}

bool IsNumber(sqlite3_value* v) {
  const int t = sqlite3_value_type(v);
  return t == SQLITE_INTEGER || t == SQLITE_FLOAT;
}

// True as soon as one of the first argc arguments is SQL NULL; zero arguments give false.
bool AnyNull(int argc, sqlite3_value** argv) {
  for (int i = 0; i < argc; ++i)
    if (sqlite3_value_type(argv[i]) == SQLITE_NULL) return true;
  return false;
}

void ResultText(sqlite3_context* ctx, std::string_view text) {
  // A null pointer would make the result NULL, not the empty text.
  sqlite3_result_text64(ctx, text.empty() ? "" : text.data(), text.size(), SQLITE_TRANSIENT,
                        SQLITE_UTF8);
}

// The error SQL Server reports; the engine passes it on as the statement's failure.
struct SqlError {
  // Thrown anywhere below; Guarded hands this text to SQLite as the function's error.
  std::string message;
};

// Cuts an echoed value to its first 100 bytes and adds "..." so error messages stay short.
std::string Quoted(std::string_view text) {
  constexpr size_t kMax = 100;
  return std::string(text.substr(0, kMax)) + (text.size() > kMax ? "..." : "");
}

// Only spaces and tabs are trimmed; newlines and other whitespace stay.
std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// A text as SQL Server converts it to int: blanks around it ignored, an empty text 0.
std::int64_t TextToInteger(std::string_view text, std::string_view typeName) {
  // For example " 42 " gives 42, "" and "  " give 0, and "4.2" fails because parsing stops at the
  // dot.
  std::string_view s = TrimBlanks(text);
  if (s.empty()) return 0;
  std::string_view digits = s;
  // from_chars accepts a leading '-' but not '+', so the '+' is dropped first. A lone "+" leaves
  // no digits and fails below.
  if (digits.front() == '+') digits.remove_prefix(1);
  std::int64_t value = 0;
  // A value outside the 64-bit range makes ec nonzero and so fails as a conversion error, not an
  // overflow.
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size())
    throw SqlError{"Conversion failed when converting the varchar value '" + Quoted(text) +
                   "' to data type " + std::string(typeName) + "."};
  return value;
}

// Like TextToInteger, blanks around the text are ignored and an empty text is 0.
double TextToFloat(std::string_view text) {
  std::string s(TrimBlanks(text));
  if (s.empty()) return 0;
  char* end = nullptr;
  const double value = std::strtod(s.c_str(), &end);
  // strtod also reads hexadecimal, "inf" and "nan" forms. isfinite and the x/n letter check refuse
  // them, so only plain decimal and exponent forms pass.
  if (end != s.c_str() + s.size() || !std::isfinite(value) || s.find_first_of("xXnN") != s.npos)
    throw SqlError{"Error converting data type varchar to float."};
  return value;
}

// --- UTF-8 --------------------------------------------------------------------

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Counts every byte that is not a 10xxxxxx continuation byte, i.e. one per character in valid
// UTF-8.
size_t CharCount(std::string_view s) {
  size_t n = 0;
  for (char c : s)
    if (!IsContinuation(c)) ++n;
  return n;
}

// Byte offset of character `index` (0-based); s.size() past the end.
size_t ByteOfChar(std::string_view s, size_t index) {
  // seen counts the characters before byte i. For "aé b" and index 2, 'é' takes bytes 1..2, so the
  // result is byte 3.
  size_t seen = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if (IsContinuation(s[i])) continue;
    if (seen == index) return i;
    ++seen;
  }
  return s.size();
}

// Folds ASCII letters only; bytes of multi-byte characters must match exactly.
char Fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// Byte offset of the first match of `needle` in `hay` at or after `from`, case of
// ASCII letters ignored; npos when none.
size_t FindNoCase(std::string_view hay, std::string_view needle, size_t from) {
  // An empty needle matches at `from` itself, as long as that is within the text.
  if (needle.empty()) return from <= hay.size() ? from : std::string_view::npos;
  // The loop stops where the needle would run past the end, so a needle longer than hay never
  // matches.
  for (size_t i = from; i + needle.size() <= hay.size(); ++i) {
    size_t k = 0;
    while (k < needle.size() && Fold(hay[i + k]) == Fold(needle[k])) ++k;
    if (k == needle.size()) return i;
  }
  return std::string_view::npos;
}

// --- dates --------------------------------------------------------------------

struct DateTime {
  // The defaults are 1900-01-01 00:00:00.000, the date a time alone or an empty text stands for.
  int year = 1900, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0, milli = 0;
};

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian).
std::int64_t DaysFromCivil(std::int64_t y, int m, int d) {
  // Counts from March, so a leap day falls at the end of the counted year. January and February
  // belong to the year before. Check: 1970-01-01 gives y 1969, era 4, yoe 369, doy 306, doe
  // 135080, and 4*146097 + 135080 - 719468 = 0.
  y -= m <= 2;
  // Floor division for negative years, so era is the 400-year cycle of 146097 days that holds y.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// The inverse of DaysFromCivil. It fills only year, month and day and leaves the time fields of dt
// untouched.
void CivilFromDays(std::int64_t z, DateTime& dt) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  dt.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  dt.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  dt.year = static_cast<int>(yoe + era * 400 + (dt.month <= 2));
}

// Gregorian leap rule: 1900 is not a leap year, 2000 is.
bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
int DaysInMonth(int y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

constexpr std::int64_t kMsPerDay = 86400000;
// SQL Server's datetime range.
constexpr int kMinYear = 1753, kMaxYear = 9999;

std::int64_t Days(const DateTime& dt) { return DaysFromCivil(dt.year, dt.month, dt.day); }
std::int64_t MillisOfDay(const DateTime& dt) {
  return ((dt.hour * 60LL + dt.minute) * 60 + dt.second) * 1000 + dt.milli;
}
// Milliseconds since 1970-01-01 00:00; negative for earlier datetimes, which is all of 1753..1969.
std::int64_t TotalMillis(const DateTime& dt) { return Days(dt) * kMsPerDay + MillisOfDay(dt); }

[[noreturn]] void OutOfRange() {
  throw SqlError{"Adding a value to a 'datetime' column caused an overflow."};
}

// Splits ms into whole days and the ms within the day, then into date and time. Only the year is
// checked against the datetime range.
DateTime FromTotalMillis(std::int64_t ms) {
  std::int64_t days = ms / kMsPerDay, rest = ms % kMsPerDay;
  // C++ division truncates toward zero, so a negative remainder is moved into the day before. ms =
  // -1 gives day -1 with 86399999 ms, i.e. 1969-12-31 23:59:59.999.
  if (rest < 0) {
    rest += kMsPerDay;
    --days;
  }
  DateTime dt;
  CivilFromDays(days, dt);
  dt.milli = static_cast<int>(rest % 1000);
  rest /= 1000;
  dt.second = static_cast<int>(rest % 60);
  rest /= 60;
  dt.minute = static_cast<int>(rest % 60);
  dt.hour = static_cast<int>(rest / 60);
  if (dt.year < kMinYear || dt.year > kMaxYear) OutOfRange();
  return dt;
}

[[noreturn]] void BadDate() {
  throw SqlError{"Conversion failed when converting date and/or time from character string."};
}

// Reads 1..maxDigits digits at s[i]; false when there is none.
bool Digits(std::string_view s, size_t& i, int maxDigits, int& value) {
  // Stops after maxDigits digits, at the first non-digit or at the end; i is left after the last
  // digit read.
  const size_t start = i;
  value = 0;
  while (i < s.size() && i - start < static_cast<size_t>(maxDigits) && s[i] >= '0' && s[i] <= '9')
    value = value * 10 + (s[i++] - '0');
  return i > start;
}

// yyyy-m-d, yyyy/m/d, yyyy.m.d or yyyymmdd, then optionally ' ' or 'T' and
// hh:nn[:ss[.zzz]]; or a time alone (on 1900-01-01); an empty text is 1900-01-01.
DateTime ParseDate(std::string_view text) {
  // Every form ends with the range check at the bottom, so fields that parse but don't exist
  // (month 13, Feb 30, hour 24) fail there.
  std::string_view s = TrimBlanks(text);
  DateTime dt;
  if (s.empty()) return dt;
  size_t i = 0;
  int a = 0;
  // A time alone is a text with a ':' and no '-', '/' or '.' before it. "12:30:05.5" is a time
  // alone, because its '.' comes after the ':'; "19000102 12:30" is not.
  const bool timeOnly = s.find(':') != s.npos && s.find_first_of("-/.") > s.find(':');
  if (!timeOnly) {
    // Up to 8 digits: exactly 8 is the yyyymmdd form, exactly 4 is a year before a separator, and
    // any other count fails.
    if (!Digits(s, i, 8, a)) BadDate();
    if (i == 8) {
      dt.year = a / 10000;
      dt.month = a / 100 % 100;
      dt.day = a % 100;
    } else {
      // The same separator must come after the month, so "1900-01/02" fails.
      if (i != 4 || i >= s.size()) BadDate();
      const char sep = s[i];
      if (sep != '-' && sep != '/' && sep != '.') BadDate();
      dt.year = a;
      ++i;
      if (!Digits(s, i, 2, dt.month) || i >= s.size() || s[i] != sep) BadDate();
      ++i;
      if (!Digits(s, i, 2, dt.day)) BadDate();
    }
    // Any run of blanks and 'T' between date and time is skipped; the date alone ends the text.
    if (i < s.size()) {
      if (s[i] != ' ' && s[i] != 'T') BadDate();
      while (i < s.size() && (s[i] == ' ' || s[i] == 'T')) ++i;
    }
  }
  // Hours and minutes are both required. Seconds and the fraction are optional. Nothing may follow
  // them.
  if (i < s.size()) {
    if (!Digits(s, i, 2, dt.hour) || i >= s.size() || s[i] != ':') BadDate();
    ++i;
    if (!Digits(s, i, 2, dt.minute)) BadDate();
    if (i < s.size() && s[i] == ':') {
      ++i;
      if (!Digits(s, i, 2, dt.second)) BadDate();
      if (i < s.size() && s[i] == '.') {
        ++i;
        const size_t start = i;
        int fraction = 0;
        if (!Digits(s, i, 3, fraction)) BadDate();
        // Fewer than 3 fraction digits are scaled up: ".5" is 500 ms and ".05" is 50 ms. Digits
        // past the third are read and dropped.
        for (size_t k = i - start; k < 3; ++k) fraction *= 10;
        dt.milli = fraction;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;  // finer than ms
      }
    }
    if (i != s.size()) BadDate();
  }
  // The year range also limits the compact and time-only forms.
  if (dt.year < kMinYear || dt.year > kMaxYear || dt.month < 1 || dt.month > 12 || dt.day < 1 ||
      dt.day > DaysInMonth(dt.year, dt.month) || dt.hour > 23 || dt.minute > 59 || dt.second > 59)
    BadDate();
  return dt;
}

// A value as a datetime: a text parsed, a number counted in days from 1900-01-01.
DateTime ToDate(sqlite3_value* v) {
  // Texts and blobs go through ParseDate; only integers and reals count as day numbers.
  if (!IsNumber(v)) return ParseDate(TextOf(v));
  const double days = sqlite3_value_double(v);
  // A NaN fails too, since no comparison with it is true. The bound keeps the millisecond product
  // well inside 64 bits before FromTotalMillis checks the year.
  if (!(std::fabs(days) < 3e6)) OutOfRange();
  // Fractions of a day become the time, rounded to the millisecond: 1.5 is 1900-01-02 12:00, -1 is
  // 1899-12-31, which then fails the range check.
  const auto ms = static_cast<std::int64_t>(std::llround(days * kMsPerDay));
  return FromTotalMillis(DaysFromCivil(1900, 1, 1) * kMsPerDay + ms);
}

// Left-pads with zeros to width; longer numbers are kept whole.
std::string Pad(int value, int width) {
  std::string s = std::to_string(value);
  return s.size() < static_cast<size_t>(width) ? std::string(width - s.size(), '0') + s : s;
}

std::string DatePart(const DateTime& dt) {
  return Pad(dt.year, 4) + "-" + Pad(dt.month, 2) + "-" + Pad(dt.day, 2);
}
std::string TimePart(const DateTime& dt) {
  return Pad(dt.hour, 2) + ":" + Pad(dt.minute, 2) + ":" + Pad(dt.second, 2);
}

// The library's own form: the date alone at midnight, milliseconds only when set.
std::string DateText(const DateTime& dt) {
  // Midnight gives "yyyy-mm-dd" only; otherwise "yyyy-mm-dd hh:mi:ss", with ".mmm" added only for
  // nonzero milliseconds.
  if (MillisOfDay(dt) == 0) return DatePart(dt);
  std::string s = DatePart(dt) + " " + TimePart(dt);
  if (dt.milli) {
    s += '.';
    s += Pad(dt.milli, 3);
  }
  return s;
}

// CONVERT(varchar, datetime, style).
std::string StyledDate(const DateTime& dt, std::int64_t style) {
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // Built once for every style; y picks the 4-digit year for styles 100 and up, the 2-digit year
  // below.
  const std::string yyyy = Pad(dt.year, 4), yy = Pad(dt.year % 100, 2), mm = Pad(dt.month, 2),
                    dd = Pad(dt.day, 2), ms = Pad(dt.milli, 3);
  const bool century = style >= 100;
  const std::string y = century ? yyyy : yy;
  // Style 0 and any nonzero multiple of 100 give "mon dd yyyy hh:miAM"; day and 12-hour hour are
  // padded with a space, not a zero. All other styles fall through.
  switch (style % 100 == 0 && style != 0 ? 0 : style) {
    case 0: {  // mon dd yyyy hh:miAM
      const int h12 = dt.hour % 12 == 0 ? 12 : dt.hour % 12;
      std::string day = std::to_string(dt.day);
      if (day.size() < 2) day = " " + day;
      std::string hour = std::to_string(h12);
      if (hour.size() < 2) hour = " " + hour;
      return std::string(kMonths[dt.month - 1]) + " " + day + " " + yyyy + " " + hour + ":" +
             Pad(dt.minute, 2) + (dt.hour < 12 ? "AM" : "PM");
    }
    default:
      break;
  }
  // Styles 1..12 and their 100-up twins share one layout and differ only in the year: 3 gives
  // dd/mm/yy, 103 gives dd/mm/yyyy. Styles 8 and 108 give the time only.
  switch (century ? style - 100 : style) {
    case 1:
      return mm + "/" + dd + "/" + y;
    case 2:
      return y + "." + mm + "." + dd;
    case 3:
      return dd + "/" + mm + "/" + y;
    case 4:
      return dd + "." + mm + "." + y;
    case 5:
      return dd + "-" + mm + "-" + y;
    case 8:
      return TimePart(dt);
    case 10:
      return mm + "-" + dd + "-" + y;
    case 11:
      return y + "/" + mm + "/" + dd;
    case 12:
      return y + mm + dd;
    default:
      break;
  }
  // Styles handled only under their own numbers; 120 reaches here because 120 - 100 = 20 has no
  // case above.
  switch (style) {
    case 20:
    case 120:
      return DatePart(dt) + " " + TimePart(dt);
    case 21:
    case 25:
    case 121:
      return DatePart(dt) + " " + TimePart(dt) + "." + ms;
    case 23:
      return DatePart(dt);
    case 126:
      return DatePart(dt) + "T" + TimePart(dt) + (dt.milli ? "." + ms : std::string());
    default:
      break;
  }
  // Any style none of the three switches handles ends here.
  throw SqlError{std::to_string(style) +
                 " is not a valid style number when converting from datetime to a character "
                 "string."};
}

enum class Part {
  Year,
  Quarter,
  Month,
  DayOfYear,
  Day,
  Week,
  Weekday,
  Hour,
  Minute,
  Second,
  Milli
};

// Names match without regard to ASCII case and blanks around them, e.g. " DD " is Day. Several
// short names share one Part, as "yy" and "yyyy" do.
Part ParsePart(std::string_view name, const char* function) {
  static constexpr struct {
    const char* name;
    Part part;
  } kParts[] = {{"year", Part::Year},       {"yy", Part::Year},
                {"yyyy", Part::Year},       {"quarter", Part::Quarter},
                {"qq", Part::Quarter},      {"q", Part::Quarter},
                {"month", Part::Month},     {"mm", Part::Month},
                {"m", Part::Month},         {"dayofyear", Part::DayOfYear},
                {"dy", Part::DayOfYear},    {"y", Part::DayOfYear},
                {"day", Part::Day},         {"dd", Part::Day},
                {"d", Part::Day},           {"week", Part::Week},
                {"wk", Part::Week},         {"ww", Part::Week},
                {"weekday", Part::Weekday}, {"dw", Part::Weekday},
                {"w", Part::Weekday},       {"hour", Part::Hour},
                {"hh", Part::Hour},         {"minute", Part::Minute},
                {"mi", Part::Minute},       {"n", Part::Minute},
                {"second", Part::Second},   {"ss", Part::Second},
                {"s", Part::Second},        {"millisecond", Part::Milli},
                {"ms", Part::Milli}};
  const std::string_view trimmed = TrimBlanks(name);
  for (const auto& p : kParts)
    if (SameTextAscii(trimmed, p.name)) return p.part;
  throw SqlError{"'" + Quoted(name) + "' is not a recognized " + function + " option."};
}

// Rounds toward negative infinity: FloorDiv(-1, 7) is -1 where -1 / 7 is 0.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// Day of the week, 1 = Sunday (SQL Server's default first day).
int Weekday(const DateTime& dt) {
  const std::int64_t sinceSunday = Days(dt) + 4;  // 1970-01-04 was a Sunday
  // Always 1..7, also before 1970 where the day count is negative. 1970-01-01 has day 0, giving 4
  // and then 5, a Thursday.
  return static_cast<int>(sinceSunday - 7 * FloorDiv(sinceSunday, 7)) + 1;
}

std::int64_t PartOf(Part part, const DateTime& dt) {
  switch (part) {
    case Part::Year:
      return dt.year;
    case Part::Quarter:
      return (dt.month - 1) / 3 + 1;
    case Part::Month:
      return dt.month;
    case Part::DayOfYear:
      // 1 for January 1; 366 for December 31 of a leap year.
      return Days(dt) - DaysFromCivil(dt.year, 1, 1) + 1;
    case Part::Day:
      return dt.day;
    case Part::Week: {
      DateTime jan1 = dt;
      jan1.month = jan1.day = 1;
      // Weeks begin on Sunday, and week 1 holds January 1. With January 1 on a Thursday (weekday
      // 5), January 3 gives (3 + 3) / 7 + 1 = 1 and Sunday January 4 gives 2.
      return (PartOf(Part::DayOfYear, dt) + Weekday(jan1) - 2) / 7 + 1;
    }
    case Part::Weekday:
      return Weekday(dt);
    case Part::Hour:
      return dt.hour;
    case Part::Minute:
      return dt.minute;
    case Part::Second:
      return dt.second;
    case Part::Milli:
      return dt.milli;
  }
  return 0;
}

DateTime AddMonths(DateTime dt, std::int64_t months) {
  // Months counted from year 0, so one range check covers every carry across years.
  const std::int64_t total = dt.year * 12LL + (dt.month - 1) + months;
  if (total < kMinYear * 12LL || total >= (kMaxYear + 1) * 12LL) OutOfRange();
  dt.year = static_cast<int>(total / 12);
  dt.month = static_cast<int>(total % 12) + 1;
  // A day the new month lacks is moved to its last day: January 31 plus one month is February 28,
  // or 29 in a leap year.
  dt.day = std::min(dt.day, DaysInMonth(dt.year, dt.month));
  return dt;
}

DateTime DateAdd(Part part, std::int64_t n, const DateTime& dt) {
  // Counts beyond 32 bits are refused before they are multiplied by a unit, so n * unit stays
  // within 64 bits.
  constexpr std::int64_t kLimit = std::numeric_limits<std::int32_t>::max();
  if (n > kLimit || n < -kLimit) OutOfRange();
  std::int64_t unit = 0;
  switch (part) {
    case Part::Year:
      return AddMonths(dt, n * 12);
    case Part::Quarter:
      return AddMonths(dt, n * 3);
    case Part::Month:
      return AddMonths(dt, n);
    case Part::DayOfYear:
    case Part::Day:
    case Part::Weekday:
      unit = kMsPerDay;
      break;
    case Part::Week:
      unit = 7 * kMsPerDay;
      break;
    case Part::Hour:
      unit = 3600000;
      break;
    case Part::Minute:
      unit = 60000;
      break;
    case Part::Second:
      unit = 1000;
      break;
    case Part::Milli:
      unit = 1;
      break;
  }
  // Day, week and time parts add a fixed number of ms; FromTotalMillis then checks the year range.
  return FromTotalMillis(TotalMillis(dt) + n * unit);
}

// Boundaries of `part` crossed from a to b, as SQL Server counts them.
std::int64_t DateDiff(Part part, const DateTime& a, const DateTime& b) {
  switch (part) {
    case Part::Year:
      return b.year - a.year;
    case Part::Quarter:
      // Counts quarter boundaries, not elapsed quarters: from a March date to an April date is 1
      // even a day apart.
      return (b.year * 4LL + (b.month - 1) / 3) - (a.year * 4LL + (a.month - 1) / 3);
    case Part::Month:
      // Same for months: from the 31st of one month to the 1st of the next is 1.
      return (b.year * 12LL + b.month) - (a.year * 12LL + a.month);
    case Part::DayOfYear:
    case Part::Day:
    case Part::Weekday:
      return Days(b) - Days(a);
    case Part::Week:
      // Counts Sundays crossed, since day d + 4 is a multiple of 7 exactly on Sundays: from
      // Saturday 1970-01-03 (6 / 7 = 0) to Sunday 1970-01-04 (7 / 7 = 1) is 1.
      return FloorDiv(Days(b) + 4, 7) - FloorDiv(Days(a) + 4, 7);
    case Part::Hour:
      return (Days(b) * 24 + b.hour) - (Days(a) * 24 + a.hour);
    case Part::Minute:
      return ((Days(b) * 24 + b.hour) * 60 + b.minute) - ((Days(a) * 24 + a.hour) * 60 + a.minute);
    case Part::Second:
      // Both totals are truncated toward zero before subtracting.
      return TotalMillis(b) / 1000 - TotalMillis(a) / 1000;
    case Part::Milli:
      return TotalMillis(b) - TotalMillis(a);
  }
  return 0;
}

// Local wall-clock time of this machine, not UTC.
DateTime Now() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  DateTime dt;
  dt.year = local.tm_year + 1900;
  dt.month = local.tm_mon + 1;
  dt.day = local.tm_mday;
  dt.hour = local.tm_hour;
  dt.minute = local.tm_min;
  // A leap second (tm_sec 60) is held at 59 so the value stays a valid time.
  dt.second = std::min(local.tm_sec, 59);
  // Milliseconds come from the same clock reading as the seconds above.
  dt.milli = static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
  return dt;
}

// --- conversion ---------------------------------------------------------------

struct TypeName {
  std::string base;           // lower case: varchar, int, datetime, ...
  std::optional<int> length;  // varchar(10): 10; varchar(max) and none: unset
  int scale = 0;              // decimal(p, s): s
  bool max = false;
};

// Reads "name", "name(n)", "name(max)" or "name(p, s)"; text after the closing parenthesis is
// ignored. Lengths must be 1..8000 and scales 0..38.
TypeName ParseType(std::string_view text) {
  TypeName t;
  std::string_view s = TrimBlanks(text);
  const size_t open = s.find('(');
  t.base = LowerCaseAscii(TrimBlanks(s.substr(0, open)));
  // "[int]" is read as int; the size test leaves "[]" itself as it stands.
  if (t.base.size() > 2 && t.base.front() == '[' && t.base.back() == ']')
    t.base = t.base.substr(1, t.base.size() - 2);
  if (open != s.npos) {
    const size_t close = s.find(')', open);
    if (close == s.npos) throw SqlError{"Type " + Quoted(text) + " is not a data type."};
    std::string_view args = s.substr(open + 1, close - open - 1);
    const size_t comma = args.find(',');
    std::string_view first = TrimBlanks(args.substr(0, comma));
    // "max" is only recognised as the first argument and sets max instead of a length.
    if (SameTextAscii(first, "max")) {
      t.max = true;
    } else {
      int n = 0;
      auto [end, ec] = std::from_chars(first.data(), first.data() + first.size(), n);
      if (ec != std::errc() || end != first.data() + first.size() || n < 1 || n > 8000)
        throw SqlError{"Type " + Quoted(text) + " has a length SQL Server does not accept."};
      t.length = n;
    }
    if (comma != args.npos) {
      std::string_view second = TrimBlanks(args.substr(comma + 1));
      auto [end, ec] = std::from_chars(second.data(), second.data() + second.size(), t.scale);
      if (ec != std::errc() || end != second.data() + second.size() || t.scale < 0 || t.scale > 38)
        throw SqlError{"Type " + Quoted(text) + " has a scale SQL Server does not accept."};
    }
  }
  return t;
}

bool IsOneOf(const std::string& s, std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (s == n) return true;
  return false;
}

// int is the default range; other names keep it too. tinyint is 0..255, so -1 fails.
void IntegerResult(sqlite3_context* ctx, std::int64_t value, const std::string& type) {
  std::int64_t lo = std::numeric_limits<std::int32_t>::min(),
               hi = std::numeric_limits<std::int32_t>::max();
  if (type == "smallint") lo = -32768, hi = 32767;
  if (type == "tinyint") lo = 0, hi = 255;
  if (type == "bigint")
    lo = std::numeric_limits<std::int64_t>::min(), hi = std::numeric_limits<std::int64_t>::max();
  if (value < lo || value > hi)
    throw SqlError{"Arithmetic overflow error converting expression to data type " + type + "."};
  sqlite3_result_int64(ctx, value);
}

void Convert(sqlite3_context* ctx, std::string_view typeText, sqlite3_value* v,
             std::optional<std::int64_t> style) {
  const TypeName type = ParseType(typeText);
  // The type text is checked first, so a bad type fails even for a NULL value.
  if (sqlite3_value_type(v) == SQLITE_NULL) {
    sqlite3_result_null(ctx);
    return;
  }
  const std::string& b = type.base;
  if (IsOneOf(b, {"varchar", "nvarchar", "char", "nchar", "text", "ntext"})) {
    std::string text;
    // A style is only applied to a text that parses as a date. A number given with a style is
    // written as a number.
    if (style && !IsNumber(v)) {
      // A style formats a datetime; a text that is no date keeps its own form.
      std::optional<DateTime> date;
      try {
        date = ParseDate(TextOf(v));
      } catch (const SqlError&) {
      }
      text = date ? StyledDate(*date, *style) : std::string(TextOf(v));
    } else if (sqlite3_value_type(v) == SQLITE_FLOAT) {
      char buffer[64];
      std::snprintf(buffer, sizeof buffer, "%.15g", sqlite3_value_double(v));
      text = buffer;
    } else {
      text = std::string(TextOf(v));
    }
    // Without a length SQL Server takes 30 characters.
    const size_t length =
        type.max ? std::string::npos : static_cast<size_t>(type.length.value_or(30));
    // Length is counted in characters: "é" is one character out of varchar(1), though it takes two
    // bytes.
    const size_t chars = CharCount(text);
    // A text that is too long is cut to length characters; a number is refused instead. Converting
    // 12345 to varchar(3) fails.
    if (chars > length) {
      if (IsNumber(v))
        throw SqlError{"Arithmetic overflow error converting numeric to data type " + b + "."};
      text.resize(ByteOfChar(text, length));
    } else if ((b == "char" || b == "nchar") && length != std::string::npos) {
      text.append(length - chars, ' ');
    }
    ResultText(ctx, text);
  } else if (IsOneOf(b, {"datetime", "smalldatetime", "datetime2", "date"})) {
    DateTime dt = ToDate(v);
    // date drops the time, so DateText writes the date alone.
    if (b == "date") dt.hour = dt.minute = dt.second = dt.milli = 0;
    ResultText(ctx, DateText(dt));
  } else if (IsOneOf(b, {"int", "integer", "bigint", "smallint", "tinyint"})) {
    // The error messages name int, not integer.
    const std::string name = b == "integer" ? "int" : b;
    if (sqlite3_value_type(v) == SQLITE_INTEGER) {
      IntegerResult(ctx, sqlite3_value_int64(v), name);
    } else if (sqlite3_value_type(v) == SQLITE_FLOAT) {
      // A real is truncated toward zero (-2.7 becomes -2); the bound keeps the cast to 64 bits
      // defined before the range check.
      const double d = std::trunc(sqlite3_value_double(v));
      if (!(std::fabs(d) < 9.2e18))
        throw SqlError{"Arithmetic overflow error converting expression to data type " + name +
                       "."};
      IntegerResult(ctx, static_cast<std::int64_t>(d), name);
    } else {
      IntegerResult(ctx, TextToInteger(TextOf(v), name), name);
    }
  } else if (b == "bit") {
    if (IsNumber(v)) {
      // Any nonzero number is 1. "true" and "false" in any case are read as words; other texts
      // must be integers, nonzero giving 1.
      sqlite3_result_int(ctx, sqlite3_value_double(v) != 0);
    } else {
      const std::string_view s = TrimBlanks(TextOf(v));
      if (SameTextAscii(s, "true"))
        sqlite3_result_int(ctx, 1);
      else if (SameTextAscii(s, "false"))
        sqlite3_result_int(ctx, 0);
      else
        sqlite3_result_int(ctx, TextToInteger(s, "bit") != 0);
    }
  } else if (IsOneOf(b, {"float", "real", "decimal", "numeric", "money", "smallmoney"})) {
    double d = IsNumber(v) ? sqlite3_value_double(v) : TextToFloat(TextOf(v));
    if (b == "decimal" || b == "numeric" || b == "money" || b == "smallmoney") {
      // money and smallmoney keep 4 decimals; decimal and numeric keep the declared scale, 0 when
      // none is given.
      const int scale = b == "decimal" || b == "numeric" ? type.scale : 4;
      // Multiplying by 1 + 1e-12 lifts 234.4999.. to 234.5 before rounding, so 2.345 as
      // decimal(10, 2) is 2.35.
      const double factor = std::pow(10.0, scale);
      // The literal 2.345 is held as 2.34499..; SQL Server's decimal rounds it up.
      d = std::round(d * factor * (1 + 1e-12)) / factor;
      // With scale 0 the result is an integer, not a real.
      if (scale == 0 && std::fabs(d) < 9.2e18) {
        sqlite3_result_int64(ctx, static_cast<std::int64_t>(d));
        return;
      }
    }
    sqlite3_result_double(ctx, d);
  } else {
    // Types not listed above are refused as unsupported here.
    throw SqlError{"Type " + Quoted(typeText) + " is not supported by Cast and Convert here."};
  }
}

// --- the functions --------------------------------------------------------------

template <void (*F)(sqlite3_context*, int, sqlite3_value**)>
void Guarded(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  // Every registered function runs inside this wrapper, so no C++ exception leaves the function
  // call into SQLite; each one becomes that call's SQL error.
  try {
    F(ctx, argc, argv);
  } catch (const SqlError& e) {
    sqlite3_result_error(ctx, e.message.c_str(), static_cast<int>(e.message.size()));
  } catch (const std::bad_alloc&) {
    sqlite3_result_error_nomem(ctx);
  } catch (const std::exception& e) {
    sqlite3_result_error(ctx, e.what(), -1);
  }
}

void Add(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
  sqlite3_value* a = argv[0];
  sqlite3_value* b = argv[1];
  const int ta = sqlite3_value_type(a), tb = sqlite3_value_type(b);
  // Two non-numbers are joined as text: 'a' + 'b' is 'ab'.
  if (!IsNumber(a) && !IsNumber(b)) {
    std::string s(TextOf(a));
    s += TextOf(b);
    return ResultText(ctx, s);
  }
  // The number's type takes precedence: the text converts to it.
  if (ta == SQLITE_FLOAT || tb == SQLITE_FLOAT) {
    // Once either side is real, a text side is read as a float: '1.5' + 2.0 is 3.5.
    const double x = ta == SQLITE_FLOAT || ta == SQLITE_INTEGER ? sqlite3_value_double(a)
                                                                : TextToFloat(TextOf(a));
    const double y = tb == SQLITE_FLOAT || tb == SQLITE_INTEGER ? sqlite3_value_double(b)
                                                                : TextToFloat(TextOf(b));
    return sqlite3_result_double(ctx, x + y);
  }
  // Otherwise a text side must be an integer: '1' + 2 is 3, but '1.5' + 2 fails.
  const std::int64_t x =
      ta == SQLITE_INTEGER ? sqlite3_value_int64(a) : TextToInteger(TextOf(a), "int");
  const std::int64_t y =
      tb == SQLITE_INTEGER ? sqlite3_value_int64(b) : TextToInteger(TextOf(b), "int");
  std::int64_t sum = 0;
  // Overflow of the 64-bit sum is reported as an error, never wrapped.
  if (__builtin_add_overflow(x, y, &sum))
    throw SqlError{"Arithmetic overflow error converting expression to data type bigint."};
  sqlite3_result_int64(ctx, sum);
}

void CharIndex(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
  const std::string_view needle = TextOf(argv[0]), hay = TextOf(argv[1]);
  // The optional start is a 1-based character position; anything below 1 counts as 1.
  std::int64_t start = argc > 2 ? sqlite3_value_int64(argv[2]) : 1;
  if (start < 1) start = 1;
  // An empty search text gives 0 rather than a position.
  if (needle.empty()) return sqlite3_result_int(ctx, 0);
  // Character start - 1 as a byte offset: start 3 in "abcb" is byte 2. Very large starts are
  // capped and then lie past the end, giving 0.
  const size_t from =
      ByteOfChar(hay, static_cast<size_t>(std::min<std::int64_t>(start, 1 << 30)) - 1);
  const size_t at = FindNoCase(hay, needle, from);
  // The byte of the match becomes a 1-based character position: 'b' in "abcb" from 3 is at byte 3,
  // giving 4.
  sqlite3_result_int64(ctx, at == std::string_view::npos
                                ? 0
                                : static_cast<std::int64_t>(CharCount(hay.substr(0, at)) + 1));
}

void Len(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
  // Trailing spaces are not counted, leading ones are: " a " has length 2.
  std::string_view s = TextOf(argv[0]);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  sqlite3_result_int64(ctx, static_cast<std::int64_t>(CharCount(s)));
}

// A character count argument: negative is SQL Server's error.
size_t Count(sqlite3_value* v, const char* function) {
  // Lengths above 2^30 are capped, which reaches past the end of any text.
  const std::int64_t n = sqlite3_value_int64(v);
  if (n < 0)
    throw SqlError{std::string("Invalid length parameter passed to the ") + function +
                   " function."};
  return static_cast<size_t>(std::min<std::int64_t>(n, 1 << 30));
}

void Left(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
  const std::string_view s = TextOf(argv[0]);
  ResultText(ctx, s.substr(0, ByteOfChar(s, Count(argv[1], "left"))));
}

void Right(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
  const std::string_view s = TextOf(argv[0]);
  const size_t n = Count(argv[1], "right"), chars = CharCount(s);
  // A count covering the whole text returns all of it; otherwise the last n characters.
  ResultText(ctx, n >= chars ? s : s.substr(ByteOfChar(s, chars - n)));
}

void SubString(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
  const std::string_view s = TextOf(argv[0]);
  const std::int64_t start = sqlite3_value_int64(argv[1]);
  const auto length = static_cast<std::int64_t>(Count(argv[2], "substring"));
  // Characters start .. start + length - 1, of which those from 1 on exist.
  const std::int64_t first = std::max<std::int64_t>(start, 1);
  // The end is one past the last character and is capped so start + length cannot overflow.
  const std::int64_t last = start > std::numeric_limits<std::int64_t>::max() - length
                                ? std::numeric_limits<std::int64_t>::max()
                                : start + length;  // one past
  // substring("abcdef", -1, 4) asks for characters -1..2, of which 1..2 exist, giving "ab". A
  // range ending at or before 1 is empty.
  if (last <= first || first > static_cast<std::int64_t>(s.size()))
    return ResultText(ctx, std::string_view());
  const size_t from = ByteOfChar(s, static_cast<size_t>(first - 1));
  // ByteOfChar gives s.size() for positions past the end, so the slice stops at the end.
  const size_t to = ByteOfChar(s, static_cast<size_t>(std::min<std::int64_t>(last - 1, 1 << 30)));
  ResultText(ctx, s.substr(from, to - from));
}

void Replace(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
  const std::string_view s = TextOf(argv[0]), find = TextOf(argv[1]), with = TextOf(argv[2]);
  // An empty search text leaves the text unchanged.
  if (find.empty()) return ResultText(ctx, s);
  std::string out;
  size_t pos = 0;
  // Matches ignore ASCII case and never overlap; the search resumes after each match.
  // replace("aAa", "a", "b") is "bbb".
  for (size_t at; (at = FindNoCase(s, find, pos)) != std::string_view::npos;
       pos = at + find.size()) {
    out.append(s.substr(pos, at - pos));
    out.append(with);
  }
  out.append(s.substr(pos));
  ResultText(ctx, out);
}

// getdate returns text in DateText form, like the other date results.
void GetDate(sqlite3_context* ctx, int, sqlite3_value**) { ResultText(ctx, DateText(Now())); }

void DateAddFn(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  // The part is checked before the NULL test, so an unknown part fails even with NULL arguments.
  const Part part = ParsePart(TextOf(argv[0]), "dateadd");
  if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
  // A numeric count is clamped and truncated toward zero, so 1.9 adds 1. DateAdd then refuses
  // anything beyond 32 bits.
  const std::int64_t n = IsNumber(argv[1]) ? static_cast<std::int64_t>(std::trunc(std::clamp(
                                                 sqlite3_value_double(argv[1]), -1e10, 1e10)))
                                           : TextToInteger(TextOf(argv[1]), "int");
  ResultText(ctx, DateText(DateAdd(part, n, ToDate(argv[2]))));
}

void DateDiffFn(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  // Positive when the second date is later.
  const Part part = ParsePart(TextOf(argv[0]), "datediff");
  if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
  sqlite3_result_int64(ctx, DateDiff(part, ToDate(argv[1]), ToDate(argv[2])));
}

void DatePartFn(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  const Part part = ParsePart(TextOf(argv[0]), "datepart");
  if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
  sqlite3_result_int64(ctx, PartOf(part, ToDate(argv[1])));
}

// One instance per Part; year, month and day are this with a fixed part.
template <Part P>
void PartFn(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
  sqlite3_result_int64(ctx, PartOf(P, ToDate(argv[0])));
}

void ConvertFn(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  std::optional<std::int64_t> style;
  // An explicit NULL style counts as none.
  if (argc > 2 && sqlite3_value_type(argv[2]) != SQLITE_NULL) style = sqlite3_value_int64(argv[2]);
  Convert(ctx, TextOf(argv[0]), argv[1], style);
}

void CastFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
  // Cast takes the value first and the type second, the reverse of Convert.
  Convert(ctx, TextOf(argv[1]), argv[0], std::nullopt);
}

}  // namespace

void RegisterTsqlFunctions(sqlite3* db) {
  using Fn = void (*)(sqlite3_context*, int, sqlite3_value**);
  // Deterministic functions may be evaluated once for equal arguments; getdate is registered
  // without the flag as its value changes.
  static constexpr int kPure = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
  static const struct {
    const char* name;
    int args;
    Fn fn;
    int flags;
  } kFunctions[] = {
      {"korva_add", 2, &Guarded<Add>, kPure},
      {"charindex", 2, &Guarded<CharIndex>, kPure},
      {"charindex", 3, &Guarded<CharIndex>, kPure},
      {"len", 1, &Guarded<Len>, kPure},
      {"korva_left", 2, &Guarded<Left>, kPure},
      {"korva_right", 2, &Guarded<Right>, kPure},
      {"substring", 3, &Guarded<SubString>, kPure},
      {"replace", 3, &Guarded<Replace>, kPure},
      {"getdate", 0, &Guarded<GetDate>, SQLITE_UTF8},
      {"dateadd", 3, &Guarded<DateAddFn>, kPure},
      {"datediff", 3, &Guarded<DateDiffFn>, kPure},
      {"datepart", 2, &Guarded<DatePartFn>, kPure},
      {"year", 1, &Guarded<PartFn<Part::Year>>, kPure},
      {"month", 1, &Guarded<PartFn<Part::Month>>, kPure},
      {"day", 1, &Guarded<PartFn<Part::Day>>, kPure},
      {"korva_convert", 2, &Guarded<ConvertFn>, kPure},
      {"korva_convert", 3, &Guarded<ConvertFn>, kPure},
      {"korva_cast", 2, &Guarded<CastFn>, kPure},
  };
  // Each name and argument count is a separate registration, so charindex and korva_convert each
  // take two or three arguments. Any failure stops registration and throws.
  for (const auto& f : kFunctions)
    if (sqlite3_create_function_v2(db, f.name, f.args, f.flags, nullptr, f.fn, nullptr, nullptr,
                                   nullptr) != SQLITE_OK)
      throw EDatabaseError(std::string("Cannot register the SQL function ") + f.name + ": " +
                           sqlite3_errmsg(db));
}

}  // namespace korva
