/*
 * Builds the home page: the user's counts and space usage, columns of shared packs, and three
 * lists of preparing, finished and favourite packs as cards. RefreshHomePage works out from the
 * laid-out panels how many cards fit, loads everything in one call and draws it. Each list's
 * refresh button loads that list alone and sets a Refresh...State flag, by which the Show...
 * methods choose between the single list and the combined one. Clicking a card's name goes through
 * OpenCard to the shared frmPreTaskInfo dialog; a changed favourite then reloads that list and the
 * counts. FormResize must have placed the panels before RefreshHomePage measures them.
 */
#include "uFormHome.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

#include "CommonIntf.h"
#include "UApiIntf.h"
#include "UApiIntf_Ruv.h"
#include "UBaseData.h"
#include "UnitFunctionsUi.h"
#include "UnitPreForms.h"
#include "UnitTeaching.h"
#include "uLoading.h"
#include "uShowText.h"
#include "unitMain.h"
#include "unitSharePrepare.h"

// A QPointer becomes null by itself when the page is destroyed, so users of this global must test
// it first.
QPointer<TfrmFormHome> frmFormHome;

using namespace uFormHome;

namespace uFormHome {

// Takes kilobytes and shows megabytes with one decimal: 1536 becomes 1.5M.
QString SpaceUsageText(qint64 capacityKB, qint64 usedKB) {
  return QStringLiteral("（已使用:") + QString::asprintf("%.01f", double(usedKB) / 1024.0) +
         QStringLiteral("M,总大小:") + QString::asprintf("%.01f", double(capacityKB) / 1024.0) +
         QStringLiteral("M)");
}

// Maps the 1-based position k to a 0-based column, filling one column after another. With sharetop
// 12 and toptype 4 each column takes 3: positions 1 to 3 go to column 0, 4 to 6 to column 1, 7 to
// 9 to column 2 and 10 to 12 to column 3. A position beyond sharetop falls into the last column.
int SharedColumnOf(int k, int sharetop, int toptype) {
  // A toptype of 0 gives 0 instead of a division by zero.
  const int per = toptype > 0 ? sharetop / toptype : 0;
  // Three columns: with sharetop 9 the first three cards go left, the last three right, and what
  // lies between goes to the middle.
  if (toptype <= 3) {
    if (k <= per) return 0;
    if (k > sharetop - per) return 2;
    return 1;
  }
  if (k <= per) return 0;
  if (k <= sharetop - 2 * per) return 1;
  if (k <= sharetop - per) return 2;
  return 3;
}

// Returns the text unchanged when it fits. Otherwise it adds one character at a time and stops
// once the prefix with its dots comes within 10 pixels of the width. The character that reaches
// this mark is kept, and the 10 pixels leave room for it. Even a width of 0 yields the first
// character and the dots.
QString FitName(const QString& text, const QFont& font, int width) {
  const QFontMetrics fm(font);
  if (fm.horizontalAdvance(text) <= width) return text;
  const QString dots = QStringLiteral("...");
  QString prefix;
  for (const QChar c : text) {
    prefix += c;
    if (fm.horizontalAdvance(prefix + dots) >= width - 10) break;
  }
  return prefix + dots;
}

}  // namespace uFormHome

namespace {

// The values also index the colour table in KindPicture, so their order and that table belong
// together.
enum TKind { kPreparing = 0, kFinished = 1, kFavorite = 2, kShared = 3 };

// Draws a rounded square in the colour of the kind on a transparent ground, so no image resource
// is needed.
QPixmap KindPicture(int kind, int size) {
  static const QColor colours[] = {QColor(76, 150, 226), QColor(88, 176, 92), QColor(232, 160, 48),
                                   QColor(150, 110, 200)};
  QPixmap p(size, size);
  p.fill(Qt::transparent);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  // The remainder keeps the index inside the four colours.
  g.setBrush(colours[kind % 4]);
  g.setPen(Qt::NoPen);
  g.drawRoundedRect(QRectF(1, 1, size - 2, size - 2), 5, 5);
  return p;
}

// A red triangle pointing right, the mark of the button that starts teaching.
QPixmap TeachPicture() {
  QPixmap p(32, 32);
  p.fill(Qt::transparent);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  g.setBrush(QColor(220, 70, 60));
  g.setPen(Qt::NoPen);
  g.drawPolygon(QPolygonF({QPointF(9, 6), QPointF(27, 16), QPointF(9, 26)}));
  return p;
}

// Used both to draw the names and to measure them in FitName. Two different fonts would cut the
// names at the wrong place.
QFont NameFont() {
  QFont f(QStringLiteral("微软雅黑"));
  f.setPointSize(10);
  return f;
}

// Places the label at a fixed rectangle without a layout; the name is optional and is set when it
// is given.
QLabel* Text(QWidget* parent, const QString& text, const QRect& r, const char* name = nullptr) {
  auto* l = new QLabel(text, parent);
  if (name) l->setObjectName(QLatin1String(name));
  l->setGeometry(r);
  return l;
}

QToolButton* RefreshButton(QWidget* parent, const char* name) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QLatin1String(name));
  b->setToolTip(QStringLiteral("刷新"));
  b->setText(QStringLiteral("↻"));
  b->setAutoRaise(true);
  return b;
}

