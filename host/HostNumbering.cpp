/*
 * Builds numbers from a numbering rule's fields: fixed text, a date formatted from the injected
 * clock, or a sequence value drawn from a per-mask counter row in HostSeqCounters.
 * THostNumberingRule::Load reads the rule's field definitions in position order, refuses unknown
 * kinds and unreadable mask positions, and makes one field object per definition. A sequence field
 * must have a non-empty mask before CalcText, which reserves the next value through its own
 * THostSeqCounter and zero-pads it to the field length. The counter's insert-or-increment and
 * read-back run in one transaction, so two workstations cannot draw the same value.
 */
#include "host/HostNumbering.h"

#include "common/Format.h"
#include "host/HostDb.h"

namespace korva::host {
namespace {

// Pads but never shortens: Padded(7, 4) is "0007", while Padded(12345, 4) stays "12345".
std::string Padded(int value, int width) {
  std::string text = std::to_string(value);
  if (static_cast<int>(text.size()) < width)
    text.insert(0, static_cast<size_t>(width) - text.size(), '0');
  return text;
}

}  // namespace

std::string FormatNumberDate(TDateTime when, const std::string& format) {
  const DateParts parts = DecodeDateTime(when);
  struct Token {
    const char* text;
    int value, width;
  };
  // "yyyy" is listed before "yy" so that a four-letter year matches whole instead of as two
  // two-digit years; with "yyMMdd", 2025-03-03 gives "250303". Matching is case-sensitive, so "MM"
  // is the month and "mm" the minute.
  const Token tokens[] = {{"yyyy", parts.year, 4}, {"yy", parts.year % 100, 2},
                          {"MM", parts.month, 2},  {"dd", parts.day, 2},
                          {"HH", parts.hour, 2},   {"mm", parts.minute, 2},
                          {"ss", parts.second, 2}};
  std::string out;
  for (size_t i = 0; i < format.size();) {
    bool matched = false;
    for (const Token& token : tokens) {
      const std::string_view t = token.text;
      // Near the end of the format, compare only sees the remaining characters, so a cut-off token
      // does not match; any character that starts no token is copied unchanged.
      if (format.compare(i, t.size(), t) == 0) {
        out += Padded(token.value, token.width);
        i += t.size();
        matched = true;
        break;
      }
    }
    if (!matched) out += format[i++];
  }
  return out;
}

// ---- THostSeqCounter ----------------------------------------------------------

THostSeqCounter::THostSeqCounter(TBaseDBConnPool& pool) : db_(ConnectOperator(pool)) {}

int THostSeqCounter::Find() {
  TDataSet* rows = db_->OpenSQL(
      FormatSQL("select CounterValue from HostSeqCounters where CounterMask = '%s'", mask_));
  const bool found = !rows->IsEmpty();
  if (found) value_ = rows->Fields(0).AsInteger();
  db_->CloseQuery();
  // Returns 0 with value_ set to the stored value, or -1 with value_ unchanged.
  return found ? 0 : -1;
}

int THostSeqCounter::Insert() {
  db_->ExecSQL(FormatSQL(
      "insert into HostSeqCounters (CounterMask, CounterValue) values ('%s', %d)", mask_, value_));
  return 0;
}

int THostSeqCounter::Update() {
  // Only raises the stored value, never lowers it: with value_ 5 and a stored 8, the row keeps 8.
  db_->ExecSQL(
      FormatSQL("update HostSeqCounters set CounterValue = case when CounterValue > "
                "%d then CounterValue else %d end where CounterMask = '%s'",
                value_, value_, mask_));
  return 0;
}

void THostSeqCounter::BeginTrans() { db_->BeginTrans(); }
void THostSeqCounter::CommitTrans() { db_->CommitTrans(); }
void THostSeqCounter::RollbackTrans() { db_->RollbackTrans(); }

void THostSeqCounter::Increment() {
  db_->ExecSQL(FormatSQL(
      "update HostSeqCounters set CounterValue = CounterValue + 1 where CounterMask = '%s'",
      mask_));
}

int THostSeqCounter::Reserve(const std::string& mask, int maxDigits) {
  mask_ = mask;
  // Increment, then read back: the update takes the row's write lock on every engine,
  // so no other workstation can read the same value before this one commits. A
  // counter that does not exist yet is created holding 1; the key lets only one
  // workstation do that. (Incrementing a missing row and then reading would let a
  // server that reads each statement's own snapshot see the row another workstation
  // created in between, still holding its value, and hand out that number twice.)
  InTransaction(*db_, [&] {
    bool created = false;
    // First draw on a new mask: no row is found, 1 is inserted and returned. The next draw finds
    // 1, increments it to 2 and reads back 2.
    if (Find() != 0) {
      value_ = 1;
      try {
        Insert();
        created = true;
      } catch (const Exception&) {
        // Another workstation created the counter of this mask first: count on from it.
      }
    }
    if (!created) {
      Increment();
      if (Find() != 0) throw EHostError("The counter of " + mask_ + " has disappeared");
    }
    // Refused inside the transaction, so the counter stays where it was.
    if (maxDigits > 0 && static_cast<int>(std::to_string(value_).size()) > maxDigits)
      throw ENumberingError(Format("顺序号 %d 超出域长度 %d 位，掩码 %s 下的编号已用完，"
                                   "请修改编号规则后再登记。",
                                   value_, maxDigits, mask_));
  });
  return value_;
}

// ---- THostNumberField ---------------------------------------------------------

THostNumberField::THostNumberField(TBaseDBConnPool& pool, TNumberFieldDef def, TClock clock)
    : def_(std::move(def)), clock_(std::move(clock)) {
  // Only sequence fields get a counter, and with it an operator of their own; other kinds never
  // touch counter_.
  if (def_.fieldKind == kSeqField) counter_ = std::make_unique<THostSeqCounter>(pool);
}

std::vector<TMaskFieldEntry> THostNumberField::MaskFields() const {
  std::vector<TMaskFieldEntry> entries;
  // Each mask position is paired with this field's own position.
  for (int position : def_.maskPositions) entries.push_back({def_.position, position});
  return entries;
}

std::string THostNumberField::CalcText() {
  switch (def_.fieldKind) {
    case kFixedTextField:
      return def_.format;
    case kDateField:
      return FormatNumberDate(clock_(), def_.format);
    case kSeqField:
      if (mask_.empty()) throw EHostError(Format("Sequence field %d has no mask", def_.position));
      seqValue_ = counter_->Reserve(mask_, def_.fieldLength);
      // For example, 42 with field length 4 gives "0042"; seqValue_ keeps the raw number for
      // GetSeqText.
      return Padded(*seqValue_, def_.fieldLength);
    default:
      return text_;  // refused when the rule is loaded
  }
}

std::string THostNumberField::GetSeqText() const {
  // Empty until this field has reserved a sequence value.
  return seqValue_ ? std::to_string(*seqValue_) : std::string();
}

// ---- THostNumberingRule -------------------------------------------------------

std::unique_ptr<THostNumberingRule> THostNumberingRule::Load(TBaseDBConnPool& pool, int ruleNo,
                                                             TClock clock) {
  std::unique_ptr<THostNumberingRule> rule(new THostNumberingRule);
  TIntfPtr<IDBOperator> db = ConnectOperator(pool);
  TDataSet* rows =
      db->OpenSQL(Format("select RuleNo from HostNumberRules where RuleNo = %d", ruleNo));
  const bool known = !rows->IsEmpty();
  db->CloseQuery();
  // An unknown rule number is not an error: it gives a rule with no fields and ruleNo_ not
  // assigned.
  if (!known) return rule;

  std::vector<TNumberFieldDef> defs;
  rows = db->OpenSQL(
      Format("select Position, CalcOrder, FieldLength, FieldKind, FieldFormat, MaskPositions "
             "from HostNumberFields where RuleNo = %d order by Position",
             ruleNo));
  for (; !rows->Eof(); rows->Next()) {
    TNumberFieldDef def;
    def.position = rows->FieldByName("Position").AsInteger();
    def.calcOrder = rows->FieldByName("CalcOrder").AsInteger();
    def.fieldLength = rows->FieldByName("FieldLength").AsInteger();
    def.fieldKind = rows->FieldByName("FieldKind").AsInteger();
    def.format = rows->FieldByName("FieldFormat").AsString();
    // MaskPositions is a code list such as "1;2"; an entry that stoi cannot read raises EHostError
    // naming the rule and the field.
    for (const std::string& position :
         ReadCodeList(rows->FieldByName("MaskPositions").AsString())) {
      try {
        def.maskPositions.push_back(std::stoi(position));
      } catch (const std::exception&) {
        throw EHostError(Format("Numbering rule %d, field %d: bad mask position '%s'", ruleNo,
                                def.position, position));
      }
    }
    // Unknown kinds are refused here, so a loaded rule never reaches CalcText's default case.
    if (def.fieldKind != kFixedTextField && def.fieldKind != kDateField &&
        def.fieldKind != kSeqField)
      throw EHostError(Format("Numbering rule %d, field %d: unknown field kind %d", ruleNo,
                              def.position, def.fieldKind));
    defs.push_back(std::move(def));
  }
  db->CloseQuery();

  // Fields are built only after every definition has been read, so a bad definition throws before
  // any field object exists. fieldList_ holds non-owning pointers into fields_, and the two lists
  // are kept in the same order.
  rule->ruleNo_ = ruleNo;
  for (TNumberFieldDef& def : defs) {
    rule->fields_.push_back(std::make_unique<THostNumberField>(pool, std::move(def), clock));
    rule->fieldList_.push_back(rule->fields_.back().get());
  }
  return rule;
}

}  // namespace korva::host
