/*
 * Builds the read-only page for one examination of the re-check window: three stacked bands
 * (personal data, a result tree and the conclusion), each made by MakeBand on a blue main frame.
 * The constructor loads the conclusion dictionary before building any band, because the tree's
 * model and delegate and the four lookup boxes of the bottom band are all built from it. ShowVisit
 * stores the borrowed result list, writes the person's fields into the labels, check boxes and
 * memos, and then calls FillTree. FillTree rebuilds the model as group rows with their member rows
 * while TUpdatesOff keeps the tree from drawing.
 */
#include "ui/result/FrmCheckResult.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

#include "plugin/SingleComm.h"
#include "records/CheckResultInput.h"
#include "records/CheckResults.h"
#include "records/CheckUpPerson.h"
#include "records/ConclusionDict.h"
#include "records/ExaminationLabel.h"
#include "ui/result/CheckResultDelegate.h"
#include "ui/result/CheckResultModel.h"
#include "ui/widgets/FormStyle.h"
#include "ui/widgets/SimpleInput.h"

namespace korva {
namespace {

// Background of every band's panel; kFrameColour fills pnlMain, which shows in the 4 px margins
// around the bands.
constexpr const char* kBandColour = "rgb(214,223,248)";
constexpr const char* kFrameColour = "rgb(104,128,219)";

// fromStdString reads the bytes as UTF-8.
QString Q(const std::string& text) { return QString::fromStdString(text); }

// Drawing stays off while the tree fills, and comes back however filling ends.
class TUpdatesOff {
 public:
  // The destructor sets updates to true rather than to their earlier state, so when two guards are
  // nested on one widget, drawing comes back as soon as the inner guard ends.
  explicit TUpdatesOff(QWidget* widget) : widget_(widget) { widget_->setUpdatesEnabled(false); }
  ~TUpdatesOff() { widget_->setUpdatesEnabled(true); }
  // Copying is deleted so exactly one destructor turns drawing back on.
  TUpdatesOff(const TUpdatesOff&) = delete;
  TUpdatesOff& operator=(const TUpdatesOff&) = delete;

