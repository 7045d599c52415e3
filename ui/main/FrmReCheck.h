// The re-check window ("复检"), the one window the library offers to the host. The
// user looks up an examinee concluded for re-check, sees the photo, the personal
// data and one result page per visit, registers the re-check, prints the
// registration form and opens the rule setup.
//
// Owns one re-check session (and with it the engine) for its whole life; every
// search reloads it. The result pages belong to the page control. Everything the
// window does with data goes through TReCheckSession, which the command line uses
// too.
#pragma once

#include <memory>
#include <vector>

#include "plugin/MDIChild.h"

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QSplitter;
class QTabWidget;
class QToolBar;
class QToolButton;

namespace korva {

class TFullCheckResult;
class TReCheckSession;
class TfrmCheckResult;

class TfrmReCheck : public TMDIChild {
  Q_OBJECT

 public:
  static constexpr const char* kClassName = "TfrmReCheck";

  explicit TfrmReCheck(IWinMain* winMain);
  ~TfrmReCheck() override;

  TReCheckSession& Session() const { return *session_; }
  TFullCheckResult& Engine() const;
  // The pages, first visit first, in the page control's order.
  const std::vector<TfrmCheckResult*>& Pages() const { return pages_; }

  // Loads the examinee of a bar code (first or re-check visit) and shows it, as a
  // confirmed search does. Errors are raised to the caller.
  void LoadExaminee(const std::string& barID);
  // Shows the engine's examinee: photo, personal data, one page per visit.
  void ShowExaminee();
  // The two refusals, the registration dialog, and the registration itself.
  void RegisterReCheckDialog();

 protected:
  void FormDestroy() override;

 private:
  void btnQueryClick();
  void btnReCheckClick();
  void btnPrintClick();
  void btnReCheckSetupClick();
  void btnCloseClick();

  void BuildLayout();
  QToolButton* AddToolButton(const char* name, const char* caption, int standardIcon);
  void ShowPhoto();
  void ClearPages();

  std::unique_ptr<TReCheckSession> session_;
  std::vector<TfrmCheckResult*> pages_;  // children of PageControl1

  QToolBar* RzToolbar1 = nullptr;
  QToolButton* btnQuery = nullptr;
  QToolButton* btnReCheck = nullptr;
  QToolButton* btnPrint = nullptr;
  QToolButton* btnReCheckSetup = nullptr;
  QToolButton* btnClose = nullptr;
  QSplitter* Splitter1 = nullptr;
  QWidget* Panel1 = nullptr;
  QGroupBox* GroupBox1 = nullptr;
  QLabel* imgPhoto = nullptr;
  QLabel* lblName = nullptr;
  QLabel* lblSex = nullptr;
  QLabel* lblBirthday = nullptr;
  QLabel* lblNoOfIDCard = nullptr;
  QPlainTextEdit* mmoNameOfUnits = nullptr;
  QLabel* lblCareerName = nullptr;
  QPlainTextEdit* mmoHazardName = nullptr;
  QTabWidget* PageControl1 = nullptr;
};

}  // namespace korva