// A list panel: its title with the refresh button, and the card area below.
QWidget* ListPanel(QWidget* parent, const QString& title, const char* name, const char* button,
                   QToolButton*& refresh, QWidget*& cards, const char* cardsName) {
  auto* p = new QWidget(parent);
  p->setObjectName(QLatin1String(name));
  auto* t = Text(p, title, QRect(6, 0, 200, kTitleHeight));
  t->setObjectName(QLatin1String(name) + QStringLiteral("_Title"));
  // The button and the card area are handed back through the reference parameters. Neither has a
  // position yet; FormResize gives them one.
  refresh = RefreshButton(p, button);
  cards = new QWidget(p);
  cards->setObjectName(QLatin1String(cardsName));
  return p;
}

}  // namespace

// ---- Cards --------------------------------------------------------------------------------------

TfrmHomeCard::TfrmHomeCard(bool teachPicture, QWidget* parent) : QFrame(parent) {
  // The lists stack their cards in steps of kCardHeight, so a card must not take any other height.
  setFixedHeight(kCardHeight);
  img_FileType = new QLabel(this);
  img_FileType->setObjectName(QStringLiteral("img_FileType"));
  img_FileType->setGeometry(8, 9, 32, 32);
  lbl_FileName = new QLabel(this);
  lbl_FileName->setObjectName(QStringLiteral("lbl_FileName"));
  lbl_FileName->setGeometry(48, 5, 100, 22);
  lbl_FileName->setFont(NameFont());
  // A QLabel has no clicked signal. The card watches the label's events instead and turns a mouse
  // release into NameClicked.
  lbl_FileName->installEventFilter(this);
  slbl_gradesubject = new QLabel(this);
  slbl_gradesubject->setObjectName(QStringLiteral("slbl_gradesubject"));
  slbl_gradesubject->setGeometry(48, 27, 200, 18);
  QPalette pal = slbl_gradesubject->palette();
  pal.setColor(QPalette::WindowText, QColor(124, 124, 124));
  slbl_gradesubject->setPalette(pal);
  // Cards made without the teaching picture have no Image1, which is why the other methods test it
  // before use.
  if (teachPicture) {
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(TeachPicture());
    Image1->setCursor(Qt::PointingHandCursor);
    Image1->setToolTip(QStringLiteral("授课"));
    Image1->installEventFilter(this);
  }
  SetPlainTextLabels(this);
}

// Keeps the teaching picture at the right edge and fits the texts to the new width. The picture
// has to move first, because spnl_FileInfoResize takes the room for the name from its position.
void TfrmHomeCard::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  if (Image1) Image1->setGeometry(width() - 40, 9, 32, 32);
  lbl_FileName->resize(qMax(0, width() - lbl_FileName->x() - 5), lbl_FileName->height());
  slbl_gradesubject->resize(qMax(0, width() - slbl_gradesubject->x() - 5), slbl_gradesubject->height());
  spnl_FileInfoResize();
}

// The tool tip holds the full name and the label a possibly shortened one. Shortening starts from
// the tool tip each time, so a name cut in a narrow window comes back when the card grows. The
// tool tip must therefore be set before this is called; without one the label's text stays as it
// is.
void TfrmHomeCard::spnl_FileInfoResize() {
  if (Image1) lbl_FileName->resize(qMax(0, Image1->x() - img_FileType->width() - 10), lbl_FileName->height());
  const QString hint = PlainToolTip(lbl_FileName);
  if (hint.isEmpty()) return;
  lbl_FileName->setText(FitName(hint, NameFont(), lbl_FileName->width()));
}

