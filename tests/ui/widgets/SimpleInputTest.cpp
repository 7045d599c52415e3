/*
 * Tests a line edit that looks dictionary texts up while text is typed and lists the matches nine
 * to a page in a popup, where a digit, Return, Space or a click picks one. The fixture's
 * RecordingObject keeps every statement the box opens, so each test can check both the SQL text
 * that ran and the lines shown. Type sends ASCII characters as key presses and commits each run of
 * other characters as one input-method word. Parameterised cases cover which column and minimum
 * length a lookup uses, and page turning for 10, 18 and 20 rows.
 */
#include <gtest/gtest.h>

#include <QFrame>
#include <QInputMethodEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QToolButton>
#include <memory>

#include "db/DataSet.h"
#include "records/Dict.h"
#include "support/RecordingObject.h"
#include "support/UiFixture.h"
#include "ui/widgets/FormStyle.h"
#include "ui/widgets/SimpleInput.h"

namespace korva {
namespace {

using Lines = std::vector<std::string>;

// The lines showing entries 条目<from> .. 条目<to>, numbered from 1.
Lines Numbered(int from, int to) {
  Lines lines;
  for (int i = from; i <= to; ++i) {
    char line[32];
    // Each page numbers its lines from 1 while the entry keeps its own index, so Numbered(10, 12)
    // gives "1: 条目10", "2: 条目11", "3: 条目12"; %02d matches the names AddEntries writes.
    std::snprintf(line, sizeof line, "%d: 条目%02d", i - from + 1, i);
    lines.push_back(line);
  }
  return lines;
}

// A box near the bottom of a small window, looking dictionary texts up by their
// pinyin initials, as the result page sets its conclusion boxes up.
class SimpleInputTest : public test::UiTest {
 protected:
  // The box sits at y 280 of a 320-high window, which leaves room above it for the popup; showing,
  // activating, focusing and processing events let the key events of the tests reach the box.
  void SetUp() override {
    UiTest::SetUp();
    form_ = std::make_unique<QWidget>();
    TFormStyle::Apply(form_.get());
    form_->resize(420, 320);
    box_ = new TSimpleInput(form_.get());
    box_->setObjectName(QStringLiteral("cbbJinJiResult"));
    box_->setGeometry(20, 280, 160, 20);
    // recorder_ keeps a raw pointer for the checks, while object_ holds the same object through
    // the interface pointer.
    recorder_ = new test::RecordingObject(new TDict(*pool_));
    object_ = recorder_;
    box_->SetDBObject(recorder_);
    box_->SetTableName("TJDict");
    box_->SetListField("DictName");
    box_->SetList_KeyField("PYCode");
    box_->SetList_Width(160);
    form_->show();
    form_->activateWindow();
    box_->setFocus();
    QApplication::processEvents();
  }
  void TearDown() override {
    // The form, and the box with it, goes before object_ is reset, so the box is gone before the
    // object it queries through is released.
    form_.reset();
    object_.Reset();
    UiTest::TearDown();
  }

