#include "UnitTeachingStudentNew.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWebEngineView>
#include <QWindow>

#include "CommonIntf.h"
#include "UnitFileReader.h"
#include "UnitReaderMain.h"
#include "WebReadyWindow.h"
#include "uModalWindows.h"
#include "uOfficeReader.h"
#include "uShowText.h"
#include "uWeb.h"

QPointer<TfrmTeachingStudentNew> frmTeachingStudentNew;

namespace {

int TagOf(const QWidget* w) {
  return w ? w->property("Tag").toInt() : -1;
}

bool TwoMonitors() {
  return QGuiApplication::screens().size() >= 2;
}

// On a monitor of its own the class's screen stays on top. Sharing the teacher's one monitor, it
// must be able to go out of the teacher's way. It accepts the keyboard everywhere: the teacher
// clicks into its page box or its page to work there. It never takes the keyboard by itself: it is
// shown without activation, a projection on a monitor of its own only raises it, and its native
// window is never made anew (made ready for web pages from the start).
Qt::WindowFlags StudentFlags() {
  Qt::WindowFlags flags = Qt::Window | Qt::FramelessWindowHint;
  if (TwoMonitors()) flags |= Qt::WindowStaysOnTopHint;
  return flags;
}

}  // namespace

TfrmTeachingStudentNew::TfrmTeachingStudentNew(QWidget* parent) : QWidget(parent, StudentFlags()) {
  setWindowTitle(QStringLiteral("学生界面"));
  // Made on the class's monitor from the start: moved there once shown, a window of a display of
  // two X screens would have to be made anew, and would stay hidden and black.
  if (TwoMonitors()) setScreen(QGuiApplication::screens().at(1));
  // Links, HTML files and Flash movies are projected here.
  MakeReadyForWebPages(this);
  // A child window of the teaching window, yet in front of it only when a projection brings it or
  // the teacher activates it: the teacher's switch back to the teaching window brings that in front.
  KeepOutOfOwnersRaise(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  pnl1 = new QWidget(this);
  pnl1->setObjectName(QStringLiteral("pnl1"));
  pnl1->setFixedHeight(25);
  auto* bar = new QHBoxLayout(pnl1);
  bar->setContentsMargins(0, 0, 2, 0);
  lblCaption = new QLabel(QStringLiteral("  学生界面"), pnl1);
  lblCaption->setTextFormat(Qt::PlainText);
  lblCaption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  lblCaption->setAttribute(Qt::WA_TransparentForMouseEvents);
  btnState = new QPushButton(kStudentFullScreen, pnl1);
  btnClose = new QPushButton(QStringLiteral("关闭"), pnl1);
  // The class's buttons are for the mouse: the keys the teacher gives to move slides must never
  // shrink or close the class's screen, should it ever hold the keyboard.
  btnState->setFocusPolicy(Qt::NoFocus);
  btnClose->setFocusPolicy(Qt::NoFocus);
  bar->addWidget(lblCaption, 1);
  bar->addWidget(btnState);
  bar->addWidget(btnClose);
  layout->addWidget(pnl1);
  pcDisplay = new QTabWidget(this);
  pcDisplay->setTabsClosable(true);
  pcDisplay->setStyleSheet(QStringLiteral("QTabBar::tab:selected { font-weight: bold; }"));
  layout->addWidget(pcDisplay, 1);
  pnlVideo = new QWidget(this);
  pnlVideo->hide();
  pnl1->installEventFilter(this);
  // Every press into the window, whichever of its controls it lands in.
  qApp->installEventFilter(this);
  connect(btnClose, &QPushButton::clicked, this, &TfrmTeachingStudentNew::btnCloseClick);
  connect(btnState, &QPushButton::clicked, this, &TfrmTeachingStudentNew::btnStateClick);
  connect(pcDisplay, &QTabWidget::tabCloseRequested, this, &TfrmTeachingStudentNew::pcDisplayCloseBtnClick);
}

TfrmTeachingStudentNew::~TfrmTeachingStudentNew() {
  if (frmTeachingStudentNew == this) frmTeachingStudentNew.clear();
}

bool TfrmTeachingStudentNew::FindDisplayTab(const QString& aFile) {
  for (int i = 0; i < flInfo.size(); ++i) {
    if (flInfo[i].FileName != aFile) continue;
    for (int t = 0; t < pcDisplay->count(); ++t) {
      if (TagOf(pcDisplay->widget(t)) == flInfo[i].Tag) {
        pcDisplay->setCurrentIndex(t);
        return true;
      }
    }
  }
  return false;
}

void TfrmTeachingStudentNew::ShowFile(const QString& aTabName, const QString& aFile, const QString& aTitle,
                                      int aType) {
  if (FindDisplayTab(aFile)) return;
  AddDisplayTab(aTabName, aFile, aTitle, aType);
}

QWidget* TfrmTeachingStudentNew::AddTab(const QString& aTabName, const QString& aTitle, const QString& aFile,
                                        int panelTag) {
  // The arrays take the length of the tab count, whatever a close emptied them to before: an entry
  // keeps the index its tab's Tag names, so that closing that tab later clears the right one.
  const int index = fiTabCount++;
  flInfo.resize(fiTabCount);
  fTab.resize(fiTabCount);
  fPnl.resize(fiTabCount);
  fView.resize(fiTabCount);
  rTabInfo& info = flInfo[index];
  info = rTabInfo();
  info.Title = aTitle;
  info.FileName = aFile;
  info.Tag = index;
  auto* tab = new QWidget;
  tab->setObjectName(aTabName);
  tab->setProperty("Tag", index);
  SetPlainToolTip(tab, aFile);
  auto* tabLayout = new QVBoxLayout(tab);
  tabLayout->setContentsMargins(0, 0, 0, 0);
  // The panel's own colour value is not used: with its custom colour off it takes the skin's, so
  // that nothing of it shows between a viewer's tool bars.
  auto* panel = new QWidget(tab);
  auto* panelLayout = new QVBoxLayout(panel);
  panelLayout->setContentsMargins(0, 0, 0, 0);
  panel->setProperty("Tag", panelTag < 0 ? index : panelTag);
  tabLayout->addWidget(panel);
  const int at = pcDisplay->addTab(tab, QString());
  SetPlainTabText(pcDisplay, at, aTitle);
  pcDisplay->setTabToolTip(at, PlainTipText(aFile));
  pcDisplay->setCurrentIndex(at);
  fTab[index] = tab;
  fPnl[index] = panel;
  return panel;
}

void TfrmTeachingStudentNew::AddDisplayTab(const QString& aTabName, const QString& aFile,
                                           const QString& aTitle, int aType) {
  if (aType == 1) {
    ShowByFileType(aTabName, aFile, aTitle);
  } else {
    QWidget* panel = AddTab(aTabName, aTitle, aFile, -1);
    auto* web = new TfrmWeb(panel);
    web->setWindowFlags(Qt::Widget);
    web->fUrl = aFile;
    panel->layout()->addWidget(web);
    web->show();
  }
  if (fiTabCount > 0 && fiTabCount <= fTab.size() && fTab[fiTabCount - 1])
    pcDisplay->setCurrentWidget(fTab[fiTabCount - 1]);
}

void TfrmTeachingStudentNew::ShowByFileType(const QString& aTabName, const QString& aFile,
                                            const QString& aTitle) {
  const int code = GetKnownExtIndex(aFile);
  const TViewerKind kind = ViewerKindOf(code);
  int panelTag = -1;
  if (kind == TViewerKind::Flash || kind == TViewerKind::Player) {
    // The teacher's own preview of a movie stops before the class's copy plays.
    if (TeacherSide) TeacherSide->FreeActiveResourceTab();
    panelTag = kind == TViewerKind::Flash ? kFlashPanelTag : kVideoPanelTag;
  }
  QWidget* panel = AddTab(aTabName, aTitle, aFile, panelTag);
  rTabInfo& info = flInfo[fiTabCount - 1];
  if (code >= 0) info.FileType = code;
  if (panelTag > 0) info.Tag = panelTag;
  // A presentation reaches the class through the teacher's slide show, never in a tab of its own.
  const TViewerRoutines& routines =
      ViewerRoutines(kind == TViewerKind::PowerPoint ? TViewerKind::None : kind);
  if (!routines.create) return;
  const bool office = kind == TViewerKind::Word || kind == TViewerKind::Excel;
  const int officeID = office ? fiOfficeID++ : 0;
  if (office) info.OfficeID = officeID;
  QWidget* viewer = routines.create(panel, aFile, true);
  if (office) {
    flOffice.resize(fiOfficeID);
    flOffice[officeID] = viewer;
  }
  if (!viewer) return;
  panel->layout()->addWidget(viewer);
  viewer->show();
  if (auto* reader = qobject_cast<TOfficeReader*>(viewer)) WatchOfficePreview(panel, reader);
}

void TfrmTeachingStudentNew::WatchOfficePreview(QWidget* panel, TOfficeReader* reader) {
  if (!reader->PreviewPending() && !reader->PreviewRunning()) {
    ShowPreviewFailed(panel, reader);
    return;
  }
  connect(reader, &TOfficeReader::PreviewFinished, panel, [panel, reader](bool success) {
    if (!success) ShowPreviewFailed(panel, reader);
  });
}

void TfrmTeachingStudentNew::ShowPreviewFailed(QWidget* panel, QWidget* viewer) {
  if (panel->findChild<QLabel*>(QStringLiteral("lblPreviewFailed"), Qt::FindDirectChildrenOnly)) return;
  viewer->hide();
  auto* label = new QLabel(kPreviewFailedText, panel);
  label->setObjectName(QStringLiteral("lblPreviewFailed"));
  label->setAlignment(Qt::AlignCenter);
  label->setAutoFillBackground(true);
  panel->layout()->addWidget(label);
  label->show();
}

void TfrmTeachingStudentNew::ClosePanelTagged(int tag) {
  for (int t = 0; t < pcDisplay->count(); ++t) {
    QWidget* tab = pcDisplay->widget(t);
    const QList<QWidget*> panels = tab->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    const bool tagged =
        std::any_of(panels.begin(), panels.end(), [tag](QWidget* w) { return TagOf(w) == tag; });
    if (!tagged) continue;
    const int index = TagOf(tab);
    if (index >= 0 && index < flInfo.size()) flInfo[index].Title.clear();
    pcDisplay->removeTab(t);
    delete tab;
    return;
  }
}

void TfrmTeachingStudentNew::CloseFlashPanel() {
  ClosePanelTagged(kFlashPanelTag);
}

void TfrmTeachingStudentNew::CloseVideoPanel() {
  ClosePanelTagged(kVideoPanelTag);
}

QWebEngineView* TfrmTeachingStudentNew::ShowFlash(const QString& aTitle, const QString& tabName) {
  const QString name =
      aTitle.contains(QLatin1Char('.')) ? aTitle.left(aTitle.lastIndexOf(QLatin1Char('.'))) : aTitle;
  for (int i = 0; i < flInfo.size(); ++i) {
    if (flInfo[i].Title != name || i >= fPnl.size() || !fPnl.last()) continue;
    if (auto* view = fPnl.last()->findChild<QWebEngineView*>()) return view;
  }
  QWidget* panel = AddTab(tabName, name, aTitle, kFlashPanelTag);
  flInfo.last().Tag = kFlashPanelTag;
  auto* view = new QWebEngineView(panel);
  panel->layout()->addWidget(view);
  return view;
}

QWidget* TfrmTeachingStudentNew::ShowVideo(const QString& aTitle, const QString& tabName) {
  const QString name =
      aTitle.contains(QLatin1Char('.')) ? aTitle.left(aTitle.lastIndexOf(QLatin1Char('.'))) : aTitle;
  for (int i = 0; i < flInfo.size(); ++i)
    if (flInfo[i].Title == name && !fPnl.isEmpty() && fPnl.last()) return fPnl.last();
  QWidget* panel = AddTab(tabName, name, aTitle, kVideoPanelTag);
  flInfo.last().Tag = kVideoPanelTag;
  panel->resize(size());
  return panel;
}

void TfrmTeachingStudentNew::pcDisplayCloseBtnClick(int index) {
  QWidget* tab = pcDisplay->widget(index);
  if (!tab) return;
  const int entry = TagOf(tab);
  const QList<QWidget*> children = tab->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
  for (QWidget* w : children) {
    const int tag = TagOf(w);
    if (tag != kVideoPanelTag && tag != kFlashPanelTag) continue;
    if (entry >= 0 && entry < flInfo.size()) flInfo[entry].Title.clear();
    if (TeacherSide) tag == kVideoPanelTag ? TeacherSide->ClearVideoFlag() : TeacherSide->ClearFlashFlag();
  }
  for (int i = int(children.size()) - 1; i >= 0; --i) delete children[i];
  pcDisplay->removeTab(index);
  delete tab;
}

QRect TfrmTeachingStudentNew::ClassScreenRect(bool available) const {
  const QList<QScreen*> screens = QGuiApplication::screens();
  QScreen* screen = screens.size() >= 2 ? screens.at(1) : QGuiApplication::primaryScreen();
  if (!screen) return QRect(0, 0, 600, 400);
  return available ? screen->availableGeometry() : screen->geometry();
}

void TfrmTeachingStudentNew::FormShow() {
  const QList<QScreen*> screens = QGuiApplication::screens();
  if (screens.size() >= 2 && screen() != screens.at(1)) setScreen(screens.at(1));
  setGeometry(ClassScreenRect(true));
  setWindowState(windowState() | Qt::WindowMaximized);
  btnState->setText(kStudentLeaveFullScreen);
}

void TfrmTeachingStudentNew::SendBehind() {
  // A window manager keeps a window above the one that owns it, so on the teacher's only monitor
  // the screen is put away instead: it stays shown, and a projection brings it back.
  if (TwoMonitors())
    lower();
  else
    setWindowState(windowState() | Qt::WindowMinimized);
}

void TfrmTeachingStudentNew::BringToFront() {
  if (windowState() & Qt::WindowMinimized) {
    setWindowState(windowState() & ~Qt::WindowMinimized);
    if (btnState->text() == kStudentLeaveFullScreen) FormShow();
  }
  raise();
  // On a monitor of its own the class only has to see it: the teacher goes on typing in the
  // teaching window. Sharing the teacher's monitor, it covers the teacher and takes the keyboard
  // with it, until the window manager's switch brings the teacher back.
  if (!TwoMonitors()) activateWindow();
}

void TfrmTeachingStudentNew::btnStateClick() {
  if (btnState->text() == kStudentFullScreen) {
    FormShow();
    return;
  }
  setWindowState(windowState() & ~Qt::WindowMaximized);
  const QPoint corner =
      QGuiApplication::screens().size() >= 2 ? ClassScreenRect(false).topLeft() : QPoint(0, 0);
  setGeometry(QRect(corner, QSize(600, 400)));
  btnState->setText(kStudentFullScreen);
}

void TfrmTeachingStudentNew::FormResize() {
  btnState->setText(isMaximized() ? kStudentLeaveFullScreen : kStudentFullScreen);
}

void TfrmTeachingStudentNew::FormClose() {
  if (TeacherSide) {
    for (const rTabInfo& info : flInfo) {
      if (info.Title.isEmpty()) continue;
      if (info.Tag == kVideoPanelTag) TeacherSide->ClearVideoFlag();
      if (info.Tag == kFlashPanelTag) TeacherSide->ClearFlashFlag();
    }
  }
  fTab.clear();
  fPnl.clear();
  fView.clear();
  flOffice.clear();
  flInfo.clear();
}

void TfrmTeachingStudentNew::btnCloseClick() {
  close();
  if (TeacherSide) TeacherSide->SetStudentButtonCaption(kStudentShowCaption);
  if (frmTeachingStudentNew == this) frmTeachingStudentNew.clear();
  deleteLater();
}

void TfrmTeachingStudentNew::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (!e->spontaneous()) FormShow();
}

