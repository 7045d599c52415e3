// The message boxes of the windows: information, warning and question, each captioned
// "提示". By default they are QMessageBox dialogs; a test installs its own
// IMessageBoxes that records the texts and answers the questions, so no test ever
// waits on a modal box.
#pragma once

#include <string>

#include "common/Notices.h"

class QWidget;

namespace korva {

class IMessageBoxes {
 public:
  virtual ~IMessageBoxes() = default;
  // An information box with an OK button.
  virtual void Information(QWidget* parent, const std::string& text) = 0;
  // A warning box with an OK button.
  virtual void Warning(QWidget* parent, const std::string& text) = 0;
  // A question with Yes and No; true for Yes.
  virtual bool Question(QWidget* parent, const std::string& text) = 0;
};

class TMessageBoxes {
 public:
  static constexpr const char* kCaption = "提示";

  // The boxes in use: the installed ones, or the QMessageBox default.
  static IMessageBoxes& Current();
  // Installs `boxes` (not owned; null restores the default) and returns the earlier.
  static IMessageBoxes* Install(IMessageBoxes* boxes);

  static void Information(QWidget* parent, const std::string& text) {
    Current().Information(parent, text);
  }
  static void Warning(QWidget* parent, const std::string& text) { Current().Warning(parent, text); }
  static bool Question(QWidget* parent, const std::string& text) {
    return Current().Question(parent, text);
  }
};

// Engine warnings shown to the user, one warning box each.
class TBoxNotices : public INotices {
 public:
  explicit TBoxNotices(QWidget* parent) : parent_(parent) {}
  void Warning(const std::string& message) override { TMessageBoxes::Warning(parent_, message); }

 private:
  QWidget* parent_;
};

}  // namespace korva
