// Review and administration: the audit windows, users and roles, the catalogue, textbooks and
// course types, opened from their real openers.
//
// The reference-data editors are the system administrator's menus; their windows are the same for
// teacher01, whose saves the stand-in refuses, so nothing the rows press changes what later rows
// see. The review dialogs and the user pages need a reviewer's and an administrator's session: the
// groups sign school01 (teacher, school reviewer and administrator of the school) and admin01 (the
// system administrator) in as a sign-in does, and teacher01 again at the end, each time with the
// main window's pages of the session before dropped and its buttons set for the roles.
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <optional>

#include "CensusRows.h"
#include "CommonIntf.h"
#include "CommonIntf_Ruv.h"
#include "QovTransport.h"
#include "X11Input.h"
#include "QuorinCryptUit.h"
#include "StandinFixture.h"
#include "UApiIntf.h"
#include "UApiIntf_Ruv.h"
#include "UBaseData.h"
#include "UnitAdminForms.h"
#include "UnitAuditPage.h"
#include "UnitAuditRules.h"
#include "UnitBooks.h"
#include "UnitDBTree.h"
#include "UnitUserAdd.h"
#include "X11WindowManager.h"
#include "uShellGlobals.h"
#include "unitMain.h"
#include "unitSharePrepare.h"

// A row names only what it needs; the rest keeps the row type's defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace census {

namespace {

// Runs act once a visible window of className has been placed by the window manager; act may open
// a window of its own and run its loop.
void WhenShows(const char* className, std::function<void(QWidget*)> act) {
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [timer, className, act] {
    QWidget* w = VisibleWindow(className);
    if (!w || !x11wm::Mapped(w)) return;
    timer->stop();
    timer->disconnect();
    timer->deleteLater();
    const std::function<void(QWidget*)> run = act;
    run(w);
  });
  timer->start(20);
}

// A dialog opened from inside another modal window: openOuter opens the outer one as the program
// does, act opens the dialog from it (and returns once the dialog has gone). What the dialog's
// default button raised after it closed (a save the stand-in refused, a question) is answered by
// its cancel; then the outer window closes, as its close box would.
std::function<void()> FromWindow(const std::function<QWidget*()>& inner, const char* outerClass,
                                 std::function<void()> openOuter, std::function<void(QWidget*)> act) {
  return [=] {
    WhenShows(outerClass, [=](QWidget* outer) {
      QPointer<QWidget> guard = outer;
      bool seen = false;
      QTimer boxes;
      QObject::connect(&boxes, &QTimer::timeout, [&] {
        if (inner()) {
          seen = true;
          return;
        }
        if (!seen) return;
        for (QWidget* top : QApplication::topLevelWidgets()) {
          auto* box = qobject_cast<QMessageBox*>(top);
          if (!box || !box->isVisible()) continue;
          if (box->escapeButton())
            box->escapeButton()->click();
          else
            box->done(QMessageBox::Cancel);
        }
      });
      boxes.start(20);
      act(outer);
      boxes.stop();
      if (guard && guard->isVisible()) {
        if (auto* d = qobject_cast<QDialog*>(guard.data()))
          d->reject();
        else
          guard->close();
      }
    });
    openOuter();
  };
}

std::function<QWidget*()> Visible(const char* className) {
  return [className]() -> QWidget* { return VisibleWindow(className); };
}

std::function<void()> FromWindow(const char* outerClass, const char* innerClass,
                                 std::function<void()> openOuter, std::function<void(QWidget*)> act) {
  return FromWindow(Visible(innerClass), outerClass, std::move(openOuter), std::move(act));
}

