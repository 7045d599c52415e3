/*
 * Runs the re-check window: a toolbar over a splitter, with the examinee's photo and personal data
 * on the left and one TfrmCheckResult tab per visit group on the right. Every data operation goes
 * through the owned TReCheckSession: a confirmed search calls LoadExaminee, which reloads the
 * session and then ShowExaminee rebuilds the labels and tabs from the engine's first visit and
 * groups. The pages show the engine's groups, so ClearPages must run before any reload, before the
 * session is dropped and before the pages are rebuilt. Registration and printing first ask the
 * session for a refusal text and stop with a message box when one is returned.
 */
#include "ui/main/FrmReCheck.h"

#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <string>

#include "common/DateTime.h"
#include "recheck/FullCheckResult.h"
#include "recheck/ReCheckSession.h"
#include "records/CheckResultInput.h"
#include "records/CheckUpPerson.h"
#include "records/JpegImage.h"
#include "ui/register/FrmReCheckItem.h"
#include "ui/result/FrmCheckResult.h"
#include "ui/rules/FrmReItemSet.h"
#include "ui/search/FrmQueryPersonRec.h"
#include "ui/widgets/ErrorDisplay.h"
#include "ui/widgets/FormStyle.h"
#include "ui/widgets/MessageBoxes.h"

namespace korva {
namespace {

// The photo frame's fixed size; the same numbers are the decode size asked of the session and the
// bound of the final scaling.
constexpr int kPhotoWidth = 144;
constexpr int kPhotoHeight = 170;

QString Text(const std::string& text) { return QString::fromStdString(text); }

// Right-aligned and top-aligned, so a caption stays level with the first line of a value that
// wraps onto several lines.
QLabel* Caption(const char* text, QWidget* parent) {
  auto* label = new QLabel(QString::fromUtf8(text), parent);
  label->setAlignment(Qt::AlignRight | Qt::AlignTop);
  return label;
}

// Selectable and word-wrapped, so long values such as an ID card number can be copied and do not
// widen the panel.
QLabel* Value(const char* name, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(QString::fromUtf8(name));
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  label->setWordWrap(true);
  return label;
}

// A borderless read-only text of `lines` lines (or `height` pixels) that widens
// with the panel.
QPlainTextEdit* Memo(const char* name, QWidget* parent, int height) {
  auto* memo = new QPlainTextEdit(parent);
  memo->setObjectName(QString::fromUtf8(name));
  memo->setReadOnly(true);
  memo->setFrameShape(QFrame::NoFrame);
  // The height is fixed, so extra text scrolls vertically; wrapping is left on and the horizontal
  // bar is off.
  memo->setFixedHeight(height);
  memo->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The base colour is set to the parent's window colour, so the read-only memo looks like the
  // labels around it.
  QPalette palette = memo->palette();
  palette.setColor(QPalette::Base, parent->palette().color(QPalette::Window));
  memo->setPalette(palette);
  return memo;
}

}  // namespace

TfrmReCheck::TfrmReCheck(IWinMain* winMain)
    : TMDIChild(winMain), session_(std::make_unique<TReCheckSession>()) {
  setObjectName(QStringLiteral("frmReCheck"));
  setWindowTitle(QStringLiteral("复检"));
  TFormStyle::Apply(this);
  BuildLayout();
  // The width 903 is the total the splitter sizes in BuildLayout are worked out from.
  resize(903, 690);
}

TfrmReCheck::~TfrmReCheck() { FormDestroy(); }

void TfrmReCheck::FormDestroy() {
  // The pages show the engine's result groups: they go first.
  ClearPages();
  // The session is reset only after ClearPages, because the pages point into the engine's groups.
  session_.reset();
  TMDIChild::FormDestroy();
}

TFullCheckResult& TfrmReCheck::Engine() const { return session_->Engine(); }

QToolButton* TfrmReCheck::AddToolButton(const char* name, const char* caption, int standardIcon) {
  auto* button = new QToolButton(RzToolbar1);
  button->setObjectName(QString::fromUtf8(name));
  button->setText(QString::fromUtf8(caption));
  // The int is cast back to QStyle::StandardPixmap; callers pass QStyle::SP_ values.
  button->setIcon(style()->standardIcon(static_cast<QStyle::StandardPixmap>(standardIcon)));
  button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  button->setAutoRaise(true);
  RzToolbar1->addWidget(button);
  return button;
}

void TfrmReCheck::BuildLayout() {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);

  RzToolbar1 = new QToolBar(this);
  RzToolbar1->setObjectName(QStringLiteral("RzToolbar1"));
  RzToolbar1->setIconSize(QSize(16, 16));
  RzToolbar1->setMinimumHeight(31);
  btnQuery = AddToolButton("btnQuery", "信息查询", QStyle::SP_FileDialogContentsView);
  btnReCheck = AddToolButton("btnReCheck", "复检登记", QStyle::SP_FileDialogNewFolder);
  btnPrint = AddToolButton("btnPrint", "打印", QStyle::SP_DialogSaveButton);
  btnReCheckSetup = AddToolButton("btnReCheckSetup", "复检设置", QStyle::SP_FileDialogDetailedView);
  btnClose = AddToolButton("btnClose", "退出", QStyle::SP_DialogCloseButton);
  outer->addWidget(RzToolbar1);

