/*
 * Shows the signed-in user's messages on three tabs (unread, read, overdue) and lets the user
 * read, answer or delete them. LoadList fills the lists from RuvApi, and the rows themselves hold
 * the data: hidden columns carry the text, type, task and ID that later actions read back through
 * SubItem. Ticks and selection are separate states: ticks choose rows for the bulk buttons,
 * selection chooses the message shown and the invitation answered. After an answer, a bulk mark or
 * a deletion the list is loaded again, so row pointers must not be kept across those calls.
 * Closing the window refreshes the counts of the home form.
 */
#include "uMessage.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "CommonIntf.h"
#include "UApiIntf_Ruv.h"
#include "UBaseData.h"
#include "UnitFunctionsUi.h"
#include "uFormHome.h"
#include "uShowText.h"
#include "unitMain.h"

// A QPointer turns null by itself when the window is deleted, so it can be tested before use.
QPointer<TfrmMessage> frmMessage;

using namespace uMessage;

// Builds the bracketed list for the bulk requests: the IDs 12 and 15 give "(12,15)". No IDs would
// give "()", so the callers here return or skip the request when nothing was collected.
QString uMessage::MessageIdList(const QStringList& ids) {
  return QLatin1Char('(') + ids.join(QLatin1Char(',')) + QLatin1Char(')');
}

namespace {

// The values double as tab indexes in pcMainChange, so the tabs must be added in this order.
enum TWhich { kUnread = 0, kRead = 1, kOverdue = 2 };

// Sub-item numbers of the three lists.
constexpr int kUnreadText = 4, kUnreadFlag = 6, kUnreadType = 7, kUnreadTask = 8, kUnreadID = 9;
// Holds for the read and the overdue list alike, because LoadList gives both the same sub-items.
// Delete relies on this.
constexpr int kReadID = 7;

// The user on whose behalf lists are fetched and invitations answered. The TeacherID of an
// rMessage is a different value; it is stored in the row but not read back.
qint64 Teacher() {
  return CurUserInfo.ID;
}

struct TColumn {
  const char* caption;
  int width;  // 0 hides the sub-item; -1 takes the rest
};

// Builds a list with one column more than subItems, since column 0 holds only the tick box. With
// 10 sub-items and 4 captions there are 11 columns, of which the tick box and the first 4
// sub-items show.
QTreeWidget* MessageList(QWidget* parent, const char* name, int subItems, const QList<TColumn>& visible) {
  auto* l = new QTreeWidget(parent);
  l->setObjectName(QLatin1String(name));
  l->setColumnCount(subItems + 1);
  l->setRootIsDecorated(false);
  l->setSelectionMode(QAbstractItemView::SingleSelection);
  l->setAllColumnsShowFocus(true);
  QStringList headers{QString()};
  for (const TColumn& c : visible) headers << QString::fromUtf8(c.caption);
  while (headers.size() < subItems + 1) headers << QString();
  l->setHeaderLabels(headers);
  l->setColumnWidth(0, 20);
  // A time column is never narrower than a whole time, the column that takes the rest included;
  // the list asks for the room of all its columns, so the window grows rather than cut them.
  const int timeRoom = l->fontMetrics().horizontalAdvance(QStringLiteral("2026-12-15 23:50:00")) + 14;
  // Starts with the 20 pixels of the tick column.
  int needed = 20;
  for (int i = 0; i < subItems; ++i) {
    if (i < visible.size()) {
      const bool time = QString::fromUtf8(visible[i].caption).endsWith(QStringLiteral("时间"));
      // A fixed time column is widened when needed: if a whole time takes 140 pixels, a given 110
      // becomes 140. A width of -1 only reserves timeRoom in the sum; the column itself is sized
      // by the stretching last section.
      const int width = visible[i].width > 0 ? qMax(visible[i].width, time ? timeRoom : 0) : timeRoom;
      if (visible[i].width > 0) l->setColumnWidth(i + 1, width);
      needed += width;
    }
    // Sub-items past the given captions are hidden by position, so the visible ones must come
    // first in the rows LoadList builds.
    l->setColumnHidden(i + 1, i >= visible.size());
  }
  l->header()->setStretchLastSection(true);
  // Adds the frame on both sides and the vertical scroll bar to the columns, so a long list does
  // not lose width when the bar appears.
  l->setMinimumWidth(needed + 2 * l->frameWidth() + l->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2);
  return l;
}

QPushButton* Button(QWidget* parent, const QString& caption, const char* name) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(QLatin1String(name));
  return b;
}

