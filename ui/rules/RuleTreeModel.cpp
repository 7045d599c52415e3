/*
 * A two-level model that keeps no data of its own. internalId tells the root from a rule, and a
 * rule's row equals its position in the setup's RuleTree. This lets NodeOf and NodeIndex convert
 * between indexes and positions without any lookup.
 */
#include "ui/rules/RuleTreeModel.h"

#include <QBrush>
#include <QColor>

#include "ui/rules/RuleImages.h"

namespace korva {

namespace {

// internalId of an index: which level it is on.
constexpr quintptr kRootLevel = 0;
constexpr quintptr kRuleLevel = 1;

}  // namespace

TRuleTreeModel::TRuleTreeModel(const TRuleSetup& setup, QObject* parent)
    : QAbstractItemModel(parent), setup_(setup) {}

void TRuleTreeModel::Reset() {
  beginResetModel();
  endResetModel();
}

// The root is row 0 under the invalid parent.
QModelIndex TRuleTreeModel::RootIndex() const { return createIndex(0, 0, kRootLevel); }

QModelIndex TRuleTreeModel::NodeIndex(int node) const {
  if (node < 0 || node >= static_cast<int>(setup_.RuleTree().size())) return RootIndex();
  return createIndex(node, 0, kRuleLevel);
}

int TRuleTreeModel::NodeOf(const QModelIndex& index) {
  // It is static because it reads only the index's id and row; a rule's row is its setup position.
  if (!index.isValid() || index.internalId() != kRuleLevel) return TRuleSetup::kRoot;
  return index.row();
}

QModelIndex TRuleTreeModel::index(int row, int column, const QModelIndex& parent) const {
  if (column != 0 || row < 0) return {};
  // The top level holds exactly one row, the root.
  if (!parent.isValid()) return row == 0 ? RootIndex() : QModelIndex();
  // Only the root has children, and rule nodes never do.
  if (parent.internalId() == kRootLevel && row < static_cast<int>(setup_.RuleTree().size()))
    return createIndex(row, 0, kRuleLevel);
  return {};
}

QModelIndex TRuleTreeModel::parent(const QModelIndex& child) const {
  if (child.isValid() && child.internalId() == kRuleLevel) return RootIndex();
  return {};
}

int TRuleTreeModel::rowCount(const QModelIndex& parent) const {
  if (!parent.isValid()) return 1;
  if (parent.column() == 0 && parent.internalId() == kRootLevel)
    return static_cast<int>(setup_.RuleTree().size());
  return 0;
}

int TRuleTreeModel::columnCount(const QModelIndex&) const { return 1; }

QVariant TRuleTreeModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  if (index.internalId() == kRootLevel) {
    if (role == Qt::DisplayRole) return QString::fromUtf8(kRootText);
    if (role == Qt::DecorationRole) return TRuleImages::Root();
    return {};
  }
  const int node = index.row();
  // A row beyond the current tree gives no data.
  if (node >= static_cast<int>(setup_.RuleTree().size())) return {};
  const TRuleNode& shown = setup_.RuleTree()[static_cast<size_t>(node)];
  switch (role) {
    case Qt::DisplayRole:
      return QString::fromStdString(shown.ItemName);
    case Qt::DecorationRole:
      // Unknown rules show the question-mark icon, red text and a tooltip that gives their item
      // name as a missing code. shown.Item is read only for known items.
      return shown.Unknown ? TRuleImages::Unknown() : TRuleImages::Rule();
    case Qt::ForegroundRole:
      if (shown.Unknown) return QBrush(QColor(190, 0, 0));
      return {};
    case Qt::ToolTipRole:
      if (shown.Unknown)
        return QStringLiteral("项目目录中没有编码为[%1]的项目")
            .arg(QString::fromStdString(shown.ItemName));
      return QString::fromStdString(shown.Item->ItemCode + " " + shown.ItemName);
    default:
      return {};
  }
}

}  // namespace korva
