// A result set read wholly into memory when its statement opens, so callers can page
// through it and move backwards. Navigation follows the platform's data sets: after
// opening, the first row is current, Bof is true and Eof is true only when there is
// no row; Next on the last row sets Eof and stays; Prior on the first row sets Bof.
//
// Field reads: null reads as empty text, 0 or false. A text that is not a number
// fails AsInteger / AsFloat with EConvertError. A field is looked up by name without
// regard to ASCII case.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/DateTime.h"

namespace korva {

using TBytes = std::vector<unsigned char>;

// One cell. Text and blobs keep their bytes in `text`.
struct TValue {
  enum class Kind : unsigned char { Null, Integer, Float, Text, Blob };
  Kind kind = Kind::Null;
  union {
    std::int64_t integer = 0;
    double real;
  };
  std::string text;

  static TValue Int(std::int64_t v) {
    TValue x;
    x.kind = Kind::Integer;
    x.integer = v;
    return x;
  }
  static TValue Real(double v) {
    TValue x;
    x.kind = Kind::Float;
    x.real = v;
    return x;
  }
  static TValue Text(std::string v) {
    TValue x;
    x.kind = Kind::Text;
    x.text = std::move(v);
    return x;
  }
  static TValue Blob(std::string v) {
    TValue x;
    x.kind = Kind::Blob;
    x.text = std::move(v);
    return x;
  }
};

class TDataSet;

// A field of the data set's current row; valid while the data set is unchanged.
class TField {
 public:
  TField(const TDataSet* dataSet, int index) : dataSet_(dataSet), index_(index) {}

  const std::string& FieldName() const;
  int Index() const { return index_; }
  bool IsNull() const;
  std::string AsString() const;
  std::int32_t AsInteger() const;
  std::int64_t AsLargeInt() const;
  double AsFloat() const;
  TDateTime AsDateTime() const;
  bool AsBoolean() const;
  TBytes AsBytes() const;
  const TValue& Value() const;

 private:
  const TDataSet* dataSet_;
  int index_;
};

class TDataSet {
 public:
  TDataSet() = default;
  TDataSet(const TDataSet&) = delete;
  TDataSet& operator=(const TDataSet&) = delete;

  bool Active() const { return active_; }
  void Close();

  void First();
  void Next();
  void Prior();
  void Last();
  // Moves by `distance` rows; returns how many rows were actually moved (signed).
  int MoveBy(int distance);
  bool Eof() const { return eof_; }
  bool Bof() const { return bof_; }
  bool IsEmpty() const { return RecordCount() == 0; }
  // 1-based number of the current row; 0 when there is none.
  int RecNo() const { return IsEmpty() ? 0 : row_ + 1; }
  int RecordCount() const { return columns_.empty() ? 0 : static_cast<int>(rows_); }

  int FieldCount() const { return static_cast<int>(columns_.size()); }
  const std::string& FieldNameAt(int index) const;
  TField Fields(int index) const;
  // Raises Exception "Field 'x' not found" when there is no such field.
  TField FieldByName(std::string_view name) const;
  // -1 when there is no such field.
  int FindField(std::string_view name) const;

  // Filling, for the engines: Open(columns), then AppendRow per row.
  void Open(std::vector<std::string> columns);
  void AppendRow(std::vector<TValue>&& row);
  TValue* AddRow();  // a row of FieldCount() null cells to fill in place
  void Reserve(size_t rows) { cells_.reserve(rows * columns_.size()); }

  // The cell of the current row; a null cell when there is no current row.
  const TValue& Cell(int column) const;

 private:
  void ResetCursor();

  bool active_ = false;
  std::vector<std::string> columns_;
  // Field names compared without regard to ASCII case; looked up without copying.
  struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const noexcept;
  };
  struct NameEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const noexcept;
  };
  std::unordered_map<std::string, int, NameHash, NameEqual> index_;  // name -> first column
  // Callers nearly always write a name as the column has it: that lookup comes first.
  struct ExactHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, int, ExactHash, std::equal_to<>> exact_;
  // Row loops ask for the same names (the same literals) row after row: the last
  // answer per name address, checked against the column's spelling before use.
  struct Recent {
    const char* name = nullptr;
    int column = -1;
  };
  mutable Recent recent_[16];
  std::vector<TValue> cells_;                   // rows_ x columns_, row-major
  size_t rows_ = 0;
  int row_ = 0;
  bool eof_ = true;
  bool bof_ = true;
};

}  // namespace korva
