// The re-check window's workflow without widgets, written once for the command line
// now and the Qt window later: the examinee search with the window's base
// condition, loading by bar code, the two refusals before a registration, the
// proposal, the item picker's rules for adding and removing items, the
// registration, and printing the registration form.
//
// Owns the engine and the item picker on its proposal. Uses the plug-in context's
// pool and host interface.
#pragma once

#include <memory>
#include <string>

#include "common/Notices.h"
#include "persist/DBObjectList.h"
#include "recheck/FullCheckResult.h"
#include "recheck/ItemPicker.h"

namespace korva {

class IPrintService;
class TJpegImage;
class TBaseItem;
class TItem;

class TReCheckSession {
 public:
  static constexpr const char* kBaseFilter = "IsReCheck = 1 and FirstBarID = '' ";
  static constexpr const char* kFormTemplate = "职业卫生体检复检登记表.pdc";
  // Put in front of the cause when a registration fails.
  static constexpr const char* kRegisterFailed = "复检登记失败。";

  TReCheckSession();
  ~TReCheckSession();
  TReCheckSession(const TReCheckSession&) = delete;
  TReCheckSession& operator=(const TReCheckSession&) = delete;

  // Every first visit marked for re-check that matches `condition` (over
  // TJPersonBaseView; empty: no further condition), into `found` (emptied first).
  // A failure raises "查询体检人员信息出错,..." (TPersonSearch).
  void Search(const std::string& condition, TDBObjectList& found);
  // The saved condition `name` of the current user for the examinee search; false
  // when the user has none of that name. A host without a logged-in user or
  // without the service raises an Exception.
  bool SavedCondition(const std::string& name, std::string& condition);

  // Loads the examinee of a bar code (first or re-check visit).
  void Load(const std::string& barID);
  TFullCheckResult& Engine() const { return *engine_; }

  // "没有初检登记无法复检。" or "已经进行过复检登记。" when a registration is refused,
  // empty when it may go ahead. A first visit not concluded for re-check cannot be
  // reached through the search; reached by its bar code, it is refused too.
  std::string RegistrationRefusal();
  // True when a contract of this code is on record (TJContract).
  bool ContractExists(const std::string& code);
  // The proposal the registration dialog shows and edits.
  TItem& Propose();

  using TPick = TItemPicker::TPick;
  // Ticking an item of the catalogue (by code) in the picker, on the proposal.
  TPick Tick(const std::string& code);
  // Unticking it: items the system proposed stay.
  TPick Untick(const std::string& code);

  // Registers the re-check with the current proposal; returns the new bar code. A
  // failure is logged (common/Log.h) with the first visit's bar code and raised on.
  std::string Register(const std::string& contractCode, INotices& notices);
  // "请先查询要打印的体检人员。" when no examinee is loaded (there is no visit to
  // print), empty when Print may go ahead.
  std::string PrintRefusal() const;
  // The examinee's photo (the first visit's) decoded for a box of boxWidth x
  // boxHeight pixels, as the window shows it. False, with `image` empty, when there
  // is none or it cannot be decoded; the latter is told through `notices`, and the
  // examinee's data and results show all the same.
  bool Photo(int boxWidth, int boxHeight, TJpegImage& image, INotices& notices);

  // Prints the registration form of the last visit through the host's print service.
  void Print();
  // The same; a photo that cannot be decoded is told through `notices`, and the form
  // is printed without it.
  void Print(INotices& notices);

 private:
  TItemPicker& Picker();

  std::unique_ptr<TFullCheckResult> engine_;
  std::unique_ptr<TItemPicker> picker_;  // on the engine's proposal, made on first use
};

}  // namespace korva
