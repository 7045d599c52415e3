/*
 * Builds the rule setup window and passes its events to a TRuleSetup, which holds the rules, the
 * selected rule and that rule's ticks. Each showing has the setup read everything again, then
 * resets both models and selects the root. Choosing a tree node makes the setup select that rule,
 * and the priority, process name and ticks follow it. Add, edit and delete open TfrmAddItem, hand
 * its values to the setup and, on success, rebuild the tree with the outcome's node selected. Save
 * hands over the current ticks, and every message from the setup appears as a warning.
 */
#include "ui/rules/FrmReItemSet.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>
#include <string>

#include "common/Exceptions.h"
#include "plugin/SingleComm.h"
#include "recheck/ReItemSet.h"
#include "recheck/RuleSetup.h"
#include "ui/rules/ColumnListView.h"
#include "ui/rules/FrmAddItem.h"
#include "ui/rules/RuleItemListModel.h"
#include "ui/rules/RuleTreeModel.h"
#include "ui/widgets/FormStyle.h"
#include "ui/widgets/MessageBoxes.h"

namespace korva {

namespace {

QPushButton* Button(const char* name, const char* text, QWidget* parent) {
  auto* button = new QPushButton(QString::fromUtf8(text), parent);
  button->setObjectName(QString::fromUtf8(name));
  button->setMinimumWidth(52);
  return button;
}

}  // namespace

// set_ is declared before setup_, so it already exists when setup_ is built from *set_; swapping
// the two members would build TRuleSetup from a null object. Because CustomizeWindowHint is set,
// only the listed title buttons (minimize and close) appear.
TfrmReItemSet::TfrmReItemSet(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                         Qt::WindowCloseButtonHint),
      set_(std::make_unique<TReItemSet>(*TSingleComm::Instance().Pool())),
      setup_(std::make_unique<TRuleSetup>(*set_)) {
  setObjectName(QStringLiteral("frmReItemSet"));
  setWindowTitle(QStringLiteral("复检项目设置"));
  TFormStyle::Apply(this);

  treeModel_ = new TRuleTreeModel(*setup_, this);
  ItemTree_ = new QTreeView(this);
  ItemTree_->setObjectName(QStringLiteral("ItemTree"));
  ItemTree_->setModel(treeModel_);
  ItemTree_->setHeaderHidden(true);
  ItemTree_->setIconSize(QSize(16, 16));
  ItemTree_->setSelectionMode(QAbstractItemView::SingleSelection);
  ItemTree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ItemTree_->setFixedWidth(163);

  auto* box = new QGroupBox(QStringLiteral("对应不合格项目"), this);
  box->setObjectName(QStringLiteral("GroupBox1"));
  itemModel_ = new TRuleItemListModel(*setup_, this);
  cbItem_ = new TColumnListView(3, box);
  cbItem_->setObjectName(QStringLiteral("cbItem"));
  cbItem_->setModel(itemModel_);
  cbItem_->setSelectionMode(QAbstractItemView::SingleSelection);
  cbItem_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  cbItem_->setMinimumHeight(200);

  // Priority and process name are shown for the selected rule; they change
  // through "修改" only, so typing here would store nothing.
  edtPri_ = new QLineEdit(box);
  edtPri_->setObjectName(QStringLiteral("edtPri"));
  edtPri_->setFixedWidth(32);
  edtPri_->setReadOnly(true);
  edtPri_->setToolTip(QStringLiteral("排序"));
  edtProcess_ = new QLineEdit(box);
  edtProcess_->setObjectName(QStringLiteral("edtProcess"));
  edtProcess_->setFixedWidth(131);
  edtProcess_->setReadOnly(true);
  edtProcess_->setToolTip(QStringLiteral("流程名"));

  QPushButton* btnAdd = Button("BtnAdd", "新增", box);
  QPushButton* btnDel = Button("BtnDel", "删除", box);
  QPushButton* btnEdit = Button("BtnEdit", "修改", box);
  QPushButton* btnSave = Button("BitBtn1", "保存", box);
  QPushButton* btnClose = Button("BtnClose", "退出", box);
  // With auto-default off, no button becomes the default when it takes focus, so Enter presses
  // none of them.
  for (QPushButton* button : {btnAdd, btnDel, btnEdit, btnSave, btnClose})
    button->setAutoDefault(false);

  auto* bottom = new QHBoxLayout;
  bottom->setSpacing(4);
  bottom->addWidget(edtPri_);
  bottom->addWidget(edtProcess_);
  bottom->addStretch(1);
  for (QPushButton* button : {btnAdd, btnDel, btnEdit, btnSave, btnClose})
    bottom->addWidget(button);

  auto* inBox = new QVBoxLayout(box);
  inBox->setContentsMargins(6, 6, 6, 6);
  inBox->addWidget(cbItem_, 1);
  inBox->addLayout(bottom);

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->setSpacing(4);
  layout->addWidget(ItemTree_);
  layout->addWidget(box, 1);

  // The selection model exists only after setModel, so this connection must follow it. Every
  // change of the current node, by click or by TreeRebuilt, reaches ItemTreeChange.
  connect(ItemTree_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) { ItemTreeChange(current); });
  connect(btnAdd, &QPushButton::clicked, this, &TfrmReItemSet::BtnAddClick);
  connect(btnDel, &QPushButton::clicked, this, &TfrmReItemSet::BtnDelClick);
  connect(btnEdit, &QPushButton::clicked, this, &TfrmReItemSet::BtnEditClick);
  connect(btnSave, &QPushButton::clicked, this, &TfrmReItemSet::BitBtn1Click);
  connect(btnClose, &QPushButton::clicked, this, &TfrmReItemSet::BtnCloseClick);
  resize(625, 453);
}

