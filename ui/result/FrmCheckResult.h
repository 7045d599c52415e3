// TfrmCheckResult: the page of one examination (first examination, re-check, second
// re-check, ...) in the re-check window. It shows a result list (TCheckResultInput):
// the visit's personal data, its results as a two-level tree, and its conclusion.
// A viewer: what the user changes on it is never read back or stored.
//
// The page borrows the result list (the re-check engine owns it and outlives the
// page); it owns the conclusion dictionary (group "06"), read when it is created,
// whose reader also serves the four conclusion lookup boxes.
#pragma once

#include <QString>
#include <QWidget>
#include <memory>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTreeView;

namespace korva {

class TCheckResultInput;
class TCheckResultModel;
class TConclusionDict;
class TSimpleInput;

class TfrmCheckResult : public QWidget {
  Q_OBJECT

 public:
  // Reads the conclusion dictionary; a failed read reaches the caller.
  explicit TfrmCheckResult(QWidget* parent = nullptr);
  ~TfrmCheckResult() override;

  // Fills the page with examination `number` and its result list (borrowed). Does
  // nothing without a list. Failures while filling the tree reach the caller.
  void ShowVisit(int number, TCheckResultInput* list);
  // The examination label (初检, 复检, 2次复检, ...); also the window title.
  QString Caption() const { return windowTitle(); }
  // The name of a conclusion code: the first dictionary entry whose Value equals
  // it without regard to case; empty when none does.
  std::string ConclusionName(const std::string& code) const;

  TCheckResultInput* ResultList() const { return list_; }
  TCheckResultModel* Model() const { return model_; }

 private:
  QWidget* BuildTopBand();
  QWidget* BuildMiddleBand();
  QWidget* BuildBottomBand();
  void FillTree();

  std::unique_ptr<TConclusionDict> conclusions_;
  TCheckResultInput* list_ = nullptr;
  TCheckResultModel* model_ = nullptr;

  QLineEdit* edtBarID_ = nullptr;
  QLabel* lblName_ = nullptr;
  QLabel* lblSex_ = nullptr;
  QLabel* lblCareerName_ = nullptr;
  QLabel* lblHazardName_ = nullptr;
  QTreeView* tlstCheckResults_ = nullptr;
  QCheckBox* chkIsOK_ = nullptr;
  QCheckBox* chkOccupationalDisease_ = nullptr;
  QCheckBox* chkOccupationalJinJi_ = nullptr;
  QCheckBox* chkReCheck_ = nullptr;
  QCheckBox* chkIsOtherResult_ = nullptr;
  QPlainTextEdit* memos_[4] = {};
  TSimpleInput* lookups_[4] = {};
};

}  // namespace korva
