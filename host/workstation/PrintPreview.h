// The print preview of one or more forms, a page each: the user looks at the pages,
// prints them on a printer (the print button's dialog, which also offers printing
// to a file) or saves them as one PDF file ("保存为 PDF"). The preview and the file
// are drawn by the same code as the terminal's PDF files (TPrintedForm::RenderPages).
#pragma once

#include <QPrintPreviewDialog>
#include <QString>
#include <functional>
#include <vector>

#include "host/PrintService.h"

namespace korva::host {

class TPrintPreview : public QPrintPreviewDialog {
 public:
  // Asks where to save the PDF; empty for "not saved".
  using TSaveNameHook = std::function<QString(QWidget* parent, const QString& proposed)>;

  TPrintPreview(const TPrintedForm& form, QWidget* parent = nullptr);
  // The forms in order; titled as the first (and how many there are). Not empty.
  TPrintPreview(std::vector<TPrintedForm> forms, QWidget* parent = nullptr);

  // Shows the preview of `forms` modally; a form that cannot be drawn closes it and
  // the error is shown in a message box. Nothing is shown for no forms.
  static void Show(QWidget* parent, const std::vector<TPrintedForm>& forms);
  // Replaces the file dialog (for tests and scripts); empty for the dialog again.
  static void SetSaveNameHook(TSaveNameHook hook);

  // Why the form could not be drawn; empty when it was.
  const QString& ErrorText() const { return error_; }

 private:
  void Paint(QPrinter* printer);
  void SavePdf();

  std::vector<TPrintedForm> forms_;
  QString error_;
};

}  // namespace korva::host
