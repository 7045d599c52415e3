/*
 * Extends the default item delegate for the result tree. It paints the default cell and then blue
 * right and bottom edges. It sizes rows against the column's real width, so wrapped text gets
 * enough height. It gives the conclusion column a drop-down built from the names passed in; every
 * other column keeps the default editor.
 */
#include "ui/result/CheckResultDelegate.h"

#include <QComboBox>
#include <QHeaderView>
#include <QPainter>
#include <QTreeView>
#include <algorithm>

#include "ui/result/CheckResultModel.h"

namespace korva {

TCheckResultDelegate::TCheckResultDelegate(const QStringList& conclusionNames, QObject* parent)
    : QStyledItemDelegate(parent), conclusionNames_(conclusionNames) {}

void TCheckResultDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
  QStyledItemDelegate::paint(painter, option, index);
  painter->save();
  painter->setPen(QColor(107, 143, 218));
  const QRect r = option.rect;
  // Each cell draws only its right and bottom edges; its left and top edges come from the
  // neighbouring cells, so no line is drawn twice.
  painter->drawLine(r.topRight(), r.bottomRight());
  painter->drawLine(r.bottomLeft(), r.bottomRight());
  painter->restore();
}

QSize TCheckResultDelegate::sizeHint(const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const {
  // Wrapped text is measured against the cell's width; the tree asks without one.
  QStyleOptionViewItem sized(option);
  if (const auto* tree = qobject_cast<const QTreeView*>(option.widget)) {
    int width = tree->header()->sectionSize(index.column());
    // In the first visual column, the branch indentation takes part of the width. With indentation
    // 20, a decorated root and a child row, depth is 2, so a 101-pixel section leaves 61 pixels
    // for text.
    if (tree->header()->visualIndex(index.column()) == 0) {
      int depth = tree->rootIsDecorated() ? 1 : 0;
      for (QModelIndex up = index.parent(); up.isValid(); up = up.parent()) ++depth;
      width -= depth * tree->indentation();
    }
    sized.rect = QRect(0, 0, std::max(1, width), kMinRowHeight);
  }
  QSize size = QStyledItemDelegate::sizeHint(sized, index);
  // Two pixels of padding are added, and the height never falls below kMinRowHeight.
  size.setHeight(std::max(kMinRowHeight, size.height() + 2));
  return size;
}

QWidget* TCheckResultDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                            const QModelIndex& index) const {
  if (index.column() != TCheckResultModel::kZResult)
    return QStyledItemDelegate::createEditor(parent, option, index);
  auto* choices = new QComboBox(parent);
  choices->setObjectName(QStringLiteral("cbbConclusion"));
  // The empty first entry lets the user clear a conclusion.
  choices->addItem(QString());
  choices->addItems(conclusionNames_);
  // A choice made in the drop-down list is taken at once.
  auto* self = const_cast<TCheckResultDelegate*>(this);  // the signals are not const
  // The editor is closed straight after committing, so one choice ends the edit without leaving
  // the cell.
  connect(choices, &QComboBox::activated, self, [self, choices] {
    emit self->commitData(choices);
    emit self->closeEditor(choices);
  });
  return choices;
}

void TCheckResultDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  if (auto* choices = qobject_cast<QComboBox*>(editor)) {
    const int at = choices->findText(index.data(Qt::EditRole).toString());
    // A text that is not among the choices gives -1, which is shown as the empty entry.
    choices->setCurrentIndex(std::max(0, at));
    return;
  }
  QStyledItemDelegate::setEditorData(editor, index);
}

void TCheckResultDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                        const QModelIndex& index) const {
  if (auto* choices = qobject_cast<QComboBox*>(editor)) {
    model->setData(index, choices->currentText(), Qt::EditRole);
    return;
  }
  QStyledItemDelegate::setModelData(editor, model, index);
}

}  // namespace korva
