// How the result tree draws and edits its cells: grid lines in the page's blue,
// rows at least 20 pixels high and growing with wrapped text, and the conclusion
// column edited by choosing one of the conclusion names.
#pragma once

#include <QStringList>
#include <QStyledItemDelegate>

namespace korva {

class TCheckResultDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  static constexpr int kMinRowHeight = 20;

  // `conclusionNames`: the choices of the conclusion column (an empty choice first).
  TCheckResultDelegate(const QStringList& conclusionNames, QObject* parent = nullptr);

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model,
                    const QModelIndex& index) const override;

 private:
  QStringList conclusionNames_;
};

}  // namespace korva
