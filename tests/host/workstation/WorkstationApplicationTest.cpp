/*
 * Checks that the workstation's application object catches exceptions that leave an event handler.
 * It shows one error box with the message, or 未知错误 for a value that is not an exception, and
 * writes the message to the log. The event loop keeps running afterwards.
 */
#include <QFile>
#include <QObject>
#include <stdexcept>

#include "common/Exceptions.h"
#include "common/Log.h"
#include "host/workstation/WorkstationFixture.h"

namespace korva::host::test {
namespace {

// An object whose event handler fails, as a plug-in window's handler may.
class TFailing : public QObject {
 public:
  explicit TFailing(int how) : how_(how) {}
  // Only QEvent::User fails, with the thrown type chosen by how_; other events go to
  // QObject::event.
  bool event(QEvent* e) override {
    if (e->type() != QEvent::User) return QObject::event(e);
    if (how_ == 0) throw EDBException("查询失败: no such table: TJNothing");
    if (how_ == 1) throw std::runtime_error("bad_alloc-like failure");
    // An int carries no message, so the box falls back to 未知错误.
    throw 42;
  }

 private:
  int how_;
};

using WorkstationApplicationTest = WorkstationTest;

TEST_F(WorkstationApplicationTest, ErrorsLeavingAHandlerAreShownAndLogged) {
  struct Case {
    int how;
    std::string shown;
  };
  const Case cases[] = {
      {0, "查询失败: no such table: TJNothing"},
      {1, "bad_alloc-like failure"},
      {2, "未知错误"},
  };
  for (const Case& c : cases) {
    boxes_.clear();
    TFailing failing(c.how);
    QEvent event(QEvent::User);
    // A handler that threw counts as not handled, so sendEvent returns false.
    EXPECT_FALSE(QCoreApplication::sendEvent(&failing, &event));
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].kind, TMessageKind::Error);
    EXPECT_EQ(boxes_[0].text, c.shown);
  }
  // Posted events too: the event loop carries on after the box.
  TFailing failing(0);
  boxes_.clear();
  QCoreApplication::postEvent(&failing, new QEvent(QEvent::User));
  QCoreApplication::processEvents();
  // The posted event fails inside processEvents, which still returns after one box.
  EXPECT_EQ(boxes_.size(), 1u);

  QFile log(QString::fromStdString(TLog::FileName()));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  // The log is read as UTF-8 so the Chinese messages can be found in it.
  const QString text = QString::fromUtf8(log.readAll());
  EXPECT_TRUE(text.contains("查询失败: no such table: TJNothing")) << text.toStdString();
  EXPECT_TRUE(text.contains("未知错误"));
}

}  // namespace
}  // namespace korva::host::test
