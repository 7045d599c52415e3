/*
 * Cells of all rows sit in one row-major vector beside a cursor made of row_, bof_ and eof_.
 * TField keeps only a data set and column index and reads the current row on every call, so moving
 * the cursor changes what an existing TField returns. Engines fill the set with Open, then
 * AppendRow or AddRow, and each of these puts the cursor back on the first row. FindField tries a
 * cache keyed by the name's address, then an exact-spelling map, then a map that ignores ASCII
 * case.
 */
#include "db/DataSet.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "common/Exceptions.h"
#include "common/Format.h"
#include "common/Strings.h"

namespace korva {
namespace {

// Cell returns this by reference when there is no current row or the column is out of range, so it
// must outlive every call.
const TValue kNull{};

std::string RealToText(double v) {
  // Whole values below 1e15 print without a fraction (3.0 gives "3"); the rest use to_chars'
  // shortest round-trip form (0.1 gives "0.1").
  if (v == std::trunc(v) && std::fabs(v) < 1e15) return std::to_string(static_cast<long long>(v));
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, res.ptr);
}

// Blanks around the number and one leading '+' are accepted; the whole text must be consumed, so
// "12ab" fails, as does a value outside 64 bits. " +42 " gives 42.
bool ParseInteger(std::string_view text, std::int64_t& out) {
  std::string t = Trim(text);
  if (t.empty()) return false;
  const char* b = t.data();
  const char* e = b + t.size();
  if (*b == '+') ++b;
  auto res = std::from_chars(b, e, out);
  return res.ec == std::errc() && res.ptr == e;
}

bool ParseReal(std::string_view text, double& out) {
  std::string t = Trim(text);
  if (t.empty()) return false;
  const char* b = t.data();
  const char* e = b + t.size();
  if (*b == '+') ++b;
  auto res = std::from_chars(b, e, out);
  // from_chars accepts "inf" and "nan"; isfinite turns them away.
  return res.ec == std::errc() && res.ptr == e && std::isfinite(out);
}

// A null, integer or float cell as a number (null is 0); false for text and blobs.
bool NumberOf(const TValue& v, double& out) {
  switch (v.kind) {
    case TValue::Kind::Null:
      out = 0;
      return true;
    case TValue::Kind::Integer:
      out = static_cast<double>(v.integer);
      return true;
    case TValue::Kind::Float:
      out = v.real;
      return true;
    default:
      return false;
  }
}

}  // namespace

const std::string& TField::FieldName() const { return dataSet_->FieldNameAt(index_); }
const TValue& TField::Value() const { return dataSet_->Cell(index_); }
bool TField::IsNull() const { return Value().kind == TValue::Kind::Null; }

std::string TField::AsString() const {
  const TValue& v = Value();
  switch (v.kind) {
    case TValue::Kind::Null:
      return {};
    case TValue::Kind::Integer:
      return std::to_string(v.integer);
    case TValue::Kind::Float:
      return RealToText(v.real);
    case TValue::Kind::Text:
    case TValue::Kind::Blob:
      return v.text;
  }
  return {};
}

std::int64_t TField::AsLargeInt() const {
  const TValue& v = Value();
  switch (v.kind) {
    case TValue::Kind::Null:
      return 0;
    case TValue::Kind::Integer:
      return v.integer;
    case TValue::Kind::Float:
      // Rounds half away from zero: 2.5 gives 3, -2.5 gives -3.
      return std::llround(v.real);
    case TValue::Kind::Text:
    case TValue::Kind::Blob: {
      std::int64_t i = 0;
      if (ParseInteger(v.text, i)) return i;
      throw EConvertError("'" + v.text + "' is not a valid integer value");
    }
  }
  return 0;
}

std::int32_t TField::AsInteger() const {
  const std::int64_t v = AsLargeInt();
  // The check runs on the 64-bit value, so "3000000000" passes AsLargeInt and fails here.
  if (v < INT32_MIN || v > INT32_MAX)
    throw EConvertError(std::to_string(v) + " is not a valid integer value");
  return static_cast<std::int32_t>(v);
}

double TField::AsFloat() const {
  const TValue& v = Value();
  double d = 0;
  if (NumberOf(v, d)) return d;
  if (ParseReal(v.text, d)) return d;
  throw EConvertError("'" + v.text + "' is not a valid floating point value");
}

TDateTime TField::AsDateTime() const {
  const TValue& v = Value();
  TDateTime d = 0;
  // A number is taken as the date value itself; blank text gives 0 before any parsing.
  if (NumberOf(v, d)) return d;
  if (Trim(v.text).empty()) return 0;
  if (TryParseDateTime(v.text, d)) return d;
  throw EConvertError("'" + v.text + "' is not a valid date and time");
}

bool TField::AsBoolean() const {
  const TValue& v = Value();
  switch (v.kind) {
    case TValue::Kind::Null:
      return false;
    case TValue::Kind::Integer:
      return v.integer != 0;
    case TValue::Kind::Float:
      return v.real != 0;
    case TValue::Kind::Text:
    case TValue::Kind::Blob: {
      // Matches "true" or "false" in any ASCII case; other text counts as an integer, so "2" is
      // true and "yes" raises.
      if (SameTextAscii(v.text, "true")) return true;
      if (SameTextAscii(v.text, "false") || v.text.empty()) return false;
      std::int64_t i = 0;
      if (ParseInteger(v.text, i)) return i != 0;
      throw EConvertError("'" + v.text + "' is not a valid boolean value");
    }
  }
  return false;
}

