/*
 * Stores the tree as a flat vector of rows addressed by node number. Each row knows its parent
 * node and its child nodes, and top_ lists the top-level nodes in order. Indexes carry the node
 * number plus one in their internal id, so NodeOf turns any index back into a row and an invalid
 * index into -1, the root. AddRow appends rows and computes every cell text once through Cells;
 * data only reads those texts, and setData overwrites them in editable columns. Rows are only ever
 * appended, so node numbers stay fixed until Clear.
 */
#include "ui/result/CheckResultModel.h"

#include <QBrush>
#include <QColor>
#include <algorithm>

#include "common/DateTime.h"
#include "records/CheckResults.h"
#include "records/ConclusionDict.h"
#include "records/ExaminationLabel.h"
#include "ui/widgets/FormStyle.h"

namespace korva {
namespace {

// The table has one entry per TColumn value, in enum order, and Cells must produce its texts in
// the same order.
const TCheckResultModel::TColumnDef kColumns[TCheckResultModel::kColumnCount] = {
    {"dxtrlstclmnItemName", "项目名称", 101, false, false},
    {"dxtrlstclmnItemCate", "项目类型", 57, false, false},
    {"dxtrlstclmnTestID", "体检分类", 36, false, true},
    {"dxtrlstclmnResultDesc", "检查所见", 88, false, false},
    {"clmnUnits", "单位", 50, false, false},
    {"dxtrlstclmnResult", "结果值", 77, false, false},
    {"dxtrlstclmnResultFlag", "合格", 52, true, false},
    {"dxtrlstclmnDoc", "检查医生", 55, false, false},
    {"dxtrlstclmnInputDate", "录入时间", 68, false, false},
    {"dxtrlstclmnCanKao", "参考范围", 68, false, false},
    {"dxtrlstclmnZResult", "职业禁忌\r\n相关查询结果", 81, true, false},
    {"dxtrlstclmnOther", "其他建议", 85, true, false},
    {"dxtrlstclmnHazardNames", "职业危害", 82, false, false},
    {"dxtrlstclmnZChuLiYiJian", "职业禁忌\r\n相关处理意见", 76, true, true},
};

QString Q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

const TCheckResultModel::TColumnDef& TCheckResultModel::Column(int column) {
  // The table is indexed directly, so callers must keep column between 0 and kColumnCount - 1.
  return kColumns[column];
}

TCheckResultModel::TCheckResultModel(const TConclusionDict& conclusions, QObject* parent)
    : QAbstractItemModel(parent), conclusions_(conclusions), reCheckFont_(TFormStyle::FormFont()) {
  // The font for re-check rows starts from the form's font, so only weight and underline differ.
  reCheckFont_.setBold(true);
  reCheckFont_.setUnderline(true);
}

bool TCheckResultModel::IsReCheck(const TCheckResults& result) {
  // This is an exact string comparison: values such as " 4" or "04" do not count.
  return result.tijianjielun == "4";
}

void TCheckResultModel::Clear() {
  beginResetModel();
  rows_.clear();
  top_.clear();
  endResetModel();
}

QStringList TCheckResultModel::Cells(const TCheckResults& r, bool member) const {
  QStringList cells;
  cells.reserve(kColumnCount);
  // Member rows get a leading space in the name to set them off from their combined item. A ChkDt
  // of 0 gives an empty date, and empty limits still give "-" as the reference range.
  cells << (member ? QStringLiteral(" ") : QString()) + Q(r.ItemName)  // kItemName
        << Q(r.CateName)                                               // kItemCate
        << Q(ExaminationLabel(r.TestID))                               // kTestID
        << Q(r.Memo)                                                   // kResultDesc
        << Q(r.Units)                                                  // kUnits
        << Q(r.ResultValue)                                            // kResult
        << Q(r.ResultFlagText())                                       // kResultFlag
        << Q(r.ChkDoc)                                                 // kDoc
        << (r.ChkDt == 0 ? QString() : Q(FormatDate(r.ChkDt)))         // kInputDate
        << Q(r.LowerLimit + "-" + r.UpLimit)                           // kCanKao
        << Q(conclusions_.Name(r.tijianjielun))                        // kZResult
        << Q(r.Propose)                                                // kOther
        << Q(r.HazardNames)                                            // kHazardNames
        << Q(r.chuliyijian);                                           // kZChuLiYiJian
  return cells;
}

QModelIndex TCheckResultModel::AddRow(TCheckResults* result, const QModelIndex& parent) {
  const int parentNode = NodeOf(parent);
  const std::vector<int>& siblings = ChildrenOf(parentNode);
  // The new row goes after its existing siblings, so its row number is their count before the
  // insertion.
  const int row = static_cast<int>(siblings.size());
  beginInsertRows(parent, row, row);
  TRow added;
  added.result = result;
  added.parent = parentNode;
  added.cells = Cells(*result, parentNode >= 0);
  added.reCheck = IsReCheck(*result);
  rows_.push_back(std::move(added));
  // A row's node number is its position in rows_. For example, the first row ever added is node 0
  // and is stored in indexes as internal id 1.
  const int node = static_cast<int>(rows_.size()) - 1;
  if (parentNode >= 0)
    rows_[static_cast<size_t>(parentNode)].children.push_back(node);
  else
    top_.push_back(node);
  endInsertRows();
  // The id is the node plus one, so an internal id of 0 never names a row.
  return createIndex(row, 0, static_cast<quintptr>(node + 1));
}

int TCheckResultModel::NodeOf(const QModelIndex& index) const {
  return index.isValid() ? static_cast<int>(index.internalId()) - 1 : -1;
}

const std::vector<int>& TCheckResultModel::ChildrenOf(int node) const {
  return node < 0 ? top_ : rows_[static_cast<size_t>(node)].children;
}

TCheckResults* TCheckResultModel::Result(const QModelIndex& index) const {
  const int node = NodeOf(index);
  return node < 0 ? nullptr : rows_[static_cast<size_t>(node)].result;
}

QModelIndex TCheckResultModel::index(int row, int column, const QModelIndex& parent) const {
  // Only column-0 indexes can have children, matching rowCount.
  if (column < 0 || column >= kColumnCount || (parent.isValid() && parent.column() != 0)) return {};
  const std::vector<int>& children = ChildrenOf(NodeOf(parent));
  if (row < 0 || row >= static_cast<int>(children.size())) return {};
  return createIndex(row, column, static_cast<quintptr>(children[static_cast<size_t>(row)] + 1));
}

QModelIndex TCheckResultModel::parent(const QModelIndex& child) const {
  const int node = NodeOf(child);
  if (node < 0) return {};
  const int parentNode = rows_[static_cast<size_t>(node)].parent;
  if (parentNode < 0) return {};
  const std::vector<int>& siblings = ChildrenOf(rows_[static_cast<size_t>(parentNode)].parent);
  // The parent's row number is not stored, so it is found by searching the grandparent's child
  // list, or top_ when the grandparent is the root.
  const auto at = std::find(siblings.begin(), siblings.end(), parentNode);
  return createIndex(static_cast<int>(at - siblings.begin()), 0,
                     static_cast<quintptr>(parentNode + 1));
}

int TCheckResultModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid() && parent.column() != 0) return 0;
  return static_cast<int>(ChildrenOf(NodeOf(parent)).size());
}

