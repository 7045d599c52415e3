/*
 * Table model over a copy of a TVisitComparison. Column 0 names the item, and columns_ maps each
 * later model column to a visit and a part. SetComparison rebuilds that map inside a model reset.
 * data turns the row's value for the mapped visit into text through Text, into tooltips through
 * ToolTip, and into colours and fonts directly. headerData gives each column its visit label and
 * part.
 */
#include "ui/result/VisitComparisonModel.h"

#include <QBrush>
#include <QColor>
#include <QFont>

namespace korva {
namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

// These RGB values equal #ff0000, #c00000, #008000 and #808080, the colours named in the legend on
// the comparison page.
const QColor kReCheckRed(255, 0, 0);
const QColor kAbnormalRed(192, 0, 0);
const QColor kBackInsideGreen(0, 128, 0);
const QColor kGrey(128, 128, 128);

}  // namespace

TVisitComparisonModel::TVisitComparisonModel(QObject* parent) : QAbstractTableModel(parent) {}

void TVisitComparisonModel::SetComparison(const TVisitComparison& comparison) {
  // The copy and the column map both change between the begin and end of the reset, so a view
  // never pairs the rows of one comparison with the columns of another.
  beginResetModel();
  comparison_ = comparison;
  columns_.clear();
  // Example: three visits give result, limits and conclusion for visit 0, then those three plus
  // change for visits 1 and 2, which is 11 entries, so columnCount is 12.
  for (int v = 0; v < static_cast<int>(comparison_.Visits().size()); ++v) {
    columns_.push_back({v, kResult});
    columns_.push_back({v, kLimits});
    columns_.push_back({v, kConclusion});
    if (v > 0) columns_.push_back({v, kChange});
  }
  endResetModel();
}

int TVisitComparisonModel::VisitOfColumn(int column) const {
  // Model column c maps to columns_[c - 1]; column 0 and any column past the map give -1 here, and
  // give kResult in PartOfColumn.
  if (column <= 0 || column > static_cast<int>(columns_.size())) return -1;
  return columns_[static_cast<size_t>(column - 1)].visit;
}

TVisitComparisonModel::TPart TVisitComparisonModel::PartOfColumn(int column) const {
  if (column <= 0 || column > static_cast<int>(columns_.size())) return kResult;
  return columns_[static_cast<size_t>(column - 1)].part;
}

int TVisitComparisonModel::ColumnOf(int visit, TPart part) const {
  // Linear search that returns the model column, one past the map index; for example, visit 1's
  // change is columns_[6], so model column 7, while visit 0 has no change entry and gives -1.
  for (size_t i = 0; i < columns_.size(); ++i)
    if (columns_[i].visit == visit && columns_[i].part == part) return static_cast<int>(i) + 1;
  return -1;
}

int TVisitComparisonModel::rowCount(const QModelIndex& parent) const {
  // The table is flat: a valid parent has no children.
  return parent.isValid() ? 0 : static_cast<int>(comparison_.Rows().size());
}

int TVisitComparisonModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(columns_.size()) + 1;
}

QString TVisitComparisonModel::Text(const TComparedRow& row, const TColumnOf& column) const {
  // values is indexed by visit number, so each row needs one entry per visit of the comparison.
  const TComparedValue& v = row.values[static_cast<size_t>(column.visit)];
  if (!v.present) return {};
  switch (column.part) {
    case kResult: {
      // An empty value shows "（未检）" only on member rows; on a group row it stays blank.
      if (v.value.empty()) return row.itemType == 0 ? QStringLiteral("（未检）") : QString();
      QString text = Q(v.value);
      if (!v.unit.empty()) text += " " + Q(v.unit);
      // A flag of "正常" is left out, so only other judgements follow the value; for example, value
      // 5.2, unit g/L and flag 偏高 show as "5.2 g/L 偏高".
      if (!v.flag.empty() && v.flag != "正常") text += " " + Q(v.flag);
      return text;
    }
    case kLimits:
      // Limits are shown only on member rows.
      return row.itemType == 0 ? Q(v.LimitsText()) : QString();
    case kConclusion:
      return Q(v.conclusionName);
    case kChange:
      return Q(v.ChangeText());
  }
  return {};
}

