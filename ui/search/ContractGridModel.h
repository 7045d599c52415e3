// The rows of the contract search grid: one contract per row, three columns (code,
// registration date, employer); the code is left-aligned, the others centred.
// Shows a list owned by the window; the window calls SetContracts whenever that
// list is replaced or refilled.
#pragma once

#include <QAbstractTableModel>

namespace korva {

class TDBObjectList;
class TContract;

class TContractGridModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  static constexpr int kColumns = 3;
  // The columns' initial widths in pixels, as laid out for 宋体 12 px.
  static int ColumnWidth(int column);
  // For a column of fixed-format values (the date) the widest value it must show
  // whole; empty for free text.
  static QString ColumnSample(int column);

  explicit TContractGridModel(QObject* parent = nullptr);

  // Shows `contracts` (not owned; null: no rows) from now on.
  void SetContracts(const TDBObjectList* contracts);
  // The contract of `row`; null outside the rows.
  TContract* Contract(int row) const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  const TDBObjectList* contracts_ = nullptr;
};

}  // namespace korva
