/*
 * A line edit with a pop-up list of lookup lines. Typing, a space or a double click, as
 * popupOptions_ allows, runs lookup_ and shows the current page of lines in a read-only memo below
 * or above the box. The pop-up is reparented to the holding window so it can reach past the box;
 * PlacePopup positions it, and it is placed again whenever the window is resized. Keys stay with
 * the box: paging keys, digits, Enter and Escape act on the list while it shows, and losing focus
 * hides it. Picking a line writes its value into the box, replacing the text or, in Write_Mode 1,
 * appending it after compart_.
 */
#include "ui/widgets/SimpleInput.h"

#include <QAbstractTextDocumentLayout>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>

#include "ui/widgets/MessageBoxes.h"

namespace korva {
namespace {

// The header height also sets the pop-up's least height when it is sized: twice this, 50 px.
constexpr int kHeaderHeight = 25;
constexpr int kButtonSize = 13;
constexpr int kLastButtonRight = 18;  // "btn4" keeps this far from the right edge
constexpr int kBorder = 5;            // the pop-up's sizing edges
constexpr int kMinListWidth = 120;

// The paging arrows: a bar where the page is the first or last, a triangle pointing
// the way the page turns.
QIcon ArrowIcon(bool up, bool bar) {
  // Drawn on a 9 by 9 transparent pixmap to match the buttons' 9 px icon size.
  QPixmap pixmap(9, 9);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(40, 60, 140));
  QPainterPath triangle;
  // Up arrows serve the first and prior page. With a bar, the triangle shifts to leave room for
  // the bar at the top edge, or at the bottom edge for a down arrow.
  if (up) {
    triangle.moveTo(4.5, bar ? 3 : 1.5);
    triangle.lineTo(8.5, bar ? 8 : 7);
    triangle.lineTo(0.5, bar ? 8 : 7);
    if (bar) p.drawRect(QRectF(0.5, 0.5, 8, 1.5));
  } else {
    triangle.moveTo(0.5, bar ? 1 : 2);
    triangle.lineTo(8.5, bar ? 1 : 2);
    triangle.lineTo(4.5, bar ? 6 : 7.5);
    if (bar) p.drawRect(QRectF(0.5, 7, 8, 1.5));
  }
  p.drawPath(triangle);
  return QIcon(pixmap);
}

// The pop-up: moved by dragging its header, sized by dragging its edges.
class TPopupFrame : public QFrame {
 public:
  explicit TPopupFrame(QWidget* parent) : QFrame(parent) { setMouseTracking(true); }

  // Keeps the press point and the geometry at that moment; Drag measures each move from these, not
  // from the previous move.
  void StartMove(const QPoint& globalPos) {
    moving_ = true;
    start_ = globalPos;
    startGeometry_ = geometry();
  }
  void Drag(const QPoint& globalPos) {
    if (!moving_ && !edges_) return;
    const QPoint delta = globalPos - start_;
    QRect g = startGeometry_;
    if (moving_) {
      g.translate(delta);
    } else {
      // A dragged edge stops where the frame would be narrower than kMinListWidth or lower than
      // two header heights; for example, a frame spanning x 0 to 199 cannot move its left edge
      // past 79.
      if (edges_ & Qt::LeftEdge)
        g.setLeft(std::min(g.left() + delta.x(), g.right() - kMinListWidth));
      if (edges_ & Qt::RightEdge)
        g.setRight(std::max(g.right() + delta.x(), g.left() + kMinListWidth));
      if (edges_ & Qt::TopEdge)
        g.setTop(std::min(g.top() + delta.y(), g.bottom() - 2 * kHeaderHeight));
      if (edges_ & Qt::BottomEdge)
        g.setBottom(std::max(g.bottom() + delta.y(), g.top() + 2 * kHeaderHeight));
    }
    setGeometry(g);
  }
  void EndDrag() {
    moving_ = false;
    edges_ = {};
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return;
    // A press inside the 5 px border starts resizing those edges; a press anywhere else on the
    // frame moves the pop-up.
    const Qt::Edges edges = EdgesAt(event->position().toPoint());
    if (!edges) {
      StartMove(event->globalPosition().toPoint());
      return;
    }
    edges_ = edges;
    start_ = event->globalPosition().toPoint();
    startGeometry_ = geometry();
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    if (moving_ || edges_) {
      Drag(event->globalPosition().toPoint());
      return;
    }
    const Qt::Edges edges = EdgesAt(event->position().toPoint());
    // Only a corner gets a diagonal cursor: top-left and bottom-right share one, and the other two
    // corners share the other.
    const bool diagonal =
        (edges & (Qt::LeftEdge | Qt::RightEdge)) && (edges & (Qt::TopEdge | Qt::BottomEdge));
    if (diagonal)
      setCursor(edges == (Qt::LeftEdge | Qt::TopEdge) || edges == (Qt::RightEdge | Qt::BottomEdge)
                    ? Qt::SizeFDiagCursor
                    : Qt::SizeBDiagCursor);
    else if (edges & (Qt::LeftEdge | Qt::RightEdge))
      setCursor(Qt::SizeHorCursor);
    else if (edges)
      setCursor(Qt::SizeVerCursor);
    else
      unsetCursor();
  }
  void mouseReleaseEvent(QMouseEvent*) override { EndDrag(); }

