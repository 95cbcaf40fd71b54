// The preparation task window and the dialogs it and the task pages open.
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include "CensusRows.h"
#include "StandinFixture.h"
#include "UnitFunctionsUi.h"
#include "UnitMain.h"
#include "UnitPreForms.h"
#include "UnitPrePacks.h"
#include "UnitPreTask.h"
#include "UnitPreTaskInfo.h"
#include "UnitPreTaskInfoPlus.h"
#include "TRvEditor.h"
#include "UUploadMain.h"
#include "UnitFileUploading.h"
#include "UnitPreTaskInfoLesson_new.h"
#include "UnitResForms.h"
#include "X11Input.h"
#include "X11WindowManager.h"
#include "uShellGlobals.h"
#include "uSite.h"
#include "uVars.h"
#include "unitMain.h"
#include "unitSharePrepare.h"

// A row names only what it needs; the rest keeps the row type's defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace census {

namespace {

QWidget* TaskWindow() {
  return frmPreTaskInfo.data();
}

// The transfer box of a save of the plan (not the one of its download into the editor).
QWidget* SaveBox() {
  TfrmFileUploading* box = frmFileUploading;
  return box && box->isVisible() && box->OptType != uVars::DOWNLOAD ? box : nullptr;
}

// The save of the task's plan, as the teacher makes it: the plan opened in its editor, a letter
// typed into it through the X server and "保存文档到服务器" clicked. The stand-in's file server holds
// the plan's one block long enough for the checks, the watchdog waits longer than that; the save
// then ends and the task window closes, its question about the unsaved letter answered with "否".
void SavePlan(qovtest::Standin* standin) {
  InTaskWindow([standin] {
    TfrmPreTaskInfo* w = frmPreTaskInfo;
    for (QTreeWidgetItemIterator it(w->tv); *it; ++it)
      if (NodeData(*it).ResourceKind == 10) {
        w->SelectByID(NodeID(*it));
        break;
      }
    TX11Input input;
    TfrmPreTaskInfoLesson_new* editor = nullptr;
    if (!x11wm::Until([&] {
          editor = frmPreTaskInfoLesson_new;
          return editor && editor->isVisible() && !frmFileUploading && QApplication::activeModalWidget() == w;
        }))
      return;
    QWidget* page = editor->RichViewEdit1->viewport();
    const auto typed = [editor] { return editor->RichViewEdit1->toPlainText().contains(QLatin1Char('z')); };
    for (int attempt = 0; attempt < 3 && !typed(); ++attempt) {
      input.Click(page, QPoint(page->width() / 2, page->height() - 8));
      if (!x11wm::Until([editor] { return editor->RichViewEdit1->hasFocus() && editor->window()->isActiveWindow(); },
                        15000))
        continue;
      input.Type(editor->RichViewEdit1, QStringLiteral("z"));
      x11wm::Until(typed, 15000);
    }
    if (!typed() || !editor->btnSaveToServer->isEnabled()) return;
    TfrmFileUploading::DefaultStallLimitMs = 10 * 60 * 1000;
    standin->SetFileFault(QStringLiteral("slow:45000"));
    QToolButton* save = editor->btnSaveToServer;
    input.Click(save, QPoint(save->width() / 3, save->height() / 2));
    // The checks run while the box shows; then the save ends and says so.
    QTimer saved;
    QObject::connect(&saved, &QTimer::timeout, [] {
      for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(top);
            box && box->isVisible() && box->text() == QStringLiteral("教案保存成功！"))
          box->done(QMessageBox::Ok);
    });
    saved.start(50);
    x11wm::Until([] { return SaveBox() != nullptr; }, 20000);
    x11wm::Until([] { return !frmFileUploading; }, 3 * 60 * 1000);
    saved.stop();
    standin->SetFileFault(QString());
    TfrmFileUploading::DefaultStallLimitMs = 3000;
    SetMsgBoxHook([](const TMsgBoxCall& call) {
      if (call.Text == QStringLiteral("是否保存对教案的修改？")) return TMsgBoxAnswer{QMessageBox::No, {}};
      return DefaultMsgBoxAnswer(call);
    });
    if (frmPreTaskInfo && frmPreTaskInfo->isVisible()) frmPreTaskInfo->reject();
    SetMsgBoxHook({});
  });
  standin->SetFileFault(QString());
  TfrmFileUploading::DefaultStallLimitMs = 3000;
}

}  // namespace