// Shows the name bold, red and with a hand while the mouse is over it, and turns releases on the
// name or the teaching picture into the card's signals.
bool TfrmHomeCard::eventFilter(QObject* watched, QEvent* event) {
  if (watched == lbl_FileName) {
    if (event->type() == QEvent::Enter) {
      QFont f = lbl_FileName->font();
      f.setBold(true);
      lbl_FileName->setFont(f);
      lbl_FileName->setStyleSheet(QStringLiteral("color: rgb(255,0,0);"));
      lbl_FileName->setCursor(Qt::PointingHandCursor);
    } else if (event->type() == QEvent::Leave) {
      // Undoes all three changes of the Enter branch: font, colour and cursor.
      lbl_FileName->setFont(NameFont());
      lbl_FileName->setStyleSheet(QString());
      lbl_FileName->unsetCursor();
    } else if (event->type() == QEvent::MouseButtonRelease) {
      // The slot can rebuild the list this card belongs to and so delete it, as a removed
      // favourite does. No member of the card may be used after this line.
      emit NameClicked();
      return true;
    }
  } else if (watched == Image1 && event->type() == QEvent::MouseButtonRelease) {
    emit TeachClicked();
    return true;
  }
  return QFrame::eventFilter(watched, event);
}

// ---- Page ---------------------------------------------------------------------------------------

TfrmFormHome::TfrmFormHome(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmFormHome"));
  setWindowFlags(Qt::Widget | Qt::FramelessWindowHint);

  pnl_Top = new QWidget(this);
  pnl_Top->setObjectName(QStringLiteral("pnl_Top"));
  pnl_Personal = new QWidget(pnl_Top);
  pnl_Personal->setObjectName(QStringLiteral("pnl_Personal"));
  Text(pnl_Personal, QStringLiteral("个人空间使用情况"), QRect(12, 6, 240, 22));
  pb_Space = new QProgressBar(pnl_Personal);
  pb_Space->setObjectName(QStringLiteral("pb_Space"));
  pb_Space->setGeometry(12, 32, 240, 14);
  pb_Space->setTextVisible(false);
  lbl_SpaceSize =
      Text(pnl_Personal, QStringLiteral("（已使用：0M,总大小：0M)"), QRect(40, 50, 220, 20), "lbl_SpaceSize");
  // One row of the counts: count holds the address of the member that receives the label made in
  // the loop, so a further row needs just a further table entry.
  struct Line {
    const char* caption;
    const char* unit;
    QLabel** count;
    const char* name;
  };
  const Line lines[] = {{"●  未读消息", "条", &slbl_MessageNum, "slbl_MessageNum"},
                        {"●  我未完成的备课任务", "个", &lbl_PreparingTaskNum, "lbl_PreparingTaskNum"},
                        {"●  我已完成的备课包", "个", &lbl_FinishedPacks, "lbl_FinishedPacks"},
                        {"●  我收藏的备课包", "个", &lbl_FavoritePacks, "lbl_FavoritePacks"}};
  int y = 80;
  for (const Line& l : lines) {
    // Text, count and unit sit side by side whatever the count's width.
    auto* line = new QWidget(pnl_Personal);
    // The rows begin at y 80 and follow each other every 26 pixels, each 22 high.
    line->setGeometry(12, y, kPersonalWidth - 16, 22);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    // The captions are plain char strings with Chinese text, so they are decoded as UTF-8
    // explicitly.
    row->addWidget(new QLabel(QString::fromUtf8(l.caption), line));
    *l.count = new QLabel(QStringLiteral("0"), line);
    (*l.count)->setObjectName(QLatin1String(l.name));
    QPalette pal = (*l.count)->palette();
    pal.setColor(QPalette::WindowText, QColor(255, 0, 0));
    (*l.count)->setPalette(pal);
    (*l.count)->setCursor(Qt::PointingHandCursor);
    (*l.count)->installEventFilter(this);
    row->addWidget(*l.count);
    row->addWidget(new QLabel(QString::fromUtf8(l.unit), line));
    row->addStretch(1);
    y += 26;
  }

  pnl_Shared = new QWidget(pnl_Top);
  pnl_Shared->setObjectName(QStringLiteral("pnl_Shared"));
  Text(pnl_Shared, QStringLiteral("最新共享备课包"), QRect(6, 0, 200, kTitleHeight));
  sSpeedButton4 = RefreshButton(pnl_Shared, "sSpeedButton4");
  // All four columns are made at once; whether the fourth is used depends on the page's width at
  // each refresh.
  for (int i = 0; i < 4; ++i) {
    pnl_SharedCol[i] = new QWidget(pnl_Shared);
    pnl_SharedCol[i]->setObjectName(QStringLiteral("pnl_SharedCol%1").arg(i + 1));
  }

  pnl_Preparing = ListPanel(this, QStringLiteral("未完成的备课任务"), "pnl_Preparing", "sSpeedButton1",
                            sSpeedButton1, pnl_PreparingCards, "pnl_PreparingCards");
  pnl_Finished = ListPanel(this, QStringLiteral("已完成的备课包"), "pnl_Finished", "sSpeedButton2",
                           sSpeedButton2, pnl_FinishedCards, "pnl_FinishedCards");
  pnl_Favorite = ListPanel(this, QStringLiteral("收藏的备课包"), "pnl_Favorite", "sSpeedButton3",
                           sSpeedButton3, pnl_FavoriteCards, "pnl_FavoriteCards");

  connect(sSpeedButton1, &QToolButton::clicked, this, &TfrmFormHome::sSpeedButton1Click);
  connect(sSpeedButton2, &QToolButton::clicked, this, &TfrmFormHome::sSpeedButton2Click);
  connect(sSpeedButton3, &QToolButton::clicked, this, &TfrmFormHome::sSpeedButton3Click);
  connect(sSpeedButton4, &QToolButton::clicked, this, &TfrmFormHome::sSpeedButton4Click);
  SetPlainTextLabels(this);
}

