/*
 * A small browser with a home page, history buttons and an address box that the user can only
 * read. Showing the form queues a click on the home button, which loads fUrl. Addresses from the
 * box, the home page and new windows go through Navigate, which classifies them before the view
 * loads anything; links inside a page are checked by the page itself. When a load ends, the box
 * and the history buttons are brought up to date.
 */
#include "uWeb.h"

#include <QAction>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWebEngineHistory>
#include <QWebEngineView>

#include "TWebPage.h"
#include "UnitFunctionsUi.h"
#include "WebPolicy.h"

QPointer<TfrmWeb> frmWeb;

namespace {

QToolButton* AddButton(QToolBar* bar, const char* name, const QString& caption, QStyle::StandardPixmap icon) {
  auto* button = new QToolButton(bar);
  button->setObjectName(QString::fromLatin1(name));
  button->setText(caption);
  button->setToolTip(caption);
  button->setIcon(bar->style()->standardIcon(icon));
  button->setIconSize(QSize(28, 28));
  button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  button->setMinimumHeight(34);
  bar->addWidget(button);
  return button;
}

}  // namespace

TfrmWeb::TfrmWeb(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmWeb"));
  setWindowFlag(Qt::FramelessWindowHint);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* top = new QHBoxLayout;
  tb = new QToolBar(this);
  tb->setObjectName(QStringLiteral("tb"));
  btnBack = AddButton(tb, "btnBack", QStringLiteral("后退"), QStyle::SP_ArrowBack);
  btnForward = AddButton(tb, "btnForward", QStringLiteral("前进"), QStyle::SP_ArrowForward);
  btnStop = AddButton(tb, "btnStop", QStringLiteral("停止"), QStyle::SP_BrowserStop);
  btnRefresh = AddButton(tb, "btnRefresh", QStringLiteral("刷新"), QStyle::SP_BrowserReload);
  btnHome = AddButton(tb, "btnHome", QStringLiteral("互联网引用资源页面"), QStyle::SP_DirHomeIcon);
  // There is no history yet; webCommandStateChange enables the two buttons when there is.
  btnBack->setEnabled(false);
  btnForward->setEnabled(false);
  top->addWidget(tb);
  lblUrl = new QLabel(QStringLiteral("网址："), this);
  top->addWidget(lblUrl);
  edtUrl = new QLineEdit(this);
  edtUrl->setObjectName(QStringLiteral("edtUrl"));
  edtUrl->setReadOnly(true);
  top->addWidget(edtUrl, 1);
  layout->addLayout(top);

  web = new QWebEngineView(this);
  web->setObjectName(QStringLiteral("web"));
  page = new TWebPage(web);
  web->setPage(page);
  layout->addWidget(web, 1);

  connect(btnHome, &QToolButton::clicked, this, &TfrmWeb::btnHomeClick);
  connect(btnBack, &QToolButton::clicked, this, &TfrmWeb::btnBackClick);
  connect(btnForward, &QToolButton::clicked, this, &TfrmWeb::btnForwardClick);
  connect(btnStop, &QToolButton::clicked, this, &TfrmWeb::btnStopClick);
  connect(btnRefresh, &QToolButton::clicked, this, &TfrmWeb::btnRefreshClick);
  // The page's own actions change along with its history, so their signals serve as the notice to
  // update the buttons.
  connect(page->action(QWebEnginePage::Back), &QAction::changed, this, &TfrmWeb::webCommandStateChange);
  connect(page->action(QWebEnginePage::Forward), &QAction::changed, this, &TfrmWeb::webCommandStateChange);
  connect(web, &QWebEngineView::loadFinished, this, &TfrmWeb::webDocumentComplete);
  // This covers navigations that start inside the page. An address refused by Navigate never
  // reaches the page, so it brings up one message and not two.
  connect(page, &TWebPage::NavigationRefused, this, [] { MsgInfo(kWebCannotOpenMsg); });
  page->OnNewWindowUrl = [this](const QUrl& url) { webNewWindow2(url); };
  frmWeb = this;
}

// Runs at each show, so a form that was hidden and is shown again goes back to its home page.
void TfrmWeb::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // An embedded form is shown with its tab, often before its opener has set fUrl: the home page
  // is taken once the opener's call has returned.
  QMetaObject::invokeMethod(btnHome, &QToolButton::click, Qt::QueuedConnection);
}

// True means that the address was handed to the view or the mail program, not that it loaded. On
// false the user has already seen the message, and the view keeps its page.
bool TfrmWeb::Navigate(const QString& address) {
  const QUrl url = ParseWebAddress(address);
  switch (ClassifyWebAddress(url)) {
    case TWebTarget::Page:
      web->load(url);
      return true;
    case TWebTarget::Mail:
      QDesktopServices::openUrl(url);
      return true;
    case TWebTarget::Refused:
      break;
  }
  MsgInfo(kWebCannotOpenMsg);
  return false;
}

void TfrmWeb::btnHomeClick() {
  // The box takes the address before the check, so a refused home page can still be read there.
  edtUrl->setText(fUrl);
  Navigate(fUrl);
}

void TfrmWeb::btnBackClick() {
  web->back();
}
void TfrmWeb::btnForwardClick() {
  web->forward();
}
void TfrmWeb::btnStopClick() {
  web->stop();
}
void TfrmWeb::btnRefreshClick() {
  // Loads the address in the box anew instead of reloading the view, so it also tries again an
  // address that was refused before.
  Navigate(edtUrl->text());
}

void TfrmWeb::btnGoClick() {
  // The trimmed text is written back to the box. An empty one ends here quietly, whereas Navigate
  // would show the refusal message.
  const QString address = edtUrl->text().trimmed();
  edtUrl->setText(address);
  if (!address.isEmpty()) Navigate(address);
}

void TfrmWeb::cboUrlChange() {
  Navigate(edtUrl->text());
}
void TfrmWeb::cboUrlClick() {
  Navigate(edtUrl->text());
}

// Asks the history itself, so it gives the right state whichever signal or method called it.
void TfrmWeb::webCommandStateChange() {
  btnBack->setEnabled(web->history()->canGoBack());
  btnForward->setEnabled(web->history()->canGoForward());
}

void TfrmWeb::webDocumentComplete(bool) {
  // Shows where the load ended, which after a redirect differs from the address asked for. An
  // empty address leaves the box as it is. The success flag is ignored, so this happens after a
  // failed load too.
  if (!web->url().isEmpty()) edtUrl->setText(web->url().toString());
  webCommandStateChange();
}

// Shows the requested window in this view. The address goes through Navigate as text, so a mail
// address starts the mail program and a refused one gives the message but stays in the box.
void TfrmWeb::webNewWindow2(const QUrl& url) {
  if (url.isEmpty()) return;
  edtUrl->setText(url.toString());
  Navigate(url.toString());
}
