// TSimpleInput: a one-line box that looks values up in a table while the user types
// and shows at most nine matches in a small numbered pop-up list. The user picks a
// match by its digit, by Enter or space (the first line) or by clicking it; Page
// Up/Down, Home and End page through the matches. What is queried and how lines are
// paged lives in TLookupList (persist/); every query runs through the persistent
// object handed in as DBObject.
//
// The pop-up is a child frame of the window that holds the box (re-parented there
// each time it opens), not a window of its own, so the focus stays in the box. Its
// header strip carries the paging buttons "btn1" to "btn4" (first, previous, next,
// last page); below it a read-only memo "mmoList" holds the numbered lines.
//
// The lookup follows what the user types (textEdited); text set from code never
// opens the list. A pick sets the text (textChanged follows) without a lookup.
//
// Write_Mode: 0 a pick replaces the text; 1 a pick appends Compart and the value
// (typing never queries); 2 as 0, and a text that is not a value of the list column
// is cleared when the list closes.
//
// Errors raised while handling the user's keys and clicks are shown as warning
// boxes; ShowList and SetList_Link called from code raise them.
#pragma once

#include <QColor>
#include <QLineEdit>
#include <QPointer>
#include <QStringList>
#include <string>

#include "persist/LookupList.h"

class QFrame;
class QPlainTextEdit;
class QToolButton;

namespace korva {

class TSimpleInput : public QLineEdit {
  Q_OBJECT

 public:
  enum TFollowMode { fmAlpha = TLookupList::fmAlpha, fmChinese = TLookupList::fmChinese };
  enum TPopupOption { poOnChange = 1, poOnDblClick = 2, poPressSpace = 4 };
  enum TListPosition { lpAbove, lpBelow };

  explicit TSimpleInput(QWidget* parent = nullptr);
  ~TSimpleInput() override;

  // The persistent object every query runs through (counted; null: none).
  IBaseDBObjectIntf* DBObject() const { return lookup_.DBObject(); }
  void SetDBObject(IBaseDBObjectIntf* object) { lookup_.SetDBObject(object); }

  std::string TableName() const { return lookup_.TableName; }
  void SetTableName(const std::string& v) { lookup_.TableName = v; }
  std::string ListField() const { return lookup_.ListField; }
  void SetListField(const std::string& v) { lookup_.ListField = v; }
  std::string List_KeyField() const { return lookup_.List_KeyField; }
  void SetList_KeyField(const std::string& v) { lookup_.List_KeyField = v; }
  std::string SQLCondition() const { return lookup_.SQLCondition; }
  void SetSQLCondition(const std::string& v) { lookup_.SQLCondition = v; }
  bool Distinct() const { return lookup_.Distinct; }
  void SetDistinct(bool v) { lookup_.Distinct = v; }
  int MinQueryLength() const { return lookup_.MinQueryLength; }
  void SetMinQueryLength(int v) { lookup_.MinQueryLength = v; }
  // A set of TFollowMode flags; both by default.
  int FollowMode() const { return lookup_.FollowMode; }
  void SetFollowMode(int v) { lookup_.FollowMode = v; }
  // A set of TPopupOption flags; all three by default.
  int PopupOptions() const { return popupOptions_; }
  void SetPopupOptions(int v) { popupOptions_ = v; }
  TListPosition ListPosition() const { return listPosition_; }
  void SetListPosition(TListPosition v) { listPosition_ = v; }
  int Write_Mode() const { return writeMode_; }
  void SetWrite_Mode(int v) { writeMode_ = v; }
  QString Compart() const { return compart_; }
  void SetCompart(const QString& v) { compart_ = v; }
  QColor List_Color() const;
  void SetList_Color(const QColor& v);
  int List_Height() const { return listHeight_; }
  void SetList_Height(int v) { listHeight_ = v; }
  // The pop-up's width: the box's width until set; never below 120.
  int List_Width() const;
  void SetList_Width(int v) { listWidth_ = v; }
  // Whether the list's base query is open; setting it opens or closes it.
  bool List_Link() const { return link_; }
  void SetList_Link(bool value);
  // Stored only.
  QString List_Value() const { return listValue_; }
  void SetList_Value(const QString& v) { listValue_ = v; }
  QStringList Items() const { return items_; }
  void SetItems(const QStringList& v) { items_ = v; }
  QColor Color() const { return color_; }
  void SetColor(const QColor& v) { color_ = v; }

  // Opens or closes the pop-up list (nothing when it is so already). Opening needs a
  // DBObject ("没有指定 DBObject"), a pop-up option and an enabled box; closing
  // validates the text in Write_Mode 2 and gives the box the focus back.
  void ShowList(bool show);
  bool ListShown() const { return listShown_; }

  // The pop-up and the lines it shows, for the window that holds the box.
  QFrame* Popup() const { return popup_; }
  const std::vector<std::string>& Lines() const { return lookup_.Lines(); }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildPopup();
  void TextEdited();
  // The lookup of the typed text, when typing may query.
  void Lookup();
  void OpenBase();
  void Hide(bool takeFocus);
  void Pick(int line);
  void Page(void (TLookupList::*turn)());
  // Shows the lookup's lines in the memo; widens the list for a long line.
  void ShowLines();
  void PlacePopup();
  template <class F>
  void Guarded(F&& handler);

  TLookupList lookup_;
  QPointer<QFrame> popup_;
  QPlainTextEdit* memo_ = nullptr;
  QToolButton* buttons_[4] = {};

  int popupOptions_ = poOnChange | poOnDblClick | poPressSpace;
  TListPosition listPosition_ = lpAbove;
  int writeMode_ = 0;
  QString compart_;
  int listHeight_ = 175;
  int listWidth_ = -1;  // the box's width
  int widest_ = 0;      // the widest line shown so far
  bool link_ = false;
  bool listShown_ = false;
  QString listValue_;
  QStringList items_;
  QColor color_;
};

}  // namespace korva
