/*
 * Lays its entries out in columns_ columns. Items flow top to bottom and wrap into the next
 * column. FitColumns sets each grid cell to an equal share of the viewport width, and runs at
 * construction, on resize, and on font or style changes.
 */
#include "ui/rules/ColumnListView.h"

#include <QEvent>
#include <QFontMetrics>
#include <QResizeEvent>
#include <QStyle>
#include <algorithm>

namespace korva {

TColumnListView::TColumnListView(int columns, QWidget* parent)
    : QListView(parent), columns_(columns > 0 ? columns : 1) {
  setFlow(QListView::TopToBottom);
  setWrapping(true);
  setResizeMode(QListView::Adjust);
  setUniformItemSizes(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setTextElideMode(Qt::ElideRight);
  FitColumns();
}

void TColumnListView::resizeEvent(QResizeEvent* event) {
  QListView::resizeEvent(event);
  FitColumns();
}

void TColumnListView::changeEvent(QEvent* event) {
  QListView::changeEvent(event);
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) FitColumns();
}

void TColumnListView::FitColumns() {
  // Room for the check box beside a line of text.
  const int indicator = style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, this);
  const int height = std::max(fontMetrics().height(), indicator) + 4;
  // Example: a 600 px viewport with 3 columns gives 200 px cells; a cell is never narrower than 1
  // px.
  const int width = std::max(viewport()->width() / columns_, 1);
  // The grid is set only when it changes, which avoids a needless relayout.
  if (gridSize() != QSize(width, height)) setGridSize(QSize(width, height));
}

}  // namespace korva