void TfrmTeachingStudentNew::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  FormResize();
}

void TfrmTeachingStudentNew::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() == QEvent::WindowStateChange) FormResize();
}

void TfrmTeachingStudentNew::closeEvent(QCloseEvent* e) {
  FormClose();
  e->accept();
}

void TfrmTeachingStudentNew::StartMove() {
  if (QWindow* w = windowHandle()) w->startSystemMove();
}

void TfrmTeachingStudentNew::mousePressEvent(QMouseEvent* e) {
  // The window has no frame: its own background drags it like a caption would.
  if (e->button() == Qt::LeftButton) StartMove();
  QWidget::mousePressEvent(e);
}

bool TfrmTeachingStudentNew::eventFilter(QObject* watched, QEvent* e) {
  // The teacher's press into the class's screen gives it the keyboard (its page box, its page
  // keys). A window manager of another X screen, or one that ignores a click into a window shown
  // without activation, leaves it elsewhere otherwise.
  if (e->type() == QEvent::MouseButtonPress && e->spontaneous() && watched->isWidgetType() &&
      static_cast<QWidget*>(watched)->window() == this && !isActiveWindow())
    activateWindow();
  if (watched == pnl1 && e->type() == QEvent::MouseButtonPress &&
      static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton)
    StartMove();
  return QWidget::eventFilter(watched, e);
}
