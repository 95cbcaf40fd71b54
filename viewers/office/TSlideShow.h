#pragma once
// The slide show of a presentation: its pages, converted to PDF off the user-interface thread, in a
// frameless full-screen window of our own on the class's monitor (the second monitor, the primary
// when there is one). A speaker show that loops until it is stopped: after the last slide comes the
// first. Raised and active as it starts; on the teacher's only monitor it stays in front until the
// user activates another window, on a monitor of its own it stays on top.
// Click, Space, Right, Down and PageDown go on; Left, Up, PageUp and Backspace go back; Home
// and End; Esc ends it. The slide after the shown one is rendered ahead.
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <thread>

class TOfficeConverter;
class TPdfDocument;

inline const QString kSlideShowPreparing = QStringLiteral("正在准备幻灯片放映……");

class TSlideShow : public QWidget {
  Q_OBJECT
 public:
  // The show of a document running in this program, or null. Shows are kept by the document's
  // absolute path.
  static TSlideShow* Running(const QString& document);
  // Starts the show of document from its copy (converted, or the document's cached conversion).
  // timeoutMs 0 keeps the converter's own time-out. owner is the window the show belongs to (the
  // teaching window that projects it): a modal owner lets the show take keys and clicks, as it does
  // the student screen, and the show goes with it. caption is the resource's own name for the show's
  // title (a task bar's entry); empty gives the document's file name, never the copy's.
  static TSlideShow* Start(const QString& document, const QString& copy, int timeoutMs = 0,
                           QWidget* owner = nullptr, const QString& caption = QString());
  // The monitor a show (and the student screen) uses.
  static QScreen* ClassScreen();

  ~TSlideShow() override;

  void Activate();
  int CurrentSlide() const { return FCurrent; }
  int SlideCount() const;
  QString Document() const { return FDocument; }
  // The image shown now (null while it is being prepared).
  QImage ShownImage() const { return FImages.value(FCurrent); }

  void Next();
  void Previous();
  void GoTo(int slide);
  void End();

 signals:
  // The slide is on the screen (its image painted at the next paint).
  void SlideShown(int slide);
  // The conversion or the document failed; the show closes after this.
  void Failed(const QString& reason);
  // The show is closing (Escape, a failure, the window manager): its window goes away next.
  void Ended();

 protected:
  void closeEvent(QCloseEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  TSlideShow(const QString& document, const QString& copy, int timeoutMs, QWidget* owner,
             const QString& caption);
  void Converted(bool ok, const QString& pdf, const QString& error);
  void Fail(const QString& reason);
  void Request(int slide);
  double FitDpi() const;

  QString FDocument;
  std::unique_ptr<TOfficeConverter> FConverter;
  std::thread FWorker;
  TPdfDocument* FPdf = nullptr;
  int FCurrent = -1;
  QHash<int, QImage> FImages;  // the shown slide and its neighbours, at the fitting size
  QHash<int, int> FRequests;   // render request -> slide
  double FImagesDpi = 0;
};
