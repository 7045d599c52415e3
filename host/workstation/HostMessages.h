// The workstation's own message boxes (the plug-in's windows have theirs), captioned
// "提示". Errors are written to the log as well. A program under test installs a
// handler that records the boxes instead of showing them; a question box is then
// answered by the handler's result.
#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace korva::host {

enum class TMessageKind { Information, Warning, Error, Question };

class THostMessages {
 public:
  // Returns the answer of a question (true: yes); ignored for the other kinds.
  using THandler = std::function<bool(TMessageKind kind, const QString& text)>;

  static void Information(QWidget* parent, const QString& text);
  static void Warning(QWidget* parent, const QString& text);
  // Also logged.
  static void Error(QWidget* parent, const QString& text);
  static bool Question(QWidget* parent, const QString& text);

  // An empty handler shows real boxes again.
  static void SetHandler(THandler handler);

 private:
  static bool Show(QWidget* parent, TMessageKind kind, const QString& text);
};

}  // namespace korva::host