QCheckBox* TickAllBox(QWidget* parent, const char* name) {
  auto* c = new QCheckBox(parent);
  c->setObjectName(QLatin1String(name));
  c->setToolTip(QStringLiteral("全选"));
  return c;
}

QWidget* BottomBar(QWidget* parent, QPushButton* a, QPushButton* b) {
  auto* bar = new QWidget(parent);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(4, 4, 4, 4);
  row->addStretch(1);
  row->addWidget(a);
  row->addWidget(b);
  return bar;
}

}  // namespace

// Sub-items count from 0 after the tick column, so sub-item 6 is column 7. Writes have no such
// helper and must add the 1 themselves, as in setText(kUnreadFlag + 1, ...). A null item gives an
// empty string.
QString TfrmMessage::SubItem(const QTreeWidgetItem* item, int i) {
  return item ? item->text(i + 1) : QString();
}

// Falls back to the main window as parent. The unread list is loaded before the constructor
// returns, so an error box can already appear here.
TfrmMessage::TfrmMessage(QWidget* parent) : QDialog(parent ? parent : frmMain.data()) {
  setObjectName(QStringLiteral("frmMessage"));
  setWindowTitle(kCaption);
  setMinimumSize(800, 500);
  auto* column = new QVBoxLayout(this);
  pcMain = new QTabWidget(this);
  pcMain->setObjectName(QStringLiteral("pcMain"));
  column->addWidget(pcMain);

  // Unread.
  auto* unread = new QWidget(pcMain);
  auto* uCol = new QVBoxLayout(unread);
  auto* split = new QSplitter(unread);
  auto* left = new QWidget(split);
  auto* lCol = new QVBoxLayout(left);
  lCol->setContentsMargins(0, 0, 0, 0);
  chkAll = TickAllBox(left, "chkAll");
  // The message text, flag, type, task and ID stay hidden; the text is shown in mmoContent
  // instead.
  lvMessage = MessageList(left, "lvMessage", 10,
                          {{"序号", 40}, {"消息类型", 140}, {"发起者", 100}, {"发起时间", -1}});
  lCol->addWidget(chkAll);
  lCol->addWidget(lvMessage);
  left->setMinimumWidth(441);
  auto* group = new QWidget(split);
  auto* gCol = new QVBoxLayout(group);
  gCol->addWidget(new QLabel(QStringLiteral("消息内容"), group));
  mmoContent = new QPlainTextEdit(group);
  mmoContent->setObjectName(QStringLiteral("mmoContent"));
  mmoContent->setReadOnly(true);
  gCol->addWidget(mmoContent);
  pnlAnswer = new QWidget(group);
  pnlAnswer->setObjectName(QStringLiteral("pnlAnswer"));
  auto* aRow = new QHBoxLayout(pnlAnswer);
  btnAgree = Button(pnlAnswer, QStringLiteral("同意"), "btnAgree");
  btnDisagree = Button(pnlAnswer, QStringLiteral("拒绝"), "btnDisagree");
  aRow->addStretch(1);
  aRow->addWidget(btnAgree);
  aRow->addWidget(btnDisagree);
  gCol->addWidget(pnlAnswer);
  uCol->addWidget(split, 1);
  btnRead = Button(unread, QStringLiteral("标记为已读"), "btnRead");
  btnRefresh = Button(unread, QStringLiteral("刷新"), "btnRefresh");
  uCol->addWidget(BottomBar(unread, btnRead, btnRefresh));
  pcMain->addTab(unread, QStringLiteral("未读消息"));

  // Read.
  auto* read = new QWidget(pcMain);
  auto* rCol = new QVBoxLayout(read);
  chkAll_Read = TickAllBox(read, "chkAll_Read");
  lvMessage_Read = MessageList(read, "lvMessage_Read", 8,
                               {{"序号", 40},
                                {"消息类型", 120},
                                {"消息内容", 340},
                                {"发起者", 80},
                                {"发起时间", 110},
                                {"阅读时间", -1}});
  rCol->addWidget(chkAll_Read);
  rCol->addWidget(lvMessage_Read, 1);
  btnDel = Button(read, QStringLiteral("删除"), "btnDel");
  btnRefresh_Read = Button(read, QStringLiteral("刷新"), "btnRefresh_Read");
  rCol->addWidget(BottomBar(read, btnDel, btnRefresh_Read));
  pcMain->addTab(read, QStringLiteral("已读消息"));

  // Overdue.
  auto* overdue = new QWidget(pcMain);
  auto* oCol = new QVBoxLayout(overdue);
  chkAll_Overdue = TickAllBox(overdue, "chkAll_Overdue");
  // Has the same 8 sub-items as the read list but one caption fewer, which hides the reading time.
  lvMessage_Overdue =
      MessageList(overdue, "lvMessage_Overdue", 8,
                  {{"序号", 40}, {"消息类型", 120}, {"消息内容", 435}, {"发起者", 80}, {"发起时间", -1}});
  oCol->addWidget(chkAll_Overdue);
  oCol->addWidget(lvMessage_Overdue, 1);
  btnDel_Overdue = Button(overdue, QStringLiteral("删除"), "btnDel_Overdue");
  btnRefresh_Overdue = Button(overdue, QStringLiteral("刷新"), "btnRefresh_Overdue");
  oCol->addWidget(BottomBar(overdue, btnDel_Overdue, btnRefresh_Overdue));
  pcMain->addTab(overdue, QStringLiteral("过期消息"));

  // Asked for only now, when the tabs hold their lists, so that the hint includes the minimum
  // widths set in MessageList.
  setMinimumSize(minimumSizeHint().expandedTo(QSize(800, 500)));
  connect(pcMain, &QTabWidget::currentChanged, this, &TfrmMessage::pcMainChange);
  connect(btnAgree, &QPushButton::clicked, this, &TfrmMessage::btnAgreeClick);
  connect(btnDisagree, &QPushButton::clicked, this, &TfrmMessage::btnDisagreeClick);
  connect(btnRead, &QPushButton::clicked, this, &TfrmMessage::btnReadClick);
  connect(btnDel, &QPushButton::clicked, this, &TfrmMessage::btnDelClick);
  connect(btnDel_Overdue, &QPushButton::clicked, this, &TfrmMessage::btnDel_OverdueClick);
  // Pairs each refresh button with its loader, so that one handler serves all three.
  const std::tuple<QPushButton*, void (TfrmMessage::*)()> refreshers[] = {
      {btnRefresh, &TfrmMessage::LoadNoReadMessages},
      {btnRefresh_Read, &TfrmMessage::LoadReadMessages},
      {btnRefresh_Overdue, &TfrmMessage::LoadOverdueMessages}};
  // The button stays disabled during the load, so it cannot be clicked again while an error box is
  // open. The init captures copy the pointers, because C++17 does not let a lambda capture
  // structured bindings directly.
  for (const auto& [button, load] : refreshers)
    connect(button, &QPushButton::clicked, this, [this, button = button, load = load] {
      button->setEnabled(false);
      (this->*load)();
      button->setEnabled(true);
    });
  const std::tuple<QTreeWidget*, QCheckBox*> lists[] = {
      {lvMessage, chkAll}, {lvMessage_Read, chkAll_Read}, {lvMessage_Overdue, chkAll_Overdue}};
  for (const auto& [list, all] : lists) {
    connect(list, &QTreeWidget::itemPressed, this,
            [this, list = list](QTreeWidgetItem* item, int column) { ListMousePress(list, item, column); });
    // itemChanged also reports new texts and fonts in other columns; only column 0 carries the
    // tick.
    connect(list, &QTreeWidget::itemChanged, this,
            [this, list = list, all = all](QTreeWidgetItem* item, int column) {
              if (column == 0) ItemTicked(list, all, item);
            });
    // clicked, unlike toggled, comes only from the user. The setChecked calls in LoadList and
    // ItemTicked therefore do not start TickAll.
    connect(all, &QCheckBox::clicked, this, [this, list = list, all = all] { TickAll(list, all); });
  }
  connect(lvMessage, &QTreeWidget::itemClicked, this, [this] {
    if (!tickAllGuard_) ShowSelectedMessage();
  });

  // Tab 0 has been current since it was added, so this emits no currentChanged and the first load
  // has to be called explicitly below.
  pcMain->setCurrentIndex(0);
  pnlAnswer->hide();
  LoadNoReadMessages();
  SetPlainTextLabels(this);
}

