/*
 * Runs a two-tab dialog in which the signed-in teacher sees the tasks they are tied to and answers
 * invitations. The constructor builds both tabs and fills the task tab at once; the invitation tab
 * starts hidden and gets its rows from LoadInvitations. Both loaders clear their list, ask RuvApi
 * for the current user's rows and number them from 1. Answer takes the task ID back from a hidden
 * column of the selected row, sends the new state and reloads, so the row's text is the link
 * between screen and server record.
 */
#include "uInviterTask.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "CommonIntf.h"
#include "UApiIntf_Ruv.h"
#include "UnitFunctionsUi.h"
#include "uShowText.h"
#include "unitMain.h"

QPointer<TfrmInviterTask> frmInviterTask;

using namespace uInviterTask;

// States count from 1 and the array from 0, so state 2 reads names[1]; the range test keeps 0, 6
// or a negative value from indexing outside the array.
QString uInviterTask::JoinStateText(int state) {
  static const char* const names[] = {"邀请", "同意", "拒绝", "删除", "退出"};
  return state >= 1 && state <= 5 ? QString::fromUtf8(names[state - 1]) : QString();
}

namespace {

// Read at each call and not kept in the dialog, so a request carries the ID that is current when
// it is made.
qint64 Teacher() {
  return CurUserInfo.ID;
}

QTreeWidget* List(QWidget* parent, const char* name, const QStringList& headers) {
  auto* l = new QTreeWidget(parent);
  l->setObjectName(QLatin1String(name));
  l->setRootIsDecorated(false);
  l->setAllColumnsShowFocus(true);
  l->setHeaderLabels(headers);
  return l;
}

// Made without a parent: the layouts in Page hand the button to the page, which then owns it.
QPushButton* Button(const QString& caption, const char* name) {
  auto* b = new QPushButton(caption);
  b->setObjectName(QLatin1String(name));
  return b;
}

// The page creates the list and passes it back through the reference, so the member is valid once
// this returns. The list takes the spare width; the stretch below the buttons keeps them at the
// top.
QWidget* Page(QWidget* parent, QTreeWidget*& list, const char* name, const QStringList& headers,
              const QList<QPushButton*>& buttons) {
  auto* page = new QWidget(parent);
  auto* row = new QHBoxLayout(page);
  list = List(page, name, headers);
  row->addWidget(list, 1);
  auto* side = new QVBoxLayout;
  for (QPushButton* b : buttons) side->addWidget(b);
  side->addStretch(1);
  row->addLayout(side);
  return page;
}

}  // namespace

TfrmInviterTask::TfrmInviterTask(QWidget* parent) : QDialog(parent ? parent : frmMain.data()) {
  setObjectName(QStringLiteral("frmInviterTask"));
  setWindowTitle(kCaption);
  setMinimumSize(800, 400);
  auto* column = new QVBoxLayout(this);
  pcMain = new QTabWidget(this);
  pcMain->setObjectName(QStringLiteral("pcMain"));
  column->addWidget(pcMain);
  btnAgree = Button(QStringLiteral("同意"), "btnAgree");
  btnDisagree = Button(QStringLiteral("拒绝"), "btnDisagree");
  btnClose = Button(QStringLiteral("关闭"), "btnClose");
  btnRefresh = Button(QStringLiteral("刷新"), "btnRefresh");
  sButton2 = Button(QStringLiteral("关闭"), "sButton2");
  sButton1 = Button(QStringLiteral("刷新"), "sButton1");
  QWidget* pending = Page(pcMain, lvInvitation, "lvInvitation",
                          {QStringLiteral("序号"), QStringLiteral("任务ID"), QStringLiteral("任务名称"),
                           QStringLiteral("邀请人"), QStringLiteral("邀请时间")},
                          {btnAgree, btnDisagree, btnClose, btnRefresh});
  lvInvitation->setColumnHidden(1, true);  // the task ID travels with the row, 0 px wide
  QWidget* tasks = Page(
      pcMain, lvTask, "lvTask",
      {QStringLiteral("序号"), QStringLiteral("任务名称"), QStringLiteral("状态"), QStringLiteral("邀请人"),
       QStringLiteral("邀请时间"), QStringLiteral("响应时间"), QStringLiteral("退出时间"), QString()},
      {sButton2, sButton1});
  // Column 7 holds the task ID as text, which is why its header is empty.
  lvTask->setColumnHidden(7, true);
  pcMain->addTab(pending, QStringLiteral("等待响应的邀请"));
  pcMain->addTab(tasks, QStringLiteral("与我有关的所有任务"));
  // Hiding the tab leaves its list and buttons alive, so LoadInvitations and Answer can still use
  // them.
  pcMain->setTabVisible(0, false);
  pcMain->setCurrentIndex(1);

  connect(btnAgree, &QPushButton::clicked, this, &TfrmInviterTask::btnAgreeClick);
  connect(btnDisagree, &QPushButton::clicked, this, &TfrmInviterTask::btnDisagreeClick);
  connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
  connect(sButton2, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnRefresh, &QPushButton::clicked, this, &TfrmInviterTask::LoadInvitations);
  connect(sButton1, &QPushButton::clicked, this, [this] {
    // While the button is disabled, a click handled during the load cannot start a second one.
    sButton1->setEnabled(false);
    LoadTeacherTasks();
    sButton1->setEnabled(true);
  });
  LoadTeacherTasks();
  SetPlainTextLabels(this);
}

