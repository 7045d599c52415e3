// Ticks or unticks an entry of a tick list the way a user does: a mouse click on the
// entry's check box, wherever the style draws it.
#pragma once

#include <QAbstractItemView>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>

namespace korva::test {

inline void ClickCheckBox(QAbstractItemView* list, const QModelIndex& index) {
  list->scrollTo(index);
  QStyleOptionViewItem option;
  option.initFrom(list);
  option.rect = list->visualRect(index);
  option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
  option.text = index.data().toString();
  const QRect box = list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, list);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, box.center());
}

}  // namespace korva::test