int TCheckResultModel::columnCount(const QModelIndex&) const { return kColumnCount; }

QVariant TCheckResultModel::data(const QModelIndex& index, int role) const {
  const int node = NodeOf(index);
  if (node < 0) return {};
  const TRow& row = rows_[static_cast<size_t>(node)];
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
      return row.cells.at(index.column());
    case Qt::ToolTipRole:
      // Blank cells get no tooltip, including a member's name cell when the name is empty and the
      // cell holds only the leading space.
      return row.cells.at(index.column()).trimmed().isEmpty() ? QVariant()
                                                              : row.cells.at(index.column());
    case Qt::FontRole:
      // The font and the red colour apply to every column of a re-check row.
      return row.reCheck ? QVariant(reCheckFont_) : QVariant();
    case Qt::ForegroundRole:
      return row.reCheck ? QVariant(QBrush(QColor(255, 0, 0))) : QVariant();
    case kResultRole:
      // This role carries the row's pointer into the page's result list as a void*, not any copy
      // held by the model.
      return QVariant::fromValue(static_cast<void*>(row.result));
    default:
      return {};
  }
}

bool TCheckResultModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  const int node = NodeOf(index);
  // Only the shown text changes; the TCheckResults behind the row keeps its old values.
  if (node < 0 || role != Qt::EditRole || !kColumns[index.column()].editable) return false;
  rows_[static_cast<size_t>(node)].cells[index.column()] = value.toString();
  emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
  return true;
}

Qt::ItemFlags TCheckResultModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (kColumns[index.column()].editable) flags |= Qt::ItemIsEditable;
  return flags;
}

QVariant TCheckResultModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= kColumnCount) return {};
  if (role == Qt::DisplayRole)
    return QString::fromUtf8(kColumns[section].caption)
        .replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
  return {};
}

}  // namespace korva