TBytes TField::AsBytes() const {
  const TValue& v = Value();
  if (v.kind == TValue::Kind::Text || v.kind == TValue::Kind::Blob)
    return TBytes(v.text.begin(), v.text.end());
  if (v.kind == TValue::Kind::Null) return {};
  // Numbers become their text: 7 gives the single byte '7'.
  std::string s = AsString();
  return TBytes(s.begin(), s.end());
}

void TDataSet::Close() {
  active_ = false;
  columns_.clear();
  index_.clear();
  exact_.clear();
  // The cache holds column numbers of the old layout, so it is emptied with the columns.
  for (Recent& r : recent_) r = Recent{};
  cells_.clear();
  rows_ = 0;
  ResetCursor();
}

void TDataSet::Open(std::vector<std::string> columns) {
  Close();
  columns_ = std::move(columns);
  for (size_t i = 0; i < columns_.size(); ++i) {
    // Among names that differ only in case, index_ keeps the first; exact_ maps each spelling to
    // that first column. With columns "ID","id", both spellings map to 0.
    auto first = index_.emplace(columns_[i], static_cast<int>(i)).first;
    exact_.emplace(columns_[i], first->second);  // the first column of that name, any case
  }
  active_ = true;
  ResetCursor();
}

void TDataSet::AppendRow(std::vector<TValue>&& row) {
  // Pads a short row with nulls and cuts a long one to the column count.
  row.resize(columns_.size());
  for (auto& v : row) cells_.push_back(std::move(v));
  ++rows_;
  ResetCursor();
}

TValue* TDataSet::AddRow() {
  cells_.resize(cells_.size() + columns_.size());
  ++rows_;
  ResetCursor();
  // Points into cells_; the next AddRow or AppendRow may reallocate the vector and leave it
  // dangling.
  return cells_.data() + (rows_ - 1) * columns_.size();
}

void TDataSet::ResetCursor() {
  row_ = 0;
  bof_ = true;
  eof_ = RecordCount() == 0;
}

void TDataSet::First() { ResetCursor(); }

void TDataSet::Next() {
  if (eof_) return;
  if (row_ + 1 >= RecordCount()) {
    eof_ = true;
  } else {
    ++row_;
  }
  bof_ = false;
}

void TDataSet::Prior() {
  if (IsEmpty()) return;
  if (row_ == 0) {
    bof_ = true;
  } else {
    --row_;
    bof_ = false;
  }
  eof_ = false;
}

void TDataSet::Last() {
  if (IsEmpty()) {
    ResetCursor();
    return;
  }
  // Stays on the last row with Eof already true, so a following Next does not move.
  row_ = RecordCount() - 1;
  eof_ = true;
  bof_ = false;
}

// Counts only the steps that changed the row: with 3 rows and row 0 current, MoveBy(5) goes to row
// 2, the third Next only sets Eof, and 2 is returned.
int TDataSet::MoveBy(int distance) {
  int moved = 0;
  for (; distance > 0; --distance) {
    if (eof_) break;
    int before = row_;
    Next();
    if (row_ == before) break;
    ++moved;
  }
  for (; distance < 0; ++distance) {
    if (bof_) break;
    int before = row_;
    Prior();
    if (row_ == before) break;
    --moved;
  }
  return moved;
}

const std::string& TDataSet::FieldNameAt(int index) const {
  if (index < 0 || index >= FieldCount())
    throw Exception(Format("Field index %d out of range", index));
  return columns_[static_cast<size_t>(index)];
}

TField TDataSet::Fields(int index) const {
  FieldNameAt(index);  // range check
  return TField(this, index);
}

size_t TDataSet::NameHash::operator()(std::string_view s) const noexcept {
  size_t h = 1469598103934665603ull;
  for (char c : s) {
    unsigned char u = static_cast<unsigned char>(c);
    // Folds ASCII lower case to upper before mixing each byte, so names that NameEqual treats as
    // equal also hash alike.
    if (u >= 'a' && u <= 'z') u = static_cast<unsigned char>(u - 32);
    h = (h ^ u) * 1099511628211ull;
  }
  return h;
}

bool TDataSet::NameEqual::operator()(std::string_view a, std::string_view b) const noexcept {
  return SameTextAscii(a, b);
}

int TDataSet::FindField(std::string_view name) const {
  // A slot is picked from the name's address bits; the entry is used only for the same pointer and
  // an exact spelling match, so a reused address holding other text falls through.
  Recent& recent = recent_[(reinterpret_cast<std::uintptr_t>(name.data()) >> 3) & 15];
  if (recent.name == name.data() && recent.column >= 0 &&
      std::string_view(columns_[static_cast<size_t>(recent.column)]) == name)
    return recent.column;
  auto hit = exact_.find(name);
  if (hit != exact_.end()) {
    // Caches only when the column is spelled exactly like `name`, because exact_ may map a
    // spelling to an earlier case variant ("id" to "ID").
    if (columns_[static_cast<size_t>(hit->second)] == name) recent = Recent{name.data(), hit->second};
    return hit->second;
  }
  auto it = index_.find(name);
  // Case-insensitive fallback: the first column of that name in any case, or -1.
  return it == index_.end() ? -1 : it->second;
}

TField TDataSet::FieldByName(std::string_view name) const {
  int i = FindField(name);
  if (i < 0) throw Exception("Field '" + std::string(name) + "' not found");
  return TField(this, i);
}

const TValue& TDataSet::Cell(int column) const {
  if (IsEmpty() || column < 0 || column >= FieldCount()) return kNull;
  return cells_[static_cast<size_t>(row_) * columns_.size() + static_cast<size_t>(column)];
}

}  // namespace korva
