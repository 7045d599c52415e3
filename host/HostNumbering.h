// The host's numbering rules (HostNumberRules, HostNumberFields) and their sequence
// counters (HostSeqCounters).
//
// A sequence field reserves its value when it computes it: in one transaction it
// reads the counter of its mask, stores the next value and returns it, so two
// workstations drawing under the same mask never get the same number. Storing the
// value again afterwards (CommitNumber) never lowers a counter that another
// workstation has moved on in the meantime.
//
// A rule and its fields keep operators on the thread that loaded them; a thread
// loads a rule of its own.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/DateTime.h"
#include "db/DBConnPool.h"
#include "plugin/HostInterfaces.h"

namespace korva::host {

inline constexpr int kFixedTextField = 1;
inline constexpr int kDateField = 2;
inline constexpr int kSeqField = 4;

// The date and time a date field is computed from.
using TClock = std::function<TDateTime()>;

// `when` in `format`: yyyy, yy, MM, dd, HH, mm and ss stand for its parts, every
// other character for itself.
std::string FormatNumberDate(TDateTime when, const std::string& format);

class THostSeqCounter : public ISeqCounter {
 public:
  explicit THostSeqCounter(TBaseDBConnPool& pool);
  virtual ~THostSeqCounter() = default;

  std::string CounterMask() const override { return mask_; }
  void SetCounterMask(const std::string& mask) override { mask_ = mask; }
  int CounterValue() const override { return value_; }
  void SetCounterValue(int value) override { value_ = value; }
  int Find() override;
  int Insert() override;
  // Stores CounterValue unless the stored value is higher already.
  int Update() override;
  void BeginTrans() override;
  void CommitTrans() override;
  void RollbackTrans() override;

  // Draws the next value under `mask` and stores it, in one transaction; the
  // counter then holds the mask and that value. A value of more than `maxDigits`
  // digits (when positive) no longer fits its field: it is refused with
  // ENumberingError and nothing is stored.
  int Reserve(const std::string& mask, int maxDigits = 0);

 private:
  // Adds one to the stored counter of the mask, if there is one.
  void Increment();

  TIntfPtr<IDBOperator> db_;
  std::string mask_;
  int value_ = 0;
};

// How a field is defined, one row of HostNumberFields.
struct TNumberFieldDef {
  int position = 0;
  int calcOrder = 0;
  int fieldLength = 0;
  int fieldKind = kFixedTextField;
  std::string format;              // fixed text, or the date format
  std::vector<int> maskPositions;  // sequence fields: positions the mask keeps
};

class THostNumberField : public INumberField {
 public:
  THostNumberField(TBaseDBConnPool& pool, TNumberFieldDef def, TClock clock);
  virtual ~THostNumberField() = default;

  int CalcOrder() const override { return def_.calcOrder; }
  int Position() const override { return def_.position; }
  int FieldLength() const override { return def_.fieldLength; }
  int FieldKind() const override { return def_.fieldKind; }
  std::string FieldText() const override { return text_; }
  void SetFieldText(const std::string& text) override { text_ = text; }
  std::string Mask() const override { return mask_; }
  void SetMask(const std::string& mask) override { mask_ = mask; }
  std::vector<TMaskFieldEntry> MaskFields() const override;
  // Sequence fields reserve the next value under Mask (EHostError when it is
  // empty) and return it zero-padded to FieldLength; a value longer than
  // FieldLength is refused (ENumberingError) without storing anything.
  std::string CalcText() override;
  std::string GetSeqText() const override;
  // Null for fields other than sequence fields.
  ISeqCounter* Counter() override { return counter_.get(); }

 private:
  TNumberFieldDef def_;
  TClock clock_;
  std::unique_ptr<THostSeqCounter> counter_;
  std::string text_, mask_;
  std::optional<int> seqValue_;
};

class THostNumberingRule : public INumberingRule {
 public:
  // Reads rule `ruleNo` and its fields. An unknown number gives an invalid rule
  // (RuleNo -1, no fields), which the numbering procedures refuse; a field of an
  // unknown kind raises EHostError.
  static std::unique_ptr<THostNumberingRule> Load(TBaseDBConnPool& pool, int ruleNo,
                                                  TClock clock = Now);
  virtual ~THostNumberingRule() = default;

  int RuleNo() const override { return ruleNo_; }
  std::vector<INumberField*>& RuleFields() override { return fieldList_; }

 private:
  THostNumberingRule() = default;

  int ruleNo_ = -1;
  std::vector<std::unique_ptr<THostNumberField>> fields_;
  std::vector<INumberField*> fieldList_;
};

}  // namespace korva::host