  // `count` entries of a group of their own, 条目01.., all with the initials "QQ".
  void AddEntries(int count) {
    std::string sql;
    for (int i = 1; i <= count; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "条目%02d", i);
      // For count 12 the ids run T9101..T9112 and values 1..12; every PYCode contains "QQ", so a
      // typed "qq" matches all of them through the upper-case LIKE.
      sql +=
          "insert into TJDict (DictID, ParentDictID, DictName, Grade, Value, PYCode) values ('T9" +
          std::to_string(100 + i) + "', 'T9', '" + name + "', 2, '" + std::to_string(i) +
          "', 'TMQQ');";
    }
    test::MakeSqliteFile(path_, sql);
    // Only the group 'T9' is looked up, so the dictionary's other rows never mix into the pages.
    box_->SetSQLCondition("ParentDictID = 'T9'");
  }
  QPlainTextEdit* Memo() const { return box_->Popup()->findChild<QPlainTextEdit*>("mmoList"); }
  QToolButton* Button(const char* name) const {
    return box_->Popup()->findChild<QToolButton*>(name);
  }
  std::string Shown() const { return Memo()->toPlainText().toStdString(); }
  std::string Text() const { return box_->text().toStdString(); }
  // Letters as key presses; Chinese as an input method commits it, a word at a time.
  void Type(const QString& keys) {
    QString word;
    auto commit = [&] {
      if (word.isEmpty()) return;
      QInputMethodEvent event;
      event.setCommitString(word);
      QApplication::sendEvent(box_, &event);
      word.clear();
    };
    for (const QChar c : keys) {
      // A pending word is committed before each key press so the typed order is kept: "x线" is a
      // key press of x followed by a commit of "线", and "a'b" is three key presses.
      if (c.unicode() < 0x80) {
        commit();
        QTest::keyClick(box_, c.toLatin1());
      } else {
        word += c;
      }
    }
    // Flushes a word left at the end of the keys.
    commit();
  }
  void Key(Qt::Key key) { QTest::keyClick(box_, key); }

