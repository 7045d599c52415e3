/*
 * Dialog that picks a catalogue item and its sort number for a re-check rule; a process-name combo
 * is also built but kept hidden. Before showing it, the caller sets Mode, and for editing also
 * ItemName, ProcessName and Num. FormShow refills the item list on each show and loads those
 * fields in edit mode. btnOkClick checks the name, parses the number with TRuleSetup::PriorityOf,
 * writes the three fields back and accepts, while an event filter keeps non-digit typing out of
 * the number field.
 */
#include "ui/rules/FrmAddItem.h"

#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "common/Exceptions.h"
#include "recheck/ReItemSet.h"
#include "recheck/RuleSetup.h"
#include "ui/widgets/FormStyle.h"
#include "ui/widgets/MessageBoxes.h"

namespace korva {

TfrmAddItem::TfrmAddItem(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                         Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("frmAddItem"));
  setWindowTitle(QStringLiteral("复检项目编辑"));
  TFormStyle::Apply(this);

  auto* lblItemName = new QLabel(QStringLiteral("项目名称："), this);
  lblItemName->setObjectName(QStringLiteral("Label1"));
  cmbItemName_ = new QComboBox(this);
  cmbItemName_->setObjectName(QStringLiteral("cmbItemName"));
  // Because the combo is editable, btnOkClick reads whatever text was typed, whether or not it
  // matches a catalogue name.
  cmbItemName_->setEditable(true);
  cmbItemName_->setInsertPolicy(QComboBox::NoInsert);  // typed text is no new list entry
  cmbItemName_->setMinimumWidth(182);
  cmbItemName_->setMaxVisibleItems(20);
  // A catalogue holds thousands of items: typing any part of a name offers the
  // names that contain it.
  auto* completer = new QCompleter(cmbItemName_->model(), cmbItemName_);
  completer->setFilterMode(Qt::MatchContains);
  completer->setCaseSensitivity(Qt::CaseInsensitive);
  completer->setCompletionMode(QCompleter::PopupCompletion);
  completer->setMaxVisibleItems(15);
  cmbItemName_->setCompleter(completer);
  lblItemName->setBuddy(cmbItemName_);

  auto* lblNum = new QLabel(QStringLiteral("排序："), this);
  lblNum->setObjectName(QStringLiteral("Label2"));
  edtNum_ = new QLineEdit(QStringLiteral("0"), this);
  edtNum_->setObjectName(QStringLiteral("edtNum"));
  edtNum_->setFixedWidth(74);
  // Text from an input method arrives as input-method events, not key presses, so the filter below
  // would never see it.
  edtNum_->setAttribute(Qt::WA_InputMethodEnabled, false);  // no composed text either
  // Key presses reach eventFilter before the edit does.
  edtNum_->installEventFilter(this);
  lblNum->setBuddy(edtNum_);

  lblProcessName_ = new QLabel(QStringLiteral("流程名："), this);
  lblProcessName_->setObjectName(QStringLiteral("Label3"));
  cmbProcessName_ = new QComboBox(this);
  cmbProcessName_->setObjectName(QStringLiteral("cmbProcessName"));
  cmbProcessName_->setEditable(true);
  // Although hidden, the combo is still filled by FormShow in edit mode and still read into
  // ProcessName by btnOkClick.
  lblProcessName_->hide();
  cmbProcessName_->hide();

  auto* line = new QFrame(this);
  line->setObjectName(QStringLiteral("Bevel1"));
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);

  btnOk_ = new QPushButton(QStringLiteral("确定"), this);
  btnOk_->setObjectName(QStringLiteral("btnOk"));
  // As the default button, OK is pressed by Enter in a field.
  btnOk_->setDefault(true);
  btnCancel_ = new QPushButton(QStringLiteral("取消"), this);
  btnCancel_->setObjectName(QStringLiteral("btnCancel"));
  for (QPushButton* button : {btnOk_, btnCancel_}) button->setMinimumWidth(75);

  auto* fields = new QGridLayout;
  fields->setHorizontalSpacing(6);
  fields->setVerticalSpacing(10);
  fields->addWidget(lblItemName, 0, 0, Qt::AlignRight);
  fields->addWidget(cmbItemName_, 0, 1);
  fields->addWidget(lblNum, 1, 0, Qt::AlignRight);
  fields->addWidget(edtNum_, 1, 1, Qt::AlignLeft);
  fields->addWidget(lblProcessName_, 2, 0, Qt::AlignRight);
  fields->addWidget(cmbProcessName_, 2, 1);
  fields->setColumnStretch(1, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnOk_);
  buttons->addWidget(btnCancel_);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 16, 16, 12);
  layout->addLayout(fields);
  layout->addStretch(1);
  layout->addWidget(line);
  layout->addLayout(buttons);

  connect(btnOk_, &QPushButton::clicked, this, &TfrmAddItem::btnOkClick);
  connect(btnCancel_, &QPushButton::clicked, this, &TfrmAddItem::btnCancelClick);
  resize(274, 161);
}

