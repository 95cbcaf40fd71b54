/*
 * Collects the name, address and description of a link and lets btnOK through only when CheckLink
 * agrees. As in the folder dialog, the window title tells creating from editing, so the title,
 * HasSelection, HasParent, Siblings and EditingID must be right before btnOK is pressed. CheckLink
 * returns a verdict, a message and the box at fault, and btnOKClick turns these into a message and
 * a focus change. The boxes keep their raw text after acceptance; trimming happens only inside the
 * check.
 */
#include "UnitPreTaskSplitURL.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "UnitFunctions.h"
#include "UnitFunctionsUi.h"
#include "uAnsiLimit.h"
#include "uFieldKeys.h"

QPointer<TfrmPreTaskSplitURL> frmPreTaskSplitURL;

// The first failed check decides, in the order name, address, description, siblings. Name and
// address are judged trimmed, the description as typed, so its outer spaces count towards the
// limit. The verdict is Ok or Refuse, never Cancel: an edit that changes nothing is simply
// accepted.
TLinkCheck CheckLink(const QString& caption, const QString& rawName, const QString& rawAddress,
                     const QString& comment, bool hasSelection, bool hasParent,
                     const QList<TSiblingNode>& nodes, qint64 editingId,
                     const std::function<bool(const QString&)>& ask) {
  const QString name = rawName.trimmed();
  const QString address = rawAddress.trimmed();
  // The label is a UTF-8 literal, hence fromUtf8. For the name the result reads
  // “资源名称”内容过长，最大允许输入50个字符！
  auto tooLong = [](const char* what, int limit) {
    return QStringLiteral("“%1”内容过长，最大允许输入%2个字符！").arg(QString::fromUtf8(what)).arg(limit);
  };
  if (name.isEmpty()) return {TDialogVerdict::Refuse, QStringLiteral("请输入资源名称！"), TLinkField::Name};
  if (AnsiLengthExceeds(name, kLinkNameLimit))
    return {TDialogVerdict::Refuse, tooLong("资源名称", kLinkNameLimit), TLinkField::Name};
  if (address.isEmpty())
    return {TDialogVerdict::Refuse, QStringLiteral("请输入资源对应的URL链接！"), TLinkField::Address};
  if (AnsiLengthExceeds(address, kLinkAddressLimit))
    return {TDialogVerdict::Refuse, tooLong("URL链接", kLinkAddressLimit), TLinkField::Address};
  if (AnsiLengthExceeds(comment, kLinkCommentLimit))
    return {TDialogVerdict::Refuse, tooLong("资源说明", kLinkCommentLimit), TLinkField::Comment};
  if (!hasSelection) return {};
  const bool creating = caption == kNewLinkCaption;
  if (!creating && caption != kEditLinkCaption) return {};
  // An edited node without a parent has no siblings to compare with.
  if (!creating && !hasParent) return {};
  for (const auto& n : nodes) {
    // An edited link must not clash with itself. When creating, editingId is ignored, so a value
    // left in it cannot hide a sibling.
    if (n.Kind != kLinkKind || (!creating && n.ID == editingId)) continue;
    if (n.Name == name)
      return {TDialogVerdict::Refuse,
              creating ? QStringLiteral("同一层级下已经存在同名的互联网引用资源，不能重复创建！")
                       : QStringLiteral("同一层级下已经存在同名的互联网引用资源，名称不允许重复！"),
              TLinkField::Name};
    // The question is asked for each sibling with this address: two such links mean two questions,
    // and both need a yes. A yes only moves on to the next node, where a clash of names can still
    // refuse.
    if (n.Address == address) {
      const QString question =
          QStringLiteral("同一层级下的互联网引用资源“") + n.Name +
          (creating ? QStringLiteral("”和本资源指向同一URL链接地址，是否继续创建？")
                    : QStringLiteral("”和本资源指向同一URL链接地址，是否继续保存修改？"));
      // Cancel keeps the dialog open with the address to mend; no message follows.
      if (!ask(question)) return {TDialogVerdict::Refuse, {}, TLinkField::Address};
    }
  }
  return {};
}

TfrmPreTaskSplitURL::TfrmPreTaskSplitURL(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmPreTaskSplitURL"));
  setWindowTitle(kNewLinkCaption);
  // The buttons keep a gap to the box above them and to the dialog's edges.
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(16, 16, 16, 14);
  grid->setVerticalSpacing(10);
  grid->addWidget(new QLabel(QStringLiteral("* 资源名称："), this), 0, 0);
  edtPreparingName = new QLineEdit(this);
  edtPreparingName->setObjectName(QStringLiteral("edtPreparingName"));
  edtPreparingName->setMaxLength(kLinkNameLimit);
  LimitAnsiBytes(edtPreparingName, kLinkNameLimit);
  grid->addWidget(edtPreparingName, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("* 网页地址："), this), 1, 0);
  mmoRefURL = new QPlainTextEdit(this);
  mmoRefURL->setObjectName(QStringLiteral("mmoRefURL"));
  // QPlainTextEdit has no maximum length of its own, unlike the line edit above, so this limiter
  // is the only one on the box.
  LimitAnsiBytes(mmoRefURL, kLinkAddressLimit);
  grid->addWidget(mmoRefURL, 1, 1);
  grid->addWidget(new QLabel(QStringLiteral("资源说明："), this), 2, 0);
  mmoPreparingComm = new QPlainTextEdit(this);
  mmoPreparingComm->setObjectName(QStringLiteral("mmoPreparingComm"));
  LimitAnsiBytes(mmoPreparingComm, kLinkCommentLimit);
  grid->addWidget(mmoPreparingComm, 2, 1);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(8);
  buttons->addStretch();
  btnOK = new QPushButton(QStringLiteral("确定"), this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnCancel = new QPushButton(QStringLiteral("取消"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  grid->addLayout(buttons, 3, 0, 1, 2);
  grid->setRowMinimumHeight(3, 44);
  connect(btnOK, &QPushButton::clicked, this, &TfrmPreTaskSplitURL::btnOKClick);
  // Tab leaves the address and the description for the next field; they never hold a tab.
  fieldkeys::KeepFieldKeys(this, btnOK);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  resize(420, 280);
}

void TfrmPreTaskSplitURL::btnOKClick() {
  // CheckLink opens no window itself; the OK/Cancel box reaches it as a function and runs in the
  // middle of the check.
  const TLinkCheck c = CheckLink(windowTitle(), edtPreparingName->text(), mmoRefURL->toPlainText(),
                                 mmoPreparingComm->toPlainText(), HasSelection, HasParent, Siblings,
                                 EditingID, [](const QString& q) { return MsgOkCancel(q); });
  if (c.Verdict == TDialogVerdict::Ok) return accept();
  if (!c.Message.isEmpty()) MsgInfo(c.Message);
  switch (c.Focus) {
    case TLinkField::Name:
      edtPreparingName->setFocus();
      edtPreparingName->selectAll();
      break;
    case TLinkField::Address:
      mmoRefURL->setFocus();
      mmoRefURL->selectAll();
      break;
    case TLinkField::Comment:
      // The description is not selected, so the next key does not wipe a long text that only needs
      // shortening.
      mmoPreparingComm->setFocus();
      break;
    case TLinkField::None:
      break;
  }
}
