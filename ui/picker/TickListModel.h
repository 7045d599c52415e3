// The entries of one tick list of the item picker: an item's name with a tick box,
// associated with the item object (borrowed; the picker's own objects). A tick or
// untick by the user is reported through Toggled; SetTicked changes a tick without
// reporting it, as a window does when it ticks what is already chosen.
#pragma once

#include <QAbstractListModel>
#include <vector>

namespace korva {

class TBaseItem;

class TTickListModel : public QAbstractListModel {
  Q_OBJECT

 public:
  explicit TTickListModel(QObject* parent = nullptr);

  // Replaces the entries, all unticked.
  void SetItems(std::vector<TBaseItem*> items);
  TBaseItem* Item(int row) const;
  int Count() const { return static_cast<int>(items_.size()); }
  // The row of the entry associated with `item`; -1 when none is.
  int RowOf(const TBaseItem* item) const;
  bool IsTicked(int row) const;
  // Without Toggled.
  void SetTicked(int row, bool ticked);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // A check-state change is the user's tick: stored, then reported.
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

 signals:
  void Toggled(int row, bool ticked);

 private:
  std::vector<TBaseItem*> items_;
  std::vector<char> ticked_;
};

}  // namespace korva
