// The counts per employer of the re-check worklist for a table view, the total
// last, the completion rate as a percentage.
#pragma once

#include <QAbstractTableModel>
#include <vector>

#include "recheck/ReCheckWorklist.h"

namespace korva {

class TWorklistStatsModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum TColumn {
    kEmployer, kConcluded, kNotified, kRegistered, kCompleted, kOverdue, kNotToBeDone, kRate,
    kColumnCount
  };

  explicit TWorklistStatsModel(QObject* parent = nullptr);

  void SetStats(std::vector<TEmployerStats> stats);
  const std::vector<TEmployerStats>& Stats() const { return stats_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  std::vector<TEmployerStats> stats_;
};

}  // namespace korva
