/*
 * Shows the portal, a frameless window with the package lists, counts, rankings and bar chart of
 * one region, together with its region chooser and full-screen chart. SetRegion stores a region's
 * ID and level and then changes the shown name; that text change starts cbb_CurrentDeptChange,
 * which asks RuvApi for one part after another and fills the widgets. The first region is the
 * user's own, chosen by a timer after the portal is activated. The size and rank calculations
 * stand apart in namespace uSite, free of widgets.
 */
#include "uSite.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSplitter>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QValueAxis>
#include <QWindow>

#include "CommonIntf.h"
#include "UApiIntf_Ruv.h"
#include "UBaseData.h"
#include "UnitFunctions.h"
#include "UnitFunctionsUi.h"
#include "UnitPreForms.h"
#include "uDataModule.h"
#include "uFieldKeys.h"
#include "uLoading.h"
#include "uProgramTitle.h"
#include "uShellGlobals.h"
#include "uShowText.h"
#include "uVars.h"
#include "unitMain.h"

using namespace uSite;

QPointer<TfrmSite> frmSite;
QPointer<TfrmSelectDept> frmSelectDept;
// Filled by LoadRegionalChart and read when the full-screen report is built, which draws the same
// figures without a request of its own.
lRegionalPacksInfo RegionalPacksInfo;

// ---- The GUI-free rules ---------------------------------------------------------------------

namespace uSite {

// The smallest unit the user belongs to wins: with SchoolID 12 and CountyID 4 the region is school
// 12 at level 3. Without a positive ID the result is empty, and SelectInitialRegion takes its
// level 0 as no region.
TRegion OwnRegion(const rUserDepts& d) {
  if (d.SchoolID > 0) return {d.SchoolID, 3, d.SchoolName};
  if (d.CountyID > 0) return {d.CountyID, 4, d.CountyName};
  if (d.CityID > 0) return {d.CityID, 5, d.CityName};
  return {};
}

// The tests run by precedence, not by position: "0110" gives 1, because the third and fourth
// digits are asked before the second. A text too short for a digit counts as not set, so an empty
// one gives -1 and showEvent keeps the button's caption.
int RuvButtonPicture(const QString& p) {
  auto on = [&](int i) { return p.size() > i && p.at(i) == QLatin1Char('1'); };
  if (on(0)) return 0;
  if (on(2) || on(3)) return 1;
  if (on(1)) return 2;
  return -1;
}

// FillChart cuts the fraction off and takes the rest as the number of places: 7.1 gives a city 7
// places in the portal, 11.1 gives 11 in full screen. A level under 3 gives 0, which means no
// fixed number.
double ChartAxisMaximum(int level, bool fullScreen) {
  if (level >= 5) return fullScreen ? 11.1 : 7.1;
  if (level == 4) return fullScreen ? 10.1 : 6.1;
  if (level == 3) return fullScreen ? 14.1 : 10.1;
  return 0;
}

// Moves the divisor on with each call and skips values that would change nothing. With 10 bars the
// calls give 5, 3, 2 and 1: divisor 4 gave 2 and divisor 5 would give 2 again, so the loop goes on
// to 6. The caller keeps divisor and lastVisible between the calls.
int WidenedBarCount(int bars, int& divisor, int lastVisible) {
  int n = 0;
  do {
    divisor = divisor < 1 ? 2 : divisor + 1;
    n = qMax(1, bars / divisor);
    // One bar cannot get fewer: the loop ends there even when one was already in view.
  } while (n == lastVisible && n > 1);
  return n;
}

// With 900 for the client, 100 for the banner and 4 for the splitter the upper half gets 400 - 2 =
// 398. A window lower than its banner gives 0, not a negative size.
int PortalUpperHeight(int clientHeight, int bannerHeight, int splitterHeight) {
  return qMax(0, (clientHeight - bannerHeight) / 2 - splitterHeight / 2);
}

TValueAxis ChartValueAxis(int largest) {
  // Whole steps of 1, 2 or 5 times a power of ten, at most about eight of them, up to a tick at or
  // above the largest value, with one step more when the largest bar would touch the top.
  int step = 1;
  // For 37 the steps 1 and 2 leave 37 and 18 whole steps, and 5 leaves 7, so 5 is taken. When 5 is
  // still too small, the scale becomes 10 and the next tries are 10, 20 and 50.
  for (int scale = 1; largest / step > 8; scale *= 10) {
    for (int m : {1, 2, 5}) {
      step = m * scale;
      if (largest / step <= 8) break;
    }
  }
  // Rounds up to a whole step: 37 with step 5 gives 40 and 9 ticks, the one at 0 included. A
  // largest value of 40 would touch its own top, so the axis goes to 45; a largest value of 0
  // gives an axis up to 1, not an empty range.
  int maximum = (largest + step - 1) / step * step;
  if (maximum == largest) maximum += step;
  return {maximum, maximum / step + 1};
}

// The added row is row 0, which FillPackGrid gives no height. The result is at most packages + 1,
// so the loop there can read packs.at(r - 1) without a check. With 20 packages and room for 8 rows
// it is 9.
int PackGridRows(int packages, int gridHeight) {
  return qMin(packages, qMax(0, gridHeight / kRowHeight)) + 1;
}

// Counts the caption row in: with room for 6 rows, 3 entries give 4 rows, and 10 entries give 6,
// the caption and the first 5. The caption row stays however low the grid is.
int TeacherRankingRows(int entries, int gridHeight) {
  const int n = gridHeight / kRowHeight;
  return entries < n - 1 ? entries + 1 : qMax(1, n);
}

// Empty for the places 1 to 3, where FillRanking draws a medal instead of a number. The value
// 99999 becomes a dash only in the school list; in a teacher list it shows as a number.
QString RankPlaceText(int rank, bool school) {
  if (school && rank == 99999) return QStringLiteral("-");
  if (rank > 3) return QString::number(rank);
  return QString();
}

}  // namespace uSite

namespace {

const QColor kAllColour(68, 102, 163);
const QColor kSharedColour(243, 156, 53);
const QColor kRankGreen(0, 128, 0);

// Medals of places 1 to 3 and the package icon, drawn rather than shipped.
QPixmap Medal(int place) {
  static const QColor colours[] = {QColor(232, 185, 35), QColor(170, 170, 180), QColor(196, 120, 60)};
  QPixmap pm(20, 20);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  // The index is held within the three colours, so a place outside 1 to 3 would borrow the nearest
  // one.
  p.setBrush(colours[qBound(0, place - 1, 2)]);
  p.setPen(Qt::NoPen);
  p.drawEllipse(1, 1, 18, 18);
  p.setPen(Qt::white);
  p.drawText(pm.rect(), Qt::AlignCenter, QString::number(place));
  return pm;
}

// The region chooser's pictures by share level: a city (5), a county (4), a school (3).
QPixmap LevelPicture(int level) {
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(kAllColour.darker(120), 1));
  if (level >= 5) {
    p.setBrush(kAllColour);
    p.drawRect(2, 6, 4, 9);
    p.drawRect(6, 2, 4, 13);
    p.drawRect(10, 8, 4, 7);
  } else if (level == 4) {
    p.setBrush(kSharedColour);
    p.drawRect(3, 4, 10, 11);
    p.setBrush(Qt::white);
    p.drawRect(5, 7, 2, 2);
    p.drawRect(9, 7, 2, 2);
  } else {
    p.setBrush(kRankGreen);
    p.drawPolygon(QPolygon({QPoint(1, 7), QPoint(8, 2), QPoint(15, 7)}));
    p.drawRect(3, 7, 10, 8);
  }
  return pm;
}

QPixmap PackIcon() {
  QPixmap pm(20, 20);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setBrush(kAllColour);
  p.setPen(Qt::NoPen);
  p.drawRoundedRect(3, 2, 14, 16, 2, 2);
  p.setBrush(Qt::white);
  p.drawRect(6, 5, 8, 2);
  p.drawRect(6, 9, 8, 2);
  return pm;
}

