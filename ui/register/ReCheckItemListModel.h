// The lines of the registration dialog's item list: one per top-level member of the
// selection, its ItemName, with why the system proposed it (the selection's
// Reasons) as tooltip and summary. The texts are taken when the list is filled, so
// the list never reaches into a selection that has changed since.
#pragma once

#include <QAbstractListModel>
#include <string>
#include <vector>

namespace korva {

class TBaseItem;
class TItem;

class TReCheckItemListModel : public QAbstractListModel {
  Q_OBJECT

 public:
  static constexpr int kSummaryRole = Qt::UserRole + 1;
  static constexpr const char* kAddedByUser = "用户添加的项目";

  explicit TReCheckItemListModel(QObject* parent = nullptr);

  // One line per top-level member of `selection`, in member order (none for null).
  void Fill(const TItem* selection);
  // The member a line stands for, as it was when the list was filled.
  const TBaseItem* Item(int row) const;
  // Why the item of a line is there, in one line; empty when nothing is known.
  QString Summary(int row) const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

 private:
  struct Line {
    const TBaseItem* item;
    QString name, summary, details;
  };
  std::vector<Line> lines_;
};

}  // namespace korva
