#pragma once
// The lesson-preparation windows as the main window, the portal and the home page meet them: the
// task and package pages it docks, the new-task dialog, the two template managers, the task and
// package detail window and the rich-text action module. Their working bodies live with lesson
// preparation; the members here are the ones their callers set, click and read.
#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include "UnitPreTask.h"
#include "UnitPreTaskInfo.h"
#include "UnitPreTypes.h"
#include "TRvEditor.h"
#include "dmActionsAlpha.h"

class QPushButton;

// The rich-text editing actions, created once by the program block.
extern QPointer<TrvActionsResource> rvActionsResource;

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
#include "UnitPreTempPacks.h"

// "教案模板管理"
#include "UnitPreTempLesson.h"