// The hidden headers leave row 0 to serve as the caption line of the rankings, which
// SetRankingHeader writes as ordinary cells. Without a vertical scroll bar the callers fit the
// number of rows to the viewport themselves.
QTableWidget* Grid(QWidget* parent, const char* name, int columns, bool scroll) {
  auto* g = new QTableWidget(parent);
  g->setObjectName(QLatin1String(name));
  g->setColumnCount(columns);
  g->horizontalHeader()->hide();
  g->verticalHeader()->hide();
  g->setEditTriggers(QAbstractItemView::NoEditTriggers);
  g->setSelectionBehavior(QAbstractItemView::SelectRows);
  g->setSelectionMode(QAbstractItemView::SingleSelection);
  g->setShowGrid(false);
  g->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  g->setVerticalScrollBarPolicy(scroll ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  g->verticalHeader()->setDefaultSectionSize(kRowHeight);
  return g;
}

QTableWidgetItem* Cell(const QString& text, Qt::Alignment align) {
  auto* item = new QTableWidgetItem(text);
  item->setTextAlignment(align | Qt::AlignVCenter);
  return item;
}

QLabel* Caption(QWidget* parent, const QString& text, const char* name = nullptr) {
  auto* l = new QLabel(text, parent);
  if (name) l->setObjectName(QLatin1String(name));
  QFont f = l->font();
  f.setBold(true);
  l->setFont(f);
  return l;
}

// Hands the two bar sets back through the pointers. They belong to the series and the chart
// belongs to the view, so the pointers are good only while the view lives. The shared set starts
// without a title because that depends on the region's level.
QChartView* NewChart(QWidget* parent, QBarSet** all, QBarSet** shared) {
  auto* chart = new QChart;
  auto* series = new QBarSeries(chart);
  *all = new QBarSet(kAllSeries, series);
  *shared = new QBarSet(QString(), series);
  (*all)->setColor(kAllColour);
  (*shared)->setColor(kSharedColour);
  series->append(*all);
  series->append(*shared);
  series->setLabelsVisible(true);
  chart->addSeries(series);
  auto* x = new QBarCategoryAxis(chart);
  auto* y = new QValueAxis(chart);
  y->setLabelFormat(QStringLiteral("%d"));
  chart->addAxis(x, Qt::AlignBottom);
  chart->addAxis(y, Qt::AlignLeft);
  // A series can be attached only to an axis its chart already has, and only once it is in that
  // chart itself; hence the order of these calls.
  series->attachAxis(x);
  series->attachAxis(y);
  chart->legend()->setAlignment(Qt::AlignTop);
  auto* view = new QChartView(chart, parent);
  view->setObjectName(QStringLiteral("chart_Regional"));
  view->setRenderHint(QPainter::Antialiasing);
  return view;
}

// The bars of the sub-regions; the axis shows the first ones that fit its end and the rest lie
// beyond it. Returns the axis end that was set (0 when the level leaves it as it was).
double FillChart(QChartView* view, QBarSet* all, QBarSet* shared, const lRegionalPacksInfo& info, int level,
                 bool fullScreen) {
  QChart* chart = view->chart();
  auto* x = qobject_cast<QBarCategoryAxis*>(chart->axes(Qt::Horizontal).value(0));
  auto* y = qobject_cast<QValueAxis*>(chart->axes(Qt::Vertical).value(0));
  // Old bars and categories go first: the loop below only appends, and a bar finds its label by
  // position.
  all->remove(0, all->count());
  shared->remove(0, shared->count());
  if (x) x->clear();
  QStringList labels;
  int top = 0;
  for (const rRegionalPacksInfo& r : info) {
    QString label;
    WrapTextLines(r.DeptName, 7, 20, label);
    // Axis labels take HTML: the name shows as it is written, one line per wrapped line.
    label = PlainToHtml(label);
    // The category axis needs distinct labels; two regions may wrap to the same text.
    while (labels.contains(label)) label += QChar(0x200B);
    labels << label;
    all->append(r.AllPacksCount);
    shared->append(r.SharedPacksCount);
    // Both series stand on one value axis, so its height follows the larger of the two counts over
    // all regions.
    top = qMax(top, qMax(r.AllPacksCount, r.SharedPacksCount));
  }
  const double end = ChartAxisMaximum(level, fullScreen);
  // The axis end fixes the room of every bar: empty places fill the axis up to its end, so a few
  // bars keep the width that many bars have.
  const int places = end > 0 ? int(end) : int(labels.size());
  // A blank place consists of zero-width spaces, more of them each time, because the axis accepts
  // no repeated category: 3 labels on 7 places get blanks of 4, 5, 6 and 7 characters.
  // BarCategories tells blanks from labels by this.
  QStringList categories = labels;
  while (categories.size() < places) categories << QString(categories.size() + 1, QChar(0x200B));
  if (x) x->append(categories);
  if (y) {
    const uSite::TValueAxis a = uSite::ChartValueAxis(top);
    y->setRange(0, a.Maximum);
    y->setTickCount(a.Ticks);
  }
  // After the padding there are at least as many categories as places, so the index is valid. With
  // 10 labels and 7 places the range ends at the seventh, and the other three stay outside it.
  if (end > 0 && x && !categories.isEmpty()) x->setRange(categories.first(), categories.at(places - 1));
  return end;
}

// A hidden chart button beside the others of its header.
QPushButton* HiddenChartButton(QWidget* parent, QBoxLayout* layout, const char* name, const QString& text) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QLatin1String(name));
  // A push button in a dialog is otherwise an auto-default one, and Enter could press it while it
  // is out of sight.
  b->setAutoDefault(false);
  b->hide();
  layout->addWidget(b);
  return b;
}

QToolButton* SmallButton(QWidget* parent, const char* name, const QString& hint) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QLatin1String(name));
  b->setToolTip(hint);
  b->setText(hint);
  b->setAutoRaise(true);
  return b;
}

}  // namespace

// ---- The portal -------------------------------------------------------------------------------

