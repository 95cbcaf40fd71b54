#pragma once
// The pages of a PDF one below the other, fitted to the width, scrolled vertically. Pages render off
// the user-interface thread through TPdfDocument, the visible ones first and one screen ahead.
#include <QAbstractScrollArea>
#include <QList>
#include <QSizeF>

#include "TPdfDocument.h"

class TPdfPagesView : public QAbstractScrollArea {
  Q_OBJECT
 public:
  static constexpr int kGap = 8;

  explicit TPdfPagesView(QWidget* parent = nullptr);
  void Open(const QString& pdfFile);
  int PageCount() const { return FPageCount; }
  bool FirstPageShown() const { return FFirstPainted; }
  Q_PROPERTY(bool firstPageShown READ FirstPageShown NOTIFY FirstPagePainted)
  // The page's place in the content (device-independent pixels, before scrolling).
  QRect PageRect(int page) const;

 signals:
  void Opened(bool ok);
  // Once, when every visible tile of the first page has been drawn.
  void FirstPagePainted();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  void OnOpened(quint64 generation, TPdfOpenResult result, int pageCount);
  void Relayout();
  void UpdateWanted();
  QSizeF PagePoints(int page) const;
  double Dpr() const;
  int Dpi100() const;

  TPdfDocument* FDoc;
  int FPageCount = 0;
  double FScale = 1.0;  // pixels per point
  QList<int> FTops;
  int FContentHeight = 0;
  bool FFirstPainted = false;
};
