#include "UnitAdminForms.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "UnitFunctions.h"
#include "UnitFunctionsUi.h"
#include "iniconfig.h"

QPointer<TfrmUserManager> frmUserManager;
QPointer<TfrmPreAudit> frmPreAudit;
QPointer<TfrmPreAuditPackge> frmPreAuditPackge;
QPointer<TfrmPreAuditMain> frmPreAuditMain;
QPointer<TfrmPreSelectSubjectGrade> frmPreSelectSubjectGrade;

namespace {

QPushButton* Button(QWidget* owner, const char* name, const QString& caption) {
  auto* b = new QPushButton(caption, owner);
  b->setObjectName(QLatin1String(name));
  return b;
}

void Titled(QDialog* d, const char* name, const QString& caption) {
  d->setObjectName(QLatin1String(name));
  d->setWindowTitle(caption);
  d->resize(640, 480);
}

// A page docked into its owner panel: no border, the panel's size, following it.
void DockInto(QWidget* page, QWidget* panel) {
  page->setParent(panel);
  page->setWindowFlags(Qt::Widget);
  page->setGeometry(panel->rect());
  page->show();
  page->raise();
}

}  // namespace

TfrmUserManager::TfrmUserManager(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmUserManager"));
  setWindowTitle(QStringLiteral("用户管理"));
  btnSearch = Button(this, "btnSearch", QStringLiteral("查询"));
  (new QVBoxLayout(this))->addWidget(btnSearch, 0, Qt::AlignLeft | Qt::AlignTop);
}

TfrmPreAudit::TfrmPreAudit(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmPreAudit"));
  btnSearch = Button(this, "btnSearch", QStringLiteral("查询"));
  (new QVBoxLayout(this))->addWidget(btnSearch, 0, Qt::AlignLeft | Qt::AlignTop);
}

TfrmPreAuditPackge::TfrmPreAuditPackge(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmPreAuditPackge"));
}

TfrmPreAuditMain::TfrmPreAuditMain(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmPreAuditMain"));
  setWindowTitle(QStringLiteral("审核管理主界面"));
  auto* l = new QVBoxLayout(this);
  auto* bar = new QHBoxLayout;
  btnPreAudit = Button(this, "btnPreAudit", QStringLiteral("待审备课包"));
  btnPreAuditPackge = Button(this, "btnPreAuditPackge", QStringLiteral("已审备课包"));
  for (QPushButton* b : {btnPreAudit, btnPreAuditPackge}) {
    b->setCheckable(true);
    bar->addWidget(b);
  }
  bar->addStretch();
  l->addLayout(bar);
  pnlAudit = new QWidget(this);
  pnlAudit->setObjectName(QStringLiteral("pnlAudit"));
  l->addWidget(pnlAudit, 1);
  connect(btnPreAudit, &QPushButton::clicked, this, &TfrmPreAuditMain::ShowPreAudit);
  connect(btnPreAuditPackge, &QPushButton::clicked, this, &TfrmPreAuditMain::ShowPreAuditPackge);
}

void TfrmPreAuditMain::ShowPreAudit() {
  btnPreAudit->setChecked(true);
  btnPreAuditPackge->setChecked(false);
  if (frmPreAudit) {
    frmPreAudit->btnSearch->click();
  } else {
    frmPreAudit = new TfrmPreAudit;
  }
  DockInto(frmPreAudit, pnlAudit);
}

void TfrmPreAuditMain::ShowPreAuditPackge() {
  btnPreAudit->setChecked(false);
  btnPreAuditPackge->setChecked(true);
  if (!frmPreAuditPackge) frmPreAuditPackge = new TfrmPreAuditPackge;
  DockInto(frmPreAuditPackge, pnlAudit);
}

TfrmPreSelectSubjectGrade::TfrmPreSelectSubjectGrade(QWidget* parent) : QDialog(parent) {
  Titled(this, "frmPreSelectSubjectGrade", QStringLiteral("授课年级学科设置"));
  auto* l = new QVBoxLayout(this);
  lvSubjectGrade = new QTreeWidget(this);
  lvSubjectGrade->setObjectName(QStringLiteral("lvSubjectGrade"));
  lvSubjectGrade->setColumnCount(5);
  l->addWidget(lvSubjectGrade, 1);
  auto* bar = new QHBoxLayout;
  btnOK = Button(this, "btnOK", QStringLiteral("确定"));
  btnCancel = Button(this, "btnCancel", QStringLiteral("取消"));
  bar->addStretch();
  bar->addWidget(btnOK);
  bar->addWidget(btnCancel);
  l->addLayout(bar);
  connect(btnOK, &QPushButton::clicked, this, [this] {
    if (lvSubjectGrade->topLevelItemCount() == 0) {
      MsgInfo(kNeedRowMessage);
      return;
    }
    done(1);
  });
  connect(btnCancel, &QPushButton::clicked, this, [this] { done(2); });
}
