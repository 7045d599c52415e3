// The rule setup window with a rule selected, and the rule item dialog changing it.
#include <QAbstractItemModel>
#include <QApplication>
#include <QListView>
#include <QTreeView>

#include "host/screenshots/Shots.h"
#include "ui/rules/FrmAddItem.h"
#include "ui/rules/FrmReItemSet.h"

namespace {

using korva::shots::TShotContext;

KORVA_SHOT("rule-setup", [](TShotContext&) -> QWidget* {
  auto* window = new korva::TfrmReItemSet(nullptr);
  window->show();
  QApplication::processEvents();  // laid out, as by the time a user clicks
  auto* tree = window->findChild<QTreeView*>("ItemTree");
  const QModelIndex root = tree->model()->index(0, 0);
  // a rule with ticked items
  for (int row = 0; row < tree->model()->rowCount(root); ++row) {
    const QModelIndex node = tree->model()->index(row, 0, root);
    tree->setCurrentIndex(node);
    if (row >= 1) break;
  }
  // the demo's rules list combined items, which the tick list does not offer: tick
  // two entries as a user would before "保存"
  auto* list = window->findChild<QListView*>("cbItem");
  for (int row : {1, 4})
    list->model()->setData(list->model()->index(row, 0), Qt::Checked, Qt::CheckStateRole);
  return window;
});

KORVA_SHOT("rule-item-dialog", [](TShotContext&) -> QWidget* {
  auto* dialog = new korva::TfrmAddItem(nullptr);
  dialog->Mode = korva::TfrmAddItem::kModeEdit;
  dialog->ItemName = "DR胸片诊断";
  dialog->Num = 3;
  dialog->show();
  return dialog;
});

}  // namespace