// The input dialog of the textbooks window's chapter buttons: the chapters of the first book listed,
// a chapter below the book's root picked by a click where the button acts on one, then the button
// clicked. A name refused is asked again; the row's dialog is the first.
void FromChapters(TfrmBooks* books, QPushButton* button, bool pickChapter) {
  TFirstInputOnly first;
  TDBTreeView* tree = books->tvChapter;
  const auto chapter = [tree]() -> QTreeWidgetItem* {
    QTreeWidgetItem* root = tree->ItemByKey(0);
    return root && root->childCount() > 0 ? root->child(0) : nullptr;
  };
  if (pickChapter && x11wm::Until([&] { return chapter() != nullptr; }, 10000)) {
    QTreeWidgetItem* item = chapter();
    tree->scrollToItem(item);
    TX11Input().Click(tree->viewport(), tree->visualItemRect(item).center());
    x11wm::Until([&] { return tree->Selected() == item; }, 5000);
  }
  // The dialog's loop runs in the click's handling, which has returned once a slot connected after
  // the button's own has run.
  bool handled = false;
  const auto after = QObject::connect(button, &QPushButton::clicked, [&handled] { handled = true; });
  TX11Input().Click(button, button->rect().center());
  x11wm::Until([&handled] { return handled; }, 120000);
  QObject::disconnect(after);
}

// ---- Sessions ----

struct TSession {
  TUserInfo user;
  TLoginInfo login;
  rUser ruv;
  QString power;
  bool singleSignOn = false;
};
std::optional<TSession>& Teacher() {
  static std::optional<TSession> saved;
  return saved;
}

// The main window as a sign-in leaves it for the session now signed in: the pages of the session
// before are gone, its buttons are those of the roles, and it opens its first page.
void EnterMainWindow() {
  DeptList.clear();
  frmMain->FreeDockedPages(false);
  frmMain->ApplyUserRights();
}

bool SignInAs(const TRun& run, const QString& account) {
  if (!Teacher()) Teacher() = TSession{CurUserInfo, CurLoginInfo, CurRuvUser, ShellUserPower(), SingleSignOn};
  ResApi.loginout();
  SingleSignOn = false;
  const QString password = EncryptStr(run.standin->Keys().InitialPassword);
  CurUserInfo = TUserInfo();
  QString error;
  if (!ResApi.login(account, password, error)) return false;
  CurLoginInfo.UserName = account;
  CurLoginInfo.Userpwd = password;
  CurLoginInfo.loginFlag = true;
  CurUserInfo.Password = password;
  CurRuvUser = rUser();
  if (!RuvApi.GetRuvUserInfo(CurUserInfo.ID, CurRuvUser, error)) return false;
  SetShellUserPower(CurRuvUser.UserPower);
  EnterMainWindow();
  return true;
}

// teacher01 signs in again, as the rows before found the program.
void BackToTeacher() {
  if (!Teacher()) return;
  const TSession s = *Teacher();
  Teacher().reset();
  ResApi.loginout();
  SingleSignOn = s.singleSignOn;
  QString error;
  CurUserInfo = TUserInfo();
  ResApi.login(s.login.UserName, s.login.Userpwd, error);
  CurUserInfo = s.user;
  CurLoginInfo = s.login;
  CurRuvUser = s.ruv;
  SetShellUserPower(s.power);
  EnterMainWindow();
}

// ---- Openers ----

// The review page's list of pending packages with its first package checked, as a reviewer ticks
// the one to judge.
bool OnPendingList() {
  frmMain->btnAudit->click();
  if (!x11wm::Until([] { return frmPreAudit && frmPreAudit->lvPacks->topLevelItemCount() > 0; }))
    return false;
  for (int i = 0; i < frmPreAudit->lvPacks->topLevelItemCount(); ++i)
    frmPreAudit->lvPacks->topLevelItem(i)->setCheckState(0, i == 0 ? Qt::Checked : Qt::Unchecked);
  return true;
}

