/*
 * The base dialog for custom query windows. On the left is a bar listing the query names read from
 * conditions_, and clicking one fetches that query's condition, keeps it in filterSQL_ and passes
 * it to ApplyFilter. "自定义" opens the editor of conditions_ and then rebuilds the list. Derived
 * windows put their content into client_, size their table with SetUpGrid and add the OK and
 * cancel row with AddButtonPanel.
 */
#include "ui/search/FrmCustomQueryBase.h"

#include <QButtonGroup>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/widgets/FormStyle.h"
#include "ui/widgets/MessageBoxes.h"

namespace korva {
namespace {

constexpr int kBarWidth = 177;
// 177 - 40 = 137 px, the widest text an entry may show.
constexpr int kEntryTextWidth = kBarWidth - 40;  // inside the group's frame and margins

// The group bar's look: entries read as links on a pale band; the chosen one stays marked.
const char* kBarStyle = R"(
#rzgrpbr1 { background: #e6ecf5; border-right: 1px solid #b4c3d9; }
#grpFlters { background: #f7f9fc; border: 1px solid #b4c3d9; border-radius: 3px;
             margin-top: 10px; padding-top: 6px; }
#grpFlters::title { subcontrol-origin: margin; left: 8px; padding: 0 3px; color: #1d3a6b; }
QScrollArea, #grpFltersEntries { background: transparent; border: none; }
QPushButton#QueryItem { border: none; border-radius: 2px; text-align: left; padding: 4px 6px;
                        color: #1d4f91; background: transparent; }
QPushButton#QueryItem:hover { color: #b3261e; text-decoration: underline; }
QPushButton#QueryItem:checked { background: #cddcf1; color: #10264a; }
)";

}  // namespace

TfrmCustomQueryBase::TfrmCustomQueryBase(QWidget* owner, const std::string& querySource)
    : QDialog(owner), conditions_(querySource) {
  TFormStyle::Apply(this);
  resize(800, 587);

  auto* bar = new QFrame(this);
  bar->setObjectName("rzgrpbr1");
  bar->setFixedWidth(kBarWidth);
  bar->setStyleSheet(kBarStyle);
  auto* barLayout = new QVBoxLayout(bar);
  barLayout->setContentsMargins(6, 4, 6, 6);

  grpFlters_ = new QGroupBox(QStringLiteral("查询条件"), bar);
  grpFlters_->setObjectName("grpFlters");
  auto* groupLayout = new QVBoxLayout(grpFlters_);
  groupLayout->setContentsMargins(4, 6, 4, 4);
  groupLayout->setSpacing(4);

  auto* scroll = new QScrollArea(grpFlters_);
  // The list takes the scroll area's width, and long names are elided rather than scrolled
  // sideways.
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* list = new QWidget(scroll);
  list->setObjectName("grpFltersEntries");
  entries_ = new QVBoxLayout(list);
  entries_->setContentsMargins(0, 0, 0, 0);
  entries_->setSpacing(1);
  // This stretch stays last so entries pack at the top. AddEntry inserts before it, and
  // LoadQueries never removes it.
  entries_->addStretch(1);
  scroll->setWidget(list);
  groupLayout->addWidget(scroll, 1);

  btnCustomFilter_ = new QPushButton(QStringLiteral("自定义"), grpFlters_);
  btnCustomFilter_->setObjectName("btnCustomFilter");
  btnCustomFilter_->setFixedSize(48, 20);
  btnCustomFilter_->setAutoDefault(false);
  groupLayout->addWidget(btnCustomFilter_, 0, Qt::AlignRight);
  connect(btnCustomFilter_, &QPushButton::clicked, this, [this] { btnCustomFilterClick(); });

  barLayout->addWidget(grpFlters_, 1);
  // Exclusive: checking an entry unchecks the previous one, so only the chosen query stays marked.
  entryGroup_ = new QButtonGroup(this);
  entryGroup_->setExclusive(true);

  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  outer->addWidget(bar);
  // client_ starts empty and holds the derived window's content to the right of the bar.
  client_ = new QVBoxLayout;
  client_->setContentsMargins(0, 0, 0, 0);
  client_->setSpacing(0);
  outer->addLayout(client_, 1);

  LoadQueries();
}