 private:
  // Computed in frame coordinates; near a corner two flags are set, and the resize then acts on
  // both axes.
  Qt::Edges EdgesAt(const QPoint& p) const {
    Qt::Edges edges;
    if (p.x() < kBorder) edges |= Qt::LeftEdge;
    if (p.x() >= width() - kBorder) edges |= Qt::RightEdge;
    if (p.y() < kBorder) edges |= Qt::TopEdge;
    if (p.y() >= height() - kBorder) edges |= Qt::BottomEdge;
    return edges;
  }

  bool moving_ = false;
  Qt::Edges edges_;
  QPoint start_;
  QRect startGeometry_;
};

// The header strip: a hint, the four paging buttons at the right, and a handle to
// move the pop-up by.
class TPopupHeader : public QWidget {
 public:
  TPopupHeader(TPopupFrame* frame, QToolButton* const* buttons)
      : QWidget(frame), frame_(frame), buttons_(buttons) {
    setFixedHeight(kHeaderHeight);
    auto* hint = new QLabel(QStringLiteral("按数字键选择"), this);
    hint->setObjectName(QStringLiteral("lblHint"));
    // Presses pass through the hint to the header, so the header can be dragged there too.
    hint->setAttribute(Qt::WA_TransparentForMouseEvents);
    hint->move(4, (kHeaderHeight - hint->sizeHint().height()) / 2);
    setCursor(Qt::SizeAllCursor);
  }

 protected:
  void resizeEvent(QResizeEvent*) override {
    // The buttons are laid out right to left from btn4; a 200 px header puts btn4 at x 169, btn3
    // at 156, btn2 at 143 and btn1 at 130, all at y 6.
    int x = width() - kLastButtonRight - kButtonSize;
    for (int i = 3; i >= 0; --i, x -= kButtonSize)
      buttons_[i]->setGeometry(x, (kHeaderHeight - kButtonSize) / 2, kButtonSize, kButtonSize);
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    QLinearGradient shade(0, 0, 0, height());
    shade.setColorAt(0, QColor(250, 251, 255));
    shade.setColorAt(1, QColor(198, 211, 245));
    p.fillRect(rect(), shade);
    p.setPen(QColor(104, 128, 219));
    p.drawLine(0, height() - 1, width(), height() - 1);
  }
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton) frame_->StartMove(event->globalPosition().toPoint());
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    // Forwarded unconditionally: Drag ignores moves when no move or resize is under way.
    frame_->Drag(event->globalPosition().toPoint());
  }
  void mouseReleaseEvent(QMouseEvent*) override { frame_->EndDrag(); }

 private:
  TPopupFrame* frame_;
  QToolButton* const* buttons_;  // the four paging buttons
};

// Presses on a memo line pick it.
class TMemoClicks : public QObject {
 public:
  TMemoClicks(QPlainTextEdit* memo, std::function<void(int)> pick)
      : QObject(memo), memo_(memo), pick_(std::move(pick)) {}

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    // Only left presses are consumed, so the memo never moves a caret or starts a selection on
    // them; every other event passes on.
    if (event->type() != QEvent::MouseButtonPress) return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton) return false;
    // The block number is the line index, since ShowLines fills the memo with one lookup line per
    // block.
    pick_(memo_->cursorForPosition(mouse->position().toPoint()).blockNumber());
    return true;
  }

 private:
  QPlainTextEdit* memo_;
  std::function<void(int)> pick_;
};

}  // namespace

// Errors of the user's keys and clicks end in a warning box: an exception must not
// leave a Qt event handler.
template <class F>
void TSimpleInput::Guarded(F&& handler) {
  // Only std::exception is caught here; its message goes into a warning box over the input.
  try {
    handler();
  } catch (const std::exception& e) {
    TMessageBoxes::Warning(this, e.what());
  }
}

