#pragma once
// The windows of the resource side that the program start-up and the main window create and free:
// the notification window, the holder of shared pictures and the upload task manager.
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include "UnitPromptBox.h"  // the notification window, created hidden after the main window

// "图片资源公用": the shared pictures, created after the first successful sign-in. The three file
// lists hold 17 pictures in file-category order (0 a folder, 13 several items).
class TFormPicSource : public QWidget {
  Q_OBJECT
 public:
  explicit TFormPicSource(QWidget* parent = nullptr);
  QList<QPixmap> iml32;
  QList<QPixmap> iml48;
  QList<QPixmap> iml128;
  // The 11 score pictures: 0 none, then half stars up to 10 (five whole stars).
  QList<QPixmap> iml3;
  // The personal space's grid pictures: 11 excellent badge, 13 preview, 14 cite, 15 no preview.
  QList<QPixmap> imlGrid;
  // The library's grid pictures: 0 not collected, 2 preview, 4 collected, 6 no preview,
  // 10 excellent badge, 11 cite; sort direction 0 down and 1 up in imlSort.
  QList<QPixmap> imlSource;
  QList<QPixmap> imlSort;
  // The menus' pictures: 2 a folder.
  QList<QPixmap> imlMenu;
};
// The shared pictures, created on first use when the program start has not made them yet.
TFormPicSource* PicSource();
extern QPointer<TFormPicSource> FormPicSource;

// The upload task manager; created on first use, freed with the docked pages.
#include "UUploadMain.h"
extern QPointer<TFormUploadTask> FormUploadTask;
