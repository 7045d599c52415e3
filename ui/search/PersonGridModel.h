// The rows of the examinee search grid: one visit per row, eight columns (bar code,
// name, sex, ID card, employer, registration date, examination kind, hazards), every
// cell and heading centred. Shows a list owned by the window; the window calls
// SetVisits whenever that list is replaced or refilled.
#pragma once

#include <QAbstractTableModel>

namespace korva {

class TDBObjectList;
class TCheckUpPerson;

class TPersonGridModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  static constexpr int kColumns = 8;
  // The columns' initial widths in pixels, as laid out for 宋体 12 px.
  static int ColumnWidth(int column);
  // For a column of fixed-format values (bar code, ID card, date) the widest value
  // it must show whole; empty for free text.
  static QString ColumnSample(int column);

  explicit TPersonGridModel(QObject* parent = nullptr);

  // Shows `visits` (not owned; null: no rows) from now on.
  void SetVisits(const TDBObjectList* visits);
  // The visit of `row`; null outside the rows.
  TCheckUpPerson* Visit(int row) const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  const TDBObjectList* visits_ = nullptr;
};

}  // namespace korva