QString TVisitComparisonModel::ToolTip(const TComparedRow& row, const TColumnOf& column) const {
  const TComparedVisit& visit = comparison_.Visits()[static_cast<size_t>(column.visit)];
  const TComparedValue& v = row.values[static_cast<size_t>(column.visit)];
  // where names the visit by label, bar code and date, dropping the date when it is empty; every
  // non-empty tooltip of a value cell starts with it.
  const QString where =
      Q(visit.label + " " + visit.barID + (visit.date.empty() ? "" : " " + visit.date));
  if (!v.present) return where + QStringLiteral("：未检查此项目");
  switch (column.part) {
    case kResult:
      return where + (v.flag.empty() ? QString() : "：" + Q(v.flag));
    case kLimits:
      if (v.LimitsText().empty()) return {};
      return v.limitsStored ? where + QStringLiteral("：检查时的参考范围")
                            : where + QStringLiteral("：结果未存参考范围，显示项目目录的现行范围");
    case kConclusion:
      return v.conclusion == "4" ? where + QStringLiteral("：结论为复查") : where;
    case kChange: {
      // When previousVisit is below 0, the cell gets no change tooltip.
      if (v.previousVisit < 0) return {};
      const TComparedVisit& before = comparison_.Visits()[static_cast<size_t>(v.previousVisit)];
      const TComparedValue& p = row.values[static_cast<size_t>(v.previousVisit)];
      QString text = QStringLiteral("与") + Q(before.label) + QStringLiteral("比较");
      // Only differing units or limits add detail, explaining why no change was computed; any
      // other change names just the visit it was compared with.
      if (v.change == TComparedValue::TChange::kUnitsDiffer)
        text += QStringLiteral("：单位 ") + Q(p.unit) + QStringLiteral(" 与 ") + Q(v.unit);
      else if (v.change == TComparedValue::TChange::kLimitsDiffer)
        text += QStringLiteral("：参考范围 ") + Q(p.LimitsText()) + QStringLiteral(" 与 ") +
                Q(v.LimitsText());
      return text;
    }
  }
  return {};
}

QVariant TVisitComparisonModel::data(const QModelIndex& index, int role) const {
  // Checking against columnCount keeps columns_[index.column() - 1] in range below.
  if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
  const TComparedRow& row = comparison_.Rows()[static_cast<size_t>(index.row())];
  if (index.column() == 0) {
    switch (role) {
      case Qt::DisplayRole:
        // Four spaces indent a member row under its group row; group rows are bold instead.
        return (row.itemType == 0 ? QStringLiteral("    ") : QString()) + Q(row.itemName);
      case Qt::ToolTipRole:
        return Q(row.itemCode) +
               (row.concludedReCheck ? QStringLiteral("（曾结论为复查）") : QString());
      case Qt::FontRole:
        if (row.itemType == 1) {
          QFont font;
          font.setBold(true);
          return font;
        }
        return {};
      default:
        return {};
    }
  }
  const TColumnOf& column = columns_[static_cast<size_t>(index.column() - 1)];
  const TComparedValue& v = row.values[static_cast<size_t>(column.visit)];
  switch (role) {
    case Qt::DisplayRole:
      return Text(row, column);
    case Qt::ToolTipRole:
      return ToolTip(row, column);
    case Qt::TextAlignmentRole:
      return column.part == kResult || column.part == kLimits
                 ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                 : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    // Order matters here: the change column is green when back inside and grey when units or
    // limits differ; the limits column is grey when the limits are not stored; otherwise
    // conclusion "4" turns the result and conclusion red before the abnormal test runs, so an
    // abnormal value concluded "4" shows the brighter red.
    case Qt::ForegroundRole:
      if (!v.present) return {};
      if (column.part == kChange)
        return v.backInside ? QVariant(QBrush(kBackInsideGreen))
               : v.change == TComparedValue::TChange::kUnitsDiffer ||
                       v.change == TComparedValue::TChange::kLimitsDiffer
                   ? QVariant(QBrush(kGrey))
                   : QVariant();
      if (column.part == kLimits) return v.limitsStored ? QVariant() : QVariant(QBrush(kGrey));
      if (v.conclusion == "4") return QBrush(kReCheckRed);
      // The result is dark red when the flag reads 异常 or inside is 0.
      if (column.part == kResult && (v.flag == "异常" || v.inside == 0))
        return QBrush(kAbnormalRed);
      return {};
    case Qt::FontRole: {
      QFont font;
      // Italic is tested before bold, so unstored limits of a value concluded "4" show italic, not
      // bold.
      if (column.part == kLimits && v.present && !v.limitsStored) {
        font.setItalic(true);
        return font;
      }
      if (v.present && v.conclusion == "4" && column.part != kChange) {
        font.setBold(true);
        return font;
      }
      return {};
    }
    default:
      return {};
  }
}

QVariant TVisitComparisonModel::headerData(int section, Qt::Orientation orientation,
                                           int role) const {
  if (orientation != Qt::Horizontal) return {};
  // Every section, the item column included, is centred.
  if (role == Qt::TextAlignmentRole) return QVariant(Qt::AlignCenter);
  if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
  if (section == 0) return QStringLiteral("项目名称");
  if (section > static_cast<int>(columns_.size())) return {};
  const TColumnOf& column = columns_[static_cast<size_t>(section - 1)];
  const TComparedVisit& visit = comparison_.Visits()[static_cast<size_t>(column.visit)];
  // The tooltip gives the bar code and date; the display text puts the label and the part on two
  // lines, for example A over 结果.
  if (role == Qt::ToolTipRole) return Q(visit.barID + " " + visit.date);
  // The table follows the order of the TPart enum, whose values index it.
  static const char* const kParts[] = {"结果", "参考范围", "结论", "变化"};
  return Q(visit.label) + "\n" + QString::fromUtf8(kParts[column.part]);
}

}  // namespace korva
