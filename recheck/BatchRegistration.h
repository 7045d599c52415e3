// Registering the re-checks of a group of examinees (one employer's, or a choice
// from the worklist) one after another. Each examinee goes the way of a single
// registration: loaded, asked for the refusals, its own proposal built, registered
// in its own transaction. So one that fails leaves nothing of its visit and the
// others are not held back; and since the engine asks again inside the transaction
// whether a re-check was registered meanwhile, two workstations running batches
// over the same examinees register each of them once: the later one skips it.
//
// Skipped: a re-check already registered or completed, or recorded "not to be
// done". Failed: anything else that stopped the registration, with the reason.
// Warnings of a registration (charge types, the photo) stay with its entry.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace korva {

class IPrintService;

struct TBatchEntry {
  enum class TOutcome { kRegistered, kWouldRegister, kSkipped, kFailed };
  std::string barID, name;
  TOutcome outcome = TOutcome::kFailed;
  std::string newBarID;  // of kRegistered
  std::string items;     // the proposal's item names, "、" between them
  std::string reason;    // why skipped or failed
  std::vector<std::string> warnings;
};

class TBatchRegistration {
 public:
  // After each examinee: how many are done, of how many, and the last entry.
  // Returning false stops the batch before the next examinee.
  using TProgress = std::function<bool(int done, int total, const TBatchEntry& entry)>;

  // The first visits of `employer` (NameOfUnits exactly) concluded for re-check, in
  // bar code order. Database failures raise.
  static std::vector<std::string> Examinees(const std::string& employer);

  // `contractCode` goes with every registration (empty: none); with `dryRun` the
  // proposals are built and nothing is written. Raises Exception "没有此合同: ..."
  // for a contract not on record.
  TBatchRegistration(std::string contractCode, bool dryRun);

  // One examinee; never raises for the examinee's own failure.
  TBatchEntry RegisterOne(const std::string& barID);
  // The examinees in order until `progress` says stop; the entries of those done.
  std::vector<TBatchEntry> Run(const std::vector<std::string>& barIDs,
                               const TProgress& progress = {});

  // The registration forms of the newly registered visits of `entries`, in order, as
  // one batch of `print`: one document, saved or printed once. Entries that failed,
  // were skipped or only proposed add no page. Returns how many forms the document
  // holds (0: none was due and nothing is printed). A failing form cancels the batch
  // and raises; the registrations stand either way.
  static int PrintForms(IPrintService& print, const std::vector<TBatchEntry>& entries);

  // "已登记", "将登记", "跳过", "失败".
  static const char* OutcomeName(TBatchEntry::TOutcome outcome);

 private:
  std::string contractCode_;
  bool dryRun_;
};

}  // namespace korva