void TfrmInviterTask::LoadTeacherTasks() {
  // Emptied before the request, so after a failure no old rows remain under the error message.
  lvTask->clear();
  lTeacherJoinInfo data;
  QString error;
  if (!RuvApi.GetTeacherTaskList(Teacher(), data, error)) {
    MsgError(kLoadTasksFailed + kErrorSeparator + error);
    return;
  }
  for (int i = 0; i < data.size(); ++i) {
    const rTeacherJoinInfo& t = data[i];
    lvTask->addTopLevelItem(
        new QTreeWidgetItem({QString::number(i + 1), t.Name, JoinStateText(t.State), t.InviterName,
                             t.InviteTime, t.AnswerTime, t.QuitTime, QString::number(t.ID)}));
  }
  lvTask->setFocus();
}

void TfrmInviterTask::LoadInvitations() {
  lvInvitation->clear();
  lTeacherJoinInfo data;
  QString error;
  if (!RuvApi.GetInviterTaskList(Teacher(), data, error)) {
    MsgError(kLoadInvitationsFailed + kErrorSeparator + error);
    return;
  }
  for (int i = 0; i < data.size(); ++i) {
    const rTeacherJoinInfo& t = data[i];
    // Answer reads the task ID from column 1, so this column order and that index have to change
    // together.
    lvInvitation->addTopLevelItem(new QTreeWidgetItem(
        {QString::number(i + 1), QString::number(t.ID), t.Name, t.InviterName, t.InviteTime}));
  }
  lvInvitation->setFocus();
}

void TfrmInviterTask::Answer(bool agree) {
  QTreeWidgetItem* item = lvInvitation->currentItem();
  // The current item of a tree can be unselected, for instance after a Ctrl-click on it, so both
  // conditions are needed before an answer goes out.
  if (!item || !item->isSelected()) {
    MsgInfo(kNothingSelected);
    return;
  }
  rTaskTeacherParam p;
  p.TaskID = item->text(1).toLongLong();
  p.TeacherID = Teacher();
  // The same numbers as in JoinStateText: 2 for agreed, 3 for refused.
  p.State = agree ? 2 : 3;
  QString error;
  if (!RuvApi.UpdateStateTaskTeacher(p, error)) {
    MsgError(kAnswerFailed + kErrorSeparator + error);
    return;
  }
  MsgInfo(agree ? kAgreed : kRefused);
  // Reached only when the server took the answer; after an error the list and its selection stay
  // as they were for another try.
  LoadInvitations();
}

void TfrmInviterTask::btnAgreeClick() {
  Answer(true);
}
void TfrmInviterTask::btnDisagreeClick() {
  Answer(false);
}
