/*
 * Declares a dialog with three message lists, each a tree paired with its own tick-all box,
 * together with the texts for its prompts, failures and results. The private helpers take the
 * tree, and where needed its box, as parameters, so one helper can serve any of the lists.
 */
#pragma once
// The message window: the signed-in teacher's unread, read and overdue messages. Invitations are
// answered here, messages marked read and read or overdue ones deleted.
#include <QDialog>
#include <QPointer>

#include "CommonIntf_Ruv.h"

// Forward declarations suffice because only pointers to these widgets appear here; a file that
// uses their members must include the Qt headers itself.
class QCheckBox;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace uMessage {
// As inline variables these texts are one shared object each, however many files include the
// header.
inline const QString kCaption = QStringLiteral("消息");
inline const QString kErrorSeparator = QStringLiteral("\r\r错误信息：");
inline const QString kLoadUnreadFailed = QStringLiteral("获取未读消息列表失败！");
inline const QString kLoadReadFailed = QStringLiteral("获取已读消息列表失败！");
inline const QString kLoadOverdueFailed = QStringLiteral("获取过期消息列表失败！");
inline const QString kMarkReadFailed = QStringLiteral("设置消息已读标识失败！");
inline const QString kDeleteFailed = QStringLiteral("删除消息失败！");
inline const QString kAnswerFailed = QStringLiteral("设置失败！");
// Three separate refusals for answering an invitation: nothing selected, the selected message is
// no invitation, or its task ID is empty.
inline const QString kNoInvitationSelected = QStringLiteral("请先选择一条备课任务邀请消息，然后再进行操作！");
inline const QString kNotInvitation = QStringLiteral("当前选择的不是备课任务邀请消息，无需进行操作！");
inline const QString kNoTaskID = QStringLiteral("当前消息的任务ID为空，无法进行操作！");
inline const QString kAgreeSuffix = QStringLiteral("同意加入");
inline const QString kRefuseSuffix = QStringLiteral("拒绝加入");
inline const QString kAgreed = QStringLiteral("您已成功加入该备课任务！");
inline const QString kRefused = QStringLiteral("您已成功拒绝该备课任务邀请！");
inline const QString kNothingTicked = QStringLiteral("请先勾选需要操作的消息！");
// Tells the user that ticked invitations must be answered with agree or refuse.
inline const QString kInvitationsSkipped =
    QStringLiteral("已选消息中“邀请教师加入集体备课”类型的消息必须进行同意或拒绝操作！");
inline const QString kNoUnreadTicked = QStringLiteral("已选消息中没有未读消息！");
inline const QString kMarkedRead = QStringLiteral("成功设置消息为已读！");
inline const QString kAskDeleteRead = QStringLiteral("确认删除当前选中的已读消息吗？");
inline const QString kAskDeleteOverdue = QStringLiteral("确认删除当前选中的过期消息吗？");
inline const QString kDeleted = QStringLiteral("已选消息已成功删除！");

// "(4,9,11)" for the IDs in that order.
QString MessageIdList(const QStringList& ids);
}  // namespace uMessage

class TfrmMessage : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmMessage(QWidget* parent = nullptr);

  // These pointers have no initialisers, unlike the flags at the end, so the constructor must set
  // them before anything reads them.
  QTabWidget* pcMain;
  QTreeWidget* lvMessage;
  QTreeWidget* lvMessage_Read;
  QTreeWidget* lvMessage_Overdue;
  QCheckBox* chkAll;
  QCheckBox* chkAll_Read;
  QCheckBox* chkAll_Overdue;
  QPlainTextEdit* mmoContent;
  QWidget* pnlAnswer;
  QPushButton* btnAgree;
  QPushButton* btnDisagree;
  QPushButton* btnRead;
  QPushButton* btnRefresh;
  QPushButton* btnDel;
  QPushButton* btnRefresh_Read;
  QPushButton* btnDel_Overdue;
  QPushButton* btnRefresh_Overdue;

  // Sub-item i of a row (the tick column has none).
  static QString SubItem(const QTreeWidgetItem* item, int i);

  void LoadNoReadMessages();
  void LoadReadMessages();
  void LoadOverdueMessages();
  void ShowSelectedMessage();
  bool MarkMessageRead(qint64 id);
  bool MarkMessagesRead(const QString& idList);
  bool DeleteMessages(const QString& idList);
  // The non-const reference means the caller's param may come back changed.
  bool AnswerInvitation(rTaskTeacherParam& param);

  void pcMainChange();
  void btnAgreeClick();
  void btnDisagreeClick();
  void btnReadClick();
  void btnDelClick();
  void btnDel_OverdueClick();

 protected:
  void closeEvent(QCloseEvent* event) override;
  // QDialog's accept() and reject() both end in done(), and its own closeEvent calls reject() on a
  // visible dialog, so one close can pass through both overrides.
  void done(int r) override;

 private:
  void Answer(bool agree);
  // reload is a member pointer, for example &TfrmMessage::LoadReadMessages, so the caller chooses
  // which list is fetched again.
  void Delete(QTreeWidget* list, const QString& question, void (TfrmMessage::*reload)());
  void LoadList(QTreeWidget* list, QCheckBox* all, int which);
  void ListMousePress(QTreeWidget* list, QTreeWidgetItem* item, int column);
  void ItemTicked(QTreeWidget* list, QCheckBox* all, QTreeWidgetItem* item);
  void TickAll(QTreeWidget* list, QCheckBox* all);
  void SetRowBold(QTreeWidgetItem* item);
  void FormClose();

  // Qt emits itemChanged for check states set from code as well as by a click, so ticking handlers
  // can re-enter one another.
  bool itemTickGuard_ = false;
  bool tickAllGuard_ = false;
  bool closed_ = false;
};
// The QPointer turns null when the dialog is destroyed, so test it before use.
extern QPointer<TfrmMessage> frmMessage;