// The task window of the first task of the task list, opened as the list's "编辑" opens it (a modal
// run); act runs in it once it is on screen with the keyboard. The task window closes once act has
// returned and what it opened has gone (a modeless window is closed by the row's end).
void InTaskWindow(std::function<void()> act, std::function<bool()> opened) {
  QTimer ready;
  QObject::connect(&ready, &QTimer::timeout, [&] {
    TfrmPreTaskInfo* w = frmPreTaskInfo;
    if (!w || !w->isVisible() || !w->FormShown || !frmPreTaskInfoPlus || !x11wm::Mapped(w) ||
        x11wm::ActiveWindow() != w->winId() || QApplication::activeModalWidget() != w)
      return;
    ready.stop();
    act();
    if (opened) x11wm::Until([&] { return !opened(); }, 3 * 60 * 1000);
    if (frmPreTaskInfo && frmPreTaskInfo->isVisible()) frmPreTaskInfo->reject();
  });
  ready.start(20);
  frmMain->actTask->trigger();
  if (!x11wm::Until([] { return frmPreTask && frmPreTask->tlTask->topLevelItemCount() > 0; })) return;
  frmPreTask->tlTask->setCurrentItem(frmPreTask->tlTask->topLevelItem(0));
  frmPreTask->btnOpen->click();
}

TGroups PreparationRows(const TRun& run) {
  return {{
      .rows =
          {
              {.window = QStringLiteral("新建备课任务"),
               .opener = QStringLiteral("主窗口 新建备课"),
               .caption = QStringLiteral("新建备课任务"),
               .openerWindow = Global(frmMain),
               .open = [] { frmMain->actStart->trigger(); },
               .className = "TfrmPreTaskNew1",
               .typedInto = "edtTaskName",
               .escape = TEscape::Closes},
              {.window = QStringLiteral("备课任务详情"),
               .opener = QStringLiteral("备课任务页 编辑"),
               .caption = QStringLiteral("备课任务详情"),
               .openerWindow = Global(frmMain),
               .open =
                   [] {
                     frmMain->actTask->trigger();
                     if (!x11wm::Until(
                             [] { return frmPreTask && frmPreTask->tlTask->topLevelItemCount() > 0; }))
                       return;
                     frmPreTask->tlTask->setCurrentItem(frmPreTask->tlTask->topLevelItem(0));
                     frmPreTask->btnOpen->click();
                   },
               .className = "TfrmPreTaskInfo",
               // The window holds the task's lesson plan and its uploads: Escape keeps them.
               .escape = TEscape::Stays,
               // Enter is the tree's: it takes its row, and no button answers it.
               .enter = EnterOfTheField()},
              // The library and the personal space to cite from, from the task tree's menu and from
              // the add menu of the folder page: a dialog, so Escape closes it.
              {.window = QStringLiteral("资源库引用 (任务树)"),
               .opener = QStringLiteral("备课任务详情 资源库引用"),
               .caption = QStringLiteral("资源库引用"),
               .openerWindow = &TaskWindow,
               .open = [] { InTaskWindow([] { frmPreTaskInfo->actCite->trigger(); }); },
               .className = "TfrmCiteSourceLibrary",
               .typedInto = "edt_content",
               .escape = TEscape::Closes,
               .enter = Presses("btnSearch")},
              {.window = QStringLiteral("资源库引用 (引用资源页)"),
               .opener = QStringLiteral("引用资源页 增加 资源库引用"),
               .caption = QStringLiteral("资源库引用"),
               .openerWindow = &TaskWindow,
               .open = [] { InTaskWindow([] { frmPreTaskInfoPlus->actCite->trigger(); }); },
               .className = "TfrmCiteSourceLibrary",
               .typedInto = "edt_content",
               .escape = TEscape::Closes,
               .enter = Presses("btnSearch")},
              // The upload manager beside the task window: a window of the program with a minimise
              // box, not a dialog; its uploads run on whether it shows or not, and Escape leaves it.
              {.window = QStringLiteral("上传任务管理"),
               .opener = QStringLiteral("引用资源页 上传管理"),
               .caption = QStringLiteral("上传任务管理"),
               .openerWindow = &TaskWindow,
               .open =
                   [] {
                     InTaskWindow([] { frmPreTaskInfoPlus->btnUploadManager->click(); },
                                  [] { return FormUploadTask && FormUploadTask->isVisible(); });
                   },
               .className = "TFormUploadTask",
               .escape = TEscape::Stays},
              // The progress box of a plan's save: it stands in front of the task window while the
              // plan travels, but the teacher types on in the plan; no key of the box ends the save.
              {.window = QStringLiteral("文件上传"),
               .opener = QStringLiteral("教案 保存文档到服务器"),
               .caption = QStringLiteral("文件上传"),
               .openerWindow = &TaskWindow,
               .open = [standin = run.standin] { SavePlan(standin); },
               .find = &SaveBox,
               .typedInto = "RichViewEdit1",
               .escape = TEscape::Stays,
               // The save ends on its own; the task window closes after it.
               .end = [](QWidget*) {},
               .leavesKeyboard = true},
              {.window = QStringLiteral("备课包详情"),
               .opener = QStringLiteral("备课包页 查看"),
               .caption = QStringLiteral("备课包详情"),
               .openerWindow = Global(frmMain),
               .open =
                   [] {
                     if (OnPackagePage()) frmPrePacks->btnView->click();
                   },
               .className = "TfrmPreTaskInfo",
               .escape = TEscape::Stays,
               // Enter is the tree's: it takes its row, and no button answers it.
               .enter = EnterOfTheField()},
          },
  }};
}

}  // namespace census
