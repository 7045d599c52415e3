#include "ui/picker/TickList.h"

#include <QResizeEvent>
#include <QStyle>
#include <QStyledItemDelegate>

#include "ui/picker/TickListModel.h"

namespace korva {
namespace {

// Entries as tall as their cell, so the tick box and the text sit in its middle
// instead of against the cell's top edge.
class TCellDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return QStyledItemDelegate::sizeHint(option, index) + QSize(0, 6);
  }
};

}  // namespace

TTickList::TTickList(QWidget* parent) : QListView(parent), model_(new TTickListModel(this)) {
  connect(model_, &QAbstractItemModel::modelReset, this, &TTickList::FitColumns);
  setModel(model_);
  setItemDelegate(new TCellDelegate(this));
  setViewMode(QListView::ListMode);
  setFlow(QListView::TopToBottom);
  setWrapping(true);
  setResizeMode(QListView::Adjust);
  setUniformItemSizes(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setTextElideMode(Qt::ElideRight);
  setSpacing(0);
  FitColumns();
}

void TTickList::resizeEvent(QResizeEvent* event) {
  QListView::resizeEvent(event);
  FitColumns();
}

void TTickList::FitColumns() {
  const int width = qMax(40, viewport()->width() / kColumns);
  // Tall enough for the tick box as well as the text, so no entry is cut.
  const int indicator = style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, this);
  const int height = qMax(model_->Count() > 0 ? sizeHintForRow(0) : 0,
                          qMax(fontMetrics().height(), indicator) + 6);
  if (gridSize() != QSize(width, height)) setGridSize(QSize(width, height));
}

}  // namespace korva
