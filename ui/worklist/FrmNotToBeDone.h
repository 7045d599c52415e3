// Asks why an examinee's re-check will not happen: a reason of the dictionary's list
// or one's own words, and a note. Modal; the caller records what it returns.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace korva {

class TfrmNotToBeDone : public QDialog {
  Q_OBJECT

 public:
  TfrmNotToBeDone(QWidget* owner, const std::string& examinee,
                  const std::vector<std::string>& reasons);

  std::string Reason() const;
  std::string Note() const;

 private:
  QComboBox* cbxReason = nullptr;
  QLineEdit* edtNote = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;
};

}  // namespace korva
