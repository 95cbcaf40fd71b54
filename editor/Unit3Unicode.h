#pragma once
// "文档信息": Quillon's one window, the lesson-plan editor's writing pane without anything that talks
// to a server. The save button saves to disk through the action module, the section bar's "章节"
// shows or hides the list with its splitter, and the caption follows the document's file name and
// modified state.
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <memory>

#include "TRvEditor.h"
#include "dmActionsAlpha.h"

class QAction;
class QComboBox;
class QListWidget;
class QToolButton;
class TRvLessonPane;

namespace quillon {

class TfrmPreTaskInfoLesson_new : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmPreTaskInfoLesson_new(TrvActionsResource* actions, QWidget* parent = nullptr);

  TRvLessonPane* Pane;
  QToolButton* btnSave;   // the action module's save (to disk)
  QAction* actShowIndex;  // "章节"
  QComboBox* cbbZj;
  QListWidget* lstIndex;
  TRvEditor* RichViewEdit1;

  // An existing file opens through the open action (the list rebuilt); a path that names nothing
  // starts a new document silently. A file that exists but cannot be read shows why and leaves a
  // new, untitled document, so that no save can write over it.
  void OpenDocument(const QString& path);
  void UpdateEditorCaption();
  TrvActionsResource* Actions() const { return actions_; }

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  void NewDocument();
  TrvActionsResource* actions_;
};

}  // namespace quillon

// The program's action module with Quillon's settings: file dialogs and boxes through the
// foundation's layers, and the section list kept in step with New, Open and Save.
void ConfigureQuillonActions(TrvActionsResource* actions, quillon::TfrmPreTaskInfoLesson_new* window);

// The program after its application object: the action module first, then the window (gone before
// the module), the association, the document the command line names, and the window maximised.
struct TQuillonProgram {
  TrvActionsResource Actions;
  std::unique_ptr<quillon::TfrmPreTaskInfoLesson_new> Window;
};
std::unique_ptr<TQuillonProgram> StartQuillon(const QStringList& arguments);