// Returns the total number of pixels the columns grew beyond their given widths. Example: a 77 px
// column whose sample measures 70 px with 9 px padding becomes 79 px and adds 2.
int TfrmCustomQueryBase::SetUpGrid(QTableView* grid, int rowHeight, int headingHeight,
                                   const std::vector<TGridColumn>& columns) {
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->setWordWrap(false);
  grid->verticalHeader()->hide();
  grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  grid->verticalHeader()->setDefaultSectionSize(rowHeight);
  QHeaderView* heading = grid->horizontalHeader();
  heading->setFixedHeight(headingHeight);
  heading->setTextElideMode(Qt::ElideNone);  // narrow headings wrap instead
  heading->setHighlightSections(false);
  heading->setStretchLastSection(true);
  heading->setMinimumSectionSize(8);
  // The item delegate keeps this much room left and right of a cell's text, plus the grid
  // line, and 2 px for the fractions the rounded advance leaves out.
  const int padding =
      2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1) + 1 + 2;
  int grown = 0;
  for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
    int width = columns[c].width;
    if (!columns[c].sample.isEmpty())
      width = std::max(width, grid->fontMetrics().horizontalAdvance(columns[c].sample) + padding);
    grown += width - columns[c].width;
    grid->setColumnWidth(c, width);
  }
  return grown;
}

// The panel is appended after whatever client_ already holds, so it must be added after the
// content. OK is the default button and comes back to the caller, which connects it; cancel
// rejects.
QPushButton* TfrmCustomQueryBase::AddButtonPanel() {
  auto* panel = new QWidget(this);
  panel->setObjectName("Panel1");
  panel->setFixedHeight(41);
  auto* buttons = new QHBoxLayout(panel);
  buttons->setContentsMargins(8, 0, 12, 0);
  buttons->addStretch(1);
  auto* ok = new QPushButton(QStringLiteral("确定"), panel);
  ok->setObjectName("RzButton1");
  ok->setDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("取消"), panel);
  cancel->setObjectName("RzButton2");
  cancel->setAutoDefault(false);
  buttons->addWidget(ok);
  buttons->addSpacing(12);
  buttons->addWidget(cancel);
  client_->addWidget(panel);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  return ok;
}

void TfrmCustomQueryBase::AddEntry(const std::string& name) {
  const QString caption = QString::fromStdString(name);
  auto* entry = new QPushButton(entries_->parentWidget());
  entry->setObjectName("QueryItem");
  entry->setProperty("queryName", caption);
  // The caption is elided to 137 px, and the full name is kept in the tooltip and in the queryName
  // property.
  entry->setText(entry->fontMetrics().elidedText(caption, Qt::ElideRight, kEntryTextWidth));
  entry->setToolTip(caption);
  entry->setCheckable(true);
  entry->setFlat(true);
  entry->setAutoDefault(false);
  entry->setCursor(Qt::PointingHandCursor);
  entryGroup_->addButton(entry);
  entries_->insertWidget(entries_->count() - 1, entry);  // before the closing stretch
  // name is captured by value, so the click passes the full, unelided name.
  connect(entry, &QPushButton::clicked, this, [this, name] { QueryItemClick(name); });
}

void TfrmCustomQueryBase::LoadQueries() {
  // Everything but the last item, the stretch, is removed.
  while (entries_->count() > 1) {
    QLayoutItem* item = entries_->takeAt(0);
    delete item->widget();
    delete item;
  }
  std::vector<std::string> names;
  try {
    conditions_.List(names);
  } catch (const std::exception& e) {
    // Any names List added before it threw are still listed, and then the error is shown.
    for (const std::string& name : names) AddEntry(name);
    TMessageBoxes::Warning(this, e.what());
    return;
  }
  for (const std::string& name : names) AddEntry(name);
}

void TfrmCustomQueryBase::QueryItemClick(const std::string& name) {
  std::string condition;
  try {
    // When no condition comes back, filterSQL_ and the applied filter stay as they were.
    if (!conditions_.Condition(name, condition)) return;
  } catch (const std::exception& e) {
    // The host's lookup failed: shown as the workstation shows any error.
    TMessageBoxes::Warning(this, e.what());
    return;
  }
  // The condition is stored before ApplyFilter runs, so filterSQL_ already holds it during the
  // call.
  filterSQL_ = condition;
  ApplyFilter(filterSQL_);
}

void TfrmCustomQueryBase::btnCustomFilterClick() {
  try {
    conditions_.Edit();
  } catch (const std::exception& e) {
    TMessageBoxes::Warning(this, e.what());
    return;
  }
  // The list is rebuilt only when editing succeeded; after a failure it stays as it was.
  LoadQueries();
}

}  // namespace korva
