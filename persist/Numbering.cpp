#include "persist/Numbering.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <system_error>

#include "common/Exceptions.h"
#include "common/Format.h"

namespace korva {
namespace {

std::string Asterisks(int length) {
  return std::string(static_cast<size_t>(std::max(length, 0)), '*');
}

// A decimal integer with an optional sign; anything else is a conversion error.
int SeqValue(const std::string& text) {
  const char* b = text.data();
  const char* e = b + text.size();
  if (b != e && *b == '+') ++b;
  std::int32_t value = 0;
  const auto res = std::from_chars(b, e, value);
  if (b == e || res.ec != std::errc() || res.ptr != e)
    throw EConvertError("'" + text + "' is not a valid integer value");
  return value;
}

// Runs one write of the counter in a transaction of its own; a failed write is
// rolled back so the counter's connection is not left inside a transaction.
template <class Write>
void InOwnTransaction(ISeqCounter& counter, Write write) {
  counter.BeginTrans();
  try {
    write();
  } catch (...) {
    try {
      counter.RollbackTrans();
    } catch (...) {  // the write's error is the one worth reporting
    }
    throw;
  }
  counter.CommitTrans();
}

}  // namespace

bool IsMaskField(const INumberField& seqField, const INumberField& field) {
  const int seqPosition = seqField.Position();
  const int fieldPosition = field.Position();
  for (const TMaskFieldEntry& entry : seqField.MaskFields())
    if (entry.SeqPosition == seqPosition && entry.FieldPosition == fieldPosition) return true;
  return false;
}

std::string BuildNumber(INumberingRule& rule) {
  if (rule.RuleNo() == -1) throw ENumberingError(Format("规则编号 %d 无效", rule.RuleNo()));
  std::vector<INumberField*>& fields = rule.RuleFields();
  if (fields.empty()) throw ENumberingError(Format("编号规则 %d 中没有域", rule.RuleNo()));

  // Computed in CalcOrder: a field may build on the texts of the fields before it.
  std::stable_sort(fields.begin(), fields.end(), [](const INumberField* a, const INumberField* b) {
    return a->CalcOrder() < b->CalcOrder();
  });
  for (INumberField* field : fields) {
    const std::string text = field->FieldKind() == kSequenceFieldKind
                                 ? Asterisks(field->FieldLength())
                                 : field->CalcText();
    if (text != field->FieldText()) field->SetFieldText(text);
  }

  std::stable_sort(fields.begin(), fields.end(), [](const INumberField* a, const INumberField* b) {
    return a->Position() < b->Position();
  });
  // Only the first sequence field counts; any later one keeps its asterisks. Without
  // a sequence field the last field gets an empty mask and is computed again.
  auto seq = std::find_if(fields.begin(), fields.end(), [](const INumberField* f) {
    return f->FieldKind() == kSequenceFieldKind;
  });
  std::string mask;
  INumberField* target = fields.back();
  if (seq != fields.end()) {
    target = *seq;
    for (const INumberField* field : fields)
      mask += IsMaskField(*target, *field) ? field->FieldText() : Asterisks(field->FieldLength());
  }
  target->SetMask(mask);
  target->SetFieldText(target->CalcText());
  // A sequence that has outgrown its field would make a longer number that no
  // longer matches the rule (and may equal another rule's number): refused.
  if (seq != fields.end() && static_cast<int>(target->FieldText().size()) > target->FieldLength())
    throw ENumberingError(Format("顺序号 %s 超出域长度 %d 位，编号规则 %d 的编号已用完",
                                 target->FieldText(), target->FieldLength(), rule.RuleNo()));

  std::string number;
  for (const INumberField* field : fields) number += field->FieldText();
  return number;
}

void CommitNumber(INumberingRule& rule) {
  std::vector<INumberField*>& fields = rule.RuleFields();
  if (fields.empty()) throw ENumberingError("规则中没有域");
  for (INumberField* field : fields)
    if (field->FieldKind() == kSequenceFieldKind) SaveSeqCounter(*field);
}

void SaveSeqCounter(INumberField& field) {
  const std::string seqText = field.GetSeqText();
  if (seqText.empty()) throw ENumberingError("顺序号为空");
  const std::string mask = field.Mask();
  if (mask.empty()) throw ENumberingError("掩码号为空");

  ISeqCounter& counter = *field.Counter();
  counter.SetCounterMask(mask);
  const bool exists = counter.Find() == 0;
  counter.SetCounterValue(SeqValue(seqText));
  if (exists)
    InOwnTransaction(counter, [&] { counter.Update(); });
  else
    InOwnTransaction(counter, [&] { counter.Insert(); });
}

}  // namespace korva
