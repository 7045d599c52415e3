// The grid of the item picker: the combined items of the selection, one row each,
// with the columns "项目名称", "项目编号" and the hidden "TItem" (the item object,
// borrowed from the selection until the next SetItems).
#pragma once

#include <QAbstractTableModel>
#include <vector>

namespace korva {

class TBaseItem;

class TChosenItemsModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { kName, kCode, kItem, kColumnCount };
  static constexpr int kItemRole = Qt::UserRole + 1;

  explicit TChosenItemsModel(QObject* parent = nullptr);

  void SetItems(std::vector<TBaseItem*> items);
  TBaseItem* Item(int row) const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

 private:
  std::vector<TBaseItem*> items_;
};

}  // namespace korva