TSimpleInput::TSimpleInput(QWidget* parent) : QLineEdit(parent) {
  BuildPopup();
  // textEdited fires only for the user's typing, so the setText calls in Pick and Hide never start
  // a lookup.
  connect(this, &QLineEdit::textEdited, this, [this] { Guarded([this] { TextEdited(); }); });
}

TSimpleInput::~TSimpleInput() {
  // The pop-up lives in the holding window; it goes with the box.
  delete popup_.data();
}

void TSimpleInput::BuildPopup() {
  // Created as a child of the input; OpenBase or ShowList moves it to the holding window before it
  // is placed.
  auto* frame = new TPopupFrame(this);
  popup_ = frame;
  frame->setObjectName(QStringLiteral("pnlList"));
  frame->setFrameShape(QFrame::Box);
  frame->setFrameShadow(QFrame::Plain);
  frame->setStyleSheet(QStringLiteral(
      "#pnlList { border: 1px solid rgb(104,128,219); background: rgb(214,223,248); }"));
  frame->setFocusPolicy(Qt::NoFocus);
  frame->hide();

  static const char* const kNames[] = {"btn1", "btn2", "btn3", "btn4"};
  static const char* const kTips[] = {"第一页 (Home)", "上一页 (PageUp)", "下一页 (PageDown)",
                                      "最后一页 (End)"};
  // Member-function pointers in button order, so the loop connects each button to its paging call.
  void (TLookupList::*const turns[])() = {&TLookupList::FirstPage, &TLookupList::PriorPage,
                                          &TLookupList::NextPage, &TLookupList::LastPage};
  for (int i = 0; i < 4; ++i) {
    auto* button = new QToolButton(frame);
    button->setObjectName(QString::fromLatin1(kNames[i]));
    button->setToolTip(QString::fromUtf8(kTips[i]));
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    // btn1 and btn2 get up arrows; btn1 and btn4 get a bar.
    button->setIcon(ArrowIcon(i < 2, i == 0 || i == 3));
    button->setIconSize(QSize(9, 9));
    button->setFixedSize(kButtonSize, kButtonSize);
    button->setCursor(Qt::ArrowCursor);
    const auto turn = turns[i];
    // A click does not pass through keyPressEvent, so it is guarded here; Page redraws the lines
    // after turning.
    connect(button, &QToolButton::clicked, this, [this, turn] { Guarded([&] { Page(turn); }); });
    buttons_[i] = button;
  }
  // The header is built after the buttons because it keeps a pointer to their array; the buttons
  // then move into the header so its resizeEvent can place them.
  auto* header = new TPopupHeader(frame, buttons_);
  header->setObjectName(QStringLiteral("pnlHeader"));
  for (QToolButton* button : buttons_) button->setParent(header);

  memo_ = new QPlainTextEdit(frame);
  memo_->setObjectName(QStringLiteral("mmoList"));
  memo_->setReadOnly(true);
  memo_->setLineWrapMode(QPlainTextEdit::NoWrap);
  memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);  // the pop-up fits its nine lines
  // No part of the pop-up takes focus, so keys keep reaching the input and a click in the pop-up
  // does not trigger its focusOutEvent.
  memo_->setFocusPolicy(Qt::NoFocus);
  memo_->viewport()->setFocusPolicy(Qt::NoFocus);
  memo_->setFrameShape(QFrame::NoFrame);
  memo_->document()->setDocumentMargin(2);
  memo_->viewport()->setCursor(Qt::PointingHandCursor);
  memo_->viewport()->installEventFilter(
      new TMemoClicks(memo_, [this](int line) { Guarded([&] { Pick(line); }); }));

  auto* layout = new QVBoxLayout(frame);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->setSpacing(0);
  layout->addWidget(header);
  layout->addWidget(memo_, 1);
}

QColor TSimpleInput::List_Color() const { return memo_->palette().color(QPalette::Base); }

void TSimpleInput::SetList_Color(const QColor& v) {
  QPalette palette = memo_->palette();
  palette.setColor(QPalette::Base, v);
  memo_->setPalette(palette);
}

int TSimpleInput::List_Width() const {
  // A negative listWidth_ makes the list follow the box's width; in either case the width is at
  // least 120 px.
  return std::max(kMinListWidth, listWidth_ < 0 ? width() : listWidth_);
}