// The reviewed list with one package checked that the action takes (a package it refused would
// first raise the question whether to go on without it).
bool OnReviewedList(auditrules::TBulk action) {
  frmMain->btnAudit->click();
  frmPreAuditMain->btnPreAuditPackge->click();
  if (!x11wm::Until([] { return frmPreAuditPackge && frmPreAuditPackge->lvPacks->topLevelItemCount() > 0; }))
    return false;
  TfrmPreAuditPackge* page = frmPreAuditPackge;
  bool found = false;
  for (int i = 0; i < page->lvPacks->topLevelItemCount(); ++i) {
    QTreeWidgetItem* r = page->lvPacks->topLevelItem(i);
    const bool takes =
        !found && auditrules::BulkAllows(
                      action, page->AuditLevel, VerifyStateIDByName(VerifyStateList, page->SubItem(r, 8)),
                      page->SubItem(r, 15) == auditrules::kChoiced, page->SubItem(r, 16).toInt(),
                      SharedScopeIDByName(SharedScopeList, page->SubItem(r, 7)));
    r->setCheckState(0, takes ? Qt::Checked : Qt::Unchecked);
    found = found || takes;
  }
  return found;
}

// The user management page with its first two users checked: the role dialog opens blank for
// several users, and its "确定" then only asks for a role.
void OpenRoleDialog() {
  frmMain->btnUserManager->click();
  if (!x11wm::Until([] { return frmUserManager && frmUserManager->lvUser->topLevelItemCount() >= 2; }))
    return;
  for (int i = 0; i < frmUserManager->lvUser->topLevelItemCount(); ++i)
    frmUserManager->lvUser->topLevelItem(i)->setCheckState(0, i < 2 ? Qt::Checked : Qt::Unchecked);
  frmUserManager->btnEdit->click();
}

TfrmUserRole* Role(QWidget* w) {
  return static_cast<TfrmUserRole*>(w);
}

}  // namespace

