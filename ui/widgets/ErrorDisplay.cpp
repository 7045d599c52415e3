/*
 * Turns an error into a warning box; an empty message and an unknown error both show the same
 * generic text.
 */
#include "ui/widgets/ErrorDisplay.h"

#include <string>

#include "ui/widgets/MessageBoxes.h"

namespace korva {

void TErrorDisplay::Show(QWidget* parent, const std::exception& error) {
  const std::string message = error.what();
  TMessageBoxes::Warning(parent, message.empty() ? std::string("发生未知错误。") : message);
}

void TErrorDisplay::ShowUnknown(QWidget* parent) { TMessageBoxes::Warning(parent, "发生未知错误。"); }

}  // namespace korva