void TfrmAddItem::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Only shows started by the program refill the fields; a spontaneous show from the window
  // system, such as a restore after minimising, keeps what the user typed.
  if (!event->spontaneous()) FormShow();
}

void TfrmAddItem::FormShow() {
  FillItemNames();
  if (Mode == kModeEdit) {
    // The name is set after FillItemNames has emptied the edit text.
    cmbItemName_->setEditText(QString::fromStdString(ItemName));
    cmbProcessName_->setEditText(QString::fromStdString(ProcessName));
    edtNum_->setText(QString::number(Num));
    cmbItemName_->setEnabled(false);  // the item of an existing rule stays
    edtNum_->setFocus();
    // The number is selected so that typing replaces it.
    edtNum_->selectAll();
  } else {
    cmbItemName_->setFocus();
  }
}

void TfrmAddItem::FillItemNames() {
  QStringList names;
  for (const std::string& name : TReItemSet::CatalogueItemNames())
    names.push_back(QString::fromStdString(name));
  cmbItemName_->clear();
  cmbItemName_->addItems(names);
  // Index -1 and empty edit text mean no catalogue name appears chosen.
  cmbItemName_->setCurrentIndex(-1);
  cmbItemName_->setEditText({});
}

// Returns true to let a key reach the edit and false to make eventFilter beep and drop it; for
// example, "7" passes, "a", "-" and "." beep, and Ctrl+V passes, so a paste can bring in any text,
// which PriorityOf then rejects.
bool TfrmAddItem::edtNumKeyPress(const QKeyEvent& key) {
  switch (key.key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:  // focus moves and the dialog closes as usual
    case Qt::Key_Backtab:
    case Qt::Key_Escape:
      return true;
    default:
      break;
  }
  if (key.modifiers() & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier))
    return true;  // shortcuts (copy, paste, select all) are no typed characters
  const QString text = key.text();
  if (text.isEmpty()) return true;  // cursor keys, Delete, Home ...: no character
  // Only a single ASCII digit passes; full-width digits lie outside '0' to '9' and are refused.
  return text.size() == 1 && text[0] >= QLatin1Char('0') && text[0] <= QLatin1Char('9');
}

bool TfrmAddItem::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edtNum_ && event->type() == QEvent::KeyPress &&
      !edtNumKeyPress(*static_cast<QKeyEvent*>(event))) {
    QApplication::beep();
    // Returning true consumes the key, so the edit never sees it.
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void TfrmAddItem::btnOkClick() {
  const QString name = cmbItemName_->currentText();
  // Only an empty name is refused; a name of spaces passes.
  if (name.isEmpty()) {
    TMessageBoxes::Warning(this, TRuleSetup::kNoItemName);
    cmbItemName_->setFocus();
    return;
  }
  // ItemName and ProcessName are written before the number is parsed, so after a failed parse they
  // hold the new text while Num keeps its old value.
  ItemName = name.toStdString();
  ProcessName = cmbProcessName_->currentText().toStdString();
  try {
    Num = TRuleSetup::PriorityOf(edtNum_->text().toStdString());
  } catch (const EConvertError& e) {
    // Pasted text, or a number beyond 32 bits: the dialog stays open to correct it.
    TMessageBoxes::Warning(this, e.Message());
    edtNum_->setFocus();
    edtNum_->selectAll();
    return;
  }
  // accept closes the dialog as Accepted, after which the caller reads the three fields.
  accept();
}

// Cancel itself writes none of ItemName, ProcessName or Num.
void TfrmAddItem::btnCancelClick() { reject(); }

}  // namespace korva