 private:
  QWidget* widget_;
};

// A band of the page: the light blue panel with white edges, its title strip (a
// gradient with the bold title in the highlight colour), a separator line, and the
// body below, which the caller fills.
QFrame* MakeBand(QWidget* parent, const QString& name, const QString& title, QWidget*& body) {
  // The body is handed back through the reference argument, and the band is returned for the
  // caller to size and place; the body gets stretch 1, so it takes all the height left below the
  // 18 px strip and the 1 px line.
  auto* band = new QFrame(parent);
  band->setObjectName(name);
  // The selector names the band's object name, so the panel colour and white border reach only
  // this frame and not the separator line or other QFrames inside it; the top border is left off
  // so the strip meets the band above.
  band->setStyleSheet(
      QStringLiteral("QFrame#%1 { background: %2; border: 1px solid white; border-top: none; }")
          .arg(name, QLatin1String(kBandColour)));
  auto* column = new QVBoxLayout(band);
  // One pixel at the left, right and bottom keeps the white border visible beside and below the
  // strip and body.
  column->setContentsMargins(1, 0, 1, 1);
  column->setSpacing(0);

  auto* strip = new QLabel(title, band);
  strip->setObjectName(name + QStringLiteral("Title"));
  strip->setFixedHeight(18);
  QFont bold = strip->font();
  bold.setBold(true);
  strip->setFont(bold);
  strip->setIndent(6);
  // The title colour is read from the palette once, when the band is made, so a later palette
  // change does not recolour it.
  const QColor highlight = band->palette().color(QPalette::Highlight);
  strip->setStyleSheet(
      QStringLiteral("QLabel { color: %1; background: qlineargradient(x1:0, y1:0, x2:0, "
                     "y2:1, stop:0 #ffffff, stop:1 #c3d1f3); }")
          .arg(highlight.name()));
  column->addWidget(strip);

  auto* line = new QFrame(band);
  line->setFixedHeight(1);
  line->setStyleSheet(QStringLiteral("background: rgb(160,178,230); border: none;"));
  column->addWidget(line);

  body = new QWidget(band);
  column->addWidget(body, 1);
  return band;
}

}  // namespace

TfrmCheckResult::TfrmCheckResult(QWidget* parent) : QWidget(parent) {
  // FormCreate: the conclusion list first, so a failed read leaves no half-built page.
  conclusions_ = std::make_unique<TConclusionDict>(*TSingleComm::Instance().Pool());
  // BuildMiddleBand and BuildBottomBand both read conclusions_, so this load must come before
  // them.
  conclusions_->Load();

  setObjectName(QStringLiteral("frmCheckResult"));
  TFormStyle::Apply(this);
  setWindowTitle(QStringLiteral("检查信息"));
  resize(765, 588);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* main = new QFrame(this);
  main->setObjectName(QStringLiteral("pnlMain"));
  main->setStyleSheet(
      QStringLiteral("QFrame#pnlMain { background: %1; }").arg(QLatin1String(kFrameColour)));
  outer->addWidget(main);
  auto* bands = new QVBoxLayout(main);
  bands->setContentsMargins(4, 4, 4, 4);
  bands->setSpacing(0);
  // The top and bottom bands have fixed heights (48 and 174 px) and the middle band has stretch 1,
  // so resizing the window changes only the tree's height.
  bands->addWidget(BuildTopBand());
  bands->addWidget(BuildMiddleBand(), 1);
  bands->addWidget(BuildBottomBand());
}

TfrmCheckResult::~TfrmCheckResult() = default;

QWidget* TfrmCheckResult::BuildTopBand() {
  QWidget* body = nullptr;
  QFrame* band = MakeBand(this, QStringLiteral("pnlBase"), QStringLiteral("基本信息"), body);
  // 48 px leaves 29 px for the body below the 18 px strip and the 1 px line.
  band->setFixedHeight(48);
  auto* row = new QHBoxLayout(body);
  row->setContentsMargins(8, 2, 8, 2);
  row->setSpacing(14);

  auto* barLabel = new QLabel(QStringLiteral("条码号："), body);
  barLabel->setObjectName(QStringLiteral("lblBarID"));
  edtBarID_ = new QLineEdit(body);
  edtBarID_->setObjectName(QStringLiteral("edtBarID"));
  // The bar code sits in an unframed, transparent line edit, so it looks like the labels beside it
  // while its text can still be selected and copied.
  edtBarID_->setFrame(false);
  edtBarID_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
  edtBarID_->setFixedWidth(110);
  auto* barPair = new QHBoxLayout;
  barPair->setSpacing(0);
  barPair->addWidget(barLabel);
  barPair->addWidget(edtBarID_);
  row->addLayout(barPair);

  // Each label starts with its caption only; ShowVisit later writes the same caption again with
  // the value appended.
  auto label = [&](QLabel*& field, const char* name, const char* caption) {
    field = new QLabel(QString::fromUtf8(caption), body);
    field->setObjectName(QString::fromLatin1(name));
    row->addWidget(field);
  };
  label(lblName_, "lblName", "姓名：");
  label(lblSex_, "lblSex", "性别：");
  label(lblCareerName_, "lblCareerName", "体检类别：");
  label(lblHazardName_, "lblHazardName", "职业危害：");
  // A long hazard list takes the rest of the line and shows whole in its tooltip.
  lblHazardName_->setMinimumWidth(60);
  // Ignored lets the label be narrower than its text, down to the 60 px minimum, so a long value
  // never widens the row past the band.
  lblHazardName_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  row->setStretchFactor(lblHazardName_, 1);
  return band;
}

QWidget* TfrmCheckResult::BuildMiddleBand() {
  QWidget* body = nullptr;
  QFrame* band = MakeBand(this, QStringLiteral("pnlItems"), QStringLiteral("检查项目"), body);
  auto* fill = new QVBoxLayout(body);
  fill->setContentsMargins(0, 0, 0, 0);

  // The model keeps a reference to the dictionary, which the page owns through conclusions_.
  model_ = new TCheckResultModel(*conclusions_, this);
  QStringList names;
  // Names are collected in dictionary order, so position i in the delegate's list is dictionary
  // entry i.
  for (int i = 0; i < conclusions_->Count(); ++i) names << Q(conclusions_->Entry(i)->DictName);

  tlstCheckResults_ = new QTreeView(body);
  tlstCheckResults_->setObjectName(QStringLiteral("tlstCheckResults"));
  tlstCheckResults_->setModel(model_);
  // The delegate is parented to the tree, so Qt deletes it along with the tree.
  tlstCheckResults_->setItemDelegate(new TCheckResultDelegate(names, tlstCheckResults_));
  tlstCheckResults_->setWordWrap(true);
  // Wrapped text gives rows of different heights, so uniform row heights must stay off.
  tlstCheckResults_->setUniformRowHeights(false);
  tlstCheckResults_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  tlstCheckResults_->setSelectionBehavior(QAbstractItemView::SelectRows);
  // An editor opens on a double click, on the edit key, or on a click on a row that is already
  // selected.
  tlstCheckResults_->setEditTriggers(QAbstractItemView::DoubleClicked |
                                     QAbstractItemView::EditKeyPressed |
                                     QAbstractItemView::SelectedClicked);
  tlstCheckResults_->setIndentation(12);
  tlstCheckResults_->setTextElideMode(Qt::ElideNone);
  tlstCheckResults_->setStyleSheet(
      QStringLiteral("QTreeView { border: none; background: white; }"));

  QHeaderView* header = tlstCheckResults_->header();
  header->setSectionsMovable(true);
  header->setStretchLastSection(false);
  header->setMinimumSectionSize(20);
  header->setDefaultAlignment(Qt::AlignCenter);
  // This leaves room for two text lines plus 8 px; for example, a line spacing of 15 px gives a
  // header at least 38 px high.
  header->setMinimumHeight(2 * header->fontMetrics().lineSpacing() + 8);
  // A date cannot wrap: its column is at least as wide as one.
  const int dateWidth =
      tlstCheckResults_->fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00")) + 12;
  // Widths and hidden flags come from the model's column table, indexed by logical column, so they
  // still hold after the user moves sections.
  for (int c = 0; c < TCheckResultModel::kColumnCount; ++c) {
    const int width = TCheckResultModel::Column(c).width;
    header->resizeSection(c,
                          c == TCheckResultModel::kInputDate ? std::max(width, dateWidth) : width);
    tlstCheckResults_->setColumnHidden(c, TCheckResultModel::Column(c).hidden);
  }
  // Rows follow their wrapped text when a column is sized.
  connect(header, &QHeaderView::sectionResized, tlstCheckResults_, &QTreeView::doItemsLayout);
  fill->addWidget(tlstCheckResults_);
  return band;
}

QWidget* TfrmCheckResult::BuildBottomBand() {
  QWidget* body = nullptr;
  QFrame* band = MakeBand(this, QStringLiteral("pnlConclusion"), QStringLiteral("结论"), body);
  band->setFixedHeight(174);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(4, 3, 4, 3);
  column->setSpacing(3);

  auto* checks = new QHBoxLayout;
  checks->setSpacing(16);
  auto check = [&](QCheckBox*& box, const char* name, const char* caption) {
    box = new QCheckBox(QString::fromUtf8(caption), body);
    box->setObjectName(QString::fromLatin1(name));
    checks->addWidget(box);
  };
  check(chkIsOK_, "chkIsOK", "目前未见异常");
  check(chkOccupationalDisease_, "chkOccupationalDisease", "疑似职业病");
  check(chkOccupationalJinJi_, "chkOccupationalJinJi", "职业禁忌证");
  check(chkReCheck_, "chkReCheck", "复查");
  check(chkIsOtherResult_, "chkIsOtherResult", "其他疾病或异常");
  // The stretch packs the five check boxes to the left.
  checks->addStretch(1);
  column->addLayout(checks);

  static const char* const kCaptions[] = {"职业禁忌相关检查结果：", "职业禁忌结果处理意见：",
                                          "其它检查结果：", "其它检查结果处理意见："};
  static const char* const kFields[] = {"JinJiResult", "JinJiYiJian", "OtherResult",
                                        "OtherResultYiJian"};
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(4);
  grid->setVerticalSpacing(2);
  // Slot i of memos_ and lookups_ holds field kFields[i]; ShowVisit depends on this order when it
  // writes JinJiResult into memos_[0] through OtherResultYiJian into memos_[3].
  for (int i = 0; i < 4; ++i) {
    const QString field = QString::fromLatin1(kFields[i]);
    auto* caption = new QLabel(QString::fromUtf8(kCaptions[i]), body);
    caption->setObjectName(QStringLiteral("lbl") + field);
    auto* memo = new QPlainTextEdit(body);
    // Object names are built from the field name, for example lblJinJiResult, mmoJinJiResult and
    // cbbJinJiResult.
    memo->setObjectName(QStringLiteral("mmo") + field);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo->setMinimumWidth(160);
    memos_[i] = memo;

    auto* lookup = new TSimpleInput(body);
    lookup->setObjectName(QStringLiteral("cbb") + field);
    // All four lookups share the reader owned by conclusions_, and each lists DictName from table
    // TJDict keyed by PYCode.
    lookup->SetDBObject(&conclusions_->Reader());
    lookup->SetTableName("TJDict");
    lookup->SetListField("DictName");
    lookup->SetList_KeyField("PYCode");
    // The list pops up when the text changes, on a double click, or when Space is pressed.
    lookup->SetPopupOptions(TSimpleInput::poOnChange | TSimpleInput::poOnDblClick |
                            TSimpleInput::poPressSpace);
    lookup->SetList_Height(175);
    lookup->SetList_Width(160);
    lookups_[i] = lookup;

    // Each field takes one grid column: the caption in row 0, the memo in row 1 and the lookup in
    // row 2; equal column stretches make the four columns equally wide, and row 1's stretch gives
    // the spare height to the memos.
    grid->addWidget(caption, 0, i);
    grid->addWidget(memo, 1, i);
    grid->addWidget(lookup, 2, i);
    grid->setColumnStretch(i, 1);
  }
  grid->setRowStretch(1, 1);
  column->addLayout(grid, 1);
  return band;
}

std::string TfrmCheckResult::ConclusionName(const std::string& code) const {
  return conclusions_->Name(code);
}

void TfrmCheckResult::ShowVisit(int number, TCheckResultInput* list) {
  // With a null list, the title, the fields and the tree all keep what they showed before.
  if (!list) return;
  setWindowTitle(Q(ExaminationLabel(number)));
  // list_ is set before FillTree runs, because FillTree reads it.
  list_ = list;

  // Person() is dereferenced without a check, so every list passed here must carry a person.
  const TCheckUpPerson& visit = *list->Person();
  edtBarID_->setText(Q(visit.BarID));
  lblName_->setText(QStringLiteral("姓名：") + Q(visit.Name));
  lblSex_->setText(QStringLiteral("性别：") + Q(visit.Sex));
  lblCareerName_->setText(QStringLiteral("体检类别：") + Q(visit.CareerName));
  lblHazardName_->setText(QStringLiteral("职业危害：") + Q(visit.HazardName));
  lblHazardName_->setToolTip(Q(visit.HazardName));

  chkOccupationalDisease_->setChecked(visit.OccupationalDisease);
  chkOccupationalJinJi_->setChecked(visit.OccupationalJinJi);
  chkReCheck_->setChecked(visit.IsReCheck);
  chkIsOtherResult_->setChecked(visit.IsOtherResult);
  // When NothingAbnormal gives no answer, chkIsOK_ keeps its previous state, which may come from
  // the visit shown before.
  if (const std::optional<bool> nothingAbnormal = TConclusionDict::NothingAbnormal(visit))
    chkIsOK_->setChecked(*nothingAbnormal);

  memos_[0]->setPlainText(Q(visit.JinJiResult));
  memos_[1]->setPlainText(Q(visit.JinJiYiJian));
  memos_[2]->setPlainText(Q(visit.OtherResult));
  memos_[3]->setPlainText(Q(visit.OtherResultYiJian));

  FillTree();
}

void TfrmCheckResult::FillTree() {
  // The model is emptied before drawing goes off, then refilled while drawing is off.
  model_->Clear();
  TUpdatesOff quiet(tlstCheckResults_);
  // group holds the latest group row and becomes the parent of each member row that follows it.
  QModelIndex group;
  for (int i = 0; i < list_->ResultList().Count(); ++i) {
    TCheckResults* result = list_->Result(i);
    if (!result) {
      group = {};  // the separator: single items after it stand alone
    } else if (result->ItemType == 1) {
      group = model_->AddRow(result);
    } else if (result->ItemType == 0) {
      model_->AddRow(result, group);
    }
  }
  // Every group opens without a click, and the view scrolls to the first row; an empty tree skips
  // the scroll.
  tlstCheckResults_->expandAll();
  if (model_->rowCount() > 0) tlstCheckResults_->scrollTo(model_->index(0, 0));
}

}  // namespace korva
