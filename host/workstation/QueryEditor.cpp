/*
 * The editor works on queries_, a copy loaded from the service at construction. The list widget
 * mirrors the names, and the name and condition fields show the current row. filling_ is set while
 * the code itself refills the list or fields, so the widget signals those changes fire are not
 * written back into queries_. Only Save writes to the service, replacing the whole list at once;
 * Test asks the service to count the rows for one condition.
 */
#include "host/workstation/QueryEditor.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>

#include "host/workstation/HostMessages.h"

namespace korva::host {
namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

QPushButton* Button(QWidget* parent, const char* name, const QString& text) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QString::fromLatin1(name));
  // With auto-default off, pressing Enter in the dialog does not press one of these buttons.
  b->setAutoDefault(false);
  return b;
}

}  // namespace

TQueryEditor::TQueryEditor(THostCustomQuery& queries, std::string userName, std::string source,
                           QWidget* parent)
    : QDialog(parent),
      service_(queries),
      userName_(std::move(userName)),
      source_(std::move(source)),
      queries_(service_.LoadQueries(source_, userName_)) {
  setObjectName(QStringLiteral("frmQueryEditor"));
  setWindowTitle(QStringLiteral("查询条件 - %1").arg(Q(source_)));
  resize(720, 420);

  lstQueries_ = new QListWidget(this);
  lstQueries_->setObjectName(QStringLiteral("lstQueries"));
  edtName_ = new QLineEdit(this);
  edtName_->setObjectName(QStringLiteral("edtName"));
  memSQL_ = new QPlainTextEdit(this);
  memSQL_->setObjectName(QStringLiteral("memSQL"));
  memSQL_->setPlaceholderText(QStringLiteral("条件（where 之后的部分），例如 HazardName like '%噪声%'"));
  lblCount_ = new QLabel(this);
  lblCount_->setObjectName(QStringLiteral("lblCount"));

  QPushButton* add = Button(this, "btnAdd", QStringLiteral("新增"));
  btnDelete_ = Button(this, "btnDelete", QStringLiteral("删除"));
  btnUp_ = Button(this, "btnUp", QStringLiteral("上移"));
  btnDown_ = Button(this, "btnDown", QStringLiteral("下移"));
  btnTest_ = Button(this, "btnTest", QStringLiteral("测试"));
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
  ok->setObjectName(QStringLiteral("btnOK"));
  QPushButton* cancel = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
  cancel->setObjectName(QStringLiteral("btnCancel"));

  auto* listButtons = new QHBoxLayout;
  for (QPushButton* b : {add, btnDelete_, btnUp_, btnDown_}) listButtons->addWidget(b);
  auto* left = new QVBoxLayout;
  left->addWidget(new QLabel(QStringLiteral("条件："), this));
  left->addWidget(lstQueries_, 1);
  left->addLayout(listButtons);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("名称："), edtName_);
  form->addRow(QStringLiteral("条件："), memSQL_);
  auto* testRow = new QHBoxLayout;
  testRow->addWidget(btnTest_);
  testRow->addWidget(lblCount_, 1);
  auto* right = new QVBoxLayout;
  right->addLayout(form, 1);
  right->addLayout(testRow);
  auto* columns = new QHBoxLayout;
  columns->addLayout(left, 2);
  columns->addLayout(right, 3);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(columns, 1);
  layout->addWidget(buttons);

  connect(add, &QPushButton::clicked, this, &TQueryEditor::Add);
  connect(btnDelete_, &QPushButton::clicked, this, &TQueryEditor::Remove);
  connect(btnUp_, &QPushButton::clicked, this, [this] { Move(-1); });
  connect(btnDown_, &QPushButton::clicked, this, [this] { Move(1); });
  connect(btnTest_, &QPushButton::clicked, this, &TQueryEditor::Test);
  connect(ok, &QPushButton::clicked, this, &TQueryEditor::Save);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // Row changes refresh the fields; while filling_ is set, ShowCurrent returns at once.
  connect(lstQueries_, &QListWidget::currentRowChanged, this, [this] { ShowCurrent(); });
  connect(edtName_, &QLineEdit::textEdited, this, &TQueryEditor::NameEdited);
  connect(memSQL_, &QPlainTextEdit::textChanged, this, &TQueryEditor::SqlEdited);

  FillList();
  // FillList leaves the row at -1, so selecting row 0 emits currentRowChanged. The explicit
  // ShowCurrent covers the empty case, where no signal fires and the fields must be disabled.
  lstQueries_->setCurrentRow(queries_.empty() ? -1 : 0);
  ShowCurrent();
}

int TQueryEditor::Current() const {
  const int row = lstQueries_->currentRow();
  // This gives -1 when nothing is selected or the row lies beyond queries_.
  return row >= 0 && row < static_cast<int>(queries_.size()) ? row : -1;
}