  std::unique_ptr<QWidget> form_;
  TSimpleInput* box_ = nullptr;
  test::RecordingObject* recorder_ = nullptr;
  TIntfPtr<IBaseDBObjectIntf> object_;
};

TEST_F(SimpleInputTest, PinyinInitialsQueryTheKeyColumn) {
  Type("zd");
  // The base query opens first, then each typed letter runs a lookup.
  ASSERT_EQ(recorder_->opened.size(), 3u);
  // The base query has two spaces where the distinct word would go; opened[1] is the lookup for
  // "z" alone.
  EXPECT_EQ(recorder_->opened[0], "SELECT  DictName FROM TJDict");
  // Both the typed case and its upper-case form are searched, because the letters may be stored in
  // either case.
  EXPECT_EQ(recorder_->opened[2],
            "SELECT DictName FROM TJDict WHERE PYCode LIKE '%zd%' or PYCode LIKE '%ZD%' ");
  ASSERT_TRUE(box_->ListShown());
  const int matches = Count("TJDict", "PYCode like '%ZD%'");
  ASSERT_GT(matches, 2);
  // Only the first page is shown, so the count is capped at nine.
  ASSERT_EQ(box_->Lines().size(), static_cast<size_t>(std::min(matches, 9)));
  EXPECT_EQ(box_->Lines()[0].substr(0, 3), "1: ");
  for (const std::string& line : box_->Lines())
    EXPECT_EQ(Count("TJDict", "PYCode like '%ZD%' and DictName = " +
                                  ("'" + TLookupList::LineValue(line) + "'")),
              1)
        << line;
  // A known row of the demo dictionary must be among the matches for "zd".
  EXPECT_NE(Shown().find("双耳中度听力损失"), std::string::npos) << Shown();
  EXPECT_TRUE(boxes_.shown.empty());
}

struct LookupCase {
  const char* what;
  int followMode;
  int minLength;
  const char* typed;
  // Any last statement equal to the base query counts as no lookup.
  const char* expected;  // the last statement run; empty: no lookup ran
};

// Lets failure output name the case by its description.
void PrintTo(const LookupCase& c, std::ostream* out) { *out << c.what; }

class LookupCases : public SimpleInputTest, public ::testing::WithParamInterface<LookupCase> {};

TEST_P(LookupCases, TypedTextPicksColumnAndLength) {
  const LookupCase& c = GetParam();
  box_->SetFollowMode(c.followMode);
  box_->SetMinQueryLength(c.minLength);
  Type(QString::fromUtf8(c.typed));
  // The base query opens before any lookup, so it is treated like an empty record: only a later
  // statement is a lookup.
  const std::string last =
      recorder_->opened.empty() || recorder_->LastOpened() == "SELECT  DictName FROM TJDict"
          ? std::string()
          : recorder_->LastOpened();
  EXPECT_EQ(last, c.expected) << c.what;
  EXPECT_TRUE(boxes_.shown.empty()) << boxes_.Last();
}

// For Chinese text both LIKE halves come out the same, since upper-casing leaves those characters
// as they are; the full-width comma with fmAlpha only runs no lookup, so it is not read as a
// letter; a quote is doubled inside the literal.
const LookupCase kLookupCases[] = {
    {"one Chinese character looks in the list column",
     TSimpleInput::fmAlpha | TSimpleInput::fmChinese, 1, "听",
     "SELECT DictName FROM TJDict WHERE DictName LIKE '%听%' or DictName LIKE '%听%' "},
    {"Chinese text is not followed without fmChinese", TSimpleInput::fmAlpha, 1, "听", ""},
    {"letters are not followed without fmAlpha", TSimpleInput::fmChinese, 1, "zd", ""},
    {"mixed text counts as Chinese", TSimpleInput::fmAlpha | TSimpleInput::fmChinese, 1, "x线",
     "SELECT DictName FROM TJDict WHERE DictName LIKE '%x线%' or DictName LIKE '%X线%' "},
    {"full-width punctuation counts as Chinese", TSimpleInput::fmAlpha, 1, "，", ""},
    {"length counts characters, not bytes: two characters reach 2",
     TSimpleInput::fmAlpha | TSimpleInput::fmChinese, 2, "听力",
     "SELECT DictName FROM TJDict WHERE DictName LIKE '%听力%' or DictName LIKE '%听力%' "},
    {"one Chinese character is short of 2", TSimpleInput::fmAlpha | TSimpleInput::fmChinese, 2,
     "听", ""},
    {"a typed quote stays a value", TSimpleInput::fmAlpha | TSimpleInput::fmChinese, 1, "a'b",
     "SELECT DictName FROM TJDict WHERE PYCode LIKE '%a''b%' or PYCode LIKE '%A''B%' "},
};

INSTANTIATE_TEST_SUITE_P(Typing, LookupCases, ::testing::ValuesIn(kLookupCases));

TEST_F(SimpleInputTest, EmptiedTextLooksUpEverything) {
  box_->SetMinQueryLength(3);
  Type("z");
  EXPECT_EQ(recorder_->opened.size(), 1u);  // the base query only: "z" is too short
  // Emptying the text runs a lookup even though the minimum length is 3: '%%' matches every row,
  // so a full first page of nine shows.
  Key(Qt::Key_Backspace);
  EXPECT_EQ(recorder_->LastOpened(),
            "SELECT DictName FROM TJDict WHERE PYCode LIKE '%%' or PYCode LIKE '%%' ");
  EXPECT_TRUE(box_->ListShown());
  EXPECT_EQ(box_->Lines().size(), 9u);
}

// With a condition the lookup's LIKE pair is parenthesised and ANDed with it, and distinct takes
// the slot that is blank in the base query.
TEST_F(SimpleInputTest, ConditionAndDistinctShapeTheStatements) {
  box_->SetSQLCondition("ParentDictID = '08'");
  box_->SetDistinct(true);
  Type("j");
  ASSERT_EQ(recorder_->opened.size(), 2u);
  EXPECT_EQ(recorder_->opened[0], "SELECT distinct DictName FROM TJDict WHERE ParentDictID = '08'");
  EXPECT_EQ(
      recorder_->opened[1],
      "SELECT distinct DictName FROM TJDict WHERE (PYCode LIKE '%j%' or PYCode LIKE '%J%') and "
      "ParentDictID = '08'");
  for (const std::string& line : box_->Lines())
    EXPECT_EQ(Count("TJDict",
                    "ParentDictID = '08' and DictName = '" + TLookupList::LineValue(line) + "'"),
              1);
}

// For rows 20 the pages are 1-9, 10-18 and 19-20, so End shows 19-20 and Page Up then shows 10-18.
struct PagingCase {
  int rows;
  Lines last;   // after End
  Lines prior;  // after End, then Page Up
};

void PrintTo(const PagingCase& c, std::ostream* out) { *out << c.rows << " rows"; }

class PagingCases : public SimpleInputTest, public ::testing::WithParamInterface<PagingCase> {};

TEST_P(PagingCases, KeysAndButtonsTurnNineRowsAtATime) {
  const PagingCase& c = GetParam();
  AddEntries(c.rows);
  Type("qq");
  ASSERT_TRUE(box_->ListShown());
  // Before any key the first page shows, or all rows when fewer than nine.
  EXPECT_EQ(box_->Lines(), Numbered(1, std::min(9, c.rows)));
  // End always shows the last page, however many rows it holds.
  Key(Qt::Key_End);
  EXPECT_EQ(box_->Lines(), c.last);
  Key(Qt::Key_PageUp);
  EXPECT_EQ(box_->Lines(), c.prior);
  Key(Qt::Key_Home);
  EXPECT_EQ(box_->Lines(), Numbered(1, 9));
  Key(Qt::Key_PageDown);
  EXPECT_EQ(box_->Lines(), Numbered(10, std::min(18, c.rows)));
  // The buttons of the header do the same, and the focus stays in the box.
  QTest::mouseClick(Button("btn4"), Qt::LeftButton);
  EXPECT_EQ(box_->Lines(), c.last);
  // After btn4 jumps to the last page, btn1 goes back to the first.
  QTest::mouseClick(Button("btn1"), Qt::LeftButton);
  EXPECT_EQ(box_->Lines(), Numbered(1, 9));
  // btn3 is a page down and btn2 a page up, so together they end on the first page again.
  QTest::mouseClick(Button("btn3"), Qt::LeftButton);
  QTest::mouseClick(Button("btn2"), Qt::LeftButton);
  EXPECT_EQ(box_->Lines(), Numbered(1, 9));
  EXPECT_TRUE(box_->hasFocus());
  EXPECT_TRUE(box_->ListShown());
  // The memo joins the lines with newlines and adds no trailing newline.
  EXPECT_EQ(Shown(),
            "1: 条目01\n2: 条目02\n3: 条目03\n4: 条目04\n5: 条目05\n6: 条目06\n7: 条目07\n8: "
            "条目08\n9: 条目09");
}

const PagingCase kPagingCases[] = {
    {20, Numbered(19, 20), Numbered(10, 18)},
    {18, Numbered(10, 18), Numbered(1, 9)},
    // One row past a full page: the last page is that row alone, not an empty list.
    {10, Numbered(10, 10), Numbered(1, 9)},
};

INSTANTIATE_TEST_SUITE_P(Pages, PagingCases, ::testing::ValuesIn(kPagingCases));

// Page Down on the last page leaves it in place, and Page Up from there goes to the page before,
// not two pages back.
TEST_F(SimpleInputTest, NextPageStopsAtTheEnd) {
  AddEntries(20);
  Type("qq");
  Key(Qt::Key_PageDown);
  Key(Qt::Key_PageDown);
  EXPECT_EQ(box_->Lines(), Numbered(19, 20));
  Key(Qt::Key_PageDown);
  EXPECT_EQ(box_->Lines(), Numbered(19, 20));
  Key(Qt::Key_PageUp);
  EXPECT_EQ(box_->Lines(), Numbered(10, 18));
}

TEST_F(SimpleInputTest, DigitsEnterSpaceAndClicksPick) {
  AddEntries(12);
  Type("qq");
  QSignalSpy changes(box_, &QLineEdit::textChanged);
  const size_t ran = recorder_->opened.size();
  // A digit picks that line of the current page; the pick fires textChanged once but runs no
  // lookup, and the picked text is left selected.
  Key(Qt::Key_3);
  EXPECT_EQ(Text(), "条目03");
  EXPECT_EQ(changes.count(), 1);             // the ordinary change event follows a pick
  EXPECT_EQ(recorder_->opened.size(), ran);  // but no lookup
  EXPECT_EQ(box_->selectedText().toStdString(), "条目03");
  EXPECT_FALSE(box_->ListShown());

  box_->clear();
  Type("qq");
  Key(Qt::Key_End);  // 条目10..12 as lines 1..3
  Key(Qt::Key_5);    // no line 5: the list closes, the text stays
  EXPECT_FALSE(box_->ListShown());
  EXPECT_EQ(Text(), "qq");

  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
    box_->clear();
    Type("qq");
    Key(Qt::Key_PageDown);
    Key(key);
    EXPECT_EQ(Text(), "条目10") << key;
    EXPECT_FALSE(box_->ListShown());
  }