TGroups AdminRows(const TRun& run) {
  const auto stop = auditrules::TBulk::Stop;
  return {
      // The reference-data editors from the settings menu, and the dialog each opens for a new
      // entry.
      {.rows =
           {
               // Its menu item is kept hidden; the action opens it as the item would.
               {.window = QStringLiteral("编目"),
                .opener = QStringLiteral("主窗口 设置 编目"),
                .caption = QStringLiteral("编目"),
                .openerWindow = Global(frmMain),
                .open = [] { frmMain->N3->trigger(); },
                .className = "TfrmCatalog",
                .typedInto = "edtFind",
                .escape = TEscape::Closes,
                .enter = Presses("btnFind")},
               {.window = QStringLiteral("新建编目条目"),
                .opener = QStringLiteral("编目 增加"),
                .caption = QStringLiteral("新建编目条目"),
                .openerWindow = Visible("TfrmCatalog"),
                .open = FromWindow(
                    "TfrmCatalog", "TfrmCatalogEdit", [] { frmMain->N3->trigger(); },
                    [](QWidget* w) {
                      // The entry goes under the node the user picks first.
                      auto* catalog = static_cast<TfrmCatalog*>(w);
                      if (QTreeWidgetItem* first = catalog->tvCatalog->topLevelItem(0)) {
                        catalog->tvCatalog->setCurrentItem(first);
                        first->setSelected(true);
                      }
                      catalog->btnAdd->click();
                    }),
                .className = "TfrmCatalogEdit",
                .typedInto = "edtName",
                .escape = TEscape::Closes,
                .enter = Presses("btnSave")},
               {.window = QStringLiteral("增加教材"),
                .opener = QStringLiteral("教材章节 增加"),
                .caption = QStringLiteral("增加教材"),
                .openerWindow = Visible("TfrmBooks"),
                .open = FromWindow(
                    "TfrmBooks", "TfrmBooksEdit", [] { frmMain->N4->trigger(); },
                    [](QWidget* w) { static_cast<TfrmBooks*>(w)->btnBookAdd->click(); }),
                .className = "TfrmBooksEdit",
                .typedInto = "edtBookName",
                .escape = TEscape::Closes,
                // Enter goes on to the next field.
                .enter = MovesTo("cbbPublish")},
               // The input dialog as the chapter tree's "增加" asks for the new chapter's name.
               {.window = QStringLiteral("增加章节"),
                .opener = QStringLiteral("教材章节 章节 增加"),
                .caption = QStringLiteral("增加章节"),
                .openerWindow = Visible("TfrmBooks"),
                .open = FromWindow(&InputDialog, "TfrmBooks", [] { frmMain->N4->trigger(); },
                                   [](QWidget* w) {
                                     auto* books = static_cast<TfrmBooks*>(w);
                                     FromChapters(books, books->btnChapterAdd, false);
                                   }),
                .find = &InputDialog,
                .typedInto = "edtValue",
                .escape = TEscape::Closes,
                .enter = Presses("btnOK")},
               // The same dialog as "修改" asks for the picked chapter's new name.
               {.window = QStringLiteral("修改章节"),
                .opener = QStringLiteral("教材章节 章节 修改"),
                .caption = QStringLiteral("修改章节"),
                .openerWindow = Visible("TfrmBooks"),
                .open = FromWindow(&InputDialog, "TfrmBooks", [] { frmMain->N4->trigger(); },
                                   [](QWidget* w) {
                                     auto* books = static_cast<TfrmBooks*>(w);
                                     FromChapters(books, books->btnChapterEdit, true);
                                   }),
                .find = &InputDialog,
                .typedInto = "edtValue",
                .escape = TEscape::Closes,
                .enter = Presses("btnOK")},
               {.window = QStringLiteral("新增课程类型"),
                .opener = QStringLiteral("课程类型 新增"),
                .caption = QStringLiteral("新增课程类型"),
                .openerWindow = Visible("TfrmCourseType"),
                .open = FromWindow(
                    "TfrmCourseType", "TfrmCourseTypeEdit", [] { frmMain->mi_CourseType->trigger(); },
                    [](QWidget* w) { static_cast<TfrmCourseType*>(w)->btnAdd->click(); }),
                .className = "TfrmCourseTypeEdit",
                .typedInto = "edt_LessonType",
                .escape = TEscape::Closes,
                .enter = Presses("btnOK")},
           },
       .after = [run] { SignInAs(run, QStringLiteral("school01")); }},
      // school01 reviews for its school and manages its users.
      {.rows =
           {
               // The comment memo takes the keyboard; Enter in it starts a new line.
               {.window = QStringLiteral("备课包审核"),
                .opener = QStringLiteral("待审备课包 审核"),
                .caption = QStringLiteral("备课包审核"),
                .openerWindow = Global(frmMain),
                .open =
                    [] {
                      if (OnPendingList()) frmPreAudit->btnAudit->click();
                    },
                .className = "TfrmPreAuditInfo",
                .typedInto = "mmo",
                .escape = TEscape::Closes,
                .enter = EnterOfTheField()},
               // The package read-only, as the reviewer reads it before deciding.
               {.window = QStringLiteral("备课包详情 审核"),
                .opener = QStringLiteral("待审备课包 打开"),
                .caption = QStringLiteral("备课包详情"),
                .openerWindow = Global(frmMain),
                .open =
                    [] {
                      if (OnPendingList()) frmPreAudit->btnOpen->click();
                    },
                .className = "TfrmPreTaskInfo",
                .escape = TEscape::Stays,
                // Enter is the tree's: it takes its row, and no button answers it.
                .enter = EnterOfTheField()},
               {.window = auditrules::BulkTexts(stop).Caption,
                .opener = QStringLiteral("已审备课包 终止"),
                .caption = auditrules::BulkTexts(stop).Caption,
                .openerWindow = Global(frmMain),
                .open =
                    [stop] {
                      if (OnReviewedList(stop)) frmPreAuditPackge->btnStop->click();
                    },
                .className = "TfrmPreAuditPackgeInfo",
                .typedInto = "mmo",
                .escape = TEscape::Closes,
                .enter = EnterOfTheField()},
               {.window = QStringLiteral("用户角色分配"),
                .opener = QStringLiteral("用户管理 修改权限"),
                .caption = QStringLiteral("用户角色分配"),
                .openerWindow = Global(frmMain),
                .open = &OpenRoleDialog,
                .className = "TfrmUserRole",
                .escape = TEscape::Closes,
                .enter = Presses("btnOK")},
               {.window = QStringLiteral("选择审核的部门"),
                .opener = QStringLiteral("用户角色分配 审核部门 ..."),
                .caption = QStringLiteral("选择审核的部门"),
                .openerWindow = Visible("TfrmUserRole"),
                .open = FromWindow("TfrmUserRole", "TfrmSelDept", &OpenRoleDialog,
                                   [](QWidget* w) {
                                     Role(w)->chk2->click();
                                     Role(w)->btnAuditDw->click();
                                   }),
                .className = "TfrmSelDept",
                .escape = TEscape::Closes,
                .enter = Presses("btnOK")},
               {.window = QStringLiteral("授课年级学科设置"),
                .opener = QStringLiteral("用户角色分配 年级学科 设置"),
                .caption = QStringLiteral("授课年级学科设置"),
                .openerWindow = Visible("TfrmUserRole"),
                .open = FromWindow("TfrmUserRole", "TfrmPreSelectSubjectGrade", &OpenRoleDialog,
                                   [](QWidget* w) {
                                     Role(w)->chk1->click();
                                     Role(w)->btn_SubjectGrade->click();
                                   }),
                .className = "TfrmPreSelectSubjectGrade",
                .escape = TEscape::Closes,
                .enter = Presses("btnOK")},
               // The same two pickers for the other roles, each with its own caption.
               {.window = QStringLiteral("分配审核范围"),
                .opener = QStringLiteral("用户角色分配 审核范围 设置"),
                .caption = QStringLiteral("分配审核范围"),
                .openerWindow = Visible("TfrmUserRole"),
                .open = FromWindow("TfrmUserRole", "TfrmPreSelectSubjectGrade", &OpenRoleDialog,
                                   [](QWidget* w) {
                                     Role(w)->chk2->click();
                                     Role(w)->btn_SetAudit->click();
                                   }),
                .className = "TfrmPreSelectSubjectGrade",
                .escape = TEscape::Closes,
                .enter = Presses("btnOK")},
               {.window = QStringLiteral("选择管理的部门"),
                .opener = QStringLiteral("用户角色分配 管理部门 ..."),
                .caption = QStringLiteral("选择管理的部门"),
                .openerWindow = Visible("TfrmUserRole"),
                .open = FromWindow("TfrmUserRole", "TfrmSelDept", &OpenRoleDialog,
                                   [](QWidget* w) {
                                     Role(w)->chk3->click();
                                     Role(w)->btnSelDept->click();
                                   }),
                .className = "TfrmSelDept",
                .escape = TEscape::Closes,
                .enter = Presses("btnOK")},
           },
       .after = [run] { SignInAs(run, QStringLiteral("admin01")); }},
      // admin01, the system administrator, enrols platform accounts.
      {.rows =
           {
               {.window = QStringLiteral("增加Orvanta用户"),
                .opener = QStringLiteral("用户管理 增加"),
                .caption = QStringLiteral("增加Orvanta用户"),
                .openerWindow = Global(frmMain),
                .open =
                    [] {
                      frmMain->btnUserManager->click();
                      if (frmUserManager && frmUserManager->btnAdd->isVisible())
                        frmUserManager->btnAdd->click();
                    },
                .className = "TfrmUserAdd",
                // The keyboard starts in the tree of departments; Enter there lists the
                // department's accounts.
                .escape = TEscape::Closes,
                .enter = Presses("btnSearch")},
           },
       .after = &BackToTeacher},
  };
}

}  // namespace census