// Bold stands for a flag of "0", not yet read. Call it after changing the flag, since the font
// does not follow by itself.
void TfrmMessage::SetRowBold(QTreeWidgetItem* item) {
  QFont f = item->font(1);
  f.setBold(SubItem(item, kUnreadFlag) == QLatin1String("0"));
  for (int c = 0; c < item->columnCount(); ++c) item->setFont(c, f);
}

// Empties the list before asking for data, so a failed request leaves it empty rather than showing
// old rows. Row pointers and ticks from before the call are gone.
void TfrmMessage::LoadList(QTreeWidget* list, QCheckBox* all, int which) {
  if (which == kUnread) mmoContent->clear();
  itemTickGuard_ = true;
  list->clear();
  all->setChecked(false);
  // Released before the request, because the early return on failure would otherwise leave
  // ItemTicked switched off.
  itemTickGuard_ = false;
  lMessage data;
  QString error;
  bool ok = false;
  switch (which) {
    case kUnread:
      ok = RuvApi.GetNoReadList(Teacher(), data, error);
      if (!ok) MsgError(kLoadUnreadFailed + kErrorSeparator + error);
      break;
    case kRead:
      ok = RuvApi.GetReadMessageList(Teacher(), data, error);
      if (!ok) MsgError(kLoadReadFailed + kErrorSeparator + error);
      break;
    default:
      ok = RuvApi.GetOverdueMessageList(Teacher(), data, error);
      if (!ok) MsgError(kLoadOverdueFailed + kErrorSeparator + error);
      break;
  }
  if (!ok) return;
  itemTickGuard_ = true;
  // The order of the sub-items must match the kUnread... and kRead... constants and the captions
  // given in the constructor. An unread row starts with the flag "0", and its shown number counts
  // from 1.
  for (int i = 0; i < data.size(); ++i) {
    const rMessage& m = data[i];
    const QString type = MessageTypeNameByID(MessageTypeList, m.MessageType);
    QStringList sub;
    if (which == kUnread)
      sub = {QString::number(i + 1),
             type,
             m.TeacherName,
             m.CreateTime,
             m.sMessage,
             QString::number(m.TeacherID),
             QStringLiteral("0"),
             QString::number(m.MessageType),
             QString::number(m.TaskID),
             QString::number(m.ID)};
    else
      sub = {QString::number(i + 1),
             type,
             m.sMessage,
             m.TeacherName,
             m.CreateTime,
             m.ReadTime,
             QString::number(m.TeacherID),
             QString::number(m.ID)};
    auto* item = new QTreeWidgetItem(QStringList{QString()} + sub);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, Qt::Unchecked);
    if (which == kUnread) SetRowBold(item);
    list->addTopLevelItem(item);
  }
  itemTickGuard_ = false;
  list->setFocus();
}

