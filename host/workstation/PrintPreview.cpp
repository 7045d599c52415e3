#include "host/workstation/PrintPreview.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QPageSize>
#include <QPrintPreviewDialog>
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

QString AskSaveName(QWidget* parent, const QString& proposed) {
  if (SaveNameHook()) return SaveNameHook()(parent, proposed);
  return QFileDialog::getSaveFileName(parent, QStringLiteral("保存为 PDF"), proposed,
                                      QStringLiteral("PDF 文件 (*.pdf)"));
}

}  // namespace

void TPrintPreview::SetSaveNameHook(TSaveNameHook hook) { SaveNameHook() = std::move(hook); }

void TPrintPreview::Show(QWidget* parent, const TPrintedForm& form) {
  const QString title = QString::fromStdString(form.Title());
  QPrinter printer(QPrinter::HighResolution);
  printer.setDocName(title);
  printer.setPageSize(QPageSize(QSizeF(form.PageWidth(), form.PageHeight()),
                                QPageSize::Millimeter, QString(), QPageSize::ExactMatch));
  printer.setPageMargins(QMarginsF(0, 0, 0, 0));

  QPrintPreviewDialog dialog(&printer, parent);
  dialog.setObjectName(QStringLiteral("dlgPrintPreview"));
  dialog.setWindowTitle(QStringLiteral("打印预览 - %1").arg(title));
  dialog.resize(900, 1000);
  QString error;
  QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                   [&form, &error, &dialog](QPrinter* target) {
                     try {
                       form.Render(*target);
                     } catch (const std::exception& e) {
                       // Not thrown through the preview's painting: the dialog
                       // closes and the error is shown after it.
                       error = QString::fromUtf8(e.what());
                       QMetaObject::invokeMethod(&dialog, &QDialog::reject, Qt::QueuedConnection);
                     }
                   });
  if (QToolBar* tools = dialog.findChild<QToolBar*>()) {
    QAction* save = tools->addAction(QStringLiteral("保存为 PDF"));
    save->setObjectName(QStringLiteral("actSavePdf"));
    QObject::connect(save, &QAction::triggered, &dialog, [&form, &dialog, title] {
      QString proposed = title;
      proposed.replace(QLatin1Char(' '), QLatin1Char('_'));
      proposed.replace(QStringLiteral(".pdc"), QString());
      const QString path = AskSaveName(&dialog, QDir::home().filePath(proposed + ".pdf"));
      if (path.isEmpty()) return;
      try {
        THostPrintService::WritePdf(form, path.toStdString());
      } catch (const std::exception& e) {
        THostMessages::Error(&dialog, QStringLiteral("保存 PDF 失败:\n%1").arg(QString::fromUtf8(e.what())));
      }
    });
  }
  dialog.exec();
  if (!error.isEmpty()) THostMessages::Error(parent, QStringLiteral("打印失败:\n%1").arg(error));
}

}  // namespace korva::host