TfrmSite::TfrmSite(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmSite"));
  setWindowTitle(kCaption);
  // Without a frame there is no title bar: the banner's buttons minimise and close, and
  // eventFilter moves the window by the banner.
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  setMinimumSize(800, 600);

  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);

  // Banner.
  pnl_Banner = new QWidget(this);
  pnl_Banner->setObjectName(QStringLiteral("pnl_Banner"));
  pnl_Banner->setFixedHeight(100);
  img_Banner = new QLabel(pnl_Banner);
  img_Banner->setObjectName(QStringLiteral("img_Banner"));
  img_BannerRight = new QLabel(pnl_Banner);
  img_BannerRight->setObjectName(QStringLiteral("img_BannerRight"));
  // Stretched, because resizeEvent gives it whatever width the left picture leaves.
  img_BannerRight->setScaledContents(true);
  auto* bannerRow = new QHBoxLayout(pnl_Banner);
  bannerRow->addStretch();
  lbl_SwitchDept = new QLabel(QStringLiteral("切换区域"), pnl_Banner);
  cbb_CurrentDept = new QLineEdit(pnl_Banner);
  cbb_CurrentDept->setObjectName(QStringLiteral("cbb_CurrentDept"));
  // The user cannot type here, but setText still sends textChanged, and that signal is what loads
  // a region.
  cbb_CurrentDept->setReadOnly(true);
  cbb_CurrentDept->setFixedWidth(180);
  btn_DeptDrop = SmallButton(pnl_Banner, "btn_DeptDrop", QStringLiteral("▼"));
  // SmallButton uses its hint as text and tip alike; the arrow goes without a tip.
  btn_DeptDrop->setToolTip(QString());
  btnRuv = new QToolButton(pnl_Banner);
  btnRuv->setObjectName(QStringLiteral("btnRuv"));
  btnRuv->setText(QStringLiteral("进入备授课"));
  img_LoginOut = SmallButton(pnl_Banner, "img_LoginOut", QStringLiteral("注销"));
  img_Min = SmallButton(pnl_Banner, "img_Min", QStringLiteral("最小化"));
  img_Close = SmallButton(pnl_Banner, "img_Close", QStringLiteral("关闭"));
  for (QWidget* w : std::initializer_list<QWidget*>{lbl_SwitchDept, cbb_CurrentDept, btn_DeptDrop, btnRuv,
                                                    img_LoginOut, img_Min, img_Close})
    bannerRow->addWidget(w);
  root->addWidget(pnl_Banner);

  // Upper half: excellent, popular, counts and ranking.
  auto* upper = new QSplitter(Qt::Horizontal, this);
  upper->setObjectName(QStringLiteral("spl_Upper"));
  auto* choice = new QWidget(upper);
  auto* choiceLayout = new QVBoxLayout(choice);
  choiceLayout->addWidget(Caption(choice, QStringLiteral("精品备课包")));
  // Four columns: icon, name, grade with subject, and the package ID at zero width. The newest
  // list further down has no grade column, so its ID is in column 2; code that needs the ID takes
  // the last column.
  AdvGrid_ChoicePacksList = Grid(choice, "AdvGrid_ChoicePacksList", 4, false);
  choiceLayout->addWidget(AdvGrid_ChoicePacksList);
  auto* hot = new QWidget(upper);
  auto* hotLayout = new QVBoxLayout(hot);
  auto* hotHead = new QHBoxLayout;
  hotHead->addWidget(Caption(hot, QStringLiteral("热门备课包")));
  hotHead->addStretch();
  cbbIndex = new QComboBox(hot);
  cbbIndex->setObjectName(QStringLiteral("cbbIndex"));
  // The position of an entry plus 1 is sent as Index, so a change of this order changes which
  // ranking is asked for.
  cbbIndex->addItems(
      {QStringLiteral("收藏量"), QStringLiteral("浏览量"), QStringLiteral("评论量"), QStringLiteral("评分")});
  cbbIndex->setCurrentIndex(0);
  hotHead->addWidget(cbbIndex);
  hotLayout->addLayout(hotHead);
  AdvGrid_HotPacksList = Grid(hot, "AdvGrid_HotPacksList", 4, false);
  hotLayout->addWidget(AdvGrid_HotPacksList);
  auto* right = new QWidget(upper);
  right->setObjectName(QStringLiteral("pnl_Counts"));
  auto* rightLayout = new QVBoxLayout(right);
  lbl_UserCount = new QLabel(kUserCount, right);
  lbl_UserCount->setObjectName(QStringLiteral("lbl_UserCount"));
  lbl_SchoolCount = new QLabel(kSchoolCount, right);
  lbl_SchoolCount->setObjectName(QStringLiteral("lbl_SchoolCount"));
  lbl_SharedCount = new QLabel(kSharedCount, right);
  lbl_SharedCount->setObjectName(QStringLiteral("lbl_SharedCount"));
  lbl_ChoiceCount = new QLabel(kChoiceCount, right);
  lbl_ChoiceCount->setObjectName(QStringLiteral("lbl_ChoiceCount"));
  lbl_AllCount = new QLabel(kAllCount, right);
  lbl_AllCount->setObjectName(QStringLiteral("lbl_AllCount"));
  for (QLabel* l : {lbl_UserCount, lbl_SchoolCount, lbl_SharedCount, lbl_ChoiceCount, lbl_AllCount})
    rightLayout->addWidget(l);
  lbl_RankingCaption = Caption(right, kSchoolRanking, "lbl_RankingCaption");
  rightLayout->addWidget(lbl_RankingCaption);
  AdvGrid_Ranking = Grid(right, "AdvGrid_Ranking", 3, true);
  rightLayout->addWidget(AdvGrid_Ranking, 1);
  upper->addWidget(choice);
  upper->addWidget(hot);
  upper->addWidget(right);

  // Lower part: newest shared, the chart, the teacher ranking.
  spl_Lower = new QSplitter(Qt::Horizontal, this);
  spl_Lower->setObjectName(QStringLiteral("spl_Lower"));
  auto* newest = new QWidget(spl_Lower);
  auto* newestLayout = new QVBoxLayout(newest);
  newestLayout->addWidget(Caption(newest, QStringLiteral("最新共享备课包")));
  AdvGrid_NewSharedPacksList = Grid(newest, "AdvGrid_NewSharedPacksList", 3, false);
  newestLayout->addWidget(AdvGrid_NewSharedPacksList);
  auto* stat = new QWidget(spl_Lower);
  auto* statLayout = new QVBoxLayout(stat);
  auto* statHead = new QHBoxLayout;
  lbl_StatCaption = Caption(stat, QStringLiteral("各区县/学校数据统计"), "lbl_StatCaption");
  statHead->addWidget(lbl_StatCaption);
  statHead->addStretch();
  btn_FullScreen = new QPushButton(QStringLiteral("全屏查看"), stat);
  btn_FullScreen->setObjectName(QStringLiteral("btn_FullScreen"));
  statHead->addWidget(btn_FullScreen);
  btn_Max = HiddenChartButton(stat, statHead, "btn_Max", kWidenChart);
  btn_Restore = HiddenChartButton(stat, statHead, "btn_Restore", kRestoreChart);
  statLayout->addLayout(statHead);
  chart_Regional = NewChart(stat, &series_All, &series_Shared);
  // The chart and both buttons must exist by now: Attach connects them and sets their first state.
  ChartWidening.Attach(chart_Regional, btn_Max, btn_Restore);
  statLayout->addWidget(chart_Regional, 1);
  pnl_TeacherRanking = new QWidget(spl_Lower);
  pnl_TeacherRanking->setObjectName(QStringLiteral("pnl_TeacherRanking"));
  auto* teacherLayout = new QVBoxLayout(pnl_TeacherRanking);
  teacherLayout->addWidget(Caption(pnl_TeacherRanking, kTeacherRanking));
  AdvGrid_TeacherRanking = Grid(pnl_TeacherRanking, "AdvGrid_TeacherRanking", 3, false);
  teacherLayout->addWidget(AdvGrid_TeacherRanking, 1);
  spl_Lower->addWidget(newest);
  spl_Lower->addWidget(stat);
  spl_Lower->addWidget(pnl_TeacherRanking);

  auto* halves = new QSplitter(Qt::Vertical, this);
  halves->setObjectName(QStringLiteral("spl_Halves"));
  halves->addWidget(upper);
  halves->addWidget(spl_Lower);
  root->addWidget(halves, 1);

  // Started by event() when the portal is activated. The delay of a second lets the cleared portal
  // be painted before the requests, whose results are waited for in place.
  tmr_GetData = new QTimer(this);
  tmr_GetData->setObjectName(QStringLiteral("tmr_GetData"));
  tmr_GetData->setSingleShot(true);
  tmr_GetData->setInterval(1000);
  connect(tmr_GetData, &QTimer::timeout, this, [this] {
    tmr_GetData->stop();
    SelectInitialRegion();
  });

  connect(cbb_CurrentDept, &QLineEdit::textChanged, this, [this] { cbb_CurrentDeptChange(); });
  connect(btn_DeptDrop, &QToolButton::clicked, this, &TfrmSite::cbb_CurrentDeptRightButtonClick);
  // activated comes only from the user's choice, also for the entry already shown, so choosing it
  // again reloads the list; setCurrentIndex does not send it.
  connect(cbbIndex, &QComboBox::activated, this, [this] { cbbIndexChange(); });
  connect(btn_FullScreen, &QPushButton::clicked, this, &TfrmSite::btn_FullScreenClick);
  connect(btnRuv, &QToolButton::clicked, this, &TfrmSite::btnRuvClick);
  // Takes each visible top-level window down, not just the portal, so that an open chooser does
  // not stay behind.
  connect(img_Min, &QToolButton::clicked, this, [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible()) w->showMinimized();
  });
  connect(img_Close, &QToolButton::clicked, this, &QWidget::close);
  // Signing out is the main window's work; the portal only presses the button there.
  connect(img_LoginOut, &QToolButton::clicked, this, [] {
    if (frmMain && frmMain->btn_loginout) frmMain->btn_loginout->click();
  });
  for (QTableWidget* g : {AdvGrid_ChoicePacksList, AdvGrid_HotPacksList, AdvGrid_NewSharedPacksList})
    connect(g, &QTableWidget::cellDoubleClicked, this, [this, g](int row, int) { OpenPackage(g, row); });
  // The pictures lie on the panel and receive the mouse themselves, so they are watched as well as
  // the panel.
  for (QLabel* l : {img_Banner, img_BannerRight}) l->installEventFilter(this);
  pnl_Banner->installEventFilter(this);

  // The captions stand from the start: ClearPortal keeps row 0, so a ranking whose request fails
  // still shows them.
  SetRankingHeader(AdvGrid_Ranking, QStringLiteral("学校名称"));
  SetRankingHeader(AdvGrid_TeacherRanking, QStringLiteral("教师姓名"));
  // Comes after the banner's controls are made, because it raises them above the pictures.
  LoadBanner();
  SetPlainTextLabels(this);
}

