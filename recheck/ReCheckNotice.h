// The re-check notice (复查通知书): tells the worker and the employer which findings
// call for a re-check, which items will be examined and by which date. Printed
// through the host's print service from one of two templates (the worker's copy and
// the employer's copy); every notice printed is recorded in TJReCheckNotice (first
// visit's bar code, which copy, recipient, deadline, when and by whom), and its
// delivery can be entered later.
//
// A notice is built from a loaded engine: the findings are the results of the
// latest visit concluded "4", with their values and the limits stored with them;
// the items are the engine's proposal (ProposeReCheckItems, which the registration
// dialog rebuilds anyway before it shows it); the deadline is TReCheckDeadline's.
// Once built, the notice is plain values.
#pragma once

#include <string>
#include <vector>

#include "recheck/ReCheckDeadline.h"

namespace korva {

class IPrintService;
class TFullCheckResult;

class TReCheckNotice {
 public:
  enum class TCopy { kWorker, kEmployer };
  static constexpr const char* kWorkerTemplate = "职业健康检查复查通知书（劳动者）.pdc";
  static constexpr const char* kEmployerTemplate = "职业健康检查复查通知书（用人单位）.pdc";
  // The system parameter naming the examination institution.
  static constexpr const char* kInstitutionParam = "CenterName";
  // Findings printed one per line; more are counted on a last line.
  static constexpr int kMaxFindingLines = 8;

  // Builds the notice of the engine's examinee. Raises Exception with the refusal
  // (Refusal()) when nothing is loaded, nothing calls for a re-check, or the
  // re-check is registered already.
  void Build(TFullCheckResult& engine);
  // Why no notice can be built for the engine's examinee; empty when one can.
  static std::string Refusal(TFullCheckResult& engine);

  // Prints the copy through `print` (parameters set, then the template printed).
  // Nothing is recorded: see Record.
  void Print(IPrintService& print, TCopy copy) const;
  // Records a printed copy: printed now by `printedBy`. Returns the record's ID.
  int Record(TCopy copy, const std::string& printedBy) const;
  // Prints through the host's print service and records the copy as printed by the
  // host's current user; a failed print records nothing.
  void PrintAndRecord(TCopy copy) const;

  // Enters the delivery of a recorded notice; false when there is no record `id`.
  static bool MarkDelivered(int id, TDateTime deliveredAt, const std::string& how);
  // The first visits of `employer` (NameOfUnits, exactly) concluded for re-check, in
  // bar code order: those a notice can be built for in `due`, the others with their
  // refusal in `refused` (bar code, reason).
  static void EmployerExaminees(const std::string& employer, std::vector<std::string>& due,
                                std::vector<std::pair<std::string, std::string>>& refused);

  static const char* CopyName(TCopy copy);  // "劳动者", "用人单位"
  static const char* Template(TCopy copy);

  const std::string& FirstBarID() const { return firstBarID_; }
  // The visit whose findings call for the re-check (the latest one).
  const std::string& BarID() const { return barID_; }
  const std::string& Name() const { return name_; }
  const std::string& Employer() const { return employer_; }
  const std::vector<std::string>& Findings() const { return findings_; }
  const std::vector<std::string>& Items() const { return items_; }
  const TReCheckDeadline& Deadline() const { return deadline_; }
  // The recipient of a copy: the worker's name or the employer's.
  std::string Recipient(TCopy copy) const;
  // The template fields beyond the visit's own columns, by name.
  std::vector<std::pair<std::string, std::string>> Fields() const;

 private:
  std::string firstBarID_, barID_, name_, employer_;
  std::string examDate_, exposureYears_, institution_, hazardName_;
  std::vector<std::string> findings_;
  std::vector<std::string> items_;
  TReCheckDeadline deadline_;
};

}  // namespace korva
