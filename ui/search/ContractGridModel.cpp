/*
 * A table model over a contract list it does not own; every call fetches the row through
 * Contract(row). The header, the cells and the static width and sample helpers all read one table,
 * kColumnDefs, which gives each column's heading, width, alignment and sample.
 */
#include "ui/search/ContractGridModel.h"

#include "common/DateTime.h"
#include "persist/DBObjectList.h"
#include "records/Contract.h"

namespace korva {
namespace {

struct TColumn {
  const char* heading;
  int width;
  Qt::Alignment alignment;
  const char* sample;
};

// The array's size is kColumns, so a new column also needs a case in Cell. An empty sample means
// the column's width stays fixed.
const TColumn kColumnDefs[TContractGridModel::kColumns] = {
    {"协议号", 135, Qt::AlignLeft | Qt::AlignVCenter, ""},
    {"登记日期", 77, Qt::AlignCenter, "0000-00-00"},
    {"单位", 295, Qt::AlignCenter, ""},
};

QString Cell(const TContract& c, int column) {
  switch (column) {
    case 0:
      return QString::fromStdString(c.Code);
    case 1:
      return QString::fromStdString(FormatDate(c.RegDate));
    case 2:
      return QString::fromStdString(c.UnitName);
    default:
      return {};
  }
}

}  // namespace

int TContractGridModel::ColumnWidth(int column) {
  return column >= 0 && column < kColumns ? kColumnDefs[column].width : 0;
}

QString TContractGridModel::ColumnSample(int column) {
  return column >= 0 && column < kColumns ? QString::fromUtf8(kColumnDefs[column].sample)
                                          : QString();
}

TContractGridModel::TContractGridModel(QObject* parent) : QAbstractTableModel(parent) {}

void TContractGridModel::SetContracts(const TDBObjectList* contracts) {
  beginResetModel();
  contracts_ = contracts;
  endResetModel();
}

TContract* TContractGridModel::Contract(int row) const {
  // A null list or an out-of-range row gives null, which data turns into an empty value.
  if (!contracts_ || row < 0 || row >= contracts_->Count()) return nullptr;
  return contracts_->ItemAs<TContract>(row);
}

int TContractGridModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() || !contracts_ ? 0 : contracts_->Count();
}

int TContractGridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumns;
}

QVariant TContractGridModel::data(const QModelIndex& index, int role) const {
  const TContract* contract = Contract(index.row());
  if (!contract || index.column() < 0 || index.column() >= kColumns) return {};
  switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
      // The tooltip repeats the cell text, so a value cut off by a narrow column can still be read
      // whole.
      return Cell(*contract, index.column());
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(kColumnDefs[index.column()].alignment);
    default:
      return {};
  }
}

QVariant TContractGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // Vertical headers and out-of-range sections give nothing.
  if (orientation != Qt::Horizontal || section < 0 || section >= kColumns) return {};
  switch (role) {
    case Qt::DisplayRole:
      return QString::fromUtf8(kColumnDefs[section].heading);
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(kColumnDefs[section].alignment);
    default:
      return {};
  }
}

}  // namespace korva