TfrmSite::~TfrmSite() {
  // The chooser is a child that has the portal as its event filter. Deleting it here lets it go
  // while the portal's own members still exist, not later in the base destructor.
  if (chooser_) delete chooser_.data();
}

void TfrmSite::LoadBanner() {
  const QString dir = AppDir + QStringLiteral("Images/");
  const QString left = dir + QStringLiteral("Banner.gif");
  const QString right = dir + QStringLiteral("BannerRight.gif");
  // Both pictures or neither: when one is missing the pixmaps stay null, and resizeEvent then
  // gives the left label no width.
  if (!QFile::exists(left) || !QFile::exists(right)) {
    MsgError(kNoPicture + left);
    return;
  }
  QPixmap l(left), r(right);
  img_Banner->setPixmap(l);
  img_Banner->setGeometry(0, 0, l.width(), 100);
  img_BannerRight->setPixmap(r);
  // The pictures are placed by geometry, not by the layout, and overlap the controls; without this
  // stacking they could cover the buttons.
  img_Banner->lower();
  img_BannerRight->lower();
  for (QWidget* w : std::initializer_list<QWidget*>{lbl_SwitchDept, cbb_CurrentDept, btn_DeptDrop, btnRuv,
                                                    img_LoginOut, img_Min, img_Close})
    w->raise();
}

void TfrmSite::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The left picture keeps its own width and the right one takes the rest: in a banner 1920 wide a
  // left picture of 700 leaves 1220.
  const int left = img_Banner->pixmap().isNull() ? 0 : img_Banner->pixmap().width();
  img_Banner->setGeometry(0, 0, left, pnl_Banner->height());
  img_BannerRight->setGeometry(left, 0, qMax(0, pnl_Banner->width() - left), pnl_Banner->height());
  // The splitter is no member, so it is found by the name the constructor gave it. A resize sets
  // both halves anew, which also undoes a split the user has dragged.
  if (auto* halves = findChild<QSplitter*>(QStringLiteral("spl_Halves"))) {
    const int upper = uSite::PortalUpperHeight(height(), pnl_Banner->height(), halves->handleWidth());
    halves->setSizes({upper, qMax(0, halves->height() - halves->handleWidth() - upper)});
  }
  FitColumns();
}

// The name column takes what the other columns leave.
void TfrmSite::FitColumns() {
  for (QTableWidget* g : {AdvGrid_ChoicePacksList, AdvGrid_HotPacksList}) {
    g->setColumnWidth(0, 32);
    g->setColumnWidth(2, 110);
    // Width 0 keeps the ID in the grid but out of sight; OpenPackage reads it from there.
    g->setColumnWidth(3, 0);
    // A viewport of 400 leaves 400 - 32 - 110 = 258 for the name; a very narrow one gives 0
    // instead of a negative width.
    g->setColumnWidth(1, qMax(0, g->viewport()->width() - 32 - 110));
  }
  AdvGrid_NewSharedPacksList->setColumnWidth(0, 32);
  AdvGrid_NewSharedPacksList->setColumnWidth(2, 0);
  AdvGrid_NewSharedPacksList->setColumnWidth(1,
                                             qMax(0, AdvGrid_NewSharedPacksList->viewport()->width() - 32));
  for (QTableWidget* g : {AdvGrid_Ranking, AdvGrid_TeacherRanking}) {
    g->setColumnWidth(0, 28);
    g->setColumnWidth(2, 80);
    g->setColumnWidth(1, qMax(0, g->viewport()->width() - 28 - 80));
  }
}

void TfrmSite::PlaceOverWorkArea() {
  // The available geometry leaves out the task bar, which a frameless window would cover if it
  // took the whole screen.
  if (QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen())
    setGeometry(s->availableGeometry());
}

void TfrmSite::showEvent(QShowEvent* event) {
  // The figures of the last showing go at once, since the new ones come only after the timer and
  // may be for another user.
  ClearPortal();
  const int picture = RuvButtonPicture(CurRuvUser.UserPower);
  // Picture 1 is an administrator's (the main window opens the user management), picture 2 a
  // reviewer's.
  static const QString texts[] = {QStringLiteral("进入备授课"), QStringLiteral("进入用户管理"),
                                  QStringLiteral("进入审核管理")};
  // Without a recognised role the button keeps the text it has.
  if (picture >= 0) btnRuv->setText(texts[picture]);
  // The portal and the main window take turns: btnRuvClick hides this one and shows the other.
  if (frmMain && frmMain->isVisible()) frmMain->hide();
  // Read by event(), which clears it when it starts the timer; activating the window again within
  // the same showing loads nothing.
  bShow = true;
  QWidget::showEvent(event);
}

bool TfrmSite::event(QEvent* e) {
  if (e->type() == QEvent::WindowActivate ||
      (e->type() == QEvent::Show && QGuiApplication::platformName() == QLatin1String("offscreen"))) {
    // Activation: over the work area again, and the data once per showing. The offscreen
    // platform never activates a window, so a showing counts as its activation there.
    PlaceOverWorkArea();
    if (bShow) {
      bShow = false;
      tmr_GetData->start();
    }
  }
  // The native window is there only once the portal is being shown, so the constructor could not
  // install this filter; the flag keeps it to one installation.
  if (e->type() == QEvent::Show && !windowWatched_ && windowHandle()) {
    // Presses into the portal are seen on its window, before whichever of its widgets takes them.
    windowHandle()->installEventFilter(this);
    windowWatched_ = true;
  }
  if (e->type() == QEvent::WindowActivate && chooser_ && chooser_->isVisible()) {
    // Activated while the chooser stands open: a box over the chooser answered, the task bar, or
    // a click into the portal. A window manager activates on a click before the press reaches the
    // portal, so the activation cannot tell a click; the press closes the chooser when it comes
    // (eventFilter), and until then the user goes on typing in the chooser.
    QTimer::singleShot(0, chooser_, [chooser = chooser_] {
      // This runs after the activation has been dealt with; by then a press may have closed the
      // chooser, or it may be deleted, so both are checked again.
      if (!chooser || !chooser->isVisible()) return;
      chooser->raise();
      chooser->activateWindow();
    });
  }
  // The base call passes the event on to showEvent, closeEvent and the other handlers, so it must
  // run whatever was done above.
  return QWidget::event(e);
}

