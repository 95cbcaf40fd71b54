/*
 * Builds a modal dialog that shows one of two resource browsers in a stacked panel, switched by a
 * pair of checkable buttons. ShowCiteHost creates the dialog, runs it and deletes it. Each browser
 * is created the first time its button handler runs and is given the cite target, then Embed
 * brings it to the front. The browser pointers live outside the class, so the destructor must
 * delete and clear them.
 */
#include "UnitCiteSourceLibrary.h"

#include <QButtonGroup>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QScreen>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "UnitSource.h"
#include "UnitSpace.h"
#include "WebReadyWindow.h"

QPointer<TfrmCiteSourceLibrary> frmCiteSourceLibrary;

TfrmCiteSourceLibrary::TfrmCiteSourceLibrary(QWidget* parent, ICiteTarget* target)
    : QDialog(parent), target_(target) {
  setObjectName(QStringLiteral("frmCiteSourceLibrary"));
  setWindowTitle(QStringLiteral("资源库引用"));
  setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                 Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
  setMinimumSize(800, 500);
  // Its resource pages preview HTML files and Flash movies in tabs.
  MakeReadyForWebPages(this);
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  pnlClient = new QWidget(this);
  pnlClient->setObjectName(QStringLiteral("pnlClient"));
  auto* stack = new QStackedLayout(pnlClient);
  stack->setContentsMargins(0, 0, 0, 0);
  v->addWidget(pnlClient, 1);
  auto* bottom = new QHBoxLayout;
  btnSpace = new QToolButton(this);
  btnSpace->setObjectName(QStringLiteral("btnSpace"));
  btnSpace->setText(QStringLiteral("个人资源"));
  btnSource = new QToolButton(this);
  btnSource->setObjectName(QStringLiteral("btnSource"));
  btnSource->setText(QStringLiteral("资源库"));
  // A button group is exclusive by default, so checking one button unchecks the other; the click
  // handlers rely on this and only ever check their own.
  auto* group = new QButtonGroup(this);
  for (QToolButton* b : {btnSpace, btnSource}) {
    b->setCheckable(true);
    b->setAutoRaise(true);
    group->addButton(b);
    bottom->addWidget(b);
  }
  bottom->addStretch();
  v->addLayout(bottom);
  connect(btnSpace, &QToolButton::clicked, this, &TfrmCiteSourceLibrary::btnSpaceClick);
  connect(btnSource, &QToolButton::clicked, this, &TfrmCiteSourceLibrary::btnSourceClick);

  const QScreen* screen = QGuiApplication::primaryScreen();
  const space::THostGeometry g = space::HostGeometry(screen ? screen->size() : QSize(1920, 1080));
  resize(g.Size);
  if (g.Maximised) setWindowState(windowState() | Qt::WindowMaximized);
}

TfrmCiteSourceLibrary::~TfrmCiteSourceLibrary() {
  delete FormSpace.data();
  delete FormSource.data();
  FormSpace.clear();
  FormSource.clear();
}

void TfrmCiteSourceLibrary::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Later show events, such as after a restore, must not switch the teacher back to the library
  // page.
  if (shown_) return;
  shown_ = true;
  btnSource->setChecked(true);
  // setChecked does not emit clicked, so the handler is called directly.
  btnSourceClick();
}

void TfrmCiteSourceLibrary::Embed(QWidget* browser, QWidget* search) {
  auto* stack = static_cast<QStackedLayout*>(pnlClient->layout());
  // A browser joins the stack once; later switches find its index and only raise it.
  if (stack->indexOf(browser) < 0) stack->addWidget(browser);
  stack->setCurrentWidget(browser);
  browser->show();
  // The keyboard goes with the browser shown, into its search box, where the teacher types first;
  // it stayed on the switch buttons below.
  if (search && search->isVisibleTo(browser)) search->setFocus();
}

void TfrmCiteSourceLibrary::btnSpaceClick() {
  if (!FormSpace) FormSpace = new TFormSpace(pnlClient, target_);
  btnSpace->setChecked(true);
  // Page index 1 has its own search box, edtFavSearch; any other index uses edtSearch.
  Embed(FormSpace, FormSpace->pgArea->currentIndex() == 1 ? FormSpace->edtFavSearch : FormSpace->edtSearch);
  FormSpace->RefreshShow();
}

void TfrmCiteSourceLibrary::btnSourceClick() {
  if (!FormSource) FormSource = new TFormSource(pnlClient, target_);
  btnSource->setChecked(true);
  Embed(FormSource, FormSource->edt_content);
}

void ShowCiteHost(QWidget* parent, ICiteTarget* target) {
  // If a dialog already exists, it is reused and the parent and target passed here are ignored.
  if (!frmCiteSourceLibrary) frmCiteSourceLibrary = new TfrmCiteSourceLibrary(parent, target);
  frmCiteSourceLibrary->exec();
  // The QPointer turns null if the parent destroyed the dialog during exec, and deleting null does
  // nothing.
  delete frmCiteSourceLibrary.data();
  frmCiteSourceLibrary.clear();
}
