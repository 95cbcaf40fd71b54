/*
 * Shows the discussion of the selected preparation node and lets the user add to it. The check box
 * only shows or hides the group; fetching is done by LoadTalks, which both "刷新" and a successful
 * post go through. barVisible_ is the switch for the whole panel: while it is false, LoadTalks
 * returns without asking the server. The two click handlers read the node from CurTaskInfo each
 * time, so the panel keeps no node of its own.
 */
#include "UnitPreTalkPanel.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include "UApiIntf_Ruv.h"
#include "UBaseData.h"
#include "UnitFunctions.h"
#include "UnitFunctionsUi.h"
#include "uAnsiLimit.h"
#include "CommonIntf.h"

TTalkPanel::TTalkPanel(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("TalkPanel"));
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  grpTalk = new QGroupBox(QStringLiteral("备课讨论"), this);
  grpTalk->setObjectName(QStringLiteral("grpTalk"));
  auto* g = new QVBoxLayout(grpTalk);
  rvTalk = new QTextEdit(grpTalk);
  rvTalk->setObjectName(QStringLiteral("rvTalk"));
  rvTalk->setReadOnly(true);
  rvTalk->setAcceptRichText(false);
  g->addWidget(rvTalk, 1);
  pnlEntry = new QWidget(grpTalk);
  pnlEntry->setObjectName(QStringLiteral("pnlEntry"));
  auto* e = new QHBoxLayout(pnlEntry);
  e->setContentsMargins(0, 0, 0, 0);
  memTalk = new QPlainTextEdit(pnlEntry);
  memTalk->setObjectName(QStringLiteral("memTalk"));
  memTalk->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memTalk->setMaximumHeight(70);
  // The limit counts bytes, not characters: at two bytes each, 126 Chinese characters make 252 and
  // are over the 250 allowed.
  LimitAnsiBytes(memTalk, kTalkMaxBytes);
  btnRefresh = new QPushButton(QStringLiteral("刷新"), pnlEntry);
  btnRefresh->setObjectName(QStringLiteral("btnRefresh"));
  btnPost = new QPushButton(QStringLiteral("发言"), pnlEntry);
  btnPost->setObjectName(QStringLiteral("btnPost"));
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(btnRefresh);
  buttons->addWidget(btnPost);
  e->addWidget(memTalk, 1);
  e->addLayout(buttons);
  g->addWidget(pnlEntry);
  grpTalk->hide();
  l->addWidget(grpTalk, 1);

  pnlTalkBar = new QWidget(this);
  pnlTalkBar->setObjectName(QStringLiteral("pnlTalkBar"));
  auto* b = new QHBoxLayout(pnlTalkBar);
  b->setContentsMargins(4, 2, 4, 2);
  chkTalk = new QCheckBox(QStringLiteral("备课讨论"), pnlTalkBar);
  chkTalk->setObjectName(QStringLiteral("chkTalk"));
  b->addWidget(chkTalk);
  b->addStretch();
  l->addWidget(pnlTalkBar);

  connect(chkTalk, &QCheckBox::toggled, this, [this](bool on) {
    grpTalk->setVisible(on);
    // isHidden() looks at the entry's own flag, so an entry switched off by SetEntryVisible(false)
    // does not get the focus.
    if (on && !pnlEntry->isHidden()) memTalk->setFocus();
  });
  connect(btnRefresh, &QPushButton::clicked, this, &TTalkPanel::btnRefreshClick);
  connect(btnPost, &QPushButton::clicked, this, &TTalkPanel::btnPostClick);
}

void TTalkPanel::SetBarVisible(bool visible) {
  barVisible_ = visible;
  pnlTalkBar->setVisible(visible);
  if (!visible) {
    // setChecked emits toggled only on a change, so the hide() below covers a group that was shown
    // while the box was unchecked.
    chkTalk->setChecked(false);
    grpTalk->hide();
  }
}

void TTalkPanel::SetEntryVisible(bool visible) {
  pnlEntry->setVisible(visible);
}

bool TTalkPanel::BarVisible() const {
  return barVisible_;
}

bool TTalkPanel::LoadTalks(qint64 node) {
  if (!barVisible_) return false;
  // The view is emptied before the call: after a failure it stays blank, while TalkList still
  // holds the talks of the last successful load.
  rvTalk->clear();
  QString error;
  lTalk talks;
  if (!RuvApi.GetTalkList(node, talks, error)) {
    MsgError(QStringLiteral("获取备课讨论列表失败！") + kRuvErrorSeparator + error);
    return false;
  }
  TalkList = talks;
  // Plain text only: what teachers wrote is shown as written, never as markup.
  QTextCursor c(rvTalk->document());
  QTextCharFormat name;
  name.setForeground(Qt::blue);
  QTextCharFormat body;
  bool first = true;
  for (const rTalk& t : TalkList) {
    // A cleared document already has one empty block, so the first talk goes into it; a break here
    // would leave a blank line on top. Two one-line talks make four blocks.
    if (!first) c.insertBlock();
    first = false;
    c.insertText(t.TeacherName + QStringLiteral("  ") + t.TalkTime, name);
    c.insertBlock();
    // The format is passed explicitly, otherwise the blue of the name line would carry over to the
    // text.
    c.insertText(t.Content, body);
  }
  c.movePosition(QTextCursor::End);
  rvTalk->setTextCursor(c);
  return true;
}

void TTalkPanel::ScrollToEnd() {
  QScrollBar* bar = rvTalk->verticalScrollBar();
  bar->setValue(bar->maximum());
}

void TTalkPanel::btnRefreshClick() {
  const qint64 node = CurTaskInfo.SelectPreparingID;
  if (node <= 0) {
    MsgError(QStringLiteral("未指定资源ID！"));
    return;
  }
  if (LoadTalks(node) && !TalkList.isEmpty()) ScrollToEnd();
}

void TTalkPanel::btnPostClick() {
  // Read once, so that the post and the reload after it concern the same node.
  const qint64 node = CurTaskInfo.SelectPreparingID;
  if (node <= 0) return;
  const QString text = memTalk->toPlainText().trimmed();
  if (text.isEmpty()) {
    MsgInfo(QStringLiteral("请输入讨论内容！"));
    memTalk->setFocus();
    return;
  }
  if (AnsiLengthExceeds(text, kTalkMaxBytes)) {
    MsgInfo(QStringLiteral("“讨论内容”内容过长，最大允许输入%1个字符！").arg(kTalkMaxBytes));
    memTalk->setFocus();
    return;
  }
  rTalk talk;
  talk.ID = 0;
  talk.PID = node;
  talk.TeacherID = CurUserInfo.ID;
  talk.Content = text;
  QString error;
  if (RuvApi.CreateTalk(talk, error) <= 0) {
    // The entry keeps what was typed, so nothing is lost when the post failed.
    MsgError(QStringLiteral("创建备课讨论失败！") + kRuvErrorSeparator + error);
    return;
  }
  if (LoadTalks(node)) {
    memTalk->clear();
    ScrollToEnd();
  }
}