  box_->clear();
  Type("qq");
  QPlainTextEdit* memo = Memo();
  // Blocks are counted from zero, so block 1 is the second line, 条目02.
  const QTextBlock second = memo->document()->findBlockByNumber(1);
  // The point sits 20 pixels right of the cursor so the click falls on the line's text.
  const QPoint at = memo->cursorRect(QTextCursor(second)).center() + QPoint(20, 0);
  QTest::mouseClick(memo->viewport(), Qt::LeftButton, {}, at);
  EXPECT_EQ(Text(), "条目02");
  EXPECT_FALSE(box_->ListShown());
  EXPECT_TRUE(box_->hasFocus());
}

// Escape closes the list and keeps the typed text.
TEST_F(SimpleInputTest, EscapeAndLeavingCloseTheList) {
  Type("zd");
  ASSERT_TRUE(box_->ListShown());
  Key(Qt::Key_Escape);
  EXPECT_FALSE(box_->ListShown());
  EXPECT_FALSE(box_->Popup()->isVisible());
  EXPECT_EQ(Text(), "zd");

  auto* other = new QLineEdit(form_.get());
  other->show();
  Key(Qt::Key_Space);  // a space opens the list and is not typed
  EXPECT_TRUE(box_->ListShown());
  EXPECT_EQ(Text(), "zd");
  // Moving the focus away closes the list without taking the focus back.
  other->setFocus();
  QApplication::processEvents();
  EXPECT_FALSE(box_->ListShown());
  EXPECT_TRUE(other->hasFocus());  // leaving is not undone
}

