// The check result page and the lookup input box.
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>
#include <memory>

#include "host/screenshots/Shots.h"
#include "persist/DBObjectList.h"
#include "plugin/SingleComm.h"
#include "recheck/ReCheckSession.h"
#include "records/CheckUpPerson.h"
#include "records/Dict.h"
#include "ui/result/FrmCheckResult.h"
#include "ui/widgets/FormStyle.h"
#include "ui/widgets/SimpleInput.h"

namespace korva::shots {
namespace {

// Keeps the loaded examinee as long as the window showing it.
class TSessionHolder : public QObject {
 public:
  // Parented to the page, so Qt deletes it with the page and the unique_ptr then deletes the
  // session, keeping the engine the page shows alive exactly as long.
  explicit TSessionHolder(QObject* parent)
      : QObject(parent), session(std::make_unique<TReCheckSession>()) {}
  std::unique_ptr<TReCheckSession> session;
};

// The first examinee the search lists (first visits concluded for re-check), loaded.
TReCheckSession& LoadFirstFound(TSessionHolder& holder) {
  TDBObjectList found;
  // An empty search text; if it lists nobody, the throw reaches main, which prints the shot's name
  // and the message and counts a failure.
  holder.session->Search("", found);
  if (found.Count() == 0) throw std::runtime_error("the demo database lists nobody for re-check");
  // Only the first entry's BarID is loaded, so the pictures depend on the demo database's order of
  // results.
  holder.session->Load(found.ItemAs<TCheckUpPerson>(0)->BarID);
  return *holder.session;
}

// Types `text` into `box` key by key, as a user would.
void TypeInto(QWidget* box, const QString& text) {
  for (const QChar c : text) {
    // Qt's letter key codes are the upper-case characters, so 'j' is sent as key 'J' while the
    // event's text keeps the typed "j"; each press and release is delivered at once through
    // sendEvent.
    const int key = c.toUpper().unicode();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
    QApplication::sendEvent(box, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
    QApplication::sendEvent(box, &release);
  }
}

KORVA_SHOT("check-result-page", [](TShotContext&) -> QWidget* {
  auto* page = new TfrmCheckResult(nullptr);
  auto* holder = new TSessionHolder(page);
  TReCheckSession& session = LoadFirstFound(*holder);
  TFullCheckResult& engine = session.Engine();
  page->ShowVisit(0, &engine.GroupByKey(engine.GroupKey(0)));
  page->show();
  return page;
});

KORVA_SHOT("check-result-page-lookup", [](TShotContext&) -> QWidget* {
  auto* page = new TfrmCheckResult(nullptr);
  auto* holder = new TSessionHolder(page);
  TReCheckSession& session = LoadFirstFound(*holder);
  TFullCheckResult& engine = session.Engine();
  page->ShowVisit(0, &engine.GroupByKey(engine.GroupKey(0)));
  page->show();
  // The window is activated and the box focused before the keys are sent, so the keys reach a
  // focused box and the grab, taken after main lets events settle, shows it in that state.
  page->activateWindow();
  auto* box = page->findChild<TSimpleInput*>(QStringLiteral("cbbJinJiYiJian"));
  box->setFocus();
  TypeInto(box, QStringLiteral("jy"));
  return page;
});

KORVA_SHOT("lookup-input", [](TShotContext&) -> QWidget* {
  auto* frame = new QWidget;
  TFormStyle::Apply(frame);
  frame->setWindowTitle(QStringLiteral("查找输入框"));
  frame->resize(360, 250);
  auto* column = new QVBoxLayout(frame);
  column->addWidget(new QLabel(QStringLiteral("其它检查结果："), frame));
  column->addStretch(1);
  auto* box = new TSimpleInput(frame);
  box->setObjectName(QStringLiteral("cbbOtherResult"));
  // Uses the pool from TSingleComm, which main sets for each shot before calling it.
  box->SetDBObject(new TDict(*TSingleComm::Instance().Pool()));
  box->SetTableName("TJDict");
  box->SetListField("DictName");
  box->SetList_KeyField("PYCode");
  box->SetList_Width(160);
  column->addWidget(box);
  frame->show();
  frame->activateWindow();
  box->setFocus();
  TypeInto(box, QStringLiteral("fc"));
  return frame;
});

}  // namespace
}  // namespace korva::shots
