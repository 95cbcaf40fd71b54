// The file dialogs of the lesson-plan editor inside the task window: its local open and its save to
// the disk, each from the control the teacher clicks.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include "CensusRows.h"
#include "RvMessages.h"
#include "UnitFunctionsUi.h"
#include "UnitFileUploading.h"
#include "UnitPreForms.h"
#include "UnitPreTask.h"
#include "UnitPreTaskInfo.h"
#include "UnitPreTaskInfoLesson_new.h"
#include "UnitPreTaskInfoPlus.h"
#include "X11Input.h"
#include "X11WindowManager.h"
#include "dmActionsAlpha.h"
#include "unitMain.h"

// A row names only what it needs; the rest keeps the row type's defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace census {

namespace {

// The resource kind of a task's lesson plan in the task tree.
constexpr int kPlanKind = 10;

// The plan editor once the plan has loaded into it and the task window has the keyboard.
TfrmPreTaskInfoLesson_new* PlanEditor(TfrmPreTaskInfo* w) {
  TfrmPreTaskInfoLesson_new* editor = frmPreTaskInfoLesson_new;
  return editor && editor->isVisible() && !frmFileUploading && QApplication::activeModalWidget() == w &&
                 x11wm::ActiveWindow() == w->winId()
             ? editor
             : nullptr;
}

// The task window of the first task, opened as the task list's "编辑" opens it (a modal run), its
// plan shown by picking the plan's node; act runs once the plan is in its editor, and returns once
// what it opened has gone. Then the task window closes; a plan the checks changed is not kept.
void InPlanEditor(const std::function<void(TfrmPreTaskInfoLesson_new*)>& act) {
  InTaskWindow([&] {
    TfrmPreTaskInfo* w = frmPreTaskInfo;
    for (QTreeWidgetItemIterator it(w->tv); *it; ++it)
      if (NodeData(*it).ResourceKind == kPlanKind) {
        w->SelectByID(NodeID(*it));
        break;
      }
    TfrmPreTaskInfoLesson_new* editor = nullptr;
    if (x11wm::Until([&] { return (editor = PlanEditor(w)) != nullptr; }, 60000)) act(editor);
    // The task window closes without keeping what the checks changed in the plan.
    SetMsgBoxHook([](const TMsgBoxCall& call) {
      if (call.Text == QStringLiteral("是否保存对教案的修改？")) return TMsgBoxAnswer{QMessageBox::No, {}};
      return DefaultMsgBoxAnswer(call);
    });
  });
  SetMsgBoxHook({});
}

// A click through the X server at at in target, returning once the action it triggers has been
// handled (and the loop of the dialog it ran has returned): a slot connected after the action's own
// runs after them.
void ClickAndWait(QWidget* target, QPoint at, QAction* action) {
  bool handled = false;
  const auto after = QObject::connect(action, &QAction::triggered, [&handled] { handled = true; });
  TX11Input().Click(target, at);
  x11wm::Until([&handled] { return handled; }, 120000);
  QObject::disconnect(after);
}

// The editor's own tool of the action on its main bar, clicked.
void ClickTool(TfrmPreTaskInfoLesson_new* editor, const char* action) {
  QAction* a = editor->Actions()->Action(QString::fromLatin1(action));
  QWidget* tool = a ? editor->ToolBarMain->widgetForAction(a) : nullptr;
  if (!tool || !tool->isEnabled()) return;
  ClickAndWait(tool, tool->rect().center(), a);
}

// "保存文档到磁盘" of the save button's menu: its arrow clicked, then the menu's entry. The menu
// runs its own loop in the press's handling: the entry is clicked from a timer once it shows.
void SaveToDisk(TfrmPreTaskInfoLesson_new* editor) {
  QToolButton* save = editor->btnSaveToServer;
  QMenu* menu = save->menu();
  if (!menu || !save->isEnabled()) return;
  QAction* disk = editor->actSaveToDisk;
  QTimer pick;
  QObject::connect(&pick, &QTimer::timeout, [&] {
    if (!menu->isVisible() || !x11wm::Placed(menu)) return;
    pick.stop();
    TX11Input().Click(menu, menu->actionGeometry(disk).center());
  });
  pick.start(20);
  ClickAndWait(save, QPoint(save->width() - 4, save->height() / 2), disk);
}

QWidget* TaskWindow() {
  return frmPreTaskInfo.data();
}

}  // namespace

TGroups FileDialogRows(const TRun&) {
  return {{
      .rows =
          {
              {.window = QStringLiteral("教案 打开文档"),
               .opener = QStringLiteral("教案编辑 打开"),
               .caption = QStringLiteral("打开文档"),
               .openerWindow = &TaskWindow,
               .open =
                   [] {
                     InPlanEditor(
                         [](TfrmPreTaskInfoLesson_new* editor) { ClickTool(editor, "rvActionOpen"); });
                   },
               .className = "QFileDialog",
               .typedInto = "fileNameEdit",
               .escape = TEscape::Closes,
               .enter = ChoosesNothing()},
              {.window = QStringLiteral("教案 保存文档到磁盘"),
               .opener = QStringLiteral("教案编辑 保存文档到磁盘"),
               .caption = rvmsg::SaveAsTitle(),
               .openerWindow = &TaskWindow,
               .open = [] { InPlanEditor(&SaveToDisk); },
               .className = "QFileDialog",
               .typedInto = "fileNameEdit",
               .escape = TEscape::Closes,
               .enter = ChoosesNothing()},
          },
  }};
}

}  // namespace census