// The popup is a child of the form, not a window of its own, and sits one pixel above the box at
// the box's x.
TEST_F(SimpleInputTest, PopupSitsInTheWindowAboveOrBelowTheBox) {
  Type("zd");
  QFrame* popup = box_->Popup();
  ASSERT_TRUE(popup->isVisible());
  EXPECT_EQ(popup->parentWidget(), form_.get());
  EXPECT_FALSE(popup->isWindow());
  EXPECT_GE(popup->height(), 175);  // List_Height, or more when nine lines need it
  const QPlainTextEdit* memo = Memo();
  EXPECT_GE(memo->viewport()->height(),
            memo->cursorRect(QTextCursor(memo->document()->lastBlock())).bottom());  // no line cut
  EXPECT_GE(popup->width(), 160);
  EXPECT_EQ(popup->geometry().bottom() + 1, box_->y() - 1);  // above the box
  EXPECT_EQ(popup->x(), box_->x());

  // Without room above, it opens below.
  Key(Qt::Key_Escape);
  box_->clear();
  // At y 10 there is no room above, so the popup opens below at box y + height + 1, that is 31,
  // and must end within the 420-wide form.
  box_->move(240, 10);
  Type("z");
  ASSERT_TRUE(popup->isVisible());
  EXPECT_EQ(popup->y(), box_->y() + box_->height() + 1);
  EXPECT_LE(popup->geometry().right(), form_->width());  // right-aligned with the box when wide
}

