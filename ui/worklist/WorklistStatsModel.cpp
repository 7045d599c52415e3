/*
 * Shows one row per employer's re-check counts to Qt views, and SetStats swaps the whole vector
 * inside a model reset so views re-read it. Only display text and alignment are answered: counts
 * come back as numbers, the completion rate as text from Percent, the employer name left-aligned
 * and every other column right-aligned. The headings come from a fixed array kept in the order of
 * the column enum.
 */
#include "ui/worklist/WorklistStatsModel.h"

namespace korva {

TWorklistStatsModel::TWorklistStatsModel(QObject* parent) : QAbstractTableModel(parent) {}

void TWorklistStatsModel::SetStats(std::vector<TEmployerStats> stats) {
  beginResetModel();
  stats_ = std::move(stats);
  endResetModel();
}

int TWorklistStatsModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(stats_.size());
}

int TWorklistStatsModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumnCount;
}

QVariant TWorklistStatsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const TEmployerStats& s = stats_[static_cast<size_t>(index.row())];
  if (role == Qt::DisplayRole) {
    switch (index.column()) {
      case kEmployer: return QString::fromStdString(s.employer);
      case kConcluded: return s.concluded;
      case kNotified: return s.notified;
      case kRegistered: return s.registered;
      case kCompleted: return s.completed;
      case kOverdue: return s.overdue;
      case kNotToBeDone: return s.notToBeDone;
      // Unlike the count columns, the rate is returned as already formatted text built from
      // CompletionRate.
      case kRate: return QString::fromStdString(TReCheckWorklist::Percent(s.CompletionRate()));
    }
  }
  if (role == Qt::TextAlignmentRole)
    return index.column() == kEmployer ? int(Qt::AlignLeft | Qt::AlignVCenter)
                                       : int(Qt::AlignRight | Qt::AlignVCenter);
  return {};
}

QVariant TWorklistStatsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  static const char* headings[kColumnCount] = {"用人单位", "需复检", "已通知", "已登记",
                                               "已完成",   "逾期",   "不再复检", "完成率"};
  // Sections outside the column range get an empty value instead of reading past the array.
  return section >= 0 && section < kColumnCount ? QString::fromUtf8(headings[section]) : QVariant();
}

}  // namespace korva
