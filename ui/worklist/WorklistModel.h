// The rows of the re-check worklist for a table view: one line per first visit
// concluded for re-check. Overdue rows are marked (red text on a pale red ground);
// sorting goes through the sort role (dates as yyyy-mm-dd, counts as numbers).
#pragma once

#include <QAbstractTableModel>
#include <vector>

#include "recheck/ReCheckWorklist.h"

namespace korva {

class TWorklistModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum TColumn {
    kBarID, kName, kSex, kEmployer, kHazards, kRegDate, kConclusionDate, kDeadline, kState,
    kNotices, kReCheckBarID, kReason, kColumnCount
  };

  explicit TWorklistModel(QObject* parent = nullptr);

  void SetRows(std::vector<TWorkRow> rows);
  const std::vector<TWorkRow>& Rows() const { return rows_; }
  const TWorkRow& Row(int row) const { return rows_.at(static_cast<size_t>(row)); }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  std::vector<TWorkRow> rows_;
};

}  // namespace korva
