#pragma once
// The review and administration windows as the main window and the personal centre meet them:
// the user management and review pages it docks (with the review page's two lists), and the
// dialogs of the settings and help menus and of the grade-and-subject choice.
#include <QDialog>
#include <QPointer>
#include <QWidget>

// The review page with its two lists, the grade-and-subject picker and the department picker
// live in units of their own; callers keep including this header.
#include "UnitPreAudit.h"
#include "UnitPreAuditPackge.h"
#include "UnitPreSelectSubjectGrade.h"
#include "UnitSelDept.h"
#include "UnitUserManager.h"

class QLabel;
class QPushButton;
class QTreeWidget;

// "课程类型"
class TfrmCourseType : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmCourseType(QWidget* parent = nullptr);
};
extern QPointer<TfrmCourseType> frmCourseType;

class TfrmSystemConfig : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmSystemConfig(QWidget* parent = nullptr);
};
extern QPointer<TfrmSystemConfig> frmSystemConfig;

class TfrmCatalog : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmCatalog(QWidget* parent = nullptr);
};
extern QPointer<TfrmCatalog> frmCatalog;

class TfrmBooks : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmBooks(QWidget* parent = nullptr);
};
extern QPointer<TfrmBooks> frmBooks;

// The About box: the product label takes IniOptions.iAppTitle, lbl_PEtime the build time.
class TfrmAbout : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmAbout(QWidget* parent = nullptr);
  QLabel* lbl_Product;
  QLabel* lbl_PEtime;

 protected:
  void showEvent(QShowEvent* event) override;
};
extern QPointer<TfrmAbout> frmAbout;
