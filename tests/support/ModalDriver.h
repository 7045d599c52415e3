// Drives modal windows from a widget test. A window under test opens its dialogs
// with exec(), which does not return until the dialog closes; WhenModal arranges,
// before the click that opens it, what the "user" does in the dialog of type W once
// it is the active modal window (nested dialogs included: it waits for that type).
//
//   WhenModal<TfrmQueryPersonRec>([](TfrmQueryPersonRec* search) { ...; search->accept(); });
//   QTest::mouseClick(window.findChild<QAbstractButton*>("btnQuery"), Qt::LeftButton);
//
// A watch that never fires ends after its timeout (real time) or at the latest when
// the test ends (CancelModalWatches, called by the UiTest fixture), so it can never
// act in a later test of the same process.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace korva::test {

inline std::vector<QPointer<QTimer>>& ModalWatches() {
  static std::vector<QPointer<QTimer>> watches;
  return watches;
}

// Stops every watch still waiting.
inline void CancelModalWatches() {
  for (QPointer<QTimer>& timer : ModalWatches())
    if (timer) delete timer.data();
  ModalWatches().clear();
}

// Runs `act` on the active modal widget once `matches` accepts it.
inline void WhenModalMatching(std::function<QWidget*(QWidget*)> matches,
                              std::function<void(QWidget*)> act, int timeoutMs) {
  auto* timer = new QTimer;
  auto clock = std::make_shared<QElapsedTimer>();
  clock->start();
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, matches, act, clock, timeoutMs] {
    if (QWidget* w = matches(QApplication::activeModalWidget())) {
      timer->stop();
      timer->deleteLater();
      act(w);
      return;
    }
    if (clock->elapsed() > timeoutMs) {  // the dialog never came: the test fails on its checks
      timer->stop();
      timer->deleteLater();
    }
  });
  ModalWatches().push_back(timer);
  timer->start();
}

template <class W>
void WhenModal(std::function<void(W*)> act, int timeoutMs = 10000) {
  WhenModalMatching([](QWidget* w) -> QWidget* { return qobject_cast<W*>(w); },
                    [act](QWidget* w) { act(static_cast<W*>(w)); }, timeoutMs);
}

// As WhenModal, for a dialog known by its class name only (a window of a module
// loaded with dlopen has a meta-object of its own, so qobject_cast cannot find it).
inline void WhenModalNamed(const char* className, std::function<void(QWidget*)> act,
                           int timeoutMs = 10000) {
  const std::string wanted = className;
  WhenModalMatching(
      [wanted](QWidget* w) -> QWidget* {
        return w && wanted == w->metaObject()->className() ? w : nullptr;
      },
      act, timeoutMs);
}

}  // namespace korva::test
