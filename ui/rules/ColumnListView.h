// A list view that lays its entries out in a fixed number of columns across its
// width, filling each column top to bottom and scrolling sideways when they do not
// fit: the check list box with columns of the rule setup window.
#pragma once

#include <QListView>

namespace korva {

class TColumnListView : public QListView {
  Q_OBJECT

 public:
  TColumnListView(int columns, QWidget* parent);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void FitColumns();

  int columns_;
};

}  // namespace korva
