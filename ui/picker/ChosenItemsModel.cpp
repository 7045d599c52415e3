/*
 * Exposes the item picker's chosen items as a flat table: one row per borrowed TBaseItem, with
 * name and code shown as text (display and tooltip), and the item pointer given out through
 * kItemRole. SetItems replaces the whole list with a model reset.
 */
#include "ui/picker/ChosenItemsModel.h"

#include "catalogue/BaseItem.h"

namespace korva {

TChosenItemsModel::TChosenItemsModel(QObject* parent) : QAbstractTableModel(parent) {}

void TChosenItemsModel::SetItems(std::vector<TBaseItem*> items) {
  beginResetModel();
  items_ = std::move(items);
  endResetModel();
}

TBaseItem* TChosenItemsModel::Item(int row) const {
  // Any row outside 0..size-1, including -1 from an invalid index, gives nullptr.
  return row >= 0 && row < static_cast<int>(items_.size()) ? items_[static_cast<size_t>(row)]
                                                           : nullptr;
}

int TChosenItemsModel::rowCount(const QModelIndex& parent) const {
  // A flat table: a valid parent has no children.
  return parent.isValid() ? 0 : static_cast<int>(items_.size());
}

int TChosenItemsModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumnCount;
}

QVariant TChosenItemsModel::data(const QModelIndex& index, int role) const {
  // Item runs before the isValid check; that is harmless, because an invalid index has row -1 and
  // gives nullptr.
  const TBaseItem* item = Item(index.row());
  if (!index.isValid() || !item) return {};
  // The item pointer is returned for any column under kItemRole, as const void*.
  if (role == kItemRole) return QVariant::fromValue(static_cast<const void*>(item));
  if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
  switch (index.column()) {
    case kName:
      return QString::fromStdString(item->ItemName);
    case kCode:
      return QString::fromStdString(item->ItemCode);
    default:
      return {};
  }
}

QVariant TChosenItemsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  switch (section) {
    case kName:
      return QStringLiteral("项目名称");
    case kCode:
      return QStringLiteral("项目编号");
    // The header of the column the view hides.
    case kItem:
      return QStringLiteral("TItem");
    default:
      return {};
  }
}

}  // namespace korva
