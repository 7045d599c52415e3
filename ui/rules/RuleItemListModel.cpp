/*
 * Shows the setup's item list as checkable rows without copying it. Every call reads ItemList()
 * and Ticks() again, so the window must call Reset or TicksChanged whenever these change.
 */
#include "ui/rules/RuleItemListModel.h"

namespace korva {

TRuleItemListModel::TRuleItemListModel(TRuleSetup& setup, QObject* parent)
    : QAbstractListModel(parent), setup_(setup) {}

void TRuleItemListModel::Reset() {
  // The empty begin/end pair makes views drop their rows and ask rowCount again.
  beginResetModel();
  endResetModel();
}

void TRuleItemListModel::TicksChanged() {
  // The guard avoids index(-1) on an empty list. One signal covers all rows, for the check state
  // only.
  if (rowCount() > 0) emit dataChanged(index(0), index(rowCount() - 1), {Qt::CheckStateRole});
}

int TRuleItemListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(setup_.ItemList().size());
}

QVariant TRuleItemListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const TItemEntry& entry = setup_.ItemList()[static_cast<size_t>(index.row())];
  switch (role) {
    case Qt::DisplayRole:
      return QString::fromStdString(entry.ItemName);
    case Qt::ToolTipRole:
      return QString::fromStdString(entry.Item->ItemCode + " " + entry.ItemName);
    case Qt::CheckStateRole:
      return setup_.Ticks()[static_cast<size_t>(index.row())] ? Qt::Checked : Qt::Unchecked;
    default:
      return {};
  }
}

bool TRuleItemListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::CheckStateRole || !index.isValid() || index.row() >= rowCount()) return false;
  // Any value other than Qt::Checked clears the tick.
  setup_.SetTick(index.row(), value.toInt() == Qt::Checked);
  emit dataChanged(index, index, {Qt::CheckStateRole});
  return true;
}

Qt::ItemFlags TRuleItemListModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  // ItemIsEditable is left out, so ticking is the only change a user can make.
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
}

}  // namespace korva