// Until the first showing fbShow keeps FormResize from acting, so no sizes are worked out from a
// window that has not got its real size.
void TfrmFormHome::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  fbShow = true;
}

void TfrmFormHome::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  FormResize();
}

// Places everything by hand from the page's width and height: the top band with the personal panel
// and the shared columns, and below it the three lists. The qMax calls keep a very small window
// from producing negative sizes.
void TfrmFormHome::FormResize() {
  if (!fbShow) return;
  const int W = width(), H = height();
  pnl_Top->setGeometry(0, kTopGap, W, kTopBandHeight);
  pnl_Personal->setGeometry(0, 0, kPersonalWidth, kTopBandHeight);
  const int sharedW = qMax(0, W - kPersonalWidth - kGapWidth);
  pnl_Shared->setGeometry(kPersonalWidth + kGapWidth, 0, sharedW, kTopBandHeight);
  sSpeedButton4->setGeometry(sharedW - 26, 2, 22, 22);
  // RefreshHomePage reads this height back from the first column to work out how many shared cards
  // fit.
  const int colH = kTopBandHeight - kTitleHeight;
  // Up to a width of 1000 the room is split into three columns, above that into four.
  // RefreshHomePage uses the same limit for toptype; the two must change together, or cards would
  // land in a column without width.
  const int w =
      W <= 1000 ? (W - kPersonalWidth - 3 * kGapWidth) / 3 : (W - kPersonalWidth - 4 * kGapWidth) / 4;
  const int cw = qMax(0, w);
  int x = 0;
  for (int i = 0; i < 3; ++i) {
    pnl_SharedCol[i]->setGeometry(x, kTitleHeight, cw, colH);
    x += cw + kGapWidth;
  }
  // On a narrow page the three columns and their gaps use up the shared panel. The fourth gets the
  // remainder, not less than 0.
  pnl_SharedCol[3]->setGeometry(x, kTitleHeight, W <= 1000 ? qMax(0, sharedW - x) : cw, colH);

  const int lowerTop = kTopGap + kTopBandHeight;
  const int lowerH = qMax(0, H - lowerTop);
  const int pw = qMax(0, (W - 2 * kGapWidth) / 3);
  // The third panel runs to the right edge and so takes up the pixels lost in dividing by three.
  const std::pair<QWidget*, QRect> panels[] = {
      {pnl_Preparing, QRect(0, lowerTop, pw, lowerH)},
      {pnl_Finished, QRect(pw + kGapWidth, lowerTop, pw, lowerH)},
      {pnl_Favorite, QRect(2 * (pw + kGapWidth), lowerTop, qMax(0, W - 2 * (pw + kGapWidth)), lowerH)}};
  // Must be in the same order as panels, because the loop below pairs the two by index.
  const std::pair<QWidget*, QToolButton*> parts[] = {{pnl_PreparingCards, sSpeedButton1},
                                                     {pnl_FinishedCards, sSpeedButton2},
                                                     {pnl_FavoriteCards, sSpeedButton3}};
  for (int i = 0; i < 3; ++i) {
    const QRect r = panels[i].second;
    panels[i].first->setGeometry(r);
    parts[i].second->setGeometry(r.width() - 26, 2, 22, 22);
    parts[i].first->setGeometry(0, kTitleHeight, r.width(), qMax(0, lowerH - kTitleHeight));
  }
  // Cards follow their column's width.
  for (QWidget* area : {pnl_PreparingCards, pnl_FinishedCards, pnl_FavoriteCards, pnl_SharedCol[0],
                        pnl_SharedCol[1], pnl_SharedCol[2], pnl_SharedCol[3]})
    for (auto* card : area->findChildren<TfrmHomeCard*>(QString(), Qt::FindDirectChildrenOnly))
      card->resize(area->width(), kCardHeight);
}

