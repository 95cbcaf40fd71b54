#pragma once
// The invitation window: every task the teacher is or was invited to with the state of each
// invitation, and the pending invitations with their answers.
#include <QDialog>
#include <QPointer>

class QPushButton;
class QTabWidget;
class QTreeWidget;

namespace uInviterTask {
inline const QString kCaption = QStringLiteral("备课任务参与信息");
inline const QString kErrorSeparator = QStringLiteral("\r\r错误信息：");
inline const QString kLoadTasksFailed = QStringLiteral("获取参与的任务列表失败！");
inline const QString kLoadInvitationsFailed = QStringLiteral("获取等待响应的邀请列表失败！");
inline const QString kAnswerFailed = QStringLiteral("设置失败！");
inline const QString kNothingSelected = QStringLiteral("请先选择一条备课任务邀请，然后再进行操作！");
inline const QString kAgreed = QStringLiteral("您已成功加入该备课任务！");
inline const QString kRefused = QStringLiteral("您已成功拒绝该备课任务邀请！");

// 1 "邀请", 2 "同意", 3 "拒绝", 4 "删除", 5 "退出"; anything else empty.
QString JoinStateText(int state);
}  // namespace uInviterTask

class TfrmInviterTask : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmInviterTask(QWidget* parent = nullptr);
  QTabWidget* pcMain;
  QTreeWidget* lvInvitation;
  QTreeWidget* lvTask;
  QPushButton* btnAgree;
  QPushButton* btnDisagree;
  QPushButton* btnClose;
  QPushButton* btnRefresh;
  QPushButton* sButton2;  // "关闭" of the task tab
  QPushButton* sButton1;  // "刷新" of the task tab

  void LoadInvitations();
  void LoadTeacherTasks();
  void btnAgreeClick();
  void btnDisagreeClick();

 private:
  void Answer(bool agree);
};
extern QPointer<TfrmInviterTask> frmInviterTask;