bool TfrmSite::eventFilter(QObject* watched, QEvent* event) {
  if (watched == windowHandle() && event->type() == QEvent::MouseButtonPress && chooser_ &&
      chooser_->isVisible()) {
    // A click into the portal puts the chooser away, and the portal keeps the keyboard it was
    // clicked for. A press on the drop button is left to its click, which closes the chooser too.
    const auto* me = static_cast<QMouseEvent*>(event);
    const QPoint at = btn_DeptDrop->mapFrom(this, me->position().toPoint());
    // Closing at the press would clear dropOpen_, and the click that follows would then open the
    // chooser again.
    if (!btn_DeptDrop->isVisible() || !btn_DeptDrop->rect().contains(at)) {
      CloseChooser();
      activateWindow();
    }
  }
  // Escape hides the chooser without CloseChooser, so the flag is cleared here too. Left set, it
  // would make the next press of the drop button close a hidden chooser instead of opening it.
  if (watched == chooser_ && event->type() == QEvent::Hide) dropOpen_ = false;
  if (watched == img_Banner || watched == img_BannerRight || watched == pnl_Banner) {
    if (event->type() == QEvent::MouseButtonDblClick) {
      PlaceOverWorkArea();
      return true;
    }
    // A press on the banner drags the window. The window manager's move starts once the mouse
    // moves with the button held: started at the press itself, a click that is over before the
    // window manager takes the move on would leave it moving the window (and holding the mouse and
    // the keyboard) after the button is up.
    if (event->type() == QEvent::MouseButtonPress) {
      const auto* me = static_cast<QMouseEvent*>(event);
      // Only the left button arms the drag. The point is in screen coordinates, so it means the
      // same for each of the three watched widgets.
      if (me->button() == Qt::LeftButton) bannerPress_ = me->globalPosition().toPoint();
      return true;
    }
    if (event->type() == QEvent::MouseButtonRelease) bannerPress_.reset();
    if (event->type() == QEvent::MouseMove && bannerPress_ && windowHandle()) {
      const auto* me = static_cast<QMouseEvent*>(event);
      // A move without the button held means the release did not arrive here; the stale press is
      // dropped, so that a mere pointer movement cannot start a drag.
      if (!(me->buttons() & Qt::LeftButton)) {
        bannerPress_.reset();
      } else if ((me->globalPosition().toPoint() - *bannerPress_).manhattanLength() >=
                 QApplication::startDragDistance()) {
        // Dropped before the move begins, so one press starts one move. The distance counts across
        // plus down: with a drag distance of 10, 6 to the right and 4 down are enough.
        bannerPress_.reset();
        windowHandle()->startSystemMove();
      }
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TfrmSite::closeEvent(QCloseEvent* event) {
  if (!MsgBoxOkCancel(kAskExit, ProgramTitle())) {
    event->ignore();
    return;
  }
  event->accept();
  // The portal is the main form: closing it ends the program.
  if (ShellTerminate) ShellTerminate();
}

void TfrmSite::SetRegion(qint64 id, const QString& level, const QString& name) {
  // The ID and the level must be stored before the text is set: setText sends textChanged at once,
  // and cbb_CurrentDeptChange reads both fields during that call. The other way round, the new
  // name would load the old region.
  regionID_ = id;
  regionLevel_ = level;
  cbb_CurrentDept->setText(name);
}

void TfrmSite::SelectInitialRegion() {
  const TRegion own = OwnRegion(CurRuvUser.UserDepts);
  // A user without a school, county or city gets no requests, and the portal stays empty until a
  // region is chosen.
  if (own.Level == 0) return;
  const QString oldText = cbb_CurrentDept->text();
  SetRegion(own.ID, QString::number(own.Level), own.Name);
  // The same text brings no change event: the same region is reloaded all the same.
  if (oldText == own.Name) cbb_CurrentDeptChange();
}

void TfrmSite::ClearPortal() {
  for (QTableWidget* g : {AdvGrid_ChoicePacksList, AdvGrid_HotPacksList, AdvGrid_NewSharedPacksList}) {
    g->clearSelection();
    // The package lists lose their rows entirely, while the rankings below keep row 0 with its
    // captions.
    g->setRowCount(0);
    // repaint draws now and does not wait for the event loop, which gets no turn while the
    // requests of a region change are running.
    g->repaint();
  }
  for (QTableWidget* g : {AdvGrid_Ranking, AdvGrid_TeacherRanking}) {
    g->clearSelection();
    g->setRowCount(1);
    g->repaint();
  }
  series_All->remove(0, series_All->count());
  series_Shared->remove(0, series_Shared->count());
  lbl_UserCount->setText(kUserCount);
  lbl_SchoolCount->setText(kSchoolCount);
  lbl_SharedCount->setText(kSharedCount);
  lbl_ChoiceCount->setText(kChoiceCount);
  lbl_AllCount->setText(kAllCount);
}

void TfrmSite::cbb_CurrentDeptChange() {
  ClearPortal();
  rSiteParam p;
  p.ShareLevel = regionLevel_.toInt();
  p.DeptID = regionID_;
  p.TopCount = kTopCount;
  // Stays up during the requests. Each Load method reports its own failure and returns, so one
  // failed part does not stop the others and CloseLoading is still reached.
  ShowLoading(kLoading);
  LoadChoicePacks(p);
  // Positions in the box start at 0 and Index at 1, so the first entry sends 1. The value stays in
  // p for the later requests.
  p.Index = cbbIndex->currentIndex() + 1;
  LoadHotPacks(p);
  LoadNewSharedPacks(p);
  LoadSiteBaseInfo(p);
  if (p.ShareLevel >= 5) {
    lbl_StatCaption->setText(QStringLiteral("各区县数据统计"));
    lbl_RankingCaption->setText(kSchoolRanking);
    // The title is also kept in a member for the full-screen chart, which has a bar set of its
    // own.
    sharedSeriesTitle_ = QStringLiteral("市共享量");
    series_Shared->setLabel(sharedSeriesTitle_);
    LoadSchoolRanking(p);
  } else if (p.ShareLevel == 4) {
    sharedSeriesTitle_ = QStringLiteral("市、区县共享量");
    series_Shared->setLabel(sharedSeriesTitle_);
    lbl_StatCaption->setText(QStringLiteral("学校数据统计"));
    lbl_RankingCaption->setText(kSchoolRanking);
    LoadSchoolRanking(p);
  } else if (p.ShareLevel == 3) {
    // A school has no school ranking: LoadTeacherRanking puts the teachers into that grid instead,
    // hence the caption, and the separate teacher panel is hidden at the end.
    sharedSeriesTitle_ = QStringLiteral("市、区县、校共享量");
    series_Shared->setLabel(sharedSeriesTitle_);
    lbl_StatCaption->setText(QStringLiteral("各教师数据统计"));
    lbl_RankingCaption->setText(kTeacherRanking);
  }
  LoadTeacherRanking(p);
  LoadRegionalChart(p);
  pnl_TeacherRanking->setVisible(p.ShareLevel != 3);
  CloseLoading();
}

// Reloads the popular list alone. The old rows stay until the answer is in, and they remain if the
// request fails.
void TfrmSite::cbbIndexChange() {
  rSiteParam p;
  p.ShareLevel = regionLevel_.toInt();
  p.DeptID = regionID_;
  p.TopCount = kTopCount;
  p.Index = cbbIndex->currentIndex() + 1;
  LoadHotPacks(p);
}

void TfrmSite::FillPackGrid(QTableWidget* grid, const lPackListResult& packs, bool gradeColumn) {
  // Comes first, because the names below are shortened to the current width of column 1.
  FitColumns();
  const int rows = PackGridRows(int(packs.size()), grid->viewport()->height());
  // Nothing is painted between the clearing and the last row, so a half-filled grid does not show.
  // Any new way out of this method has to turn the updates on again.
  grid->setUpdatesEnabled(false);
  grid->clearSelection();
  grid->clearContents();
  grid->setRowCount(rows);
  // Row 0 has no height and no cells; the packages start at row 1, so row r shows packs.at(r - 1).
  grid->setRowHeight(0, 0);
  const int idColumn = grid->columnCount() - 1;
  const int nameWidth = grid->columnWidth(1);
  // Made at the first call and not at program start, because a pixmap needs the application
  // object.
  static const QPixmap icon = PackIcon();
  for (int r = 1; r < rows; ++r) {
    const rPackListResult& p = packs.at(r - 1);
    grid->setRowHeight(r, kRowHeight);
    auto* pic = Cell(QString(), Qt::AlignCenter);
    pic->setData(Qt::DecorationRole, icon);
    grid->setItem(r, 0, pic);
    QString name;
    FitTextToWidth(p.PackName, grid->font().family(), grid->font().pointSize(), nameWidth, grid, name);
    auto* nameCell = Cell(name, Qt::AlignLeft);
    // The cell may hold a shortened name; the tip keeps the whole one.
    nameCell->setToolTip(PlainTipText(p.PackName));
    grid->setItem(r, 1, nameCell);
    // In the three-column grid column 2 is the ID, so no grade may be written there.
    if (gradeColumn)
      grid->setItem(
          r, 2,
          Cell(GradeNameByID(GradeList, p.GradeID, false) + SubjectNameByID(SubjectList, p.SubjectID, false),
               Qt::AlignCenter));
    grid->setItem(r, idColumn, Cell(QString::number(p.PackID), Qt::AlignLeft));
  }
  grid->setUpdatesEnabled(true);
}

void TfrmSite::LoadChoicePacks(const rSiteParam& p) {
  lPackListResult list;
  QString error;
  // On failure the grid stays as it is, which after a change of region means empty, since
  // ClearPortal ran first.
  if (!RuvApi.GetChoicePacksList(p, list, error)) {
    MsgError(kChoiceFailed);
    return;
  }
  FillPackGrid(AdvGrid_ChoicePacksList, list, true);
}

void TfrmSite::LoadHotPacks(const rSiteParam& p) {
  lPackListResult list;
  QString error;
  if (!RuvApi.GetHotPacksList(p, list, error)) {
    MsgError(kHotFailed);
    return;
  }
  FillPackGrid(AdvGrid_HotPacksList, list, true);
}

void TfrmSite::LoadNewSharedPacks(const rSiteParam& p) {
  lPackListResult list;
  QString error;
  if (!RuvApi.GetNewSharedPacksList(p, list, error)) {
    MsgError(kNewSharedFailed);
    return;
  }
  FillPackGrid(AdvGrid_NewSharedPacksList, list, false);
}

void TfrmSite::LoadSiteBaseInfo(const rSiteParam& p) {
  // The numbers are appended to the labels' present text, so the bare captions must come back
  // first; otherwise a count of 12 followed by one of 15 would read 1215.
  lbl_UserCount->setText(kUserCount);
  lbl_SchoolCount->setText(kSchoolCount);
  if (p.ShareLevel >= 5) {
    lbl_SchoolCount->setVisible(true);
    lbl_SharedCount->setText(kSharedCity);
  } else if (p.ShareLevel == 4) {
    lbl_SchoolCount->setVisible(true);
    lbl_SharedCount->setText(kSharedCounty);
  } else if (p.ShareLevel == 3) {
    // A single school has no number of schools to show; the two branches above make the label
    // visible again for a county or a city.
    lbl_SchoolCount->setVisible(false);
    lbl_SharedCount->setText(kSharedSchool);
  }
  lbl_ChoiceCount->setText(kChoiceCount);
  lbl_AllCount->setText(kAllCount);
  rSiteBaseInfo info;
  QString error;
  // After a failure the labels keep their captions without numbers.
  if (!RuvApi.GetSiteBaseInfo(p, info, error)) {
    MsgError(kBaseInfoFailed);
    return;
  }
  lbl_UserCount->setText(lbl_UserCount->text() + QString::number(info.UserCount));
  lbl_SchoolCount->setText(lbl_SchoolCount->text() + QString::number(info.SchoolCount));
  lbl_SharedCount->setText(lbl_SharedCount->text() + QString::number(info.SharedPacksCount));
  lbl_ChoiceCount->setText(lbl_ChoiceCount->text() + QString::number(info.ChoicePacksCount));
  lbl_AllCount->setText(lbl_AllCount->text() + QString::number(info.AllPacksCount));
}

void TfrmSite::SetRankingHeader(QTableWidget* grid, const QString& nameCaption) {
  // setItem puts nothing into a row that does not exist, so the caption row is made first.
  if (grid->rowCount() < 1) grid->setRowCount(1);
  grid->setRowHeight(0, kRowHeight);
  grid->setItem(0, 1, Cell(nameCaption, Qt::AlignCenter));
  grid->setItem(0, 2, Cell(QStringLiteral("共享备课包数"), Qt::AlignCenter));
}

void TfrmSite::FillRanking(QTableWidget* grid, const lRankListResult& list, bool school, int rows) {
  FitColumns();
  grid->setUpdatesEnabled(false);
  grid->clearContents();
  grid->setRowCount(rows);
  // clearContents has deleted the caption cells too, so they are written anew.
  SetRankingHeader(grid, school ? QStringLiteral("学校名称") : QStringLiteral("教师姓名"));
  // Bounded by both counts: rows is the caller's choice and may be smaller than the list.
  for (int r = 1; r < rows && r - 1 < list.size(); ++r) {
    const rRankListResult& e = list.at(r - 1);
    grid->setRowHeight(r, kRowHeight);
    const QString place = RankPlaceText(e.Rank, school);
    auto* placeCell = Cell(place, Qt::AlignCenter);
    // A text here is a place from 4 on or the dash. An empty one is either a place from 1 to 3,
    // which gets its medal, or a rank under 1, which gets nothing.
    if (!place.isEmpty()) {
      QFont f = grid->font();
      f.setBold(true);
      placeCell->setFont(f);
      if (place != QLatin1String("-")) placeCell->setForeground(kRankGreen);
    } else if (e.Rank >= 1) {
      placeCell->setData(Qt::DecorationRole, Medal(e.Rank));
    }
    grid->setItem(r, 0, placeCell);
    grid->setItem(r, 1, Cell(e.Name, Qt::AlignLeft));
    grid->setItem(r, 2, Cell(QString::number(e.SharedPacksCount), Qt::AlignRight));
  }
  grid->setUpdatesEnabled(true);
}

void TfrmSite::LoadSchoolRanking(const rSiteParam& p) {
  lRankListResult list;
  QString error;
  if (!RuvApi.GetSchoolRankingList(p, list, error)) {
    MsgError(kSchoolRankingFailed);
    return;
  }
  // One row for each entry and one for the captions, without regard to the height, because this
  // grid can scroll.
  FillRanking(AdvGrid_Ranking, list, true, int(list.size()) + 1);
}

void TfrmSite::LoadTeacherRanking(const rSiteParam& p) {
  lRankListResult list;
  QString error;
  if (!RuvApi.GetTeacherRankingList(p, list, error)) {
    MsgError(kTeacherRankingFailed);
    return;
  }
  // Under level 4 the teachers take the grid of the school ranking, because their own panel is
  // hidden for a school. The number of rows is measured on the grid that was picked.
  QTableWidget* grid = p.ShareLevel < 4 ? AdvGrid_Ranking : AdvGrid_TeacherRanking;
  FillRanking(grid, list, false, TeacherRankingRows(int(list.size()), grid->viewport()->height()));
}

void TfrmSite::LoadRegionalChart(const rSiteParam& p) {
  // New bars start unwidened: a divisor left from the last region would make the first click skip
  // steps.
  ChartWidening.Reset();
  series_All->remove(0, series_All->count());
  series_Shared->remove(0, series_Shared->count());
  lRegionalPacksInfo info;
  QString error;
  if (!RuvApi.GetRegionalPacksInfo(p, info, error)) {
    MsgError(kChartFailed);
    return;
  }
  RegionalPacksInfo = info;
  const double end =
      FillChart(chart_Regional, series_All, series_Shared, RegionalPacksInfo, p.ShareLevel, false);
  // An end of 0 means the level sets none, and the last one is kept.
  if (end > 0) chartMax_ = end;
}

void TfrmSite::OpenPackage(QTableWidget* grid, int row) {
  if (row < 0) return;
  // The ID is the text of the last column. Row 0 has no cells, so ok stays false and nothing
  // opens; a text that is no number ends the same way.
  const QTableWidgetItem* idCell = grid->item(row, grid->columnCount() - 1);
  bool ok = false;
  const qint64 id = idCell ? idCell->text().trimmed().toLongLong(&ok) : 0;
  if (!ok) return;
  if (!frmPreTaskInfo) frmPreTaskInfo = new TfrmPreTaskInfo;
  // What the dialog is to show must be set before exec, which returns only when it is closed.
  frmPreTaskInfo->lblTaskState->setText(QStringLiteral("任务进展状态：已完成"));
  frmPreTaskInfo->btnExportPacks->show();
  frmPreTaskInfo->btnLoadPacks->hide();
  frmPreTaskInfo->OptState = sBrowse;
  frmPreTaskInfo->CurrentTaskID = id;
  AttachToOpener(frmPreTaskInfo, this);
  frmPreTaskInfo->exec();
  // The pointer is copied before clear() makes the global forget the dialog; the next package then
  // gets a fresh one.
  TfrmPreTaskInfo* dlg = frmPreTaskInfo.data();
  frmPreTaskInfo.clear();
  delete dlg;
}

void TfrmSite::btn_FullScreenClick() {
  // The dialog is modal and lives on the stack, so it is gone when exec returns. The captions and
  // the level are handed over here, the figures come from RegionalPacksInfo.
  TfrmRegionalPacksReport report(lbl_StatCaption->text(), sharedSeriesTitle_, regionLevel_.toInt(), this);
  report.exec();
}

void TfrmSite::btnRuvClick() {
  hide();
  if (!frmMain) return;
  frmMain->move(0, 0);
  frmMain->setWindowState(frmMain->windowState() | Qt::WindowMaximized);
  if (frmMain->isVisible())
    frmMain->raise();
  else
    frmMain->showMaximized();
}

void TfrmSite::cbb_CurrentDeptRightButtonClick() {
  if (dropOpen_) {
    CloseChooser();
    return;
  }
  dropOpen_ = true;
  // Made at the first press and then kept, so the tree it has loaded serves the later openings.
  if (!chooser_) {
    chooser_ = new TfrmSelectDept(this);
    frmSelectDept = chooser_;
    // However the chooser goes (Escape, a choice, a click into the portal), the next press of the
    // drop button opens it again.
    chooser_->installEventFilter(this);
  }
  // The right edges meet: with the field ending at x 900 and a chooser 361 wide, the chooser's
  // left edge is at 539.
  const QPoint below =
      cbb_CurrentDept->mapToGlobal(QPoint(cbb_CurrentDept->width(), cbb_CurrentDept->height()));
  chooser_->move(below.x() - chooser_->width(), below.y());
  chooser_->show();
  // Opened to be typed into: the chooser takes the keyboard at once, not at the user's first click.
  chooser_->raise();
  chooser_->activateWindow();
}

void TfrmSite::CloseChooser() {
  dropOpen_ = false;
  // There is no chooser before the first press of the drop button.
  if (chooser_) chooser_->hide();
}

// ---- The region chooser ------------------------------------------------------------------------

TfrmSelectDept::TfrmSelectDept(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("frmSelectDept"));
  // A drop-down chooser: Escape puts it away without a choice, as a click elsewhere does.
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this, this, &QWidget::hide);
  // Escape works while the keyboard is in the chooser or in one of its children, such as the name
  // field.
  escape->setContext(Qt::WidgetWithChildrenShortcut);
  setWindowTitle(QStringLiteral("选择区域"));
  resize(361, 271);
  auto* layout = new QVBoxLayout(this);
  auto* search = new QHBoxLayout;
  edt_DeptName = new QLineEdit(this);
  edt_DeptName->setObjectName(QStringLiteral("edt_DeptName"));
  btn_Query = new QPushButton(QStringLiteral("查询"), this);
  btn_Query->setObjectName(QStringLiteral("btn_Query"));
  btn_Clear = new QPushButton(QStringLiteral("清空"), this);
  btn_Clear->setObjectName(QStringLiteral("btn_Clear"));
  search->addWidget(edt_DeptName, 1);
  search->addWidget(btn_Query);
  search->addWidget(btn_Clear);
  layout->addLayout(search);
  pages = new QStackedWidget(this);
  tv_DeptTree = new QTreeWidget(pages);
  tv_DeptTree->setObjectName(QStringLiteral("tv_DeptTree"));
  tv_DeptTree->setHeaderHidden(true);
  grid_Query = new QTableWidget(pages);
  grid_Query->setObjectName(QStringLiteral("grid_Query"));
  // The columns are used by position: 0 the ID, 1 the name, 2 the level. QueryDeptName fills them
  // in this order and the double click below reads them so.
  grid_Query->setColumnCount(3);
  grid_Query->setHorizontalHeaderLabels(
      {QStringLiteral("DeptID"), QStringLiteral("DeptName"), QStringLiteral("ShareLevel")});
  grid_Query->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_Query->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid_Query->setSelectionMode(QAbstractItemView::SingleSelection);
  pages->addWidget(tv_DeptTree);
  pages->addWidget(grid_Query);
  layout->addWidget(pages, 1);

  connect(btn_Query, &QPushButton::clicked, this, &TfrmSelectDept::btn_QueryClick);
  connect(edt_DeptName, &QLineEdit::returnPressed, this, &TfrmSelectDept::btn_QueryClick);
  connect(btn_Clear, &QPushButton::clicked, this, &TfrmSelectDept::btn_ClearClick);
  connect(tv_DeptTree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
    if (!item) return;
    // GetDeptList stores the ID in Qt::UserRole and the level in the role after it.
    Choose(item->data(0, Qt::UserRole).toLongLong(), item->data(0, Qt::UserRole + 1).toInt(), item->text(0));
  });
  connect(grid_Query, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
    if (row < 0 || !grid_Query->item(row, 0)) return;
    Choose(grid_Query->item(row, 0)->text().toLongLong(), grid_Query->item(row, 2)->text().toInt(),
           grid_Query->item(row, 1)->text());
  });
  // The mouse presses of an item view arrive at its viewport, not at the view itself.
  tv_DeptTree->viewport()->installEventFilter(this);
  SetPlainTextLabels(this);
}

