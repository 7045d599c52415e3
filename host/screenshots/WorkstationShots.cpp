// Pictures of the graphical workstation: the log-in, the main window with the
// re-check window open (the plug-in beside the program), the condition editor and the
// print preview of a registration form.
#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <cstdio>

#include "common/Format.h"
#include "host/screenshots/Shots.h"
#include "host/workstation/HostMessages.h"
#include "host/workstation/LoginDialog.h"
#include "host/workstation/PrintPreview.h"
#include "host/workstation/QueryEditor.h"
#include "host/workstation/WorkstationWindow.h"

namespace korva::shots {
namespace {

// A box would wait for a click nobody makes: say it on standard error instead.
void QuietBoxes() {
  host::THostMessages::SetHandler([](host::TMessageKind, const QString& text) {
    std::fprintf(stderr, "提示: %s\n", text.toStdString().c_str());
    return true;
  });
}

KORVA_SHOT("workstation-login", [](TShotContext&) -> QWidget* {
  auto* login = new host::TLoginDialog([](const std::string&, const std::string&) { return false; });
  login->SetUserName(QStringLiteral("admin"));
  login->findChild<QLineEdit*>(QStringLiteral("edtPassword"))->setText(QStringLiteral("admin123"));
  login->show();
  return login;
});

KORVA_SHOT("workstation", [](TShotContext& c) -> QWidget* {
  QuietBoxes();
  auto* window = new host::TWorkstationWindow(c.host->Pool(), "admin");
  window->resize(1280, 860);
  window->show();
  const QString plugin = QCoreApplication::applicationDirPath() + QStringLiteral("/Korva_ReCheck.so");
  if (window->LoadPlugin(plugin, true) &&
      window->Plugin().ClassNames().contains(QStringLiteral("TfrmReCheck")))
    window->OpenWindow(QStringLiteral("TfrmReCheck"));
  return window;
});

KORVA_SHOT("workstation-query-editor", [](TShotContext& c) -> QWidget* {
  QuietBoxes();
  auto* editor = new host::TQueryEditor(c.host->CustomQuery(), "admin", "TJPersonBaseView");
  editor->show();
  editor->findChild<QListWidget*>(QStringLiteral("lstQueries"))->setCurrentRow(3);
  editor->findChild<QPushButton*>(QStringLiteral("btnTest"))->click();
  return editor;
});

KORVA_SHOT("workstation-print-preview", [](TShotContext& c) -> QWidget* {
  QuietBoxes();
  TIntfPtr<IDBOperator> db = c.host->Pool().CreateOperator();
  db->Connect(CurrentThreadID());
  TDataSet* rows = db->OpenSQL(
      "select min(BarID) from TJPersonRecs where IsReCheck = 1 and FirstBarID = ''");
  const std::string bar = rows->Fields(0).AsString();
  db->CloseQuery();
  host::THostPrintService& print = c.host->PrintService();
  print.SetParam("BarID", bar);
  auto* preview = new host::TPrintPreview(print.Prepare("职业卫生体检复检登记表.pdc"));
  preview->show();
  return preview;
});

}  // namespace
}  // namespace korva::shots
