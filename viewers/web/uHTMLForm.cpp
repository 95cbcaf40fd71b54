/*
 * Shows one local HTML file or one web address in an embedded web view. Opening chooses between
 * the two, registers a local file with the page as its allowed address, and loads the target.
 * Links followed later are checked by the page, and its refusals come back as a message.
 */
#include "uHTMLForm.h"

#include <QFileInfo>
#include <QLabel>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWebEngineView>

#include "TWebPage.h"
#include "UnitFunctionsUi.h"
#include "WebPolicy.h"

QPointer<THTMLForm> HTMLForm;

THTMLForm::THTMLForm(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("HTMLForm"));
  setWindowFlag(Qt::FramelessWindowHint);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  ToolBar1 = new QToolBar(this);
  ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
  ToolBar1->hide();
  Label1 = new QLabel(this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setTextFormat(Qt::PlainText);
  Label1->hide();
  layout->addWidget(ToolBar1);
  layout->addWidget(Label1);
  wb_html = new QWebEngineView(this);
  wb_html->setObjectName(QStringLiteral("wb_html"));
  page = new TWebPage(wb_html);
  wb_html->setPage(page);
  layout->addWidget(wb_html, 1);
  connect(page, &TWebPage::NavigationRefused, this, [] { MsgInfo(kWebCannotOpenMsg); });
  // New windows open in this same view; targets other than web pages are ignored without a
  // message.
  page->OnNewWindowUrl = [this](const QUrl& url) {
    if (ClassifyWebAddress(url) == TWebTarget::Page) wb_html->load(url);
  };
  HTMLForm = this;
}

bool THTMLForm::InOpenHTML(const QString& url, bool) {
  const QFileInfo file(url);
  QUrl target;
  if (file.isFile() && IsLocalHtmlName(url)) {
    target = QUrl::fromLocalFile(file.absoluteFilePath());
    // Must come before the load, since the page otherwise refuses the file address.
    page->SetAllowedLocalUrl(target);
  } else if (ClassifyWebAddress(ParseWebAddress(url)) == TWebTarget::Page && !file.exists()) {
    target = ParseWebAddress(url);
  } else {
    MsgInfo(kWebCannotOpenMsg);
    return false;
  }
  wb_html->load(target);
  // Says that a load was started, not that the page has arrived.
  HTMLIsOpen = true;
  return true;
}

void THTMLForm::InCloseHTML() {
  if (!HTMLIsOpen) return;
  HTMLIsOpen = false;
  // Deletion waits for the event loop, so the caller may still be inside one of the form's
  // handlers; HTMLForm becomes null with it.
  deleteLater();
}
