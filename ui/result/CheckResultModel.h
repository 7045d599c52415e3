// The result tree of the check result page: combined items as top-level rows with
// their single items below, single items of no combined item as top-level rows.
// Each row carries its TCheckResults (borrowed from the page's result list, which
// outlives the model's rows) and the texts of its fourteen columns, set when the
// row is added. A row whose result is concluded "4" (examine again) is red, bold
// and underlined in every column.
//
// Edits of the editable columns change only the text shown; nothing is written
// back to the result.
#pragma once

#include <QAbstractItemModel>
#include <QFont>
#include <QStringList>
#include <vector>

namespace korva {

class TCheckResults;
class TConclusionDict;

class TCheckResultModel : public QAbstractItemModel {
  Q_OBJECT

 public:
  enum TColumn {
    kItemName,
    kItemCate,
    kTestID,
    kResultDesc,
    kUnits,
    kResult,
    kResultFlag,
    kDoc,
    kInputDate,
    kCanKao,
    kZResult,
    kOther,
    kHazardNames,
    kZChuLiYiJian,
    kColumnCount
  };
  struct TColumnDef {
    const char* name;     // the column's field name
    const char* caption;  // "\r\n" breaks the heading into two lines
    int width;
    bool editable;
    bool hidden;
  };
  static const TColumnDef& Column(int column);
  static constexpr int kResultRole = Qt::UserRole + 1;  // the row's TCheckResults*

  // Conclusion names come from `conclusions` (borrowed; outlives the model).
  TCheckResultModel(const TConclusionDict& conclusions, QObject* parent = nullptr);

  void Clear();
  // Appends a row for `result` at the top level (invalid `parent`) or under a
  // top-level row, with every column filled; returns its index (column 0).
  QModelIndex AddRow(TCheckResults* result, const QModelIndex& parent = {});
  TCheckResults* Result(const QModelIndex& index) const;
  // True when the row's result is concluded "4", exactly.
  static bool IsReCheck(const TCheckResults& result);

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

 private:
  struct TRow {
    TCheckResults* result = nullptr;
    int parent = -1;            // node number of the parent row; -1 at the top level
    std::vector<int> children;  // node numbers
    QStringList cells;
    bool reCheck = false;
  };
  // Node numbers are kept in the indexes' internal id, plus one (0: no node).
  int NodeOf(const QModelIndex& index) const;
  const std::vector<int>& ChildrenOf(int node) const;
  QStringList Cells(const TCheckResults& result, bool member) const;

  const TConclusionDict& conclusions_;
  std::vector<TRow> rows_;
  std::vector<int> top_;
  QFont reCheckFont_;
};

}  // namespace korva
