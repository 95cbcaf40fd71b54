#pragma once
// The review and administration windows as the main window and the personal centre meet them:
// the user management and review pages it docks (with the review page's two lists), and the
// dialogs of the settings and help menus and of the grade-and-subject choice.
#include <QDialog>
#include <QPointer>
#include <QWidget>

#include "UnitAbout.h"
#include "UnitBooks.h"
#include "UnitCatalog.h"
#include "UnitCourseType.h"
#include "UnitSystemConfig.h"

class QLabel;
class QPushButton;
class QTreeWidget;

// "用户管理"; btnSearch reloads the list.
class TfrmUserManager : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmUserManager(QWidget* parent = nullptr);
  QPushButton* btnSearch;
};
extern QPointer<TfrmUserManager> frmUserManager;

// The pending list of the review page; btnSearch reloads it.
class TfrmPreAudit : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmPreAudit(QWidget* parent = nullptr);
  QPushButton* btnSearch;
};
extern QPointer<TfrmPreAudit> frmPreAudit;

// The reviewed list of the review page.
class TfrmPreAuditPackge : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmPreAuditPackge(QWidget* parent = nullptr);
};
extern QPointer<TfrmPreAuditPackge> frmPreAuditPackge;

// "审核管理主界面": btnPreAudit ("待审备课包") docks the pending list into pnlAudit, created once
// and reloaded when it already shows; btnPreAuditPackge the reviewed list.
class TfrmPreAuditMain : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmPreAuditMain(QWidget* parent = nullptr);
  QPushButton* btnPreAudit;
  QPushButton* btnPreAuditPackge;
  QWidget* pnlAudit;

 private:
  void ShowPreAudit();
  void ShowPreAuditPackge();
};
extern QPointer<TfrmPreAuditMain> frmPreAuditMain;

// The grade-and-subject picker. Rows of lvSubjectGrade: caption grade name + subject name, then
// the subject ID, grade ID, subject name and grade name. "确定" ends with result 1 when the list has
// a row, "取消" with 2.
class TfrmPreSelectSubjectGrade : public QDialog {
  Q_OBJECT
 public:
  inline static const QString kNeedRowMessage = QStringLiteral("请选择学科、年级！");
  explicit TfrmPreSelectSubjectGrade(QWidget* parent = nullptr);
  QTreeWidget* lvSubjectGrade;
  QPushButton* btnOK;
  QPushButton* btnCancel;
};
extern QPointer<TfrmPreSelectSubjectGrade> frmPreSelectSubjectGrade;
