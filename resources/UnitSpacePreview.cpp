/*
 * Opens stored resources as preview pages in a tab widget and closes them again. Opening first
 * looks for a page named after the resource ID, so a repeated request only brings that page
 * forward; otherwise a host is made and its page captioned and activated. Closing deals with the
 * host first and deletes the page last.
 */
#include "UnitSpacePreview.h"

#include <QTabBar>
#include <QTabWidget>

#include "UnitFunctionsUi.h"
#include "UnitReaderMain.h"
#include "UnitSpaceLogic.h"
#include "uShowText.h"

QWidget* PreviewInTabs(QTabWidget* pages, const UploadData& resource) {
  if (!pages || !space::CanPreview(resource.Title)) return nullptr;
  if (QWidget* open = FindNamedTab(pages, kPreviewTabPrefix + QString::number(resource.ID))) {
    pages->setCurrentWidget(open);
    return open;
  }
  QString error;
  TFormReaderMain* host = OpenPreviewHost(pages, resource, &error);
  if (!host) {
    MsgInfo(space::kPreviewFailed);
    return nullptr;
  }
  QWidget* page = nullptr;
  for (int i = 0; i < pages->count() && !page; ++i)
    if (pages->widget(i)->isAncestorOf(host)) page = pages->widget(i);
  FitTabCaption(pages, page);
  pages->setCurrentWidget(page);
  if (!error.isEmpty()) MsgInfo(space::kPreviewFailed);
  return page;
}

void ClosePreviewPage(QTabWidget* pages, int index, bool keepFile) {
  if (!pages || index < 1 || index >= pages->count()) return;
  QWidget* page = pages->widget(index);
  // The host deletes the copy it downloaded once the download has ended; a kept copy stays.
  if (TFormReaderMain* host = PreviewHostOf(page)) {
    if (keepFile) host->isclose = false;
    if (!keepFile && !host->isclose) host->FormCloseQuery();
  }
  // removeTab only takes the page out of the widget, so the page still has to be deleted.
  pages->removeTab(index);
  delete page;
}

void FitTabCaption(QTabWidget* pages, QWidget* page) {
  const int index = pages && page ? pages->indexOf(page) : -1;
  if (index < 0) return;
  // The caption is cut from the page's own tooltip, not from the tab's text, so fitting twice does
  // not shorten a shortened title.
  SetPlainTabText(pages, index, EllipsizeTabCaption(PlainToolTip(page), pages->tabBar()->fontMetrics(), 200));
  pages->setTabToolTip(index, PlainTipText(PlainToolTip(page)));
}
