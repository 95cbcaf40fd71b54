#pragma once
// The lesson-preparation windows as the main window, the portal and the home page meet them: the
// task and package pages it docks, the new-task dialog, the two template managers, the task and
// package detail window and the rich-text action module. Their working bodies live with lesson
// preparation; the members here are the ones their callers set, click and read.
#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;

// The rich-text editing actions, created once by the program block.
class TrvActionsResource : public QObject {
  Q_OBJECT
 public:
  explicit TrvActionsResource(QObject* parent = nullptr);
};
extern QPointer<TrvActionsResource> rvActionsResource;

// The task list page; btnQuery reloads its list.
class TfrmPreTask : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmPreTask(QWidget* parent = nullptr);
  QPushButton* btnQuery;
};
extern QPointer<TfrmPreTask> frmPreTask;

// The package list page; btnQuery reloads its list.
class TfrmPrePacks : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmPrePacks(QWidget* parent = nullptr);
  QPushButton* btnQuery;
};
extern QPointer<TfrmPrePacks> frmPrePacks;

// "新建备课任务"
class TfrmPreTaskNew1 : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmPreTaskNew1(QWidget* parent = nullptr);
};

// "备课包模板管理"
class TfrmPreTempPacks : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmPreTempPacks(QWidget* parent = nullptr);
};

// "教案模板管理"
#include "UnitPreTempLesson.h"

enum FormOptState { sNormal = 0, sSelect = 1, sBrowse = 2, sWriteLimited = 3 };

// The task and package detail window; the caller sets the fields, shows it modally and reads the
// favourite button afterwards.
class TfrmPreTaskInfo : public QDialog {
  Q_OBJECT
 public:
  inline static const QString kStateFinished = QStringLiteral("任务进展状态：已完成");
  inline static const QString kStateRunning = QStringLiteral("任务进展状态：进行中");
  explicit TfrmPreTaskInfo(QWidget* parent = nullptr);

  QLabel* lblTaskState;
  QPushButton* btnExportPacks;
  QPushButton* btnLoadPacks;
  QPushButton* btnAddFavorite;
  FormOptState OptState = sNormal;
  qint64 CurrentTaskID = 0;
  qint64 MasterID = 0;
  QString HomeState;
  qint64 ShareScopeID = 0;

 protected:
  void showEvent(QShowEvent* event) override;
};
extern QPointer<TfrmPreTaskInfo> frmPreTaskInfo;
