/*
 * Builds a modal dialog that asks for a reason and a note. The examinee's text heads it, an
 * editable combo box offers the given reasons, and OK or Cancel close it through accept or reject.
 * After exec returns Accepted, the caller reads Reason and Note.
 */
#include "ui/worklist/FrmNotToBeDone.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/widgets/FormStyle.h"

namespace korva {

TfrmNotToBeDone::TfrmNotToBeDone(QWidget* owner, const std::string& examinee,
                                 const std::vector<std::string>& reasons)
    : QDialog(owner) {
  setObjectName(QStringLiteral("frmNotToBeDone"));
  setWindowTitle(QStringLiteral("不再复检"));
  TFormStyle::Apply(this);
  auto* outer = new QVBoxLayout(this);
  outer->addWidget(new QLabel(QString::fromStdString(examinee), this));
  auto* form = new QFormLayout;
  outer->addLayout(form);
  cbxReason = new QComboBox(this);
  cbxReason->setObjectName(QStringLiteral("cbxReason"));
  cbxReason->setEditable(true);  // the list, or words of one's own
  // An empty reasons list leaves the box empty, but the user can still type a reason of their own.
  for (const std::string& r : reasons) cbxReason->addItem(QString::fromStdString(r));
  form->addRow(QStringLiteral("原因"), cbxReason);
  edtNote = new QLineEdit(this);
  edtNote->setObjectName(QStringLiteral("edtNote"));
  form->addRow(QStringLiteral("备注"), edtNote);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  btnOK = new QPushButton(QStringLiteral("确定"), this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  // As the default button, OK is triggered by Enter in the note field, which accepts the dialog.
  btnOK->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("取消"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  outer->addLayout(buttons);
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  resize(360, 150);
}

// Returns the box's current text, whether typed or picked, trimmed of surrounding white space. A
// blank reason comes back as an empty string and is not refused here.
std::string TfrmNotToBeDone::Reason() const { return cbxReason->currentText().trimmed().toStdString(); }

// Trimmed like Reason; an empty note gives an empty string.
std::string TfrmNotToBeDone::Note() const { return edtNote->text().trimmed().toStdString(); }

}  // namespace korva