void TfrmSelectDept::showEvent(QShowEvent* event) {
  edt_DeptName->clear();
  btn_Clear->setEnabled(false);
  edt_DeptName->setFocus();
  pages->setCurrentWidget(tv_DeptTree);
  // The tree is read once; a failed read leaves the flag false, so the next opening tries again.
  if (!treeLoaded_) treeLoaded_ = GetDeptList();
  if (tv_DeptTree->topLevelItemCount() > 0) {
    tv_DeptTree->collapseAll();
    tv_DeptTree->topLevelItem(0)->setExpanded(true);
  }
  tv_DeptTree->setFocus();
  QWidget::showEvent(event);
}

bool TfrmSelectDept::GetDeptList() {
  try {
    // Thrown so that a missing connection takes the same way out as a failed query: one message
    // and false.
    if (!DataModuleMain || !DataModuleMain->Connected()) throw EDatabaseError(0, kNoLocalDatabase);
    TQuery q;
    DataModuleMain->QuerySQL(q, QStringLiteral("select * from CityCountySchoolList"));
    struct TNode {
      qint64 id, parent;
      int level;
      QString name;
    };
    // All rows are read and get their items before any are linked, because a row may name a parent
    // that comes later.
    QList<TNode> nodes;
    for (; !q.Eof(); q.Next())
      nodes.append({q.FieldByName(QStringLiteral("DeptID")).AsLargeInt(),
                    q.FieldByName(QStringLiteral("ParentId")).AsLargeInt(),
                    q.FieldByName(QStringLiteral("ShareLevel")).AsInteger(),
                    q.FieldByName(QStringLiteral("DeptName")).AsString()});
    // Cleared only after the rows are in, so a failing query leaves the old tree in place.
    tv_DeptTree->clear();
    QHash<qint64, QTreeWidgetItem*> items;
    for (const TNode& n : nodes) {
      auto* item = new QTreeWidgetItem({n.name});
      item->setData(0, Qt::UserRole, n.id);
      item->setData(0, Qt::UserRole + 1, n.level);
      item->setIcon(0, LevelPicture(n.level));
      items.insert(n.id, item);
    }
    // A parent chain that loops back (bad rows) hangs at the top instead.
    auto descends = [&](qint64 from, qint64 ancestor) {
      for (int guard = 0; guard <= nodes.size() && from != 0; ++guard) {
        if (from == ancestor) return true;
        auto it = std::find_if(nodes.begin(), nodes.end(), [&](const TNode& x) { return x.id == from; });
        if (it == nodes.end()) return false;
        from = it->parent;
      }
      return true;
    };
    for (const TNode& n : nodes) {
      QTreeWidgetItem* item = items.value(n.id);
      if (item->parent() || item->treeWidget()) continue;  // a repeated ID
      // A parent that is not among the rows gives null here, and the item then goes to the top
      // level.
      QTreeWidgetItem* parent = items.value(n.parent);
      if (parent && !descends(n.parent, n.id))
        parent->addChild(item);
      else
        tv_DeptTree->addTopLevelItem(item);
    }
    return true;
  } catch (const EDatabaseError&) {
    MsgError(kDeptQueryFailed);
    return false;
  }
}

