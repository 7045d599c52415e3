// Pictures of the graphical workstation: the log-in, the main window with the
// re-check window open (the plug-in beside the program), the condition editor and the
// print preview of a registration form.
#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>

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

// Runs `act` on the next modal dialog once it is up (within five seconds).
void WhenModal(std::function<void(QWidget*)> act) {
  auto* timer = new QTimer;
  auto waited = std::make_shared<int>(0);
  timer->setInterval(20);
  QObject::connect(timer, &QTimer::timeout, [timer, act, waited] {
    QWidget* modal = QApplication::activeModalWidget();
    *waited += timer->interval();
    if (!modal && *waited < 5000) return;
    timer->stop();
    timer->deleteLater();
    if (modal) act(modal);
  });
  timer->start();
}

void Settle() {
  for (int i = 0; i < 20; ++i) {
    QApplication::processEvents();
    QThread::msleep(10);
  }
}

void Save(QWidget* widget, const std::string& folder, const char* name) {
  Settle();
  const QString file = QString::fromStdString(folder) + QLatin1Char('/') + QLatin1String(name);
  if (widget->grab().save(file)) std::printf("%s\n", file.toStdString().c_str());
}

// A first visit concluded for re-check with a photo and no re-check yet.
std::string WaitingExaminee(TBaseDBConnPool& pool) {
  TIntfPtr<IDBOperator> db = pool.CreateOperator();
  db->Connect(CurrentThreadID());
  TDataSet* rows = db->OpenSQL(
      "select min(p.BarID) from TJPersonRecs p where p.IsReCheck = 1 and p.FirstBarID = '' "
      "and exists (select 1 from TJPhoto f where f.BarID = p.BarID) "
      "and not exists (select 1 from TJPersonRecs r where r.FirstBarID = p.BarID)");
  const std::string bar = rows->Fields(0).AsString();
  db->CloseQuery();
  return bar;
}

// The typical request at the workstation: the re-check window from the menu, the
// examinee search, the examinee shown, the registration dialog and the print preview
// of the form; a picture of each step beside the shot's database.
KORVA_SHOT("workstation", [](TShotContext& c) -> QWidget* {
  QuietBoxes();
  const std::string folder = std::filesystem::path(c.databasePath).parent_path().string();
  auto* window = new host::TWorkstationWindow(c.host->Pool(), "admin");
  window->resize(1280, 860);
  window->show();
  const QString plugin = QCoreApplication::applicationDirPath() + QStringLiteral("/Korva_ReCheck.so");
  if (!window->LoadPlugin(plugin, true) ||
      !window->Plugin().ClassNames().contains(QStringLiteral("TfrmReCheck")))
    return window;
  QWidget* recheck = window->OpenWindow(QStringLiteral("TfrmReCheck"));
  if (!recheck) return window;
  Save(window, folder, "workstation-1-re-check.png");

  // Search: the first saved condition, then the examinee waiting for a re-check.
  const QString bar = QString::fromStdString(WaitingExaminee(c.host->Pool()));
  WhenModal([&](QWidget* search) {
    if (auto* entry = search->findChild<QPushButton*>(QStringLiteral("QueryItem"))) entry->click();
    Settle();
    if (auto* grid = search->findChild<QTableView*>()) {
      QAbstractItemModel* model = grid->model();
      for (int row = 0; model && row < model->rowCount(); ++row) {
        if (model->index(row, 0).data().toString() == bar) {
          grid->selectRow(row);
          grid->scrollTo(model->index(row, 0));
          break;
        }
      }
    }
    Save(search, folder, "workstation-2-search.png");
    if (auto* ok = search->findChild<QPushButton*>(QStringLiteral("RzButton1"))) ok->click();
  });
  if (auto* query = recheck->findChild<QToolButton*>(QStringLiteral("btnQuery"))) query->click();
  Save(window, folder, "workstation-3-examinee.png");

  // Registration: the proposed items and the contract; left unregistered.
  WhenModal([&](QWidget* dialog) {
    Save(dialog, folder, "workstation-4-register.png");
    if (auto* d = qobject_cast<QDialog*>(dialog)) d->reject();
  });
  if (auto* reCheck = recheck->findChild<QToolButton*>(QStringLiteral("btnReCheck"))) reCheck->click();
  Settle();

  // Print: the host's preview of the form.
  WhenModal([&](QWidget* dialog) {
    Save(dialog, folder, "workstation-5-print-preview.png");
    if (auto* d = qobject_cast<QDialog*>(dialog)) d->reject();
  });
  if (auto* print = recheck->findChild<QToolButton*>(QStringLiteral("btnPrint"))) print->click();
  Settle();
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

// A batch's forms in one preview: the first two examinees due for a re-check.
KORVA_SHOT("workstation-print-preview-batch", [](TShotContext& c) -> QWidget* {
  QuietBoxes();
  TIntfPtr<IDBOperator> db = c.host->Pool().CreateOperator();
  db->Connect(CurrentThreadID());
  std::vector<std::string> bars;
  for (TDataSet* rows = db->OpenSQL(
           "select BarID from TJPersonRecs where IsReCheck = 1 and FirstBarID = '' order by BarID "
           "limit 2");
       !rows->Eof(); rows->Next())
    bars.push_back(rows->Fields(0).AsString());
  db->CloseQuery();
  host::THostPrintService& print = c.host->PrintService();
  std::vector<host::TPrintedForm> forms;
  for (const std::string& bar : bars) {
    print.SetParam("BarID", bar);
    forms.push_back(print.Prepare("职业卫生体检复检登记表.pdc"));
  }
  auto* preview = new host::TPrintPreview(forms);
  preview->show();
  return preview;
});

}  // namespace
}  // namespace korva::shots
