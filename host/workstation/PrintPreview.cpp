/*
 * The preview wraps Qt's preview dialog around a list of forms. The constructor sizes the printer
 * page from the first form with zero margins and connects paintRequested to Paint, which renders
 * every form. SavePdf, reached from an added toolbar action, writes the same forms through the
 * print service. Show creates and runs the dialog, then reports any rendering error once it has
 * closed. An optional save-name hook, held in a function-local static, replaces the file dialog.
 */
#include "host/workstation/PrintPreview.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QPageSize>
#include <QPrinter>
#include <QToolBar>
#include <exception>

#include "host/workstation/HostMessages.h"

namespace korva::host {
namespace {

TPrintPreview::TSaveNameHook& SaveNameHook() {
  static TPrintPreview::TSaveNameHook hook;
  return hook;
}

}  // namespace

void TPrintPreview::SetSaveNameHook(TSaveNameHook hook) { SaveNameHook() = std::move(hook); }

TPrintPreview::TPrintPreview(const TPrintedForm& form, QWidget* parent)
    : TPrintPreview(std::vector<TPrintedForm>{form}, parent) {}

TPrintPreview::TPrintPreview(std::vector<TPrintedForm> forms, QWidget* parent)
    : QPrintPreviewDialog(parent), forms_(std::move(forms)) {
  // front() needs at least one form; Show returns early for an empty list.
  const TPrintedForm& form = forms_.front();
  QString title = QString::fromStdString(form.Title());
  // For example, three forms whose first is titled "X" give "X 等 3 份".
  if (forms_.size() > 1) title += QStringLiteral(" 等 %1 份").arg(forms_.size());
  setObjectName(QStringLiteral("dlgPrintPreview"));
  setWindowTitle(QStringLiteral("打印预览 - %1").arg(title));
  resize(900, 1000);
  printer()->setDocName(title);
  // The page is exactly the first form's width and height in millimetres; ExactMatch stops Qt from
  // snapping it to a standard size. Every form is rendered onto this one page size.
  printer()->setPageSize(QPageSize(QSizeF(form.PageWidth(), form.PageHeight()),
                                   QPageSize::Millimeter, QString(), QPageSize::ExactMatch));
  printer()->setPageMargins(QMarginsF(0, 0, 0, 0));
  connect(this, &QPrintPreviewDialog::paintRequested, this, &TPrintPreview::Paint);
  // Without a toolbar found among the children, no save action is added.
  if (QToolBar* tools = findChild<QToolBar*>()) {
    QAction* save = tools->addAction(QStringLiteral("保存为 PDF"));
    save->setObjectName(QStringLiteral("actSavePdf"));
    connect(save, &QAction::triggered, this, &TPrintPreview::SavePdf);
  }
}

void TPrintPreview::Paint(QPrinter* target) {
  try {
    TPrintedForm::RenderPages(forms_, *target);
  } catch (const std::exception& e) {
    // Not thrown through the preview's painting: the dialog closes, and whoever
    // opened it shows the error.
    error_ = QString::fromUtf8(e.what());
    // Queued so that reject runs from the event loop after painting has returned. error_ stays set
    // for Show to read.
    QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
  }
}

void TPrintPreview::SavePdf() {
  QString proposed = QString::fromStdString(forms_.front().Title());
  // For example, the title "Form A.pdc" proposes "Form_A.pdf" in the home folder.
  proposed.replace(QLatin1Char(' '), QLatin1Char('_'));
  proposed.replace(QStringLiteral(".pdc"), QString());
  proposed = QDir::home().filePath(proposed + QStringLiteral(".pdf"));
  const QString path = SaveNameHook() ? SaveNameHook()(this, proposed)
                                      : QFileDialog::getSaveFileName(
                                            this, QStringLiteral("保存为 PDF"), proposed,
                                            QStringLiteral("PDF 文件 (*.pdf)"));
  // An empty path means the user cancelled, and nothing is written.
  if (path.isEmpty()) return;
  try {
    THostPrintService::WritePdf(forms_, path.toStdString());
  } catch (const std::exception& e) {
    // A failed save is reported here while the preview stays open.
    THostMessages::Error(this, QStringLiteral("保存 PDF 失败:\n%1").arg(QString::fromUtf8(e.what())));
  }
}

void TPrintPreview::Show(QWidget* parent, const std::vector<TPrintedForm>& forms) {
  if (forms.empty()) return;
  TPrintPreview dialog(forms, parent);
  dialog.exec();
  // This runs after exec() has returned, so the error box appears once the preview is gone.
  if (!dialog.ErrorText().isEmpty())
    THostMessages::Error(parent, QStringLiteral("打印失败:\n%1").arg(dialog.ErrorText()));
}

}  // namespace korva::host