void TSimpleInput::SetList_Link(bool value) {
  // Only a change acts: true opens the lookup base and shows its lines, false closes the lookup.
  if (value == link_) return;
  link_ = value;
  if (value)
    OpenBase();
  else
    lookup_.Close();
}

void TSimpleInput::OpenBase() {
  link_ = true;
  // The pop-up moves to the holding window first, so it can be placed in that window's
  // coordinates.
  if (QWidget* form = window(); popup_ && popup_->parentWidget() != form) popup_->setParent(form);
  lookup_.OpenBase();
  ShowLines();
}

void TSimpleInput::TextEdited() {
  // A lookup while typing needs poOnChange, a Write_Mode other than 1 and a FollowMode other than
  // 0.
  if (!(popupOptions_ & poOnChange) || writeMode_ == 1 || lookup_.FollowMode == 0) return;
  Lookup();
}

void TSimpleInput::Lookup() {
  if (!DBObject()) return;  // nothing to query through: the box is a plain edit
  if (!lookup_.IsOpen()) OpenBase();
  // kSkipped leaves the list and lines as they were; kEmpty refreshes the lines and hides the list
  // unless Write_Mode is 2; kFound refreshes the lines and shows the list.
  switch (lookup_.Lookup(text().toStdString())) {
    case TLookupList::TLookup::kSkipped:
      return;
    case TLookupList::TLookup::kEmpty:
      ShowLines();
      // In Write_Mode 2 the list opens anyway, so that closing it checks the text.
      if (writeMode_ == 2)
        ShowList(true);
      else
        ShowList(false);
      return;
    case TLookupList::TLookup::kFound:
      ShowLines();
      ShowList(true);
      return;
  }
}

void TSimpleInput::ShowList(bool show) {
  if (!show) {
    Hide(true);
    return;
  }
  // Unlike Lookup, which quietly returns, showing with no data object throws; the guarded handlers
  // turn the exception into a warning box.
  if (!DBObject()) throw Exception(TLookupList::kNoObject);
  // Nothing to do when the list is already shown, no pop-up options are set, or the box is
  // disabled.
  if (listShown_ || popupOptions_ == 0 || !isEnabled()) return;
  QWidget* form = window();
  if (popup_->parentWidget() != form) popup_->setParent(form);
  form->installEventFilter(this);  // follows the box when the window is sized
  if (!lookup_.IsOpen()) OpenBase();
  PlacePopup();
  popup_->show();
  popup_->raise();
  listShown_ = true;
}

void TSimpleInput::Hide(bool takeFocus) {
  if (!listShown_) return;
  // Hiding also unlinks and closes the lookup, so the next showing opens the base again.
  link_ = false;
  lookup_.Close();
  popup_->hide();
  listShown_ = false;
  if (writeMode_ == 2 && !text().isEmpty() && !lookup_.Exists(text().toStdString()))
    setText(QString());  // not an edit: no lookup follows
  // takeFocus is false on focus loss, so leaving the box does not pull focus back.
  if (takeFocus && isVisible() && isEnabled()) setFocus();
}

void TSimpleInput::PlacePopup() {
  QWidget* form = popup_->parentWidget();
  const QRect box(mapTo(form, QPoint(0, 0)), size());
  // The pop-up is no wider than the window, but at least 120 px.
  const int w = std::min(List_Width(), std::max(kMinListWidth, form->width()));
  // Tall enough for nine whole lines as the memo lays them out (a fallback font for
  // Chinese may set the lines wider apart than the form font's own spacing).
  qreal lineHeight = memo_->fontMetrics().lineSpacing();
  const QTextBlock first = memo_->document()->firstBlock();
  if (first.isValid() && !first.text().isEmpty())
    lineHeight = std::max(lineHeight,
                          memo_->document()->documentLayout()->blockBoundingRect(first).height());
  const int needed = kHeaderHeight +
                     static_cast<int>(std::ceil(lineHeight * TLookupList::kPageSize)) +
                     2 * static_cast<int>(memo_->document()->documentMargin()) + 8;
  const int h = std::max(listHeight_, needed);
  int top;
  // Below the box by default, or above it when it would pass the window's bottom; lpAbove prefers
  // above and falls back to below when the top would be negative.
  if (listPosition_ == lpAbove) {
    top = box.top() - h - 1;
    if (top < 0) top = box.top() + box.height() + 1;
  } else {
    top = box.top() + box.height() + 1;
    if (top + h > form->height()) top = box.top() - h - 1;
  }
  int left = box.left();
  // A pop-up that would pass the window's right edge is right-aligned to the box instead, and it
  // never starts left of 0.
  if (left + w > form->width()) left = box.left() + box.width() - w;
  popup_->setGeometry(std::max(0, left), top, w, h);
}