TfrmReItemSet::~TfrmReItemSet() = default;

void TfrmReItemSet::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous show events come from the window system, for example when a minimized window is
  // restored. Only a show by the program reloads the rules, so restoring the window keeps unsaved
  // ticks.
  if (!event->spontaneous()) FormShow();
}

void TfrmReItemSet::FormShow() {
  // A failed read only brings a warning; the rebuild below still runs and shows whatever the setup
  // holds.
  try {
    setup_->Show();
  } catch (const Exception& e) {
    TMessageBoxes::Warning(this, e.Message());
  }
  itemModel_->Reset();
  // The catalogue warning below waits on a zero-delay timer until the show event has finished. The
  // lambda copies the text because `warning` ends with this function.
  TreeRebuilt(TRuleSetup::kRoot);
  // Rules of items gone from the catalogue: said once, after the window is up.
  if (const std::string warning = setup_->TreeWarning(); !warning.empty())
    QTimer::singleShot(0, this, [this, warning] { TMessageBoxes::Warning(this, warning); });
}

int TfrmReItemSet::SelectedNode() const {
  return TRuleTreeModel::NodeOf(ItemTree_->currentIndex());
}

void TfrmReItemSet::TreeRebuilt(int node) {
  treeModel_->Reset();
  ItemTree_->expand(treeModel_->RootIndex());
  // ItemTreeChange returns early for the root, so without this the previous rule's values would
  // stay on screen.
  if (node == TRuleSetup::kRoot) {
    // No rule is selected any more: show none of a rule's values.
    edtPri_->clear();
    edtProcess_->clear();
  }
  // NodeIndex gives the root for any position outside the tree. Setting the current index fires
  // ItemTreeChange, which fills the fields when the node is a rule.
  ItemTree_->setCurrentIndex(treeModel_->NodeIndex(node));
}

void TfrmReItemSet::ItemTreeChange(const QModelIndex& current) {
  const TReCheckItemRecord* rule = setup_->SelectRule(TRuleTreeModel::NodeOf(current));
  if (!rule) return;  // the root: nothing to show
  edtProcess_->setText(QString::fromStdString(rule->ProcessName));
  edtPri_->setText(QString::number(rule->PRI));
  // The ticks live in the setup, so the list only needs to repaint its check marks.
  itemModel_->TicksChanged();
  // The list runs over several pages: bring the rule's first ticked item into view.
  const std::vector<bool>& ticks = setup_->Ticks();
  // Example: ticks {false, false, true, true} scroll row 2 into view; with no tick at all the view
  // does not move.
  for (size_t i = 0; i < ticks.size(); ++i) {
    if (!ticks[i]) continue;
    cbItem_->scrollTo(itemModel_->index(static_cast<int>(i)));
    break;
  }
}

void TfrmReItemSet::ShowOutcome(const TRuleOutcome& outcome) {
  if (!outcome.message.empty()) TMessageBoxes::Warning(this, outcome.message);
}

// Num goes to AddRule as text. On success the outcome's node is selected after the rebuild; on
// failure the tree stays as it was and only the message is shown.
void TfrmReItemSet::BtnAddClick() {
  TfrmAddItem dialog(this);
  dialog.Mode = TfrmAddItem::kModeAdd;
  dialog.ReItemSet = set_.get();
  if (dialog.exec() != QDialog::Accepted) return;
  const TRuleOutcome outcome =
      setup_->AddRule(dialog.ItemName, dialog.ProcessName, std::to_string(dialog.Num));
  ShowOutcome(outcome);
  if (outcome.ok) TreeRebuilt(outcome.node);
}

void TfrmReItemSet::BtnDelClick() {
  const int node = SelectedNode();
  // Rule is null for the root, so with no rule selected neither the question nor the delete
  // happens.
  if (!setup_->Rule(node)) return;
  if (!TMessageBoxes::Question(this, TRuleSetup::kConfirmDelete)) return;
  const TRuleOutcome outcome = setup_->DeleteRule(node);
  ShowOutcome(outcome);
  if (outcome.ok) TreeRebuilt(TRuleSetup::kRoot);
}

void TfrmReItemSet::BtnEditClick() {
  const int node = SelectedNode();
  const TReCheckItemRecord* rule = setup_->Rule(node);
  if (!rule) return;
  TfrmAddItem dialog(this);
  dialog.Mode = TfrmAddItem::kModeEdit;
  dialog.ReItemSet = set_.get();
  // The item name comes from the tree node, the process name and priority from the rule record.
  // After the edit the rebuild selects outcome.node, not the old position.
  dialog.ItemName = setup_->RuleTree()[static_cast<size_t>(node)].ItemName;
  dialog.ProcessName = rule->ProcessName;
  dialog.Num = rule->PRI;
  if (dialog.exec() != QDialog::Accepted) return;
  const TRuleOutcome outcome =
      setup_->EditRule(node, dialog.ItemName, dialog.ProcessName, std::to_string(dialog.Num));
  ShowOutcome(outcome);
  if (outcome.ok) TreeRebuilt(outcome.node);
}

void TfrmReItemSet::BitBtn1Click() {
  const int node = SelectedNode();
  if (!setup_->Rule(node)) return;
  // Only the selected rule's ticks are stored, and the tree is left as it is.
  ShowOutcome(setup_->SaveItems(node));
}

void TfrmReItemSet::BtnCloseClick() { close(); }

}  // namespace korva