// The limits come from the last RefreshHomePage. A single list loaded after the window was resized
// still asks for the earlier number of cards until the whole page is refreshed.
rTaskFirstParam TfrmFormHome::Request() const {
  rTaskFirstParam p;
  p.ShareCount = sharetop;
  p.TopCount = childtop;
  p.TeacherID = CurUserInfo.ID;
  p.DeptID = CurUserInfo.Department.ID;
  return p;
}

// Measures, loads and draws the whole page. The limits come first because Request() sends them
// along. With room for 3 cards in a column and four columns, sharetop is 12, while childtop counts
// the cards that fit in one lower list.
void TfrmFormHome::RefreshHomePage() {
  toptype = width() <= 1000 ? 3 : 4;
  sharetop = (pnl_SharedCol[0]->height() / listParamHeight) * toptype;
  childtop = pnl_PreparingCards->height() / listParamHeight;
  ShowLoading(kLoadingText);
  // Its destructor closes the loading window however the function is left, by an exception too.
  struct Closer {
    ~Closer() { CloseLoading(); }
  } closer;
  LoadHomeAll();
  ShowHomeCounts();
  ShowSpaceUsage();
  ShowSharedCards();
  ShowPreparingCards();
  ShowFinishedCards();
  ShowFavoritedCards();
}

// Clears the four flags before loading, so that the Show... methods draw from the combined answer
// again and not from a list refreshed singly earlier.
bool TfrmFormHome::LoadHomeAll() {
  RefreshPreparingTaskState = RefreshFinishedPacksState = RefreshFavoritedPacksState =
      RefreshSharedPacksState = false;
  QString error;
  const bool ok = RuvApi.GetFirstAllList(Request(), fFirstHomeParamList, error);
  if (!ok) MsgError(kLoadHomeFailed + kErrorSeparator + error);
  return ok;
}

namespace {
// The shared body of the four single loads: calls the given method of RuvApi, records its result
// in the list's flag and reports a failure. The flag goes false on failure, and the matching
// Show... method then draws from the combined home answer.
template <class L>
bool LoadOne(bool (UApiIntf_Ruv::TApi::*call)(const rTaskFirstParam&, L&, QString&), const rTaskFirstParam& p,
             L& list, bool& state, const QString& failure) {
  QString error;
  state = (RuvApi.*call)(p, list, error);
  if (!state) MsgError(failure + kErrorSeparator + error);
  return state;
}
}  // namespace

bool TfrmFormHome::LoadPreparingTasks() {
  return LoadOne(&UApiIntf_Ruv::TApi::GetFirstPreparingTaskList, Request(), fFirstPreparingTaskList,
                 RefreshPreparingTaskState, kLoadPreparingFailed);
}
bool TfrmFormHome::LoadFinishedPacks() {
  return LoadOne(&UApiIntf_Ruv::TApi::GetFirstFinishedPacksList, Request(), fFirstFinishedPacksList,
                 RefreshFinishedPacksState, kLoadFinishedFailed);
}
bool TfrmFormHome::LoadFavoritedPacks() {
  return LoadOne(&UApiIntf_Ruv::TApi::GetFirstFavoritedPacksList, Request(), fFirstFavoritedPacksList,
                 RefreshFavoritedPacksState, kLoadFavoritedFailed);
}
bool TfrmFormHome::LoadSharedPacks() {
  return LoadOne(&UApiIntf_Ruv::TApi::GetFirstSharedPacksList, Request(), fFirstSharedPacksList,
                 RefreshSharedPacksState, kLoadSharedFailed);
}