void TfrmMessage::LoadNoReadMessages() {
  LoadList(lvMessage, chkAll, kUnread);
}
void TfrmMessage::LoadReadMessages() {
  LoadList(lvMessage_Read, chkAll_Read, kRead);
}
void TfrmMessage::LoadOverdueMessages() {
  LoadList(lvMessage_Overdue, chkAll_Overdue, kOverdue);
}

// Switching tabs fetches the list anew each time, so messages read on the first tab can move to
// the second without a refresh click.
void TfrmMessage::pcMainChange() {
  mmoContent->clear();
  switch (pcMain->currentIndex()) {
    case kUnread:
      LoadNoReadMessages();
      break;
    case kRead:
      LoadReadMessages();
      break;
    default:
      LoadOverdueMessages();
      break;
  }
}

// Shows the current row and, for a type other than "1", marks it read at once. An invitation (type
// "1") stays unread until it is answered. A click gets here twice, on press and on release; after
// a successful first pass the flag is "1", so no second request is sent.
void TfrmMessage::ShowSelectedMessage() {
  mmoContent->clear();
  QTreeWidgetItem* item = lvMessage->currentItem();
  // A row can be current without being selected, for instance after ListMousePress has unticked
  // it.
  if (!item || !item->isSelected()) {
    pnlAnswer->hide();
    return;
  }
  mmoContent->setPlainText(SubItem(item, kUnreadText));
  const bool unread = SubItem(item, kUnreadFlag) == QLatin1String("0");
  if (!unread) {
    pnlAnswer->hide();
  } else if (SubItem(item, kUnreadType) != QLatin1String("1")) {
    if (MarkMessageRead(SubItem(item, kUnreadID).toLongLong())) {
      item->setText(kUnreadFlag + 1, QStringLiteral("1"));
      SetRowBold(item);
    }
  } else {
    pnlAnswer->show();
  }
}

