#include "persist/LookupList.h"

#include "common/Exceptions.h"
#include "common/Format.h"
#include "common/Strings.h"
#include "db/DataSet.h"

namespace korva {
namespace {

// Typed text inside a quoted literal: its quotes doubled.
std::string LiteralText(std::string_view text) {
  const std::string quoted = QuotedSql(text);
  return quoted.substr(1, quoted.size() - 2);
}

// The next code point of UTF-8 text; a malformed byte reads as itself.
char32_t NextCodePoint(std::string_view text, size_t& at) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
  if (extra && at + extra >= text.size()) extra = 0;  // cut short
  char32_t code = extra == 0 ? lead : lead & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) {
    if ((byte(at + k) & 0xC0) != 0x80) {
      ++at;
      return lead;
    }
    code = (code << 6) | (byte(at + k) & 0x3F);
  }
  at += 1 + extra;
  return code;
}

bool IsCjk(char32_t c) {
  return (c >= 0x2E80 && c <= 0x2FDF) ||  // radicals
         (c >= 0x3000 && c <= 0x312F) ||  // symbols and punctuation, kana, bopomofo
         (c >= 0x3190 && c <= 0x4DBF) ||  // enclosed and compatibility forms, extension A
         (c >= 0x4E00 && c <= 0x9FFF) ||  // unified ideographs
         (c >= 0xF900 && c <= 0xFAFF) ||  // compatibility ideographs
         (c >= 0xFE30 && c <= 0xFE4F) ||  // compatibility forms
         (c >= 0xFF00 && c <= 0xFFEF) ||  // full-width forms
         (c >= 0x20000 && c <= 0x3FFFF);  // extensions B and later
}

}  // namespace

std::string TLookupList::Table() const {
  return !TableName.empty() ? TableName : Object().GetTableName();
}

std::string TLookupList::Field() const {
  return !ListField.empty() ? ListField : Object().GetFields();
}

IBaseDBObjectIntf& TLookupList::Object() const {
  if (!object_) throw Exception(kNoObject);
  return *object_;
}

TDataSet* TLookupList::DataSet() const { return object_ ? object_->GetDataSet() : nullptr; }

bool TLookupList::IsOpen() const {
  TDataSet* rows = DataSet();
  return rows && rows->Active();
}

std::string TLookupList::BaseSQL() const {
  const std::string field = Field(), table = Table();
  if (!SQLCondition.empty())
    return (Distinct ? "SELECT distinct " : "SELECT  ") + field + " FROM " + table + " WHERE " +
           SQLCondition;
  return (Distinct ? "SELECT  distinct " : "SELECT  ") + field + " FROM " + table;
}

std::string TLookupList::LookupSQL(const std::string& typed) const {
  const std::string text = Trim(typed);
  const bool chinese = IsChineseText(text);
  if (!(FollowMode & (chinese ? fmChinese : fmAlpha))) return {};
  const int length = static_cast<int>(Utf8Length(text));
  if (length < MinQueryLength && !text.empty()) return {};

  std::string sql = (Distinct ? "SELECT distinct " : "SELECT ") + Field() + " FROM " + Table();
  // A box without a key column matches typed letters against its list column.
  const std::string column = chinese || List_KeyField.empty() ? Field() : List_KeyField;
  const std::string value = LiteralText(text);
  const std::string upper = UpperCaseAscii(value);
  if (!SQLCondition.empty())
    sql += " WHERE (" + column + " LIKE '%" + value + "%' or " + column + " LIKE '%" + upper +
           "%') and " + SQLCondition;
  else
    sql += " WHERE " + column + " LIKE '%" + value + "%' or " + column + " LIKE '%" + upper + "%' ";
  return sql;
}

void TLookupList::OpenBase() {
  IBaseDBObjectIntf& object = Object();
  lines_.clear();
  try {
    object.OpenSQL(BaseSQL());
  } catch (...) {
    RethrowWithPrefix(kBadSetup);
  }
  FirstPage();
}

void TLookupList::Close() {
  if (IsOpen()) object_->CloseDataSet();
}

TLookupList::TLookup TLookupList::Lookup(const std::string& text) {
  const std::string sql = LookupSQL(text);
  if (sql.empty()) return TLookup::kSkipped;
  Object().OpenSQL(sql);
  TDataSet* rows = DataSet();
  if (!rows || rows->IsEmpty()) {
    lines_.clear();
    return TLookup::kEmpty;
  }
  FirstPage();
  return TLookup::kFound;
}

bool TLookupList::Exists(const std::string& text) {
  IBaseDBObjectIntf& object = Object();
  object.OpenSQL("SELECT * FROM " + Table() + " WHERE " + Field() + " = '" + LiteralText(text) +
                 "'");
  TDataSet* rows = DataSet();
  const bool found = rows && !rows->IsEmpty();
  Close();
  return found;
}

void TLookupList::AddPage(TDataSet& rows) {
  const std::string field = Field();
  const int column = rows.FindField(field);  // a list of fields shows its first
  for (; !rows.Eof() && static_cast<int>(lines_.size()) < kPageSize; rows.Next()) {
    const std::string value = rows.FieldCount() == 0 ? std::string()
                              : column >= 0          ? rows.Fields(column).AsString()
                                                     : rows.Fields(0).AsString();
    lines_.push_back(std::to_string(lines_.size() + 1) + ": " + Trim(value));
  }
}

void TLookupList::FirstPage() {
  lines_.clear();
  TDataSet* rows = DataSet();
  if (!rows) return;
  rows->First();
  AddPage(*rows);
}

void TLookupList::NextPage() {
  TDataSet* rows = DataSet();
  if (!rows || rows->Eof()) return;
  lines_.clear();
  AddPage(*rows);
}

void TLookupList::PriorPage() {
  TDataSet* rows = DataSet();
  if (!rows) return;
  // Back over the page shown and one more; at the end the cursor stands on the
  // last row shown rather than after it.
  const int back = static_cast<int>(lines_.size()) + kPageSize - (rows->Eof() ? 1 : 0);
  lines_.clear();
  if (rows->IsEmpty()) return;
  rows->MoveBy(-back);
  AddPage(*rows);
}

void TLookupList::LastPage() {
  TDataSet* rows = DataSet();
  if (!rows) return;
  lines_.clear();
  const int count = rows->RecordCount();
  if (count == 0) return;
  // From the first row of the last page: a count of 10 shows row 10 alone (counting
  // back from the last row would leave the cursor at the end and show nothing).
  const int rest = count % kPageSize == 0 ? kPageSize : count % kPageSize;
  rows->First();
  rows->MoveBy(count - rest);
  AddPage(*rows);
}

std::string TLookupList::LineValue(const std::string& line) {
  return line.size() > 3 ? Trim(std::string_view(line).substr(3)) : std::string();
}

bool TLookupList::IsChineseText(std::string_view text) {
  for (size_t at = 0; at < text.size();)
    if (IsCjk(NextCodePoint(text, at))) return true;
  return false;
}

}  // namespace korva
