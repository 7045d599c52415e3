// Drives modal windows from a widget test. A window under test opens its dialogs
// with exec(), which does not return until the dialog closes; WhenModal arranges,
// before the click that opens it, what the "user" does in the dialog of type W once
// it is the active modal window (nested dialogs included: it waits for that type).
//
//   WhenModal<TfrmQueryPersonRec>([](TfrmQueryPersonRec* search) { ...; search->accept(); });
//   QTest::mouseClick(window.findChild<QAbstractButton*>("btnQuery"), Qt::LeftButton);
#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

namespace korva::test {

template <class W>
void WhenModal(std::function<void(W*)> act, int timeoutMs = 10000) {
  auto* timer = new QTimer;
  auto waited = std::make_shared<int>(0);
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, act, waited, timeoutMs] {
    if (auto* w = qobject_cast<W*>(QApplication::activeModalWidget())) {
      timer->stop();
      timer->deleteLater();
      act(w);
      return;
    }
    *waited += timer->interval();
    if (*waited > timeoutMs) {  // the dialog never came: stop waiting, the test fails on its checks
      timer->stop();
      timer->deleteLater();
    }
  });
  timer->start();
}

}  // namespace korva::test

namespace korva::test {

// As WhenModal, for a dialog known by its class name only (a window of a module
// loaded with dlopen has a meta-object of its own, so qobject_cast cannot find it).
inline void WhenModalNamed(const char* className, std::function<void(QWidget*)> act,
                           int timeoutMs = 10000) {
  auto* timer = new QTimer;
  auto waited = std::make_shared<int>(0);
  const std::string wanted = className;
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, act, waited, timeoutMs, wanted] {
    QWidget* w = QApplication::activeModalWidget();
    if (w && wanted == w->metaObject()->className()) {
      timer->stop();
      timer->deleteLater();
      act(w);
      return;
    }
    *waited += timer->interval();
    if (*waited > timeoutMs) {
      timer->stop();
      timer->deleteLater();
    }
  });
  timer->start();
}

}  // namespace korva::test