// Loads the counts without showing them; RefreshFirstNum puts them on the page.
bool TfrmFormHome::GetFirstNumList() {
  QString error;
  const bool ok = RuvApi.GetFirstNum(CurUserInfo.ID, fFirstNumList, error);
  if (!ok) MsgError(kLoadNumFailed + kErrorSeparator + error);
  return ok;
}

// Flag says which label a count belongs to. An unknown flag is skipped, and a label without an
// entry in the list keeps its present number.
void TfrmFormHome::ApplyCounts(const lCountsList& counts) {
  for (const rCountsEntity& e : counts) {
    QLabel* label = e.Flag == 1   ? lbl_PreparingTaskNum
                    : e.Flag == 2 ? lbl_FinishedPacks
                    : e.Flag == 3 ? lbl_FavoritePacks
                    : e.Flag == 4 ? slbl_MessageNum
                                  : nullptr;
    if (label) label->setText(QString::number(e.Counts));
  }
}

void TfrmFormHome::RefreshFirstNum() {
  ApplyCounts(fFirstNumList);
}

// Takes the counts that came with the combined answer, while RefreshFirstNum takes those loaded by
// themselves.
void TfrmFormHome::ShowHomeCounts() {
  ApplyCounts(fFirstHomeParamList.HomeCountsList);
}

// When the query fails, the bar and the text stay as they were and no message is shown.
void TfrmFormHome::ShowSpaceUsage() {
  qint64 capacity = 0, used = 0;
  if (!ResApi.QueryUserSpaceUsageInfo(capacity, used, QString())) return;
  inCapacity = capacity;
  inSpaceUsed = used;
  // The bar holds ints; the space of a large account is scaled into its range.
  int scale = 1;
  while (capacity / scale > std::numeric_limits<int>::max()) scale *= 1024;
  // Example: 3 TB are 3221225472 KB, more than an int can hold; scale becomes 1024 and the maximum
  // 3145728. Both values are divided by the same scale, so the share shown stays right.
  pb_Space->setMaximum(int(capacity / scale));
  // QProgressBar ignores a value above its maximum, so usage beyond the capacity is capped to a
  // full bar. The text below still gives the real figure.
  pb_Space->setValue(int(qMin(used, capacity) / scale));
  lbl_SpaceSize->move(pb_Space->x(), lbl_SpaceSize->y());
  lbl_SpaceSize->setText(SpaceUsageText(capacity, used));
}

// Replaces all cards of one lower list. The kind chooses the card's class and picture, whether it
// can start teaching, and how OpenCard will treat it.
void TfrmFormHome::ShowLowerCards(QList<TfrmHomeCard*>& cards, QWidget* area, const lTaskList& list,
                                  const char* name, int kind) {
  // The old cards must be gone at once. The new ones are placed by counting the area's children,
  // and cards waiting for a deferred deletion would push them down.
  qDeleteAll(cards);
  cards.clear();
  for (int i = 0; i < list.size(); ++i) {
    const rTaskFirstEntity& e = list[i];
    // The casts give the branches of the conditional one common pointer type.
    TfrmHomeCard* card =
        kind == kPreparing  ? static_cast<TfrmHomeCard*>(new TfrmHomePreparingTask(false, area))
        : kind == kFinished ? static_cast<TfrmHomeCard*>(new TfrmHomeFinishedPacks(true, area))
                            : new TfrmHomeFavoritePacks(false, area);
    card->setObjectName(QLatin1String(name) + QString::number(i + 1));
    card->img_FileType->setPixmap(KindPicture(kind, 32));
    SetPlainToolTip(card->lbl_FileName, e.PreparingName);
    // The count already includes the card just made, hence the minus one: the first card stands at
    // 0, the third at two card heights.
    const int count = area->findChildren<TfrmHomeCard*>(QString(), Qt::FindDirectChildrenOnly).size();
    card->setGeometry(0, (count - 1) * kCardHeight, area->width(), kCardHeight);
    card->slbl_gradesubject->setText(GradeNameByID(GradeList, e.Grade, false) +
                                     SubjectNameByID(SubjectList, e.Subject, false));
    card->ID = e.ID;
    card->masterid = e.Master;
    // Shortens the name from the tool tip set above, now that the card has its final width.
    card->spnl_FileInfoResize();
    connect(card, &TfrmHomeCard::NameClicked, this, [this, card, kind] { OpenCard(card, kind); });
    if (kind == kFinished)
      connect(card, &TfrmHomeCard::TeachClicked, this, [card] {
        // The global selection is set before the teaching window is built, so it already holds
        // this pack while that window loads and runs.
        SelectedPackageID = card->ID;
        QPointer<TfrmTeaching> teaching = new TfrmTeaching;
        AttachToOpener(teaching, card, false);
        teaching->move(0, 0);
        teaching->GetTaskContent(card->ID, CurUserInfo.ID);
        teaching->exec();
        // The QPointer is null if the window was destroyed while it ran, and deleting a null
        // pointer does nothing.
        delete teaching.data();
      });
    // A child added to a parent that is already visible stays hidden until it is shown explicitly.
    card->show();
    cards.append(card);
  }
}

