#pragma once
// The writing pane of a lesson-document window, without anything that talks to a server: the tool
// bars built from the action module, the section bar (show/hide toggle, the editable heading box
// with the preset headings, add and delete), the section list with its pop-up, and the editable view
// (ruler, editor, status bar). The lesson-plan editor of the task window and the stand-alone editor
// both embed it; read-only windows use it with SetEditable(false).
//
// Questions and notices go through Inform and Confirm, which the program fills with its own
// message-box layer (the layer lives above this one).
#include <QStringList>
#include <QWidget>
#include <functional>

class QAction;
class QComboBox;
class QListWidget;
class QMenu;
class QProgressBar;
class QSplitter;
class QStatusBar;
class QToolBar;
class TRvEditView;
class TRvEditor;
class TRvRuler;
class TrvActionsResource;

class TRvLessonPane : public QWidget {
  Q_OBJECT
 public:
  // toggleCaption names the section bar's show/hide button ("教案章节", "章节").
  TRvLessonPane(TrvActionsResource* actions, const QString& toggleCaption, QWidget* parent = nullptr);

  // The preset section headings of the heading box, in their order.
  static QStringList PresetHeadings();

  std::function<void(const QString& text)> Inform;
  std::function<bool(const QString& text)> Confirm;  // true only for OK
  // The task window's editor asks with a line break before the name when the tool button deletes
  // (and without one from the pop-up); the stand-alone editor asks the pop-up's words for both.
  bool ButtonAsksWithBreak = true;

  QWidget* CoolBar;
  QToolBar *ToolBarMain, *ToolBarFormatting, *ToolBarTable, *ToolBarCellBorders, *ToolBarFont, *tbUnits;
  QToolBar* ToolBarMY;
  QAction* actShowIndex;
  QComboBox* cbbZj;
  QAction *actAddSection, *actDeleteSection;
  QSplitter* Splitter;
  QListWidget* lstIndex;
  QMenu* pmIndex;
  QAction* actPopupDelete;  // "删除章节"
  TRvEditView* EditView;
  TRvEditor* RichViewEdit1;
  TRvRuler* Ruler;
  QStatusBar* StatusBar;
  QProgressBar* LongProgress;

  // Puts w (a save button of the window's own) first on the main bar.
  void InsertLeading(QWidget* w);
  // The editor's writability with what only writing needs: the section bar, ruler, status bar and
  // pop-ups; the main, formatting and table bars stay for reading.
  void SetEditable(bool editable);
  // The section list and its splitter handle; shown again at the list's own width.
  void ShowIndex(bool on);

  void GetCheckPoint();  // the list rebuilt from the document's checkpoints
  // A section at the end: its heading and three empty paragraphs; the document is modified.
  // Sections are added and deleted only while the editor is writable.
  void AddContent(const QString& caption, bool scroll);
  void AddSectionClick();
  void DeleteSectionClick();  // the selected row, up to the next section
  void PopupDeleteClick();    // the current row, by its name
  void ScrollToSection(int row);
  // A plan the program has built (an outline from a template) is where undo starts.
  void StartUndoHistory();

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void Tell(const QString& text);
  bool Ask(const QString& text);
  bool Modified() const;
  bool Writable() const;
  // Keeps the list in step with the document however it changed (typing, undo, redo, loading):
  // rebuilt when the document's sections are no longer the listed ones.
  void SyncSections();

  int listWidth_ = 110;
};