// One long dictionary text is the only match, and its width plus 20 is wider than the 160 set in
// SetUp.
TEST_F(SimpleInputTest, LongLinesWidenThePopup) {
  Type("jydzyb");  // 建议到职业病诊断机构进一步诊断
  ASSERT_EQ(box_->Lines().size(), 1u);
  const int line = box_->fontMetrics().horizontalAdvance(QString::fromStdString(box_->Lines()[0]));
  ASSERT_GT(line + 20, 160);
  EXPECT_GE(box_->List_Width(), line + 20);
  EXPECT_EQ(box_->Popup()->width(), box_->List_Width());
  // A maximum of 0 means the memo has nothing to scroll sideways.
  EXPECT_EQ(Memo()->horizontalScrollBar()->maximum(), 0);  // the line shows whole
}

TEST_F(SimpleInputTest, HeaderDragMovesThePopup) {
  Type("zd");
  QFrame* popup = box_->Popup();
  QWidget* header = popup->findChild<QWidget*>(QStringLiteral("pnlHeader"));
  ASSERT_NE(header, nullptr);
  const QPoint before = popup->pos();
  QTest::mousePress(header, Qt::LeftButton, {}, QPoint(10, 10));
  // The move carries the held left button in its buttons, so the header reads it as a drag from
  // (10, 10) to (40, 30).
  QMouseEvent move(QEvent::MouseMove, QPointF(40, 30), header->mapToGlobal(QPointF(40, 30)),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(header, &move);
  QTest::mouseRelease(header, Qt::LeftButton, {}, QPoint(40, 30));
  // The popup moves by the same (30, 20) the mouse did.
  EXPECT_EQ(popup->pos(), before + QPoint(30, 20));
  EXPECT_TRUE(box_->ListShown());
  EXPECT_TRUE(box_->hasFocus());
}

// Write mode 1 appends a pick after the separator instead of replacing the text.
TEST_F(SimpleInputTest, AppendModeNeverQueriesWhileTyping) {
  box_->SetWrite_Mode(1);
  box_->SetCompart(QStringLiteral("，"));
  box_->SetSQLCondition("ParentDictID = '08'");
  Type("建议复查");
  EXPECT_TRUE(recorder_->opened.empty());
  EXPECT_FALSE(box_->ListShown());
  Key(Qt::Key_Space);  // opens the whole list
  ASSERT_TRUE(box_->ListShown());
  // The space runs the base query with the condition and no lookup statement.
  EXPECT_EQ(recorder_->opened, (Lines{"SELECT  DictName FROM TJDict WHERE ParentDictID = '08'"}));
  const std::string second = TLookupList::LineValue(box_->Lines().at(1));
  Key(Qt::Key_2);
  // The picked value goes after the separator, and the selection covers the separator and the
  // value.
  EXPECT_EQ(Text(), "建议复查，" + second);
  EXPECT_EQ(box_->selectedText().toStdString(), "，" + second);
  EXPECT_FALSE(box_->ListShown());
}

// Write mode 2 checks the text against the list column when the list closes and clears it if no
// row has that text.
TEST_F(SimpleInputTest, CheckedModeClearsAnUnknownValue) {
  box_->SetWrite_Mode(2);
  Type("qxz");  // matches nothing: the list opens anyway, empty
  EXPECT_TRUE(box_->ListShown());
  EXPECT_TRUE(box_->Lines().empty());
  Key(Qt::Key_Escape);
  // The check matches the whole text in DictName, not the initials.
  EXPECT_EQ(recorder_->LastOpened(), "SELECT * FROM TJDict WHERE DictName = 'qxz'");
  EXPECT_EQ(Text(), "");
  EXPECT_FALSE(box_->ListShown());
  const size_t ran = recorder_->opened.size();
  // The clearing is followed by no lookup, even after pending events run.
  QApplication::processEvents();
  EXPECT_EQ(recorder_->opened.size(), ran);  // clearing is no edit: no lookup follows

  Type("高血压");  // a value of the list: kept
  ASSERT_TRUE(box_->ListShown());
  Key(Qt::Key_Escape);
  EXPECT_EQ(Text(), "高血压");

  // A quote in the text stays inside the value.
  box_->clear();
  // The quote is doubled in the check, as in the lookups.
  Type("o'q");
  Key(Qt::Key_Escape);
  EXPECT_EQ(recorder_->LastOpened(), "SELECT * FROM TJDict WHERE DictName = 'o''q'");
  EXPECT_EQ(Text(), "");

  // Leaving the box closes the list and checks the text the same way.
  auto* other = new QLineEdit(form_.get());
  other->show();
  Type("zzq");
  ASSERT_TRUE(box_->ListShown());
  // Losing the focus runs the same check and clears "zzq" without moving the focus back.
  other->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(Text(), "");
  EXPECT_TRUE(other->hasFocus());
  EXPECT_TRUE(boxes_.shown.empty()) << boxes_.Last();
}

// A box without an object throws from ShowList but reports the same text in a message box on a
// double click.
TEST_F(SimpleInputTest, MissingObjectAndBadSetupAreReported) {
  TSimpleInput bare(form_.get());
  bare.setGeometry(200, 200, 100, 20);
  bare.show();
  try {
    bare.ShowList(true);
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "没有指定 DBObject");
  }
  QTest::keyClicks(&bare, "zd");  // nothing to query through: a plain edit
  EXPECT_EQ(bare.text().toStdString(), "zd");
  // The double click shows the error instead of throwing it.
  QTest::mouseDClick(&bare, Qt::LeftButton);
  EXPECT_EQ(boxes_.Texts(), (Lines{"没有指定 DBObject"}));
  EXPECT_FALSE(bare.ListShown());

  box_->SetTableName("TJNoSuchTable");
  QTest::mouseDClick(box_, Qt::LeftButton);
  ASSERT_EQ(boxes_.shown.size(), 2u);
  EXPECT_EQ(boxes_.shown[1].kind, "warning");
  // The warning begins with the fixed text and a CRLF, and more text follows it.
  EXPECT_EQ(boxes_.shown[1].text.rfind("查询设置不正确\r\n", 0), 0u) << boxes_.shown[1].text;
  EXPECT_GT(boxes_.shown[1].text.size(), std::string("查询设置不正确\r\n").size());
  EXPECT_FALSE(box_->ListShown());
}