// Like the three wrappers below, shows the error itself and returns only success, so callers must
// not report the failure again.
bool TfrmMessage::MarkMessageRead(qint64 id) {
  QString error;
  const bool ok = RuvApi.ReadMessage(id, error);
  if (!ok) MsgError(kMarkReadFailed + kErrorSeparator + error);
  return ok;
}

bool TfrmMessage::MarkMessagesRead(const QString& idList) {
  QString error;
  const bool ok = RuvApi.ReadMessageList(rMessageList{idList}, error);
  if (!ok) MsgError(kMarkReadFailed + kErrorSeparator + error);
  return ok;
}

bool TfrmMessage::DeleteMessages(const QString& idList) {
  QString error;
  const bool ok = RuvApi.DeleteMessageList(rMessageList{idList}, error);
  if (!ok) MsgError(kDeleteFailed + kErrorSeparator + error);
  return ok;
}

bool TfrmMessage::AnswerInvitation(rTaskTeacherParam& param) {
  QString error;
  const bool ok = RuvApi.UpdateStateTaskTeacher(param, error);
  if (!ok) MsgError(kAnswerFailed + kErrorSeparator + error);
  return ok;
}

// Pressing a row outside the tick box toggles its tick and keeps the selection in step: ticking
// selects the row, unticking deselects it. In column 0 the state seen here is the one before the
// click, as the view toggles the box on release.
void TfrmMessage::ListMousePress(QTreeWidget* list, QTreeWidgetItem* item, int column) {
  if (!item) return;
  if (column == 0) {
    // The tick box itself toggles through the view; a ticked item gets selected.
    if (item->checkState(0) == Qt::Checked) list->setCurrentItem(item);
  } else if (item->checkState(0) == Qt::Checked) {
    item->setCheckState(0, Qt::Unchecked);
    item->setSelected(false);
  } else {
    item->setCheckState(0, Qt::Checked);
    list->setCurrentItem(item);
  }
  if (list == lvMessage && item->isSelected()) ShowSelectedMessage();
}

// Keeps the "select all" box in line with the rows: with three rows, ticking the last open one
// sets it, and unticking any row clears it.
void TfrmMessage::ItemTicked(QTreeWidget* list, QCheckBox* all, QTreeWidgetItem* item) {
  if (itemTickGuard_) return;
  itemTickGuard_ = true;
  if (item->checkState(0) == Qt::Checked) {
    if (!all->isChecked()) {
      bool every = true;
      for (int i = 0; i < list->topLevelItemCount() && every; ++i)
        every = list->topLevelItem(i)->checkState(0) == Qt::Checked;
      if (every) all->setChecked(true);
    }
  } else {
    all->setChecked(false);
  }
  itemTickGuard_ = false;
}

// The box has already changed when clicked arrives, so isChecked gives the state to copy to the
// rows. An empty list has nothing to copy to.
void TfrmMessage::TickAll(QTreeWidget* list, QCheckBox* all) {
  if (list->topLevelItemCount() == 0 || itemTickGuard_) return;
  if (list == lvMessage) tickAllGuard_ = true;
  itemTickGuard_ = true;
  for (int i = 0; i < list->topLevelItemCount(); ++i)
    list->topLevelItem(i)->setCheckState(0, all->isChecked() ? Qt::Checked : Qt::Unchecked);
  itemTickGuard_ = false;
  tickAllGuard_ = false;
}

// Answers the selected invitation, regardless of ticks. Selection and type are checked again
// because loading the list does not hide the answer buttons, so they can outlast the row they were
// shown for.
void TfrmMessage::Answer(bool agree) {
  QTreeWidgetItem* item = lvMessage->currentItem();
  if (!item || !item->isSelected()) {
    MsgInfo(kNoInvitationSelected);
    return;
  }
  if (SubItem(item, kUnreadType) != QLatin1String("1")) {
    MsgInfo(kNotInvitation);
    return;
  }
  const QString task = SubItem(item, kUnreadTask).trimmed();
  if (task.isEmpty()) {
    MsgInfo(kNoTaskID);
    return;
  }
  rTaskTeacherParam p;
  p.TaskID = task.toLongLong();
  p.TeacherID = Teacher();
  p.State = agree ? 2 : 3;
  p.InviteMessage = CurUserInfo.RealName + (agree ? kAgreeSuffix : kRefuseSuffix);
  // The answer goes first: if it fails, the message is not marked read and can be answered again.
  // If only the marking fails, the answer still stands and is confirmed.
  if (!AnswerInvitation(p)) return;
  if (MarkMessageRead(SubItem(item, kUnreadID).toLongLong()))
    item->setText(kUnreadFlag + 1, QStringLiteral("1"));
  MsgInfo(agree ? kAgreed : kRefused);
  // Comes last because it deletes the row that item points to.
  LoadNoReadMessages();
}