  Splitter1 = new QSplitter(Qt::Horizontal, this);
  Splitter1->setObjectName(QStringLiteral("Splitter1"));
  Splitter1->setHandleWidth(3);
  Splitter1->setChildrenCollapsible(false);
  outer->addWidget(Splitter1, 1);

  Panel1 = new QWidget(Splitter1);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setMinimumWidth(200);
  auto* panelLayout = new QVBoxLayout(Panel1);
  panelLayout->setContentsMargins(4, 4, 4, 4);
  GroupBox1 = new QGroupBox(QStringLiteral("个人信息"), Panel1);
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
  panelLayout->addWidget(GroupBox1);

  auto* box = new QVBoxLayout(GroupBox1);
  auto* Panel2 = new QFrame(GroupBox1);
  Panel2->setObjectName(QStringLiteral("Panel2"));
  Panel2->setFrameShape(QFrame::Panel);
  Panel2->setFrameShadow(QFrame::Sunken);
  Panel2->setLineWidth(1);
  auto* photoLayout = new QHBoxLayout(Panel2);
  photoLayout->setContentsMargins(1, 1, 1, 1);
  imgPhoto = new QLabel(Panel2);
  imgPhoto->setObjectName(QStringLiteral("imgPhoto"));
  imgPhoto->setFixedSize(kPhotoWidth, kPhotoHeight);
  imgPhoto->setAlignment(Qt::AlignCenter);
  photoLayout->addWidget(imgPhoto);
  // Frozen at the size hint after the photo label gets its fixed size, so the sunken frame hugs
  // the 144x170 photo plus its 1-pixel margins.
  Panel2->setFixedSize(Panel2->sizeHint());
  box->addWidget(Panel2, 0, Qt::AlignHCenter);

  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(4);
  grid->setVerticalSpacing(8);
  grid->setColumnStretch(1, 1);
  int row = 0;
  // Each call fills one grid row, with the caption in column 0 and the value in column 1, then
  // moves to the next row; column 1 takes all extra width.
  auto add = [&](const char* caption, QWidget* value) {
    grid->addWidget(Caption(caption, GroupBox1), row, 0);
    grid->addWidget(value, row, 1);
    ++row;
  };
  add("姓名：", lblName = Value("lblName", GroupBox1));
  add("性别：", lblSex = Value("lblSex", GroupBox1));
  add("出生年月：", lblBirthday = Value("lblBirthday", GroupBox1));
  add("身份证号码：", lblNoOfIDCard = Value("lblNoOfIDCard", GroupBox1));
  // Memo height for two lines; for example, a line spacing of 17 pixels gives 2 * 17 + 14 = 48
  // pixels.
  const int lineHeight = fontMetrics().lineSpacing();
  add("工作单位：", mmoNameOfUnits = Memo("mmoNameOfUnits", GroupBox1, 2 * lineHeight + 14));
  add("体检类别：", lblCareerName = Value("lblCareerName", GroupBox1));
  add("职业危害名称：", mmoHazardName = Memo("mmoHazardName", GroupBox1, 80));
  box->addLayout(grid);
  box->addStretch(1);

  PageControl1 = new QTabWidget(Splitter1);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  PageControl1->setDocumentMode(true);

  Splitter1->addWidget(Panel1);
  Splitter1->addWidget(PageControl1);
  Splitter1->setStretchFactor(0, 0);
  Splitter1->setStretchFactor(1, 1);
  // 257 pixels for the data panel; the tabs get 903 - 257 - 3 = 643, the window width less the
  // panel and the 3-pixel handle.
  Splitter1->setSizes({257, 903 - 257 - 3});

  connect(btnQuery, &QToolButton::clicked, this, [this] { btnQueryClick(); });
  connect(btnReCheck, &QToolButton::clicked, this, [this] { btnReCheckClick(); });
  connect(btnPrint, &QToolButton::clicked, this, [this] { btnPrintClick(); });
  connect(btnReCheckSetup, &QToolButton::clicked, this, [this] { btnReCheckSetupClick(); });
  connect(btnClose, &QToolButton::clicked, this, [this] { btnCloseClick(); });
}

void TfrmReCheck::ClearPages() {
  std::vector<TfrmCheckResult*> pages;
  // pages_ is emptied by the swap before any page is deleted, so it never holds a dangling pointer
  // while the loop runs.
  pages.swap(pages_);
  for (TfrmCheckResult* page : pages) {
    // Each tab is removed before its page is deleted; a null page control gives -1 and the page is
    // only deleted.
    const int index = PageControl1 ? PageControl1->indexOf(page) : -1;
    if (index >= 0) PageControl1->removeTab(index);
    delete page;
  }
}

void TfrmReCheck::LoadExaminee(const std::string& barID) {
  // The pages show the engine's groups, which the load replaces.
  ClearPages();
  try {
    session_->Load(barID);
  } catch (...) {
    // On a failed load the window is redrawn from the engine inside a Guard call, then the
    // original exception is rethrown to the caller.
    TErrorDisplay::Guard(this, [this] { ShowExaminee(); });
    throw;
  }
  ShowExaminee();
}

