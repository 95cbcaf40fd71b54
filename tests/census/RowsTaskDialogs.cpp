// The choosers and dialogs of a new task, the package and lesson-plan templates, and invitations.
// Each dialog here opens from inside another modal window; a row opens that window as the program
// does, acts in it once it is up, and closes it again once the dialog has gone.
#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QTimer>
#include <QTreeWidget>

#include "CensusRows.h"
#include "UnitMain.h"
#include "UnitPrePacksSelect.h"
#include "UnitPreTask.h"
#include "UnitPreTaskInfo.h"
#include "UnitPreTaskInfoBase_New.h"
#include "UnitPreTaskNew1.h"
#include "UnitPreTempLesson.h"
#include "UnitPreTempPacks.h"
#include "X11Input.h"
#include "X11WindowManager.h"
#include "uDownloadFile.h"
#include "uInviterTask.h"
#include "uLoading.h"
#include "unitMain.h"

// A row names only what it needs; the rest keeps the row type's defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace census {

namespace {

// Runs openOuter, the program's way of opening the window a dialog belongs to (it may run that
// window's own loop). Once the window is on screen and its lists have loaded, act does what the user
// does in it to open the dialog (the dialog's loop runs inside); when act returns the window is
// closed as its close box closes it, so that openOuter returns.
void Within(const std::function<void()>& openOuter, const std::function<QWidget*()>& outer,
            const std::function<void(QWidget*)>& act) {
  // The window's loop runs inside openOuter, and the dialog's inside act: the watch ends with
  // openOuter, so that it never acts in a later row's window.
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&watch, &outer, &act] {
    QWidget* w = outer();
    if (!w || !w->isVisible() || !x11wm::Mapped(w) || (frmLoading && frmLoading->isVisible())) return;
    watch.stop();
    QPointer<QWidget> window = w;
    act(w);
    if (window && window->isVisible()) {
      if (auto* dialog = qobject_cast<QDialog*>(window.data()))
        dialog->reject();
      else
        window->close();
    }
  });
  watch.start(20);
  openOuter();
}

QWidget* Shown(const char* className) {
  return VisibleWindow(className);
}

// The new-task dialog as the main window's "新建备课" opens it, with a grade and subject chosen as
// a teacher chooses one before the textbook's chapters or a package to follow.
void InNewTask(const std::function<void(TfrmPreTaskNew1*)>& act) {
  Within([] { frmMain->actStart->trigger(); }, [] { return Shown("TfrmPreTaskNew1"); },
         [act](QWidget* w) {
           auto* dialog = static_cast<TfrmPreTaskNew1*>(w);
           const QList<QAbstractButton*> pairs = dialog->rgGradeSubjectItems->buttons();
           if (!dialog->rgGradeSubjectItems->checkedButton() && !pairs.isEmpty()) pairs.first()->click();
           act(dialog);
         });
}

// The package search dialog of a new task that follows an existing package ("参考已有备课包", then
// "选择"); act, where given, opens a dialog of its own in it.
void InPackageSearch(const std::function<void(QWidget*)>& act = nullptr) {
  InNewTask([act](TfrmPreTaskNew1* dialog) {
    if (!dialog->rbRefPackage->isChecked()) dialog->rbRefPackage->click();
    const auto open = [dialog] { dialog->btnSelect->click(); };
    if (act)
      Within(open, [] { return Shown("TfrmPrePacksSelect"); }, act);
    else
      open();
  });
}

// The detail window of the first task of the task page, as "编辑" opens it.
void InTaskWindow(const std::function<void(TfrmPreTaskInfo*)>& act) {
  Within(
      [] {
        frmMain->actTask->trigger();
        if (!x11wm::Until([] { return frmPreTask && frmPreTask->tlTask->topLevelItemCount() > 0; })) return;
        frmPreTask->tlTask->setCurrentItem(frmPreTask->tlTask->topLevelItem(0));
        frmPreTask->btnOpen->click();
      },
      [] { return Shown("TfrmPreTaskInfo"); },
      [act](QWidget* w) {
        auto* info = static_cast<TfrmPreTaskInfo*>(w);
        // The task itself, where its folders and links are added.
        if (!info->tv->currentItem() && info->tv->topLevelItemCount() > 0)
          info->tv->setCurrentItem(info->tv->topLevelItem(0));
        act(info);
      });
}

// The lesson-plan templates window as the settings menu opens it, with teacher01's own template
// ticked where the action needs one.
void InLessonTemplates(bool tick, const std::function<void(TfrmPreTempLesson*)>& act) {
  Within([] { frmMain->mn2->trigger(); }, [] { return Shown("TfrmPreTempLesson"); },
         [tick, act](QWidget* w) {
           auto* window = static_cast<TfrmPreTempLesson*>(w);
           if (tick) {
             const auto rows =
                 window->lvTempLesson->findItems(QStringLiteral("新授课教案模板"), Qt::MatchExactly, 2);
             if (rows.isEmpty()) return;
             rows.first()->setCheckState(0, Qt::Checked);
             window->lvTempLesson->setCurrentItem(rows.first());
           }
           act(window);
         });
}

