#pragma once
// The task page "备课任务": the signed-in teacher's preparation tasks, 20 a page, in two modes (the
// tasks he leads, the tasks he takes part in), with the actions on a task and an info pane with its
// base data and participants.
#include <QPointer>
#include <QWidget>

#include "CommonIntf_Ruv.h"
#include "UnitPreListParts.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

// Column 10 of the list: -1 "中止", 0 "进行中", anything else "异常".
QString TaskStateText(int taskState);
// The lesson type's name, empty for 0 (the "all" text is not shown).
QString LessonTypeText(qint64 classTypes);

// The query record and the page result of the task page: they live for the whole run.
rTaskListParam& PreTaskQuery();
rTaskList& PreTaskPage();

class TfrmPreTask : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmPreTask(QWidget* parent = nullptr);

  // Tool bar.
  QPushButton* btnQuit;    // "退出"
  QToolButton* btnMine;    // "我负责的"
  QToolButton* btnJoined;  // "我参与的"
  QPushButton* btnOpen;    // "编辑" / "查看"
  QPushButton* btnFinish;  // "完成"
  QPushButton* btnStop;    // "中止" / "重启"
  QPushButton* btnDelete;  // "删除"
  // Filters.
  QComboBox *cbbState, *cbbPackType, *cbbSubject, *cbbGrade, *cbbLessonType;
  QLineEdit* edtKeyword;
  QPushButton* btnQuery;
  QPushButton* btnClear;  // "清空条件"
  // List and navigator.
  QTreeWidget* tlTask;
  QLineEdit* edtEmpty;  // "没有检索到符合条件的记录！"
  TListPager* pager;    // "pnlPager"
  // Info pane.
  QWidget* pnlInfo;
  QToolButton* btnInfoToggle;  // the hot spot that collapses the pane to a strip
  QTabWidget* pgInfo;
  QLineEdit *edtName, *edtPackType, *edtSubject, *edtGrade, *edtClassHour, *edtClass, *edtChapter,
      *edtLessonType;
  QPushButton* btnChapter;
  QPlainTextEdit* memComm;
  QTreeWidget* lvTeachers;

  bool Queried = false;
  bool Loading = false;

  bool LoadTaskPage(int page);
  bool LoadTaskList(rTaskListParam& param);
  void ShowTaskDetail(qint64 taskID);
  bool LoadTaskTeachers(qint64 taskID);
  bool SetTaskState(qint64 taskID, int state);
  // A base-data save of the task window: the selected row and the boxes take the saved values
  // when that row is the saved task.
  void ShowSavedTask(const rTask& task);

  void btnQueryClick();
  void btnClearClick();
  void btnMineClick();
  void btnJoinedClick();
  void btnOpenClick();
  void btnFinishClick();
  void btnStopClick();
  void btnDeleteClick();
  void btnQuitClick();
  void SetInfoCollapsed(bool collapsed);

  // The row's task (ID, name, state, leader) of the selected row, or none.
  QTreeWidgetItem* SelectedRow() const;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void RowSelected();
  void ClearInfo();
  prelist::TTaskBoxes TaskBoxes() const;
  const rTask* TaskOfRow(const QTreeWidgetItem* row) const;
  bool Confirm(const QString& verb, const QString& name, const QString& tail);
  prelist::TInfoPane infoPane_{};
  bool firstShow_ = true;
};
extern QPointer<TfrmPreTask> frmPreTask;
