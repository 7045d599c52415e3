// The base of the search windows over saved query conditions: along the left edge
// the group "查询条件" with one entry per condition the host keeps for the user and
// the data source, and "自定义", which opens the host's editor and reloads the
// group. Clicking an entry looks its condition up and hands it to ApplyFilter, where
// each search window runs its own search. The area right of the group is the
// descendant's (ClientLayout).
//
// Each entry is a flat push button named "QueryItem" whose property "queryName"
// holds the condition's full name (the caption may be shortened to fit); tests and
// automation click them (tests/support/QueryWindowDriver.h).
#pragma once

#include <QDialog>
#include <QString>
#include <string>
#include <vector>

#include "recheck/QueryConditions.h"

class QButtonGroup;
class QGroupBox;
class QPushButton;
class QTableView;
class QVBoxLayout;

namespace korva {

class TfrmCustomQueryBase : public QDialog {
  Q_OBJECT

 public:
  // `querySource` names the data source of the host's custom-query service. Loads
  // the conditions at once.
  TfrmCustomQueryBase(QWidget* owner, const std::string& querySource);

  const std::string& QuerySource() const { return conditions_.Source(); }
  // The condition text of the entry clicked last; empty before the first.
  const std::string& FilterSQL() const { return filterSQL_; }

  // Refills the group from the host. A failure is shown ("初始化查询条件出错,...");
  // the entries the host gave before it stay.
  void LoadQueries();

 protected:
  // Runs the window's search with the chosen condition.
  virtual void ApplyFilter(const std::string& condition) = 0;

  // The area right of the condition group, top to bottom.
  QVBoxLayout* ClientLayout() const { return client_; }
  struct TGridColumn {
    int width;       // as laid out for 宋体 12 px
    QString sample;  // the widest fixed-format value (bar code, date); empty for free text
  };
  // Sets up a search grid: single-row selection, fixed row and heading heights, the
  // given column widths, the last column taking what room is left. A column of
  // fixed-format values grows where the form's font draws its sample wider than
  // 宋体 would (a fallback font's digits), so a bar code or a date is never cut.
  // Returns how many pixels the columns grew in all.
  static int SetUpGrid(QTableView* grid, int rowHeight, int headingHeight,
                       const std::vector<TGridColumn>& columns);
  // The bottom panel "Panel1" with "确定" (RzButton1, the default button) and "取消"
  // (RzButton2, which rejects); returns "确定" for the window to connect.
  QPushButton* AddButtonPanel();

 private:
  void AddEntry(const std::string& name);
  void QueryItemClick(const std::string& name);
  void btnCustomFilterClick();

  TQueryConditions conditions_;
  std::string filterSQL_;
  QGroupBox* grpFlters_ = nullptr;
  QVBoxLayout* entries_ = nullptr;  // the condition entries, in the host's order
  QButtonGroup* entryGroup_ = nullptr;
  QPushButton* btnCustomFilter_ = nullptr;
  QVBoxLayout* client_ = nullptr;
};

}  // namespace korva
