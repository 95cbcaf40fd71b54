/*
 * Builds the form in code and, on the save button, trims the text, refuses it when blank or too
 * long, and sends the rest through RuvApi under the signed-in user's ID and name. PackageID must
 * be set before the save. NewID is written just before accept(), so an accepted dialog carries the
 * new comment's ID, while a refusal or failed call leaves the dialog open.
 */
#include "UnitComment.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "CommonIntf.h"
#include "UApiIntf_Ruv.h"
#include "UBaseData.h"
#include "UnitFunctions.h"
#include "UnitFunctionsUi.h"
#include "uAnsiLimit.h"

TfrmComment::TfrmComment(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmComment"));
  setWindowTitle(QStringLiteral("发表评论"));
  auto* root = new QVBoxLayout(this);
  root->addWidget(new QLabel(QStringLiteral("* 评论内容："), this));
  mmoContent = new QPlainTextEdit(this);
  mmoContent->setObjectName(QStringLiteral("mmoContent"));
  mmoContent->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  LimitAnsiBytes(mmoContent, kContentBytes);
  root->addWidget(mmoContent, 1);
  auto* buttons = new QHBoxLayout;
  btnSave = new QPushButton(QStringLiteral("保存"), this);
  btnSave->setObjectName(QStringLiteral("btnSave"));
  btnCancel = new QPushButton(QStringLiteral("取消"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  buttons->addStretch();
  buttons->addWidget(btnSave);
  buttons->addWidget(btnCancel);
  root->addLayout(buttons);
  resize(460, 300);
  connect(btnSave, &QPushButton::clicked, this, &TfrmComment::btnSaveClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmComment::btnSaveClick() {
  const QString text = mmoContent->toPlainText().trimmed();
  if (text.isEmpty()) {
    MsgInfo(QStringLiteral("请输入“评论内容”！"));
    mmoContent->setFocus();
    return;
  }
  // The limit counts code-page bytes, not QChars: at two bytes for a Chinese character, 250 of
  // them just fit and a 251st is refused.
  if (AnsiLengthExceeds(text, kContentBytes)) {
    MsgInfo(QStringLiteral("“评论内容”内容过长，最大允许输入%1个字符！").arg(kContentBytes));
    mmoContent->setFocus();
    return;
  }
  rIntrospection c;
  c.PackageID = PackageID;
  c.Content = text;
  c.TeacherID = CurUserInfo.ID;
  c.TeacherName = CurUserInfo.Name;
  QString error;
  const qint64 id = RuvApi.CreateIntrospection(c, error);
  // Success is judged by the returned ID alone; error only supplies the message text.
  if (id <= 0) {
    // The typed text stays for another try.
    MsgError(QStringLiteral("发表评论失败！") + kRuvErrorSeparator + error);
    return;
  }
  NewID = id;
  accept();
}