// After a successful refresh of this list alone its own result is drawn, otherwise the part that
// came with the whole page. The finished and favourite lists follow the same rule.
void TfrmFormHome::ShowPreparingCards() {
  ShowLowerCards(frmHomePreparingTask, pnl_PreparingCards,
                 RefreshPreparingTaskState ? fFirstPreparingTaskList : fFirstHomeParamList.HomeTaskList,
                 "frmHomePreparingTask", kPreparing);
}

void TfrmFormHome::ShowFinishedCards() {
  ShowLowerCards(frmHomeFinishedPacks, pnl_FinishedCards,
                 RefreshFinishedPacksState ? fFirstFinishedPacksList : fFirstHomeParamList.HomePackList,
                 "frmHomeFinishedPacks", kFinished);
}

void TfrmFormHome::ShowFavoritedCards() {
  ShowLowerCards(frmHomeFavoritePacks, pnl_FavoriteCards,
                 RefreshFavoritedPacksState ? fFirstFavoritedPacksList : fFirstHomeParamList.HomeFavoriteList,
                 "frmHomeFavoritePacks", kFavorite);
}

// Like ShowLowerCards, but spreads the cards over the columns. It uses the sharetop and toptype of
// the last RefreshHomePage, so the columns match the number of cards asked for.
void TfrmFormHome::ShowSharedCards() {
  qDeleteAll(frmHomeSharedPacks);
  frmHomeSharedPacks.clear();
  const lSharedList& list =
      RefreshSharedPacksState ? fFirstSharedPacksList : fFirstHomeParamList.HomeSharedList;
  for (int i = 0; i < list.size(); ++i) {
    const rTaskFirstEntity& e = list[i];
    // SharedColumnOf counts from 1.
    const int k = i + 1;
    // Cards beyond sharetop land in the last column, below its visible part.
    QWidget* column = pnl_SharedCol[qBound(0, SharedColumnOf(k, sharetop, toptype), toptype - 1)];
    auto* card = new TfrmHomeSharedPacks(false, column);
    card->setObjectName(QStringLiteral("frmHomeSharedPacks%1").arg(k));
    card->img_FileType->setPixmap(KindPicture(kShared, 32));
    SetPlainToolTip(card->lbl_FileName, e.PreparingName);
    // Counts within this one column, so each column stacks from its own top.
    const int count = column->findChildren<TfrmHomeCard*>(QString(), Qt::FindDirectChildrenOnly).size();
    card->setGeometry(0, (count - 1) * kCardHeight, column->width(), kCardHeight);
    card->slbl_gradesubject->setText(GradeNameByID(GradeList, e.Grade, false) +
                                     SubjectNameByID(SubjectList, e.Subject, false));
    card->ID = e.ID;
    card->masterid = e.Master;
    // Needed by OpenCard, which hands the scope to the details window for shared packs.
    card->SharedScope = e.SharedScope;
    card->spnl_FileInfoResize();
    connect(card, &TfrmHomeCard::NameClicked, this, [this, card] { OpenCard(card, kShared); });
    card->show();
    frmHomeSharedPacks.append(card);
  }
}