void TQueryEditor::FillList() {
  // clear() and addItem emit currentRowChanged; filling_ keeps those from reaching ShowCurrent.
  filling_ = true;
  const int row = lstQueries_->currentRow();
  lstQueries_->clear();
  for (const TSavedQuery& q : queries_) lstQueries_->addItem(Q(q.name));
  // The previous row is kept, clamped to the last index. For example, row 3 with three entries
  // left becomes 2, and an empty list gives -1.
  lstQueries_->setCurrentRow(std::min(row, static_cast<int>(queries_.size()) - 1));
  filling_ = false;
}

void TQueryEditor::ShowCurrent() {
  // During FillList this returns at once; each caller of FillList then selects a row or calls
  // ShowCurrent itself.
  if (filling_) return;
  const int row = Current();
  // filling_ covers setPlainText, whose textChanged would otherwise run SqlEdited and copy the
  // text straight back.
  filling_ = true;
  edtName_->setText(row >= 0 ? Q(queries_[row].name) : QString());
  memSQL_->setPlainText(row >= 0 ? Q(queries_[row].sql) : QString());
  filling_ = false;
  // The count belongs to the previously shown condition.
  lblCount_->clear();
  for (QWidget* w : std::initializer_list<QWidget*>{edtName_, memSQL_, btnDelete_, btnTest_})
    w->setEnabled(row >= 0);
  btnUp_->setEnabled(row > 0);
  // Down is enabled only when a row lies below; with 3 entries, row 2 disables it.
  btnDown_->setEnabled(row >= 0 && row + 1 < static_cast<int>(queries_.size()));
}

void TQueryEditor::NameEdited(const QString& text) {
  const int row = Current();
  if (filling_ || row < 0) return;
  queries_[row].name = text.toStdString();
  // The item is renamed in place rather than through FillList, which keeps the selection and the
  // typing focus.
  lstQueries_->item(row)->setText(text);
}

void TQueryEditor::SqlEdited() {
  const int row = Current();
  if (filling_ || row < 0) return;
  queries_[row].sql = memSQL_->toPlainText().toStdString();
  // Any earlier test count no longer matches the edited condition.
  lblCount_->clear();
}

void TQueryEditor::Add() {
  // A free name: 新条件, 新条件2, ...
  QString name = QStringLiteral("新条件");
  // For example, with 新条件 and 新条件2 taken, the loop tries 新条件2, then settles on 新条件3.
  for (int n = 2;; ++n) {
    bool used = false;
    for (const TSavedQuery& q : queries_) used = used || Q(q.name) == name;
    if (!used) break;
    name = QStringLiteral("新条件%1").arg(n);
  }
  queries_.push_back({name.toStdString(), ""});
  // FillList keeps the old row, which is always below the new last index, so selecting the last
  // row emits a row change and shows the new entry.
  FillList();
  lstQueries_->setCurrentRow(static_cast<int>(queries_.size()) - 1);
  edtName_->setFocus();
  edtName_->selectAll();
}

void TQueryEditor::Remove() {
  const int row = Current();
  if (row < 0) return;
  // The user confirms first; an installed message handler answers in place of the box.
  if (!THostMessages::Question(this, QStringLiteral("删除条件“%1”？").arg(Q(queries_[row].name))))
    return;
  queries_.erase(queries_.begin() + row);
  FillList();
  // Called directly because FillList's signals were suppressed and the row number may stay the
  // same while it now holds another entry; for example, deleting row 1 of 3 leaves row 1 selected.
  ShowCurrent();
}

void TQueryEditor::Move(int delta) {
  const int row = Current();
  const int to = row + delta;
  if (row < 0 || to < 0 || to >= static_cast<int>(queries_.size())) return;
  std::swap(queries_[row], queries_[to]);
  FillList();
  // FillList restored the old row, so selecting `to` changes the row and the signal refreshes the
  // fields and buttons.
  lstQueries_->setCurrentRow(to);
}

void TQueryEditor::Test() {
  const int row = Current();
  if (row < 0) return;
  // A condition of only spaces, tabs or line breaks is refused without asking the database.
  if (queries_[row].sql.find_first_not_of(" \t\r\n") == std::string::npos) {
    THostMessages::Warning(this, QStringLiteral("条件没有内容。"));
    return;
  }
  try {
    // The database's message is shown as it comes, and the label marks the condition as faulty.
    const int count = service_.CountRows(source_, queries_[row].sql);
    lblCount_->setText(QStringLiteral("找到 %1 条记录。").arg(count));
  } catch (const std::exception& e) {
    lblCount_->setText(QStringLiteral("条件有错误。"));
    THostMessages::Error(this, QString::fromUtf8(e.what()));
  }
}

void TQueryEditor::Save() {
  try {
    // This replaces every saved condition for this source and user in one call. On failure the
    // dialog stays open and the working copy is kept.
    service_.ReplaceQueries(source_, userName_, queries_);
  } catch (const std::exception& e) {
    THostMessages::Warning(this, QString::fromUtf8(e.what()));
    return;
  }
  // The dialog is accepted only after the store has succeeded.
  accept();
}

}  // namespace korva::host
