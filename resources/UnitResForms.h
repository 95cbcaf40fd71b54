#pragma once
// The windows of the resource side that the program start-up and the main window create and free:
// the notification window, the holder of shared pictures and the upload task manager.
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include "UnitPromptBox.h"  // the notification window, created hidden after the main window

// "图片资源公用": shared 32 x 32 pictures, created after the first successful sign-in.
class TFormPicSource : public QWidget {
  Q_OBJECT
 public:
  explicit TFormPicSource(QWidget* parent = nullptr);
  QList<QPixmap> iml32;
};
extern QPointer<TFormPicSource> FormPicSource;

// The upload task manager; created on first use, freed with the docked pages.
#include "UUploadMain.h"
extern QPointer<TFormUploadTask> FormUploadTask;
