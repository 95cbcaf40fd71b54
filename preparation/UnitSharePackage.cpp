/*
 * Asks for a note to go with a shared package and shows its range as read-only text. OK runs
 * btnOKClick, which checks the note's length and then keeps the range text in SelectName; Cancel
 * closes without touching it.
 */
#include "UnitSharePackage.h"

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

TfrmSharePackage::TfrmSharePackage(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmSharePackage"));
  setWindowTitle(QStringLiteral("共享备课包"));
  auto* g = new QGridLayout(this);
  edtShareRange = new QLineEdit(QStringLiteral("校共享"), this);
  edtShareRange->setObjectName(QStringLiteral("edtShareRange"));
  edtShareRange->setReadOnly(true);
  mmoDesc = new QPlainTextEdit(this);
  mmoDesc->setObjectName(QStringLiteral("mmoDesc"));
  // Limits the field itself; btnOKClick measures the text again before accepting.
  LimitAnsiBytes(mmoDesc, kDescBytes);
  // The range is only read: the user opens the dialog to write the note, and starts there.
  edtShareRange->setFocusPolicy(Qt::ClickFocus);
  mmoDesc->setFocus(Qt::OtherFocusReason);
  g->addWidget(new QLabel(QStringLiteral("起始共享范围："), this), 0, 0);
  g->addWidget(edtShareRange, 0, 1);
  g->addWidget(new QLabel(QStringLiteral("说明："), this), 1, 0, Qt::AlignTop);
  g->addWidget(mmoDesc, 1, 1);
  auto* buttons = new QHBoxLayout;
  btnOK = new QPushButton(QStringLiteral("确定"), this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnCancel = new QPushButton(QStringLiteral("取消"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  buttons->addStretch();
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  g->addLayout(buttons, 2, 0, 1, 2);
  resize(380, 200);
  connect(btnOK, &QPushButton::clicked, this, &TfrmSharePackage::btnOKClick);
  // Tab leaves the description for the next field; it never holds a tab.
  fieldkeys::KeepFieldKeys(this, btnOK);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmSharePackage::btnOKClick() {
  const QString desc = mmoDesc->toPlainText().trimmed();
  // The limit counts bytes, not characters: at two bytes per Chinese character, 25 of them fill
  // the 50 and a 26th is refused. Outer blanks do not count, and an empty note passes.
  if (!desc.isEmpty() && AnsiLengthExceeds(desc, kDescBytes)) {
    MsgInfo(QStringLiteral("“共享说明”内容过长，最大允许输入%1个字符！").arg(kDescBytes));
    mmoDesc->setFocus();
    return;
  }
  // Read from the field rather than fixed, so a text the caller put there instead of the default
  // is what comes back.
  SelectName = edtShareRange->text();
  accept();
}