bool TfrmSelectDept::QueryDeptName(const QString& words) {
  try {
    if (!DataModuleMain || !DataModuleMain->Connected()) throw EDatabaseError(0, kNoLocalDatabase);
    TQuery q;
    // The words are passed as a bound value, so a quote in them does not end the SQL text. Under
    // the escape clause a backslash makes the next character of the pattern literal.
    DataModuleMain->QuerySQL(
        q,
        QStringLiteral("select DeptID,DeptName,ShareLevel from CityCountySchoolList where "
                       "DeptName like :words escape '\\'"),
        {{QStringLiteral("words"), QStringLiteral("%") + LikeContains(words) + QStringLiteral("%")}});
    QList<QStringList> rows;
    for (; !q.Eof(); q.Next())
      rows.append({q.FieldByName(QStringLiteral("DeptID")).AsString(),
                   q.FieldByName(QStringLiteral("DeptName")).AsString(),
                   q.FieldByName(QStringLiteral("ShareLevel")).AsString()});
    // setItem needs existing rows, so the count is set first; a shorter result drops the surplus
    // rows of the last query.
    grid_Query->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r)
      for (int c = 0; c < 3; ++c) grid_Query->setItem(r, c, new QTableWidgetItem(rows[r][c]));
    return true;
  } catch (const EDatabaseError&) {
    MsgError(kDeptQueryFailed);
    return false;
  }
}