void TfrmMessage::btnAgreeClick() {
  Answer(true);
}
void TfrmMessage::btnDisagreeClick() {
  Answer(false);
}

void TfrmMessage::btnReadClick() {
  QList<QTreeWidgetItem*> ticked;
  for (int i = 0; i < lvMessage->topLevelItemCount(); ++i)
    if (lvMessage->topLevelItem(i)->checkState(0) == Qt::Checked) ticked << lvMessage->topLevelItem(i);
  if (ticked.isEmpty()) {
    MsgInfo(kNothingTicked);
    return;
  }
  int skipped = 0, marked = 0;
  QStringList ids;
  for (QTreeWidgetItem* item : ticked) {
    // Invitations are left out, as marking them read would hide them from the unread list without
    // an answer.
    if (SubItem(item, kUnreadType) == QLatin1String("1")) {
      ++skipped;
      continue;
    }
    // The row may have been marked when it was shown and still be listed until the next load.
    if (SubItem(item, kUnreadFlag) != QLatin1String("0")) continue;
    ids << SubItem(item, kUnreadID);
    // Set before the request has succeeded; the reload at the end replaces these rows either way.
    item->setText(kUnreadFlag + 1, QStringLiteral("1"));
    ++marked;
  }
  bool ok = false;
  if (!ids.isEmpty()) {
    ok = MarkMessagesRead(MessageIdList(ids));
    if (ok)
      for (QTreeWidgetItem* item : ticked) SetRowBold(item);
  }
  // Only one message appears, and skipped invitations take precedence. With one invitation, one
  // row already read and one unread row ticked, one ID is sent and the invitation notice is shown.
  // When the request failed and nothing was skipped, no message follows, since MarkMessagesRead
  // has already shown the error.
  if (skipped > 0)
    MsgInfo(kInvitationsSkipped);
  else if (marked == 0)
    MsgInfo(kNoUnreadTicked);
  else if (ok)
    MsgInfo(kMarkedRead);
  LoadNoReadMessages();
}

// Shared by the read and overdue tabs; reload must be the loader of the same list. A refused
// question or a failed request leaves rows and ticks as they are.
void TfrmMessage::Delete(QTreeWidget* list, const QString& question, void (TfrmMessage::*reload)()) {
  QStringList ids;
  for (int i = 0; i < list->topLevelItemCount(); ++i)
    if (list->topLevelItem(i)->checkState(0) == Qt::Checked) ids << SubItem(list->topLevelItem(i), kReadID);
  if (ids.isEmpty()) {
    MsgInfo(kNothingTicked);
    return;
  }
  if (!MsgOkCancel(question)) return;
  if (!DeleteMessages(MessageIdList(ids))) return;
  (this->*reload)();
  MsgInfo(kDeleted);
}

void TfrmMessage::btnDelClick() {
  Delete(lvMessage_Read, kAskDeleteRead, &TfrmMessage::LoadReadMessages);
}
void TfrmMessage::btnDel_OverdueClick() {
  Delete(lvMessage_Overdue, kAskDeleteOverdue, &TfrmMessage::LoadOverdueMessages);
}

// Closing by the title bar passes through closeEvent and then, by way of reject, through done.
// closed_ keeps the counts from being refreshed twice.
void TfrmMessage::FormClose() {
  if (closed_) return;
  closed_ = true;
  if (frmFormHome && frmFormHome->GetFirstNumList()) frmFormHome->RefreshFirstNum();
}

void TfrmMessage::closeEvent(QCloseEvent* event) {
  FormClose();
  QDialog::closeEvent(event);
}

// Needed beside closeEvent because Escape, accept and reject end the dialog without a close event.
void TfrmMessage::done(int r) {
  FormClose();
  QDialog::done(r);
}
