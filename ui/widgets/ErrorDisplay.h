// The display of errors that a window's handler does not handle itself: what a
// workstation shows for an error that reaches its event loop. A handler runs its
// work through Guard, so an error becomes a warning box with its message instead of
// leaving the Qt event handler (which would end the program).
#pragma once

#include <exception>
#include <utility>

class QWidget;

namespace korva {

class TErrorDisplay {
 public:
  // Shows the error's message in a warning box ("提示").
  static void Show(QWidget* parent, const std::exception& error);
  // Runs `work`; an error it raises is shown and swallowed. True when no error came.
  template <class F>
  static bool Guard(QWidget* parent, F&& work) {
    try {
      std::forward<F>(work)();
      return true;
    } catch (const std::exception& error) {
      Show(parent, error);
    } catch (...) {
      ShowUnknown(parent);
    }
    return false;
  }

 private:
  static void ShowUnknown(QWidget* parent);
};

}  // namespace korva
