/*
 * Keeps one tick list's entries as two parallel vectors: the borrowed item pointers and one tick
 * flag per row, kept the same length by SetItems. The view reads names, tooltips and tick states
 * through data. A tick by the user arrives through setData, which stores it through SetTicked and
 * then emits Toggled; SetTicked on its own only repaints the row.
 */
#include "ui/picker/TickListModel.h"

#include "catalogue/BaseItem.h"

namespace korva {

TTickListModel::TTickListModel(QObject* parent) : QAbstractListModel(parent) {}

void TTickListModel::SetItems(std::vector<TBaseItem*> items) {
  beginResetModel();
  items_ = std::move(items);
  // Every flag is sized to the new entries and cleared, so ticks from a previous list never carry
  // over to the rows now in those places.
  ticked_.assign(items_.size(), 0);
  endResetModel();
}

TBaseItem* TTickListModel::Item(int row) const {
  return row >= 0 && row < Count() ? items_[static_cast<size_t>(row)] : nullptr;
}

int TTickListModel::RowOf(const TBaseItem* item) const {
  // This is a linear search that compares pointers; if an item were listed twice, the first row
  // would win.
  for (int row = 0; row < Count(); ++row)
    if (items_[static_cast<size_t>(row)] == item) return row;
  return -1;
}

bool TTickListModel::IsTicked(int row) const {
  return row >= 0 && row < Count() && ticked_[static_cast<size_t>(row)];
}

void TTickListModel::SetTicked(int row, bool ticked) {
  if (row < 0 || row >= Count()) return;
  ticked_[static_cast<size_t>(row)] = ticked;
  const QModelIndex at = index(row);
  emit dataChanged(at, at, {Qt::CheckStateRole});
}

int TTickListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : Count();
}

QVariant TTickListModel::data(const QModelIndex& index, int role) const {
  const TBaseItem* item = Item(index.row());
  // An invalid index has row -1, which Item already maps to null, so either check gives an empty
  // value.
  if (!index.isValid() || !item) return {};
  switch (role) {
    case Qt::DisplayRole:
      return QString::fromStdString(item->ItemName);
    case Qt::ToolTipRole:
      return QString::fromStdString(item->ItemCode + " " + item->ItemName);
    case Qt::CheckStateRole:
      return IsTicked(index.row()) ? Qt::Checked : Qt::Unchecked;
    default:
      return {};
  }
}

Qt::ItemFlags TTickListModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
}

bool TTickListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::CheckStateRole || !index.isValid() || index.row() >= Count()) return false;
  // Anything other than Checked counts as unticked, PartiallyChecked included.
  const bool ticked = value.toInt() == Qt::Checked;
  SetTicked(index.row(), ticked);
  emit Toggled(index.row(), ticked);
  return true;
}

}  // namespace korva
