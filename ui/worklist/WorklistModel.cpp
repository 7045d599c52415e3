/*
 * Presents the worklist rows held in a vector to Qt views. SetRows swaps the whole vector inside a
 * model reset. data answers each role from one row: the same text for display and tooltip, a
 * separate value for the sort role, and colours for overdue rows. A zero date shows as an empty
 * cell, and the headings come from a fixed array that must keep the order of the column enum.
 */
#include "ui/worklist/WorklistModel.h"

#include <QBrush>
#include <QColor>

#include "common/DateTime.h"

namespace korva {
namespace {

QString Text(const std::string& s) { return QString::fromStdString(s); }
QString Date(TDateTime d) { return d == 0 ? QString() : Text(FormatDate(d)); }

}  // namespace

TWorklistModel::TWorklistModel(QObject* parent) : QAbstractTableModel(parent) {}

// Replacing the rows between beginResetModel and endResetModel makes every attached view and proxy
// re-read all rows; the vector is taken by value and moved in.
void TWorklistModel::SetRows(std::vector<TWorkRow> rows) {
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
}

int TWorklistModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TWorklistModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumnCount;
}

QVariant TWorklistModel::data(const QModelIndex& index, int role) const {
  // A valid index never has a negative row, so with this upper bound check the at() inside Row
  // cannot throw here.
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const TWorkRow& r = Row(index.row());
  const bool overdue = r.state == TWorkState::kOverdue;
  switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
      switch (index.column()) {
        case kBarID: return Text(r.barID);
        case kName: return Text(r.name);
        case kSex: return Text(r.sex);
        case kEmployer: return Text(r.employer);
        case kHazards: return Text(r.hazards);
        case kRegDate: return Date(r.regDate);
        case kConclusionDate: return Date(r.conclusionDate);
        case kDeadline: return Date(r.deadline);
        case kState: return QString::fromUtf8(TReCheckWorklist::StateName(r.state));
        case kNotices: return r.notices;
        case kReCheckBarID: return Text(r.reCheckBarID);
        case kReason:
          // A non-empty note is appended in full-width parentheses: reason "A" with note "B" shows
          // as "A（B）".
          return r.note.empty() ? Text(r.reason) : Text(r.reason + "（" + r.note + "）");
      }
      return {};
    // Notices and state sort by their numeric values rather than their text; every other column
    // falls back to its display text.
    case Qt::UserRole:  // the sort role
      if (index.column() == kNotices) return r.notices;
      if (index.column() == kState) return static_cast<int>(r.state);
      return data(index, Qt::DisplayRole);
    case Qt::ForegroundRole:
      if (overdue) return QBrush(QColor(0xC0, 0x00, 0x00));
      return {};
    case Qt::BackgroundRole:
      if (overdue) return QBrush(QColor(0xFF, 0xE4, 0xE1));
      return {};
    case Qt::TextAlignmentRole:
      if (index.column() == kNotices) return int(Qt::AlignRight | Qt::AlignVCenter);
      return int(Qt::AlignLeft | Qt::AlignVCenter);
  }
  return {};
}

QVariant TWorklistModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  static const char* headings[kColumnCount] = {"条码号", "姓名", "性别", "用人单位",
                                               "职业危害", "登记日期", "结论日期", "复检期限",
                                               "状态", "通知书", "复检条码号", "不再复检原因"};
  return section >= 0 && section < kColumnCount ? QString::fromUtf8(headings[section]) : QVariant();
}

}  // namespace korva
