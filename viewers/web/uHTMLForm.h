#pragma once
// The local HTML viewer: one local page (HTML, HTM, SHTML, SHTM, or MHT as MHTML), then only web
// pages; the page may not read files or remote addresses.
#include <QPointer>
#include <QWidget>

class QLabel;
class QToolBar;
class QWebEngineView;
class TWebPage;

class THTMLForm : public QWidget {
  Q_OBJECT
 public:
  explicit THTMLForm(QWidget* parent = nullptr);

  // A local file of the HTML kinds, or a web address; the read-only flag has no effect.
  bool InOpenHTML(const QString& url, bool IsReadOnly);
  void InCloseHTML();

  QWebEngineView* wb_html = nullptr;
  TWebPage* page = nullptr;
  QToolBar* ToolBar1 = nullptr;
  QLabel* Label1 = nullptr;
  bool HTMLIsOpen = false;
};

extern QPointer<THTMLForm> HTMLForm;