void InPackageTemplates(const std::function<void(TfrmPreTempPacks*)>& act) {
  Within([] { frmMain->mn1->trigger(); }, [] { return Shown("TfrmPreTempPacks"); },
         [act](QWidget* w) { act(static_cast<TfrmPreTempPacks*>(w)); });
}

}  // namespace

TGroups TaskDialogRows(const TRun&) {
  return {{
      .rows =
          {
              // The new-task dialog's choosers.
              {.window = QStringLiteral("章节选择"),
               .opener = QStringLiteral("新建备课任务 教材章节"),
               .caption = QStringLiteral("章节选择"),
               .openerWindow = [] { return Shown("TfrmPreTaskNew1"); },
               .open = [] { InNewTask([](TfrmPreTaskNew1* d) { d->btnChapter->click(); }); },
               .className = "TfrmPreSelectChapters",
               .escape = TEscape::Closes,
               .enter = Presses("btnOK")},
              {.window = QStringLiteral("备课包查询"),
               .opener = QStringLiteral("新建备课任务 参考已有备课包"),
               .caption = QStringLiteral("备课包查询"),
               .openerWindow = [] { return Shown("TfrmPreTaskNew1"); },
               .open = [] { InPackageSearch(); },
               .className = "TfrmPrePacksSelect",
               .typedInto = "edtKey",
               .escape = TEscape::Closes,
               .enter = Presses("btnQuery")},
              // The chapter picker of the search dialog: the other caller that picks a chapter.
              {.window = QStringLiteral("章节选择 (备课包查询)"),
               .opener = QStringLiteral("备课包查询 教材章节"),
               .caption = QStringLiteral("章节选择"),
               .openerWindow = [] { return Shown("TfrmPrePacksSelect"); },
               .open =
                   [] {
                     InPackageSearch(
                         [](QWidget* w) { static_cast<TfrmPrePacksSelect*>(w)->btnChapters->click(); });
                   },
               .className = "TfrmPreSelectChapters",
               .escape = TEscape::Closes,
               .enter = Presses("btnOK")},

              {.window = QStringLiteral("备课包详情 (备课包查询)"),
               .opener = QStringLiteral("备课包查询 打开"),
               .caption = QStringLiteral("备课包详情"),
               .openerWindow = [] { return Shown("TfrmPrePacksSelect"); },
               .open =
                   [] {
                     InPackageSearch([](QWidget* w) {
                       auto* search = static_cast<TfrmPrePacksSelect*>(w);
                       if (search->trlPacks->topLevelItemCount() == 0) return;
                       search->trlPacks->setCurrentItem(search->trlPacks->topLevelItem(0));
                       search->btnOpen->click();
                     });
                   },
               .className = "TfrmPreTaskInfo",
               .escape = TEscape::Stays,
               // Enter is the tree's: it takes its row, and no button answers it.
               .enter = EnterOfTheField()},
              {.window = QStringLiteral("备课包模板管理 (新建备课任务)"),
               .opener = QStringLiteral("新建备课任务 使用备课包模板"),
               .caption = QStringLiteral("备课包模板管理"),
               .openerWindow = [] { return Shown("TfrmPreTaskNew1"); },
               .open =
                   [] {
                     InNewTask([](TfrmPreTaskNew1* d) {
                       if (!d->rbPackTemplate->isChecked()) d->rbPackTemplate->click();
                       d->btnSelect->click();
                     });
                   },
               .className = "TfrmPreTempPacks",
               .escape = TEscape::Closes,
               .enter = Presses("btnOK")},
              // The chapter picker where it only shows where a task's chapter lies.
              {.window = QStringLiteral("章节选择 (备课任务页)"),
               .opener = QStringLiteral("备课任务页 教材章节"),
               .caption = QStringLiteral("章节选择"),
               .openerWindow = Global(frmMain),
               .open =
                   [] {
                     frmMain->actTask->trigger();
                     if (!x11wm::Until([] { return frmPreTask && frmPreTask->tlTask->topLevelItemCount() > 0; }))
                       return;
                     frmPreTask->tlTask->setCurrentItem(frmPreTask->tlTask->topLevelItem(0));
                     if (x11wm::Until([] { return !frmPreTask->edtChapter->text().isEmpty(); }))
                       frmPreTask->btnChapter->click();
                   },
               .className = "TfrmPreSelectChapters",
               .escape = TEscape::Closes},
              {.window = QStringLiteral("章节选择 (备课任务详情)"),
               .opener = QStringLiteral("备课任务详情 教材章节"),
               .caption = QStringLiteral("章节选择"),
               .openerWindow = Global(frmPreTaskInfo),
               .open =
                   [] {
                     InTaskWindow([](TfrmPreTaskInfo*) {
                       if (frmPreTaskInfoBase_New) frmPreTaskInfoBase_New->btnChapter->click();
                     });
                   },
               .className = "TfrmPreSelectChapters",
               .escape = TEscape::Closes},

              // The task window's folder and link dialogs, its teacher picker and its download window.
              {.window = QStringLiteral("新建文件夹"),
               .opener = QStringLiteral("备课任务详情 新建 文件夹"),
               .caption = QStringLiteral("新建文件夹"),
               .openerWindow = Global(frmPreTaskInfo),
               .open = [] { InTaskWindow([](TfrmPreTaskInfo* w) { w->actFolder->trigger(); }); },
               .className = "TfrmPreTaskSplitFolder",
               .typedInto = "edtFolder",
               .escape = TEscape::Closes,
               .enter = Presses("btnOK")},
              {.window = QStringLiteral("新建互联网资源引用"),
               .opener = QStringLiteral("备课任务详情 新建 资源 互联网引用"),
               .caption = QStringLiteral("新建互联网资源引用"),
               .openerWindow = Global(frmPreTaskInfo),
               .open = [] { InTaskWindow([](TfrmPreTaskInfo* w) { w->actLink->trigger(); }); },
               .className = "TfrmPreTaskSplitURL",
               .typedInto = "edtPreparingName",
               .escape = TEscape::Closes,
               .enter = Presses("btnOK")},
              {.window = QStringLiteral("邀请老师参与备课"),
               .opener = QStringLiteral("备课任务详情 邀请老师"),
               .caption = QStringLiteral("邀请老师参与备课"),
               .openerWindow = Global(frmPreTaskInfo),
               .open =
                   [] {
                     InTaskWindow([](TfrmPreTaskInfo*) {
                       if (frmPreTaskInfoBase_New) frmPreTaskInfoBase_New->btnInvite->click();
                     });
                   },
               .className = "TfrmPreSelectTeacher",
               .typedInto = "edtFilter",
               .escape = TEscape::Closes,
               .enter = Presses("btnSearch")},
              {.window = QStringLiteral("下载备课包资源"),
               .opener = QStringLiteral("备课任务详情 下载资源文档"),
               .caption = QStringLiteral("下载备课包资源"),
               .openerWindow = Global(frmPreTaskInfo),
               .open = [] { InTaskWindow([](TfrmPreTaskInfo* w) { w->btn_Download->click(); }); },
               .className = "TfrmDownloadFile",
               // The folder to save into is the one thing typed.
               .typedInto = "edt_SavePath",
               .escape = TEscape::Closes,
               .enter = Presses("btn_Export")},

              // The download window's folder chooser, from the button beside its folder.
              {.window = QStringLiteral("选择保存路径"),
               .opener = QStringLiteral("下载备课包资源 浏览"),
               .caption = QStringLiteral("选择保存路径"),
               .openerWindow = [] { return Shown("TfrmDownloadFile"); },
               .open =
                   [] {
                     InTaskWindow([](TfrmPreTaskInfo* w) {
                       Within([w] { w->btn_Download->click(); }, [] { return Shown("TfrmDownloadFile"); },
                              [](QWidget* d) {
                                QToolButton* browse = static_cast<TfrmDownloadFile*>(d)->btnSavePath;
                                TX11Input().Click(browse, browse->rect().center());
                                // The dialog's loop runs in the click's handling: the window goes
                                // once the dialog has.
                                x11wm::Until([] { return Shown("QFileDialog") != nullptr; }, 15000);
                                x11wm::Until([] { return Shown("QFileDialog") == nullptr; }, 120000);
                              });
                     });
                   },
               .className = "QFileDialog",
               .typedInto = "fileNameEdit",
               .escape = TEscape::Closes},
              // The task window's local upload asks for the files first.
              {.window = QStringLiteral("选择上传文件"),
               .opener = QStringLiteral("备课任务详情 本地上传"),
               .caption = QStringLiteral("选择上传文件"),
               .openerWindow = Global(frmPreTaskInfo),
               .open = [] { InTaskWindow([](TfrmPreTaskInfo* w) { w->actLocalUpload->trigger(); }); },
               .className = "QFileDialog",
               .typedInto = "fileNameEdit",
               .escape = TEscape::Closes,
               .enter = ChoosesNothing()},

              // The lesson-plan templates' edit and range dialogs.
              {.window = QStringLiteral("增加教案模板"),
               .opener = QStringLiteral("教案模板管理 增加"),
               .caption = QStringLiteral("增加教案模板"),
               .openerWindow = [] { return Shown("TfrmPreTempLesson"); },
               .open = [] { InLessonTemplates(false, [](TfrmPreTempLesson* w) { w->btnAdd->click(); }); },
               .className = "TfrmPreTempLessonEdit",
               .typedInto = "edtName",
               // Enter saves a new template here; the same dialog's Enter is tried on "编辑教案模板".
               .escape = TEscape::Closes},
              {.window = QStringLiteral("编辑教案模板"),
               .opener = QStringLiteral("教案模板管理 编辑"),
               .caption = QStringLiteral("编辑教案模板"),
               .openerWindow = [] { return Shown("TfrmPreTempLesson"); },
               .open = [] { InLessonTemplates(true, [](TfrmPreTempLesson* w) { w->btnEdit->click(); }); },
               .className = "TfrmPreTempLessonEdit",
               .typedInto = "edtName",
               .escape = TEscape::Closes,
               .enter = Presses("btnSave")},
              {.window = QStringLiteral("设置模板适用范围"),
               .opener = QStringLiteral("教案模板管理 适用范围"),
               .caption = QStringLiteral("设置模板适用范围"),
               .openerWindow = [] { return Shown("TfrmPreTempLesson"); },
               .open = [] { InLessonTemplates(true, [](TfrmPreTempLesson* w) { w->btnRange->click(); }); },
               .className = "TfrmSetupTemplateRange",
               .escape = TEscape::Closes,
               .enter = Presses("btnOK")},

              // The package templates' name dialogs.
              {.window = QStringLiteral("新建备课包模板"),
               .opener = QStringLiteral("备课包模板管理 新建模板"),
               .caption = QStringLiteral("新建备课包模板"),
               .openerWindow = [] { return Shown("TfrmPreTempPacks"); },
               .open = [] { InPackageTemplates([](TfrmPreTempPacks* w) { w->btnNewPacks->click(); }); },
               .className = "TfrmPreTempPacksNew",
               .typedInto = "edtName",
               .escape = TEscape::Closes,
               .enter = Presses("btnCreate")},
              {.window = QStringLiteral("新建文件夹 (备课包模板)"),
               .opener = QStringLiteral("备课包模板管理 新建文件夹"),
               .caption = QStringLiteral("新建文件夹"),
               .openerWindow = [] { return Shown("TfrmPreTempPacks"); },
               .open =
                   [] {
                     InPackageTemplates([](TfrmPreTempPacks* w) {
                       const auto roots = w->vst1->findItems(QStringLiteral("常规备课包模板"), Qt::MatchExactly);
                       if (roots.isEmpty()) return;
                       roots.first()->setCheckState(0, Qt::Checked);
                       w->btnNewFolder->click();
                     });
                   },
               .className = "TfrmPreTempPacksFolder",
               .typedInto = "edtName",
               // Enter adds the folder to the template and saves it; the same dialog's Enter is tried
               // on "新建备课包模板".
               .escape = TEscape::Closes,
               .enter = CheckedOnRow("新建备课包模板")},

              // The lesson-plan template picker of a package template's "教案" entry.
              {.window = QStringLiteral("教案模板管理 (备课包模板)"),
               .opener = QStringLiteral("备课包模板管理 教案 ..."),
               .caption = QStringLiteral("教案模板管理"),
               .openerWindow = [] { return Shown("TfrmPreTempPacks"); },
               .open =
                   [] {
                     InPackageTemplates([](TfrmPreTempPacks* w) {
                       const auto roots = w->vst1->findItems(QStringLiteral("常规备课包模板"), Qt::MatchExactly);
                       if (roots.isEmpty()) return;
                       roots.first()->setExpanded(true);
                       QTreeWidgetItem* entry = nullptr;
                       for (int i = 0; i < roots.first()->childCount(); ++i)
                         if (roots.first()->child(i)->text(0) == QStringLiteral("教案")) entry = roots.first()->child(i);
                       if (!entry) return;
                       // The entry is clicked as a teacher clicks it: its page shows with the "..."
                       // that picks its lesson-plan template.
                       w->vst1->scrollToItem(entry);
                       TX11Input().Click(w->vst1->viewport(), w->vst1->visualItemRect(entry).center());
                       if (x11wm::Until([w] { return w->sSpeedButton1->isVisible(); })) w->sSpeedButton1->click();
                     });
                   },
               .className = "TfrmPreTempLesson",
               .escape = TEscape::Closes,
               .enter = Presses("btnOK")},

              // The invitations.
              {.window = QStringLiteral("备课任务参与信息"),
               .opener = QStringLiteral("主窗口 备课任务参与信息"),
               .caption = QStringLiteral("备课任务参与信息"),
               .openerWindow = Global(frmMain),
               .open = [] { frmMain->N7->trigger(); },
               .className = "TfrmInviterTask",
               .escape = TEscape::Closes},
          },
  }};
}

}  // namespace census
