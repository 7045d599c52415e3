// A tick list in three columns: the entries run down the first column, then the
// next, each column a third of the list's width, scrolling sideways when they do
// not fit. Owns its TTickListModel.
#pragma once

#include <QListView>

namespace korva {

class TTickListModel;

class TTickList : public QListView {
  Q_OBJECT

 public:
  static constexpr int kColumns = 3;

  explicit TTickList(QWidget* parent = nullptr);
  TTickListModel* Model() const { return model_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void FitColumns();

  TTickListModel* model_;
};

}  // namespace korva
