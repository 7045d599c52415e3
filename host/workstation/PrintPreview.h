// The print preview of a form: the user looks at the page, prints it on a printer
// (the print button's dialog, which also offers printing to a file) or saves it as
// a PDF file ("保存为 PDF"). The preview and the file are drawn by the same code
// as the terminal's PDF files (TPrintedForm::Render).
#pragma once

#include <QString>
#include <functional>

#include "host/PrintService.h"

class QWidget;

namespace korva::host {

class TPrintPreview {
 public:
  // Asks where to save the PDF; empty for "not saved".
  using TSaveNameHook = std::function<QString(QWidget* parent, const QString& proposed)>;

  // Shows the preview modally; errors are shown in a message box when it closes.
  static void Show(QWidget* parent, const TPrintedForm& form);
  // Replaces the file dialog (for tests and scripts); empty for the dialog again.
  static void SetSaveNameHook(TSaveNameHook hook);
};

}  // namespace korva::host
