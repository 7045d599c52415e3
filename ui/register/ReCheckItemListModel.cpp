/*
 * Turns a selection into a flat list of lines, one per top-level member, in member order. Each
 * line copies its name and reason texts at fill time, so later changes to the selection show only
 * after the next Fill. Summary feeds the dialog's status line, and data serves the name, the
 * tooltip and the summary role.
 */
#include "ui/register/ReCheckItemListModel.h"

#include "catalogue/Item.h"

namespace korva {

TReCheckItemListModel::TReCheckItemListModel(QObject* parent) : QAbstractListModel(parent) {}

void TReCheckItemListModel::Fill(const TItem* selection) {
  beginResetModel();
  lines_.clear();
  if (selection) {
    for (const TBaseItem* member : selection->Members()) {
      Line line{member, QString::fromStdString(member->ItemName), {}, {}};
      // Members added by the user have no proposal reason, so the fixed text serves as both
      // summary and tooltip.
      if (member->IsAddItem != 0) {
        line.summary = line.details = QString::fromUtf8(kAddedByUser);
      } else if (const TProposalReason* reason = selection->ReasonFor(member->ItemCode)) {
        line.summary = QString::fromStdString(reason->Summary());
        line.details = QString::fromStdString(reason->Details());
      }
      lines_.push_back(std::move(line));
    }
  }
  endResetModel();
}

const TBaseItem* TReCheckItemListModel::Item(int row) const {
  return row >= 0 && row < static_cast<int>(lines_.size()) ? lines_[static_cast<size_t>(row)].item
                                                           : nullptr;
}

QString TReCheckItemListModel::Summary(int row) const {
  return row >= 0 && row < static_cast<int>(lines_.size())
             ? lines_[static_cast<size_t>(row)].summary
             : QString();
}

int TReCheckItemListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(lines_.size());
}

QVariant TReCheckItemListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= static_cast<int>(lines_.size())) return {};
  const Line& line = lines_[static_cast<size_t>(index.row())];
  switch (role) {
    case Qt::DisplayRole:
      return line.name;
    case Qt::ToolTipRole:
      // A line without details gets no tooltip, for example a proposed member whose code has no
      // reason.
      return line.details.isEmpty() ? QVariant() : QVariant(line.name + "\n" + line.details);
    case kSummaryRole:
      return line.summary;
    default:
      return {};
  }
}

}  // namespace korva