void TfrmReCheck::ShowPhoto() {
  // Cleared first, so a failed or empty photo never leaves the previous examinee's picture in
  // place.
  imgPhoto->clear();
  // Decoded at the size shown; a photo that cannot be decoded is told and left out,
  // and the examinee's data and results show all the same.
  TBoxNotices notices(this);
  TJpegImage image;
  if (!session_->Photo(kPhotoWidth, kPhotoHeight, image, notices) || image.IsEmpty()) return;
  // QImage wraps the decoded buffer without copying it, 3 bytes per RGB pixel, so a 144-pixel-wide
  // row is 432 bytes; the buffer lives in image until the pixmap has been made.
  const QImage rgb(image.Pixels().data(), image.Width(), image.Height(), image.Width() * 3,
                   QImage::Format_RGB888);
  imgPhoto->setPixmap(QPixmap::fromImage(
      rgb.scaled(kPhotoWidth, kPhotoHeight, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void TfrmReCheck::ShowExaminee() {
  TCheckUpPerson& visit = Engine().FirstVisit();
  ShowPhoto();
  lblName->setText(Text(visit.Name));
  lblSex->setText(Text(visit.Sex));
  lblBirthday->setText(Text(FormatDate(visit.Birthday)));
  lblNoOfIDCard->setText(Text(visit.NoOfIDCard));
  mmoNameOfUnits->setPlainText(Text(visit.NameOfUnits));
  lblCareerName->setText(Text(visit.CareerName));
  mmoHazardName->setPlainText(Text(visit.HazardName));

  // The old pages are dropped before the groups are read again, so each group gets exactly one
  // tab.
  ClearPages();
  TFullCheckResult& engine = Engine();
  for (int index = 0; index < engine.GroupCount(); ++index) {
    const std::string& key = engine.GroupKey(index);
    TCheckResultInput& group = engine.GroupByKey(key);
    auto* page = new TfrmCheckResult(PageControl1);
    pages_.push_back(page);
    // The group key is parsed as an integer and passed to ShowVisit along with the group's
    // address.
    page->ShowVisit(std::stoi(key), &group);
    PageControl1->addTab(page, page->Caption());
  }
  // The newest visit is the one the user acts on (after a registration: the new one).
  if (!pages_.empty()) PageControl1->setCurrentWidget(pages_.back());
}

void TfrmReCheck::RegisterReCheckDialog() {
  // A non-empty refusal text means registration is not allowed; it is shown and nothing else
  // happens.
  const std::string refusal = session_->RegistrationRefusal();
  if (!refusal.empty()) {
    TMessageBoxes::Information(this, refusal);
    return;
  }
  TfrmReCheckItem dialog(this);
  dialog.SetSelection(&session_->Propose());
  // Register is called only if the dialog is accepted; a cancelled dialog returns quietly.
  if (dialog.exec() != QDialog::Accepted) return;
  TBoxNotices notices(this);
  try {
    session_->Register(dialog.GetContractCode(), notices);
  } catch (const std::exception& error) {
    // The cause goes on a line of its own, so the user knows whether to try again.
    TMessageBoxes::Information(this, std::string(TReCheckSession::kRegisterFailed) + "\n" + error.what());
  }
}

void TfrmReCheck::btnQueryClick() {
  TErrorDisplay::Guard(this, [this] {
    TfrmQueryPersonRec search(this);
    search.SetBaseFilter(TReCheckSession::kBaseFilter);
    if (search.exec() != QDialog::Accepted) return;
    TCheckUpPerson* visit = search.CurrentVisit();
    if (!visit) return;  // an empty list: nothing to load, the window stays as it was
    // The bar code is copied into a local, so the value passed to LoadExaminee does not refer into
    // the search dialog's record.
    const std::string barID = visit->BarID;
    LoadExaminee(barID);
  });
}

void TfrmReCheck::btnReCheckClick() {
  TErrorDisplay::Guard(this, [this] { RegisterReCheckDialog(); });
  // A separate Guard call after registration: the window is rebuilt even when the dialog was
  // cancelled or refused, so a new visit shows as a new tab.
  TErrorDisplay::Guard(this, [this] { ShowExaminee(); });
}

void TfrmReCheck::btnPrintClick() {
  // The refusal check runs before the Guard, so a refused print only shows its message.
  const std::string refusal = session_->PrintRefusal();
  if (!refusal.empty()) {
    TMessageBoxes::Information(this, refusal);
    return;
  }
  TErrorDisplay::Guard(this, [this] {
    TBoxNotices notices(this);
    session_->Print(notices);
  });
}

void TfrmReCheck::btnReCheckSetupClick() {
  // The setup window reports its own failures; whatever still leaves it is dropped.
  try {
    TfrmReItemSet setup(this);
    setup.exec();
  } catch (...) {
  }
}

void TfrmReCheck::btnCloseClick() { close(); }

}  // namespace korva
