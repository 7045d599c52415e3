// A small numbering rule of our own, standing in for the host's: fixed-text, date,
// copy and sequence fields, and counters kept in memory with real transaction
// semantics (a rollback restores the rows). Every counter call is written to a
// journal so tests can see what was stored and in which transaction.
#pragma once

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/DateTime.h"
#include "common/Exceptions.h"
#include "plugin/HostInterfaces.h"

namespace korva::test {

// The stored counters, one value per mask.
struct TCounterStore {
  // One counter value per mask. All counters built on the same store share these rows and this
  // journal.
  std::map<std::string, int> rows;
  std::vector<std::string> journal;
  std::set<std::string> failingMasks;  // writes under these masks fail after writing
};

class TMemoryCounter final : public ISeqCounter {
 public:
  // The store is shared; mask, value and transaction state belong to this counter.
  explicit TMemoryCounter(TCounterStore& store) : store_(store) {}

  std::string CounterMask() const override { return mask_; }
  void SetCounterMask(const std::string& mask) override { mask_ = mask; }
  int CounterValue() const override { return value_; }
  void SetCounterValue(int value) override { value_ = value; }
  // Logs the lookup. On a hit it loads the stored value and returns 0; on a miss it returns -1 and
  // leaves the current value unchanged.
  int Find() override {
    store_.journal.push_back("Find " + mask_);
    auto it = store_.rows.find(mask_);
    if (it == store_.rows.end()) return -1;
    value_ = it->second;
    return 0;
  }
  int Insert() override { return Write("Insert"); }
  int Update() override { return Write("Update"); }
  // The snapshot copies every row in the store, not only this mask, so a rollback also undoes
  // writes made since then through other counters on the same store.
  void BeginTrans() override {
    store_.journal.push_back("Begin");
    snapshot_ = store_.rows;
    inTrans_ = true;
  }
  void CommitTrans() override {
    // Commit only clears the flag; the rows already hold the written values.
    store_.journal.push_back("Commit");
    inTrans_ = false;
  }
  void RollbackTrans() override {
    store_.journal.push_back("Rollback");
    store_.rows = snapshot_;
    inTrans_ = false;
  }

 private:
  // Insert and Update both overwrite the row for the mask. Each write is journalled, with a marker
  // when it comes outside a transaction: mask "A" with value 3 inside one gives "Update A=3", and
  // outside gives "Update (no transaction) A=3". For a failing mask the row is written before the
  // throw, so only a rollback removes it.
  int Write(const std::string& what) {
    store_.journal.push_back(what + (inTrans_ ? " " : " (no transaction) ") + mask_ + "=" +
                             std::to_string(value_));
    store_.rows[mask_] = value_;
    if (store_.failingMasks.count(mask_)) throw EDatabaseError("disk I/O error");
    return 0;
  }

  TCounterStore& store_;
  std::string mask_;
  int value_ = 0;
  bool inTrans_ = false;
  std::map<std::string, int> snapshot_;
};

class TTestField final : public INumberField {
 public:
  // Kinds are numbered 1 to 4; FieldKind reports these numbers.
  enum Kind { kFixed = 1, kDate = 2, kCopy = 3, kSequence = 4 };

  int calcOrder = 0, position = 0, length = 0, kind = kFixed;
  std::string text, mask, seqText;
  std::vector<TMaskFieldEntry> maskFields;
  std::string fixedText;                    // kFixed
  TDateTime date = 0;                       // kDate: written yyyymmdd
  const TTestField* source = nullptr;       // kCopy: the source's current text
  std::unique_ptr<TMemoryCounter> counter;  // kSequence
  // Counts of SetFieldText and CalcText calls, so tests can check how often the rule touched a
  // field.
  int textWrites = 0, calcs = 0;

