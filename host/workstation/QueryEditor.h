// The editor of a user's saved query conditions for one data source, opened by the
// custom-query service's EditQueries. The user adds, renames, edits, deletes and
// reorders conditions on a working copy and tests a condition ("测试": how many rows
// it finds, or the database's error as it comes); "确定" stores the copy in one go,
// "取消" drops it.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "host/HostCustomQuery.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace korva::host {

class TQueryEditor : public QDialog {
  Q_OBJECT

 public:
  TQueryEditor(THostCustomQuery& queries, std::string userName, std::string source,
               QWidget* parent = nullptr);

  // The working copy, in its current order.
  const std::vector<TSavedQuery>& Queries() const { return queries_; }

 private:
  void Add();
  void Remove();
  void Move(int delta);
  void Test();
  void Save();
  void ShowCurrent();
  void NameEdited(const QString& text);
  void SqlEdited();
  void FillList();
  int Current() const;

  THostCustomQuery& service_;
  std::string userName_;
  std::string source_;
  std::vector<TSavedQuery> queries_;
  QListWidget* lstQueries_ = nullptr;
  QLineEdit* edtName_ = nullptr;
  QPlainTextEdit* memSQL_ = nullptr;
  QLabel* lblCount_ = nullptr;
  QPushButton* btnDelete_ = nullptr;
  QPushButton* btnUp_ = nullptr;
  QPushButton* btnDown_ = nullptr;
  QPushButton* btnTest_ = nullptr;
  bool filling_ = false;
};

}  // namespace korva::host
