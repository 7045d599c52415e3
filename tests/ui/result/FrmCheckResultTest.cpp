/*
 * Tests the check-result page on the demo database by showing a visit and reading its widgets and
 * tree model back. Each test first calls ShowDemoFirstVisit, or it builds its own visit with
 * SinglesOnlyVisit and LoadList, and then hands a TCheckResultInput to the page through Show. The
 * helpers look up widgets by object name. They also walk every row of the TCheckResultModel behind
 * the "tlstCheckResults" tree. The fixture shares session_, list_, page_ and barID_ between
 * helpers, and TearDown releases the page before the lists it was given.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTreeView>
#include <functional>
#include <map>
#include <memory>

#include "common/Exceptions.h"
#include "recheck/ReCheckSession.h"
#include "records/CheckResultInput.h"
#include "records/CheckResults.h"
#include "records/CheckUpPerson.h"
#include "support/UiFixture.h"
#include "ui/result/CheckResultModel.h"
#include "ui/result/FrmCheckResult.h"
#include "ui/widgets/SimpleInput.h"

namespace korva {
namespace {

using M = TCheckResultModel;

class FrmCheckResultTest : public test::UiTest {
 protected:
  // The page holds a raw pointer to a list owned by list_ or by session_'s engine, so it is
  // destroyed first.
  void TearDown() override {
    page_.reset();
    list_.reset();
    session_.reset();
    UiTest::TearDown();
  }

  // The page of a demo examinee's first visit (one concluded for re-check).
  void ShowDemoFirstVisit() {
    session_ = std::make_unique<TReCheckSession>();
    TDBObjectList found;
    // Only the first hit is used; the assertion stops the test when the search finds nobody.
    session_->Search("", found);
    ASSERT_GT(found.Count(), 0);
    barID_ = found.ItemAs<TCheckUpPerson>(0)->BarID;
    session_->Load(barID_);
    TFullCheckResult& engine = session_->Engine();
    // Visit number 0 with the engine's first group, so the caption is "初检".
    Show(0, &engine.GroupByKey(engine.GroupKey(0)));
  }
  // A page for the results of `barID` as the engine would list them.
  TCheckResultInput& LoadList(const std::string& barID) {
    list_ = std::make_unique<TCheckResultInput>();
    // The person row is loaded before the results because the page fills its name, sex and
    // category labels from Person().
    list_->Person()->FindByWhere("BarID = '" + barID + "'");
    list_->LoadResults(barID, "");
    return *list_;
  }
  // The page is created and shown once, and later calls reuse it, so a test can see what a second
  // ShowVisit replaces; a test resets page_ to get a fresh one.
  void Show(int number, TCheckResultInput* list) {
    if (!page_) {
      page_ = std::make_unique<TfrmCheckResult>();
      page_->show();
    }
    page_->ShowVisit(number, list);
  }

  // Records a failure naming the widget rather than stopping the test, and returns whatever
  // findChild gave.
  template <class W>
  W* Find(const char* name) const {
    W* w = page_->findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  QTreeView* Tree() const { return Find<QTreeView>("tlstCheckResults"); }
  M& Model() const { return *page_->Model(); }
  // Re-indexes the row at `column` under the same parent and returns the display text.
  std::string Cell(const QModelIndex& row, int column) const {
    return Model().index(row.row(), column, row.parent()).data().toString().toStdString();
  }
  // Every row of the tree, parents before their children.
  std::vector<QModelIndex> Rows() const {
    std::vector<QModelIndex> rows;
    std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
      for (int r = 0; r < Model().rowCount(parent); ++r) {
        const QModelIndex row = Model().index(r, 0, parent);
        rows.push_back(row);
        walk(row);
      }
    };
    walk({});
    return rows;
  }
  // Creates a visit of single items only: code and conclusion per result.
  void SinglesOnlyVisit(const std::string& barID,
                        const std::vector<std::pair<std::string, std::string>>& results) {
    // One TJPersonRecs row flagged IsCheckFlag = 1 and IsReCheck = 1, then one TJCheckResults row
    // per pair with TestID 0 and value '1'; all statements go to MakeSqliteFile for the fixture's
    // database.
    std::string sql =
        "insert into TJPersonRecs (BarID, Name, Sex, FirstBarID, TestID, CareerName, HazardName, "
        "IsCheckFlag, IsReCheck) values ('" +
        barID + "', '单项', '女', '', 0, '上岗前', '噪声', 1, 1);";
    for (const auto& [code, conclusion] : results)
      sql +=
          "insert into TJCheckResults (BarID, ItemCode, TestID, ResultValue, tijianjielun) values "
          "('" +
          barID + "', '" + code + "', 0, '1', '" + conclusion + "');";
    test::MakeSqliteFile(path_, sql);
  }

  std::unique_ptr<TReCheckSession> session_;
  std::unique_ptr<TCheckResultInput> list_;
  std::unique_ptr<TfrmCheckResult> page_;
  std::string barID_;
};

TEST_F(FrmCheckResultTest, DemoFirstVisitShowsItsDataAndResultTree) {
  ShowDemoFirstVisit();
  TCheckResultInput& list = *page_->ResultList();
  const TCheckUpPerson& visit = *list.Person();
  EXPECT_EQ(page_->Caption().toStdString(), "初检");
  EXPECT_EQ(page_->windowTitle(), page_->Caption());
  EXPECT_EQ(Find<QLineEdit>("edtBarID")->text().toStdString(), barID_);
  EXPECT_EQ(Find<QLabel>("lblName")->text().toStdString(), "姓名：" + visit.Name);
  EXPECT_EQ(Find<QLabel>("lblSex")->text().toStdString(), "性别：" + visit.Sex);
  EXPECT_EQ(Find<QLabel>("lblCareerName")->text().toStdString(), "体检类别：" + visit.CareerName);
  EXPECT_EQ(Find<QLabel>("lblHazardName")->text().toStdString(), "职业危害：" + visit.HazardName);
  EXPECT_TRUE(Find<QCheckBox>("chkReCheck")->isChecked());
  EXPECT_FALSE(Find<QCheckBox>("chkIsOK")->isChecked());
  EXPECT_EQ(Find<QPlainTextEdit>("mmoJinJiResult")->toPlainText().toStdString(), visit.JinJiResult);
  EXPECT_EQ(Find<QPlainTextEdit>("mmoOtherResultYiJian")->toPlainText().toStdString(),
            visit.OtherResultYiJian);

  // One row per result of the list, combined items with their members below, expanded.
  int results = 0;
  // A null Result(i) gets no row, so only the non-null entries are counted.
  for (int i = 0; i < list.ResultList().Count(); ++i) results += list.Result(i) ? 1 : 0;
  const std::vector<QModelIndex> rows = Rows();
  ASSERT_EQ(static_cast<int>(rows.size()), results);
  int red = 0, members = 0;
  for (const QModelIndex& row : rows) {
    const TCheckResults* r = Model().Result(row);
    ASSERT_NE(r, nullptr);
    if (row.parent().isValid()) {
      ++members;
      // Members are indented by one leading blank, and their parent is a combined item (ItemType
      // 1).
      EXPECT_EQ(Cell(row, M::kItemName), " " + r->ItemName);
      EXPECT_EQ(Model().Result(row.parent())->ItemType, 1);
    } else if (Model().rowCount(row) > 0) {
      EXPECT_TRUE(Tree()->isExpanded(row)) << r->ItemName;
    }
    // The conclusion column shows the dictionary name for the code, not the code itself.
    EXPECT_EQ(Cell(row, M::kZResult), page_->ConclusionName(r->tijianjielun));
    // Rows concluded "4" are red, bold and underlined in every column; others plain.
    const bool reCheck = r->tijianjielun == "4";
    red += reCheck ? 1 : 0;
    for (int c = 0; c < M::kColumnCount; ++c) {
      const QModelIndex cell = Model().index(row.row(), c, row.parent());
      const QVariant font = cell.data(Qt::FontRole);
      const QVariant colour = cell.data(Qt::ForegroundRole);
      if (reCheck) {
        ASSERT_TRUE(font.isValid() && colour.isValid()) << r->ItemName << " column " << c;
        EXPECT_TRUE(font.value<QFont>().bold() && font.value<QFont>().underline());
        EXPECT_EQ(colour.value<QBrush>().color(), QColor(255, 0, 0));
      } else {
        // Rows not concluded "4" carry no font or colour at all, so the view's defaults apply.
        EXPECT_FALSE(font.isValid() || colour.isValid()) << r->ItemName << " column " << c;
      }
    }
    if (reCheck) {
      EXPECT_EQ(Cell(row, M::kZResult), "复查");
    }
  }
  EXPECT_GT(red, 0);
  EXPECT_GT(members, 0);
}

TEST_F(FrmCheckResultTest, ColumnsCarryTheirCaptionsWidthsAndVisibility) {
  ShowDemoFirstVisit();
  QTreeView* tree = Tree();
  const QHeaderView* header = tree->header();
  const std::vector<std::pair<std::string, int>> expected = {{"项目名称", 101},
                                                             {"项目类型", 57},
                                                             {"体检分类", 36},
                                                             {"检查所见", 88},
                                                             {"单位", 50},
                                                             {"结果值", 77},
                                                             {"合格", 52},
                                                             {"检查医生", 55},
                                                             {"录入时间", 68},
                                                             {"参考范围", 68},
                                                             {"职业禁忌\n相关查询结果", 81},
                                                             {"其他建议", 85},
                                                             {"职业危害", 82},
                                                             {"职业禁忌\n相关处理意见", 76}};
  ASSERT_EQ(Model().columnCount(), static_cast<int>(expected.size()));
  for (int c = 0; c < Model().columnCount(); ++c) {
    EXPECT_EQ(Model().headerData(c, Qt::Horizontal).toString().toStdString(), expected[c].first);
    EXPECT_EQ(M::Column(c).width, expected[c].second) << c;
    // Only these two columns are hidden; their section sizes are not checked.
    const bool hidden = c == M::kTestID || c == M::kZChuLiYiJian;
    EXPECT_EQ(tree->isColumnHidden(c), hidden) << c;
    if (c == M::kInputDate) {
      // The date column may be widened to fit a whole date, so only its lower bound is fixed.
      EXPECT_GE(header->sectionSize(c), expected[c].second);  // at least a whole date
    } else if (!hidden) {
      EXPECT_EQ(header->sectionSize(c), expected[c].second) << c;
    }
  }
  // Two captions contain a line break, so the header must be at least two lines high.
  EXPECT_GE(header->height(), 2 * header->fontMetrics().lineSpacing());
  EXPECT_FALSE(tree->uniformRowHeights());
  EXPECT_EQ(tree->selectionMode(), QAbstractItemView::ExtendedSelection);
  // The hidden column holds the result's examination label.
  EXPECT_EQ(Cell(Rows().front(), M::kTestID), "初检");
}

TEST_F(FrmCheckResultTest, CaptionFollowsTheExaminationNumber) {
  ShowDemoFirstVisit();
  TCheckResultInput* list = page_->ResultList();
  const std::vector<std::pair<int, std::string>> cases = {
      {0, "初检"}, {1, "复检"}, {2, "2次复检"}, {3, "3次复检"}, {11, "11次复检"}};
  for (const auto& [number, caption] : cases) {
    Show(number, list);
    EXPECT_EQ(page_->Caption().toStdString(), caption) << number;
    EXPECT_EQ(page_->windowTitle(), page_->Caption());
  }
  // Without a result list nothing changes, the caption included.
  const int rows = Model().rowCount();
  // A null list is ignored: the caption stays at the last one shown and the rows stay as they
  // were.
  Show(1, nullptr);
  EXPECT_EQ(page_->Caption().toStdString(), "11次复检");
  EXPECT_EQ(Model().rowCount(), rows);
}

TEST_F(FrmCheckResultTest, VisitWithoutCombinedItemsShowsItsSingleItems) {
  // The three codes are concluded "", "4" and "1", so only 000146 is styled.
  SinglesOnlyVisit("T0001", {{"000145", ""}, {"000146", "4"}, {"000130", "1"}});
  Show(0, &LoadList("T0001"));
  const std::vector<QModelIndex> rows = Rows();
  ASSERT_EQ(rows.size(), 3u);
  for (const QModelIndex& row : rows) {
    EXPECT_FALSE(row.parent().isValid());
    EXPECT_EQ(Model().rowCount(row), 0);
    EXPECT_EQ(Cell(row, M::kItemName),
              Model().Result(row)->ItemName);  // no leading blank at the top
  }
  for (const QModelIndex& row : rows) {
    const bool reCheck = Model().Result(row)->ItemCode == "000146";
    // The font role is set only on the row concluded "4".
    EXPECT_EQ(Model().index(row.row(), M::kUnits).data(Qt::FontRole).isValid(), reCheck);
  }
  EXPECT_EQ(Find<QLabel>("lblName")->text().toStdString(), "姓名：单项");
}

TEST_F(FrmCheckResultTest, CellTextsFollowTheResult) {
  // One combined item concluded in several ways; the page shows what each code means.
  ShowDemoFirstVisit();
  // Adds a group-06 dictionary entry whose Value is "x9", to test lookup by value.
  test::MakeSqliteFile(path_,
                       "insert into TJDict (DictID, ParentDictID, DictName, Grade, Value, PYCode) "
                       "values ('0699', '06', '待定', 2, 'x9', 'DD')");
  TCheckResultInput& list = LoadList(barID_);
  std::vector<TCheckResults*> results;
  for (int i = 0; i < list.ResultList().Count(); ++i)
    if (list.Result(i)) results.push_back(list.Result(i));
  ASSERT_GE(results.size(), 5u);
  // "04" and "4 " are not exactly "4", so those rows stay plain.
  results[0]->tijianjielun = "04";  // not "4": plain
  results[1]->tijianjielun = "4 ";
  results[2]->tijianjielun = "X9";  // another letter case: the entry's name
  results[3]->tijianjielun = "77";  // no entry: empty
  results[4]->tijianjielun = "4";
  // With ChkDt 0 the date cell is empty, and with both limits empty the range cell shows "-".
  results[4]->ChkDt = 0;
  results[4]->LowerLimit.clear();
  results[4]->UpLimit.clear();
  // The comment says a new page reads the new entry; a page built before the insert would not know
  // "x9".
  page_.reset();  // a new page reads the new entry
  Show(0, &list);
  // Maps each result to its row, so the checks follow results rather than positions in the tree.
  std::map<const TCheckResults*, QModelIndex> rowOf;
  for (const QModelIndex& row : Rows()) rowOf[Model().Result(row)] = row;
  auto plain = [&](int k) {
    return !Model()
                .index(rowOf[results[k]].row(), M::kResult, rowOf[results[k]].parent())
                .data(Qt::FontRole)
                .isValid();
  };
  EXPECT_TRUE(plain(0));
  EXPECT_TRUE(plain(1));
  EXPECT_FALSE(plain(4));
  EXPECT_EQ(Cell(rowOf[results[2]], M::kZResult), "待定");
  EXPECT_EQ(Cell(rowOf[results[3]], M::kZResult), "");
  EXPECT_EQ(Cell(rowOf[results[4]], M::kZResult), "复查");
  EXPECT_EQ(Cell(rowOf[results[4]], M::kInputDate), "");
  EXPECT_EQ(Cell(rowOf[results[4]], M::kCanKao), "-");
  EXPECT_EQ(page_->ConclusionName("x9"), "待定");
  // Lookup is by exact value with letter case aside, so "04" does not find the entry for "4".
  EXPECT_EQ(page_->ConclusionName("04"), "");
}

// One row of the parameter table: the visit's two flags, whether the box was ticked before
// ShowVisit, and the tick expected afterwards.
struct FlagCase {
  const char* what;
  bool isCheckFlag;
  bool isReCheck;
  bool tickedBefore;  // the user ticked "目前未见异常" before
  bool expected;
};

// gtest prints this description for the parameter in its output.
void PrintTo(const FlagCase& c, std::ostream* out) { *out << c.what; }

class NothingAbnormalBox : public FrmCheckResultTest,
                           public ::testing::WithParamInterface<FlagCase> {};

// From the cases: with IsCheckFlag set the box becomes the opposite of IsReCheck, and without it
// the box keeps whatever the user left.
TEST_P(NothingAbnormalBox, FollowsIsCheckFlag) {
  const FlagCase& c = GetParam();
  SinglesOnlyVisit("T0002", {{"000145", ""}});
  TCheckResultInput& list = LoadList("T0002");
  list.Person()->IsCheckFlag = c.isCheckFlag;
  list.Person()->IsReCheck = c.isReCheck;
  // The page is built directly rather than through Show, so the box can be ticked before any visit
  // is shown.
  page_ = std::make_unique<TfrmCheckResult>();
  page_->show();
  auto* box = Find<QCheckBox>("chkIsOK");
  // Clicks 6 pixels from the left at mid-height, as a user would click the box.
  if (c.tickedBefore) QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
  ASSERT_EQ(box->isChecked(), c.tickedBefore);
  page_->ShowVisit(0, &list);
  EXPECT_EQ(box->isChecked(), c.expected) << c.what;
  EXPECT_EQ(Find<QCheckBox>("chkReCheck")->isChecked(), c.isReCheck);
}

const FlagCase kFlagCases[] = {
    {"concluded, nothing found: ticked", true, false, false, true},
    {"concluded for re-check: cleared", true, true, true, false},
    {"not concluded: the box keeps a tick", false, false, true, true},
    {"not concluded: the box stays clear", false, false, false, false},
};

INSTANTIATE_TEST_SUITE_P(Conclusion, NothingAbnormalBox, ::testing::ValuesIn(kFlagCases));

TEST_F(FrmCheckResultTest, ConclusionBoxesListDictionaryPhrases) {
  ShowDemoFirstVisit();
  page_->activateWindow();
  for (const char* name :
       {"cbbJinJiResult", "cbbJinJiYiJian", "cbbOtherResult", "cbbOtherResultYiJian"}) {
    auto* box = Find<TSimpleInput>(name);
    ASSERT_NE(box->DBObject(), nullptr) << name;
    EXPECT_EQ(box->TableName(), "TJDict");
    EXPECT_EQ(box->ListField(), "DictName");
    EXPECT_EQ(box->List_KeyField(), "PYCode");
    EXPECT_TRUE(box->text().isEmpty());
  }
  auto* box = Find<TSimpleInput>("cbbOtherResultYiJian");
  box->setFocus();
  // Typing "fc" opens the list of dictionary phrases whose PYCode matches.
  QTest::keyClicks(box, "fc");
  ASSERT_TRUE(box->ListShown());
  ASSERT_FALSE(box->Lines().empty());
  EXPECT_EQ(box->Lines()[0], "1: 复查");  // group 06's "复查" comes first in the table
  QTest::keyClick(box, Qt::Key_2);
  EXPECT_EQ(box->text().toStdString(),
            Query("select DictName from TJDict where PYCode like '%FC%' limit 1 offset 1"));
  // The popup belongs to the page, and no message box appeared on the way.
  EXPECT_EQ(box->Popup()->parentWidget(), page_.get());
  EXPECT_TRUE(boxes_.shown.empty()) << boxes_.Last();
}

TEST_F(FrmCheckResultTest, EditsChangeOnlyWhatIsShown) {
  ShowDemoFirstVisit();
  QTreeView* tree = Tree();
  const QModelIndex row = Rows().front();
  const QModelIndex conclusion = Model().index(row.row(), M::kZResult, row.parent());
  TCheckResults* result = Model().Result(row);
  const std::string code = result->tijianjielun;
  tree->scrollTo(conclusion);
  const QRect cell = tree->visualRect(conclusion);
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, cell.center());
  // The first click selects the cell and the double-click opens its editor, the "cbbConclusion"
  // combo box.
  QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, cell.center());
  auto* choices = tree->findChild<QComboBox*>(QStringLiteral("cbbConclusion"));
  ASSERT_NE(choices, nullptr);
  choices->setCurrentIndex(choices->findText(QStringLiteral("疑似职业病")));
  QTest::keyClick(choices, Qt::Key_Return);
  QApplication::processEvents();  // the view commits after the key
  EXPECT_EQ(Cell(row, M::kZResult), "疑似职业病");
  // The new conclusion lives only in the model; the TCheckResults behind the row keeps its code.
  EXPECT_EQ(result->tijianjielun, code);  // the result itself is untouched
  // Columns that are not editable refuse.
  EXPECT_FALSE(Model().setData(Model().index(row.row(), M::kResult, row.parent()), "x"));
  EXPECT_FALSE(Model().flags(Model().index(row.row(), M::kItemName, row.parent())) &
               Qt::ItemIsEditable);
}

TEST_F(FrmCheckResultTest, RowsGrowWithTheirText) {
  ShowDemoFirstVisit();
  QTreeView* tree = Tree();
  bool grown = false;
  for (const QModelIndex& row : Rows()) {
    const QModelIndex memo = Model().index(row.row(), M::kResultDesc, row.parent());
    const int needed = tree->fontMetrics().horizontalAdvance(memo.data().toString());
    const int height = tree->visualRect(row).height();
    EXPECT_GE(height, 20);
    // When the text is wider than two column widths it needs at least three lines, e.g. 200 px of
    // text in an 88 px column.
    if (needed > 2 * tree->header()->sectionSize(M::kResultDesc)) {
      EXPECT_GT(height, 2 * tree->fontMetrics().lineSpacing())
          << memo.data().toString().toStdString();
      grown = true;
    }
  }
  EXPECT_TRUE(grown) << "no long text among the demo results";

  // A narrower column wraps its text onto more lines: the row grows.
  QModelIndex shortText;
  for (const QModelIndex& row : Rows())
    if (Model().index(row.row(), M::kResultDesc, row.parent()).data().toString() ==
        QStringLiteral("未见明显异常"))
      shortText = row;
  ASSERT_TRUE(shortText.isValid());
  const int before = tree->visualRect(shortText).height();
  // Narrowing the column from its 88 px to 40 px wraps the short text onto more lines.
  tree->header()->resizeSection(M::kResultDesc, 40);
  QApplication::processEvents();
  EXPECT_GT(tree->visualRect(shortText).height(), before);
}

TEST_F(FrmCheckResultTest, FailedDictionaryReadReachesTheCreator) {
  test::MakeSqliteFile(path_, "drop table TJDict");
  // Without TJDict the page's constructor throws, and the exception reaches the code that creates
  // it.
  EXPECT_THROW(TfrmCheckResult page, Exception);
}

}  // namespace
}  // namespace korva