// Prepares the details window for the kind of card, runs it modally and afterwards reads from its
// favourite button whether the favourites were changed.
void TfrmFormHome::OpenCard(TfrmHomeCard* card, int kind) {
  // Copied at the start so that nothing further down has to read the card, which may be deleted
  // when the lists are rebuilt.
  const qint64 id = card->ID, master = card->masterid;
  const int scope = card->SharedScope;
  if (!frmPreTaskInfo) frmPreTaskInfo = new TfrmPreTaskInfo;
  TfrmPreTaskInfo* info = frmPreTaskInfo;
  if (kind == kPreparing) {
    info->lblTaskState->setText(TfrmPreTaskInfo::kStateRunning);
    info->btnExportPacks->hide();
    info->btnLoadPacks->hide();
    // The task's master works on it normally; for other users writing is limited.
    info->OptState = master == CurUserInfo.ID ? sNormal : sWriteLimited;
    info->CurrentTaskID = id;
    info->MasterID = master;
  } else {
    info->lblTaskState->setText(TfrmPreTaskInfo::kStateFinished);
    info->btnExportPacks->show();
    info->btnLoadPacks->hide();
    // Finished packs, whether one's own, favourite or shared, are opened for browsing.
    info->OptState = sBrowse;
    info->CurrentTaskID = id;
    if (kind == kFavorite) {
      info->HomeState = kFavoriteState;
      info->btnAddFavorite->setText(kRemoveFavorite);
      info->btnAddFavorite->show();
    } else if (kind == kShared) {
      info->HomeState = kSharedState;
      info->btnAddFavorite->setText(kAddFavorite);
      info->btnAddFavorite->show();
      // Starts at 0, so that a value above 0 after exec() can be taken as the sign that a
      // favourite was added.
      info->btnAddFavorite->setProperty("Tag", 0);
      info->ShareScopeID = scope;
    }
  }
  AttachToOpener(info, this);
  info->exec();
  bool changed = false;
  // The pointer is tested again because the window may have been destroyed while it ran.
  if (frmPreTaskInfo) {
    const QPushButton* b = frmPreTaskInfo->btnAddFavorite;
    // A removal shows as the remove button being disabled with its text unchanged.
    if (kind == kFavorite) changed = b->text() == kRemoveFavorite && !b->isEnabled();
    if (kind == kShared) changed = b->text() == kAddFavorite && b->property("Tag").toLongLong() > 0;
    // Deleted after its button has been read. The next card then gets a fresh window, without
    // texts or states left over from this one.
    delete frmPreTaskInfo.data();
    frmPreTaskInfo.clear();
  }
  // The card may be gone by now; only the page is used from here.
  if (changed) FavoritesChanged();
}

// Reloads just what a changed favourite affects. The counts are redrawn if they could be loaded;
// otherwise the old numbers stay.
void TfrmFormHome::FavoritesChanged() {
  sSpeedButton3Click();
  if (GetFirstNumList()) RefreshFirstNum();
}

// The list is redrawn even when loading failed; the flag is then false and the cards come from the
// combined answer. The other three refresh buttons work the same way.
void TfrmFormHome::sSpeedButton1Click() {
  LoadPreparingTasks();
  ShowPreparingCards();
}
void TfrmFormHome::sSpeedButton2Click() {
  LoadFinishedPacks();
  ShowFinishedCards();
}
void TfrmFormHome::sSpeedButton3Click() {
  LoadFavoritedPacks();
  ShowFavoritedCards();
}
void TfrmFormHome::sSpeedButton4Click() {
  LoadSharedPacks();
  ShowSharedCards();
}

// Makes the four red counts act as links into the main window. Without a main window the click is
// left to the default handling.
bool TfrmFormHome::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease && frmMain) {
    if (watched == lbl_PreparingTaskNum) {
      frmMain->actTask->trigger();
      return true;
    }
    if (watched == lbl_FinishedPacks) {
      frmMain->actPacks->trigger();
      return true;
    }
    if (watched == lbl_FavoritePacks) {
      // Must be set before the trigger, which runs the connected slots at once. It is what sets
      // this click apart from the one on the finished packs, which triggers the same action.
      OpenFavoritePacks = true;
      frmMain->actPacks->trigger();
      return true;
    }
    if (watched == slbl_MessageNum) {
      frmMain->btn_optset->click();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}
