// The grid of the "对比" page: one row per item of the visit comparison
// (recheck/VisitComparison), the item's name first, then for each visit its result
// (value, unit and judgement), the reference limits stored with that result and the
// conclusion, and for every visit after the first how the value moved since the
// previous one. Combined items are bold with their members indented below them; a
// value concluded "4" is red and bold as on the result pages; an abnormal value is
// red; a value back inside its limits is green; limits not stored with the result
// (the catalogue's current ones) are grey and italic. Tooltips say what a cell
// cannot: the bar code and date of the visit, where the limits come from, and why no
// change is computed.
#pragma once

#include <QAbstractTableModel>

#include "recheck/VisitComparison.h"

namespace korva {

class TVisitComparisonModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum TPart { kResult, kLimits, kConclusion, kChange };

  explicit TVisitComparisonModel(QObject* parent = nullptr);

  // Shows `comparison` (copied).
  void SetComparison(const TVisitComparison& comparison);
  const TVisitComparison& Comparison() const { return comparison_; }

  // The visit and the part a column shows; -1 for the item column.
  int VisitOfColumn(int column) const;
  TPart PartOfColumn(int column) const;
  // The column of a visit's part; -1 when there is none (no change for the first).
  int ColumnOf(int visit, TPart part) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

 private:
  struct TColumnOf {
    int visit;
    TPart part;
  };
  QString Text(const TComparedRow& row, const TColumnOf& column) const;
  QString ToolTip(const TComparedRow& row, const TColumnOf& column) const;

  TVisitComparison comparison_;
  std::vector<TColumnOf> columns_;  // after the item column
};

}  // namespace korva