void TfrmSelectDept::btn_QueryClick() {
  const QString words = edt_DeptName->text().trimmed();
  // Without this check an empty word would become a pattern of two percent signs, which matches
  // any name.
  if (words.isEmpty()) {
    MsgInfo(kNeedDeptName);
    edt_DeptName->setFocus();
    return;
  }
  // After a failure the page stays as it was; QueryDeptName has already shown the message.
  if (QueryDeptName(words)) {
    pages->setCurrentWidget(grid_Query);
    btn_Clear->setEnabled(true);
  }
}

void TfrmSelectDept::btn_ClearClick() {
  edt_DeptName->clear();
  // The found rows stay in the hidden grid until the next query replaces them.
  pages->setCurrentWidget(tv_DeptTree);
  btn_Clear->setEnabled(false);
  edt_DeptName->setFocus();
}

void TfrmSelectDept::Choose(qint64 id, int level, const QString& name) {
  hide();
  if (!frmSite) return;
  // Read before SetRegion writes the new name, because the comparison below needs the old one.
  const QString oldText = frmSite->cbb_CurrentDept->text();
  // The chooser is put away before SetRegion, since a changed text loads the whole region before
  // that call returns.
  frmSite->CloseChooser();
  frmSite->SetRegion(id, QString::number(level), name);
  // Choosing the region already shown reloads it: the same text brings no change event.
  if (oldText == name) frmSite->cbb_CurrentDeptChange();
}

bool TfrmSelectDept::eventFilter(QObject* watched, QEvent* event) {
  if (watched == tv_DeptTree->viewport() && event->type() == QEvent::MouseButtonPress) {
    const auto* me = static_cast<QMouseEvent*>(event);
    // A press on the empty part of the tree takes the selection away; the event still goes on to
    // the tree.
    if (!tv_DeptTree->itemAt(me->position().toPoint())) tv_DeptTree->clearSelection();
  }
  return QWidget::eventFilter(watched, event);
}

// ---- The full-screen chart ---------------------------------------------------------------------

TfrmRegionalPacksReport::TfrmRegionalPacksReport(const QString& caption, const QString& sharedTitle,
                                                 int level, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
  // A dialog of the portal (not a window of its own): the window manager keeps it with the portal,
  // so that both go down and come back together.
  setObjectName(QStringLiteral("frmRegionalPacksReport"));
  // Its entry in the task bar reads what it shows.
  setWindowTitle(caption);
  auto* layout = new QVBoxLayout(this);
  auto* head = new QHBoxLayout;
  lbl_Caption = Caption(this, caption, "lbl_Caption");
  btn_ExitFullScreen = new QPushButton(QStringLiteral("退出全屏（Esc）"), this);
  btn_ExitFullScreen->setObjectName(QStringLiteral("btn_ExitFullScreen"));
  btn_ExitFullScreen->setAutoDefault(false);
  head->addWidget(lbl_Caption);
  head->addStretch();
  head->addWidget(btn_ExitFullScreen);
  btn_Max = HiddenChartButton(this, head, "btn_Max", kWidenChart);
  btn_Restore = HiddenChartButton(this, head, "btn_Restore", kRestoreChart);
  layout->addLayout(head);
  QBarSet* all = nullptr;
  QBarSet* shared = nullptr;
  chart_Regional = NewChart(this, &all, &shared);
  shared->setLabel(sharedTitle);
  layout->addWidget(chart_Regional, 1);
  // Draws the portal's last loaded figures. The true asks for the wider axis, 11 places instead of
  // 7 for a city.
  chartMax_ = FillChart(chart_Regional, all, shared, RegionalPacksInfo, level, true);
  ChartWidening.Attach(chart_Regional, btn_Max, btn_Restore);
  connect(btn_ExitFullScreen, &QPushButton::clicked, this, &QDialog::accept);
  // No default: Enter on the focused "退出全屏（Esc）" closes, as a click does.
  fieldkeys::KeepFieldKeys(this, nullptr);
  setWindowState(Qt::WindowMaximized);
}

void TfrmRegionalPacksReport::keyPressEvent(QKeyEvent* event) {
  // QDialog would answer Escape with reject; here it ends with accept, as the button does.
  if (event->key() == Qt::Key_Escape) {
    accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

// ---- The hidden chart widening -------------------------------------------------------------------

void TChartWidening::Attach(QChartView* view, QPushButton* widen, QPushButton* restore) {
  view_ = view;
  widen_ = widen;
  restore_ = restore;
  // Both connections hold this object's address, and only the button's end breaks them, so the
  // object must stay where it is while the buttons can be clicked.
  QObject::connect(widen, &QPushButton::clicked, widen, [this] { Widen(); });
  QObject::connect(restore, &QPushButton::clicked, restore, [this] { Restore(); });
  Reset();
}

void TChartWidening::Reset() {
  // With the divisor at 0 the next click begins with about half of the bars. The axis itself is
  // not touched; FillChart sets its range.
  divisor_ = 0;
  lastVisible_ = 0;
  if (restore_) restore_->setEnabled(false);
  if (widen_) widen_->setEnabled(true);
}

// The categories that carry a bar: the axis is padded to its fixed width with blank places.
QStringList BarCategories(QBarCategoryAxis* x) {
  QStringList bars;
  const QStringList all = x->categories();
  // A label made distinct by an added zero-width space still counts as a bar: "A" plus one has 1
  // such character in a size of 2. A blank of four has 4 in 4 and is left out.
  for (const QString& c : all)
    if (c.count(QChar(0x200B)) != c.size()) bars << c;
  return bars;
}

void TChartWidening::Widen() {
  auto* x = qobject_cast<QBarCategoryAxis*>(view_->chart()->axes(Qt::Horizontal).value(0));
  if (!x || !widen_->isEnabled()) return;
  widen_->setEnabled(false);
  const QStringList bars = BarCategories(x);
  // With 7 bars the clicks show 3, then 2, then 1.
  const int n = uSite::WidenedBarCount(int(bars.size()), divisor_, lastVisible_);
  lastVisible_ = n;
  // The range begins at the first bar and takes in n of them. Without bars n is still 1, and the
  // axis is left alone.
  if (!bars.isEmpty()) x->setRange(bars.first(), bars.at(qMin(n, int(bars.size())) - 1));
  // A single bar cannot be widened further, so from there only the restore button goes on.
  widen_->setEnabled(n != 1);
  restore_->setEnabled(true);
}

void TChartWidening::Restore() {
  auto* x = qobject_cast<QBarCategoryAxis*>(view_->chart()->axes(Qt::Horizontal).value(0));
  const QStringList bars = x ? x->categories() : QStringList();
  // Goes from the first category to the last, blanks included, so 3 bars on a 7-place axis return
  // to the width they had among 7 places.
  if (!bars.isEmpty()) x->setRange(bars.first(), bars.last());
  divisor_ = 0;
  lastVisible_ = 0;
  restore_->setEnabled(false);
  widen_->setEnabled(true);
}
