/*
 * Routes the shared box calls either to the installed IMessageBoxes or to a function-local
 * QMessageBox implementation, each box captioned kCaption.
 */
#include "ui/widgets/MessageBoxes.h"

#include <QMessageBox>
#include <QString>

namespace korva {
namespace {

class TQtMessageBoxes : public IMessageBoxes {
 public:
  void Information(QWidget* parent, const std::string& text) override {
    QMessageBox::information(parent, Caption(), QString::fromStdString(text));
  }
  void Warning(QWidget* parent, const std::string& text) override {
    QMessageBox::warning(parent, Caption(), QString::fromStdString(text));
  }
  bool Question(QWidget* parent, const std::string& text) override {
    // No is the default button, so pressing Enter answers false.
    return QMessageBox::question(parent, Caption(), QString::fromStdString(text),
                                 QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
  }

 private:
  static QString Caption() { return QString::fromUtf8(TMessageBoxes::kCaption); }
};

// A reference to a function-local static, so Install can assign it and Current can read it.
IMessageBoxes*& Installed() {
  static IMessageBoxes* installed = nullptr;
  return installed;
}

}  // namespace

IMessageBoxes& TMessageBoxes::Current() {
  static TQtMessageBoxes standard;
  IMessageBoxes* installed = Installed();
  return installed ? *installed : standard;
}

IMessageBoxes* TMessageBoxes::Install(IMessageBoxes* boxes) {
  IMessageBoxes* earlier = Installed();
  Installed() = boxes;
  return earlier;
}

}  // namespace korva
