/*
 * Serves the examinee grid from a borrowed list of visits. kColumnDefs holds each column's
 * heading, width and fixed-format sample, and Cell maps a column number to the visit's field. data
 * and headerData answer only the display, tooltip and alignment roles. Rows come through Visit,
 * which checks bounds against the list, so an invalid index or a null list yields no data.
 */
#include "ui/search/PersonGridModel.h"

#include "common/DateTime.h"
#include "persist/DBObjectList.h"
#include "records/CheckUpPerson.h"

namespace korva {
namespace {

struct TColumn {
  const char* heading;
  int width;
  const char* sample;
};

// Indexed by column number, in the same order as Cell's cases; a sample of zeros is the widest
// text its column must fit, and empty marks free text.
constexpr TColumn kColumnDefs[TPersonGridModel::kColumns] = {
    {"条码号", 81, "0000000000"},
    {"姓名", 53, ""},
    {"性别", 20, ""},
    {"身份证", 117, "000000000000000000"},
    {"单位", 117, ""},
    {"登记日期", 68, "0000-00-00"},
    {"体检类别", 59, ""},
    {"职业危害", 80, ""},
};

QString Cell(const TCheckUpPerson& v, int column) {
  switch (column) {
    case 0:
      return QString::fromStdString(v.BarID);
    case 1:
      return QString::fromStdString(v.Name);
    case 2:
      return QString::fromStdString(v.Sex);
    case 3:
      return QString::fromStdString(v.NoOfIDCard);
    case 4:
      return QString::fromStdString(v.NameOfUnits);
    case 5:
      // RegDate is the only field passed through FormatDate; the other fields are converted to
      // text as they are.
      return QString::fromStdString(FormatDate(v.RegDate));
    case 6:
      return QString::fromStdString(v.CareerName);
    case 7:
      return QString::fromStdString(v.HazardName);
    default:
      return {};
  }
}

}  // namespace

int TPersonGridModel::ColumnWidth(int column) {
  // Out of range, for example -1 or 8, gives 0.
  return column >= 0 && column < kColumns ? kColumnDefs[column].width : 0;
}

QString TPersonGridModel::ColumnSample(int column) {
  return column >= 0 && column < kColumns ? QString::fromUtf8(kColumnDefs[column].sample)
                                          : QString();
}

TPersonGridModel::TPersonGridModel(QObject* parent) : QAbstractTableModel(parent) {}

void TPersonGridModel::SetVisits(const TDBObjectList* visits) {
  // A reset rather than row signals, because the list may be swapped for another of any size;
  // views drop their selection and reread every row.
  beginResetModel();
  visits_ = visits;
  endResetModel();
}

TCheckUpPerson* TPersonGridModel::Visit(int row) const {
  if (!visits_ || row < 0 || row >= visits_->Count()) return nullptr;
  return visits_->ItemAs<TCheckUpPerson>(row);
}

int TPersonGridModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() || !visits_ ? 0 : visits_->Count();
}

int TPersonGridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumns;
}

QVariant TPersonGridModel::data(const QModelIndex& index, int role) const {
  // An invalid index has row -1, which Visit turns into null.
  const TCheckUpPerson* visit = Visit(index.row());
  if (!visit || index.column() < 0 || index.column() >= kColumns) return {};
  switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:  // the narrow columns cut long names and hazards short
      return Cell(*visit, index.column());
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    default:
      return {};
  }
}

QVariant TPersonGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= kColumns) return {};
  switch (role) {
    case Qt::DisplayRole:
      return QString::fromUtf8(kColumnDefs[section].heading);
    case Qt::TextAlignmentRole:  // "性别" is wider than its column: it takes two lines
      return static_cast<int>(Qt::AlignCenter | Qt::TextWordWrap);
    default:
      return {};
  }
}

}  // namespace korva