// A double click runs only the base query and sets List_Link.
TEST_F(SimpleInputTest, DoubleClickOpensTheBaseList) {
  QTest::mouseDClick(box_, Qt::LeftButton);
  ASSERT_TRUE(box_->ListShown());
  EXPECT_TRUE(box_->List_Link());
  EXPECT_EQ(recorder_->opened, (Lines{"SELECT  DictName FROM TJDict"}));
  EXPECT_EQ(box_->Lines().size(), 9u);

  // The base query follows List_Link.
  Key(Qt::Key_Escape);
  // Escape clears List_Link, and the data set is then closed or absent.
  EXPECT_FALSE(box_->List_Link());
  EXPECT_TRUE(recorder_->GetDataSet() == nullptr || !recorder_->GetDataSet()->Active());
  // Setting List_Link to true runs the base query again, the second statement opened.
  box_->SetList_Link(true);
  EXPECT_EQ(recorder_->opened.size(), 2u);
  EXPECT_TRUE(recorder_->GetDataSet()->Active());
  box_->SetList_Link(true);  // no change: nothing runs
  EXPECT_EQ(recorder_->opened.size(), 2u);
  box_->SetList_Link(false);
  EXPECT_TRUE(recorder_->GetDataSet() == nullptr || !recorder_->GetDataSet()->Active());

  box_->SetPopupOptions(0);  // nothing opens the list
  Key(Qt::Key_Escape);
  // With popup options 0, neither a double click nor typing opens the list.
  QTest::mouseDClick(box_, Qt::LeftButton);
  Type("zd");
  EXPECT_FALSE(box_->ListShown());
}

}  // namespace
}  // namespace korva