  int CalcOrder() const override { return calcOrder; }
  int Position() const override { return position; }
  int FieldLength() const override { return length; }
  int FieldKind() const override { return kind; }
  std::string FieldText() const override { return text; }
  void SetFieldText(const std::string& t) override {
    ++textWrites;
    text = t;
  }
  std::string Mask() const override { return mask; }
  void SetMask(const std::string& m) override { mask = m; }
  std::vector<TMaskFieldEntry> MaskFields() const override { return maskFields; }
  std::string CalcText() override {
    ++calcs;
    switch (kind) {
      case kFixed:
        return fixedText;
      case kDate: {
        std::string d = FormatDate(date);
        // FormatDate's dashes are removed to leave the yyyymmdd form.
        d.erase(std::remove(d.begin(), d.end(), '-'), d.end());
        return d;
      }
      case kCopy:
        // Reads the source's text at call time, so the source must be computed first; an unset
        // source gives "".
        return source ? source->text : "";
      default: {
        // Sets the counter to this field's mask, takes the stored value plus 1, or 1 when nothing
        // is stored, and keeps the unpadded number in seqText. The result is left-padded with
        // zeros to the field length but never cut: stored 41 at length 4 gives "0042", and 12345
        // at length 3 stays "12345". A negative length counts as 0. Only fields made through
        // Sequence have a counter.
        counter->SetCounterMask(mask);
        const int next = counter->Find() == 0 ? counter->CounterValue() + 1 : 1;
        seqText = std::to_string(next);
        return std::string(
                   std::max<size_t>(static_cast<size_t>(std::max(length, 0)), seqText.size()) -
                       seqText.size(),
                   '0') +
               seqText;
      }
    }
  }
  std::string GetSeqText() const override { return seqText; }
  ISeqCounter* Counter() override { return counter.get(); }
};

class TTestRule final : public INumberingRule {
 public:
  // Rule number 15 unless a test sets another.
  int ruleNo = 15;

  int RuleNo() const override { return ruleNo; }
  // The list itself is returned by reference, so whoever computes the rule can reorder it;
  // Positions reports the resulting order.
  std::vector<INumberField*>& RuleFields() override { return fields_; }

  TTestField& Fixed(int position, int calcOrder, const std::string& value) {
    // A fixed field's length is the length of its text.
    TTestField& f = Add(position, calcOrder, static_cast<int>(value.size()), TTestField::kFixed);
    f.fixedText = value;
    return f;
  }
  TTestField& Date(int position, int calcOrder, TDateTime date) {
    // Dates always take 8 characters, yyyymmdd.
    TTestField& f = Add(position, calcOrder, 8, TTestField::kDate);
    f.date = date;
    return f;
  }
  TTestField& Copy(int position, int calcOrder, int length, const TTestField& source) {
    TTestField& f = Add(position, calcOrder, length, TTestField::kCopy);
    f.source = &source;
    return f;
  }
  // A sequence field whose mask keeps the texts of the fields at `maskPositions`.
  TTestField& Sequence(int position, int calcOrder, int length, TCounterStore& store,
                       const std::vector<int>& maskPositions = {}) {
    // Each sequence field gets its own counter over the shared store. Each mask entry pairs this
    // field's position with the position of a field whose text the mask keeps.
    TTestField& f = Add(position, calcOrder, length, TTestField::kSequence);
    f.counter = std::make_unique<TMemoryCounter>(store);
    for (int p : maskPositions) f.maskFields.push_back({position, p});
    return f;
  }

  // The fields' positions in the list's current order.
  std::vector<int> Positions() const {
    std::vector<int> out;
    for (const INumberField* f : fields_) out.push_back(f->Position());
    return out;
  }

 private:
  // owned_ keeps the fields alive and fields_ holds the interface pointers in insertion order.
  // Holding each field through a unique_ptr keeps its address stable as owned_ grows, so the
  // pointers stay valid.
  TTestField& Add(int position, int calcOrder, int length, int kind) {
    owned_.push_back(std::make_unique<TTestField>());
    TTestField& f = *owned_.back();
    f.position = position;
    f.calcOrder = calcOrder;
    f.length = length;
    f.kind = kind;
    fields_.push_back(&f);
    return f;
  }

  std::vector<std::unique_ptr<TTestField>> owned_;
  std::vector<INumberField*> fields_;
};

}  // namespace korva::test
