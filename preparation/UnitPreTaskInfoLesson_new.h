#pragma once
// The lesson-plan editor page of the task window ("教案信息"), embedded in its "教案" page. This is
// its entry point: the members the task window sets and calls; the editing comes with the editor.
#include <QPointer>
#include <QWidget>

#include "UnitPreTypes.h"

class QPushButton;

class TfrmPreTaskInfoLesson_new : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmPreTaskInfoLesson_new(QWidget* parent = nullptr);

  FormOptState OptState = sNormal;
  qint64 CurrentDir = -1;
  // "保存文档到服务器"
  QPushButton* btnSaveToServer;
  // Whether the document holds changes that were not saved.
  bool DocumentModified() const { return Modified; }
  bool Modified = false;
};
extern QPointer<TfrmPreTaskInfoLesson_new> frmPreTaskInfoLesson_new;