void TSimpleInput::ShowLines() {
  const auto& lines = lookup_.Lines();
  QStringList text;
  const QFontMetrics metrics(font());
  for (const std::string& line : lines) {
    text << QString::fromStdString(line);
    // A line wider than any so far widens the list to show it whole.
    const int w = metrics.horizontalAdvance(text.back());
    if (w > widest_) {
      widest_ = w;
      // widest_ only grows, so the list never narrows; a 100 px box with no set width lists at 120
      // px, and a 150 px line widens it to 170.
      listWidth_ = std::max(List_Width(), w + 20);
    }
  }
  memo_->setPlainText(text.join(QLatin1Char('\n')));
  memo_->horizontalScrollBar()->setValue(0);
  // A shown pop-up is placed again, because its width may have grown.
  if (listShown_) PlacePopup();
}

void TSimpleInput::Page(void (TLookupList::*turn)()) {
  (lookup_.*turn)();
  ShowLines();
}

void TSimpleInput::Pick(int line) {
  const auto& lines = lookup_.Lines();
  // A line index outside the current page is ignored.
  if (line < 0 || line >= static_cast<int>(lines.size())) return;
  const QString value =
      QString::fromStdString(TLookupList::LineValue(lines[static_cast<size_t>(line)]));
  if (writeMode_ == 1) {
    // In Write_Mode 1 the value is appended after compart_ and the added part is selected: text A,
    // a comma as compart_ and value B give A,B, with 2 characters selected from position 1.
    const QString added = compart_ + value;
    const int start = static_cast<int>(text().size());
    setText(text() + added);
    setSelection(start, static_cast<int>(added.size()));
  } else {
    setText(value);
    selectAll();
  }
  // Picking always closes the list, which also runs Hide's Write_Mode 2 check on the new text.
  ShowList(false);
}

void TSimpleInput::keyPressEvent(QKeyEvent* event) {
  bool handled = true;
  // An error in any branch still leaves handled true, so the key is consumed rather than passed to
  // QLineEdit.
  Guarded([&] {
    const int key = event->key();
    const bool space = key == Qt::Key_Space && event->modifiers() == Qt::NoModifier;
    if (listShown_) {
      const bool hasLines = !lookup_.Lines().empty();
      if (key == Qt::Key_PageDown) {
        Page(&TLookupList::NextPage);
      } else if (key == Qt::Key_PageUp) {
        Page(&TLookupList::PriorPage);
      } else if (key == Qt::Key_Home) {
        Page(&TLookupList::FirstPage);
      } else if (key == Qt::Key_End) {
        Page(&TLookupList::LastPage);
      } else if (key == Qt::Key_Escape) {
        ShowList(false);
      } else if ((key == Qt::Key_Return || key == Qt::Key_Enter || space) && hasLines) {
        // Enter, Return and a plain space pick the page's first line, but only when there is one.
        Pick(0);
      } else if (key >= Qt::Key_1 && key <= Qt::Key_9 &&
                 !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        const int line = key - Qt::Key_1;
        if (line < static_cast<int>(lookup_.Lines().size()))
          Pick(line);
        else
          ShowList(false);
      } else {
        // Other keys, typing included, reach QLineEdit while the list shows.
        handled = false;
      }
    } else if (space && (popupOptions_ & poPressSpace)) {
      // With the list hidden, a plain space opens the list instead of being typed, and runs a
      // lookup first unless Write_Mode or FollowMode rules lookups out.
      if (writeMode_ != 1 && lookup_.FollowMode != 0) Lookup();
      ShowList(true);
    } else {
      handled = false;
    }
  });
  if (handled)
    event->accept();
  else
    QLineEdit::keyPressEvent(event);
}

void TSimpleInput::mouseDoubleClickEvent(QMouseEvent* event) {
  QLineEdit::mouseDoubleClickEvent(event);
  if (popupOptions_ & poOnDblClick) Guarded([this] { ShowList(true); });
}

bool TSimpleInput::eventFilter(QObject* watched, QEvent* event) {
  // Places a shown pop-up again whenever the holding window it was reparented to is resized.
  if (listShown_ && event->type() == QEvent::Resize && watched == popup_->parentWidget())
    PlacePopup();
  return QLineEdit::eventFilter(watched, event);
}

void TSimpleInput::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  Guarded([this] { Hide(false); });
}

}  // namespace korva
