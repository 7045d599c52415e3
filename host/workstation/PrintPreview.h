// The print preview of a form: the user looks at the page, prints it on a printer
// (the print button's dialog, which also offers printing to a file) or saves it as
// a PDF file ("保存为 PDF"). The preview and the file are drawn by the same code
// as the terminal's PDF files (TPrintedForm::Render).
#pragma once

#include <QPrintPreviewDialog>
#include <QString>
#include <functional>

#include "host/PrintService.h"

namespace korva::host {

class TPrintPreview : public QPrintPreviewDialog {
 public:
  // Asks where to save the PDF; empty for "not saved".
  using TSaveNameHook = std::function<QString(QWidget* parent, const QString& proposed)>;

  TPrintPreview(const TPrintedForm& form, QWidget* parent = nullptr);

  // Shows the preview of `form` modally; a form that cannot be drawn closes it and
  // the error is shown in a message box.
  static void Show(QWidget* parent, const TPrintedForm& form);
  // Replaces the file dialog (for tests and scripts); empty for the dialog again.
  static void SetSaveNameHook(TSaveNameHook hook);

  // Why the form could not be drawn; empty when it was.
  const QString& ErrorText() const { return error_; }

 private:
  void Paint(QPrinter* printer);
  void SavePdf();

  TPrintedForm form_;
  QString error_;
};

}  // namespace korva::host
