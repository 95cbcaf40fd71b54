#pragma once
// TrvActionsResource: the rich-text action set shared by every lesson-document window. Created
// once at program start, before the windows; each window builds its tool bars and menus from its
// actions and tells it which editor is current (the focused one by default).
#include <QAction>
#include <QColor>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTextDocument>
#include <QTextFormat>
#include <QVector>
#include <functional>

#include "RvHtmlExport.h"
#include "RvUnits.h"

class QComboBox;
class QFontComboBox;
class QMenu;
class QToolBar;
class QWidget;
class TRvEditor;

// A style template of new documents: a paragraph look (or, with `charOnly`, a character look).
struct TRvStyleTemplate {
  QString name;
  QString font;
  double points = 10;
  bool bold = false, italic = false, underline = false;
  QColor color = Qt::black;
  int spaceBefore = 0, spaceAfter = 0;
  bool keepWithNext = false;
  int outlineLevel = 0;
  bool charOnly = false;
};

class TrvActionsResource : public QObject {
  Q_OBJECT
 public:
  enum class FileKind { Open, InsertFile, SaveAs, Export, Picture };
  // The tool bars of a lesson-document window, named as the windows name them.
  enum class Bar { Main, Formatting, Table, CellBorders, Font, Units };

  explicit TrvActionsResource(QObject* parent = nullptr);
  ~TrvActionsResource() override;
  // The program's instance (the first one created), or null.
  static TrvActionsResource* Instance();

  void SetEditor(TRvEditor* e);
  TRvEditor* Editor() const { return editor_; }
  QAction* Action(const QString& name) const { return actions_.value(name); }
  QList<QAction*> Actions() const { return actions_.values(); }

  // ---- what windows fill in ----
  // After the open action loaded a file into an editor.
  std::function<void(TRvEditor*)> AfterOpen;
  // After the new action started an empty document.
  std::function<void(TRvEditor*)> AfterNew;
  // Before a document is saved by the save actions.
  std::function<void(TRvEditor*)> BeforeSave;
  // The editor that the paste action pastes into; null = the current editor.
  std::function<TRvEditor*()> PasteTarget;
  // Dialog hooks (defaults: the platform's dialogs); tests replace them.
  std::function<QString(FileKind, const QString& title, const QString& filter)> AskFileName;
  std::function<int(const QString& text)> AskSave;  // QMessageBox::Yes, No or Cancel
  std::function<void(const QString& text)> ShowError;
  // What the user is told of an outcome that went well (the find's and the replace's answers).
  std::function<void(const QString& text)> ShowInfo;
  std::function<QColor(const QColor& initial, const QString& title)> PickColor;
  std::function<bool(QString* text, QString* target)> AskHyperlink;

  // The main program's two handlers: after the open action loaded a file, the lesson-plan editor
  // (when one exists) rebuilds its section list and marks its document modified; the paste action
  // pastes into the lesson-plan editor's document (into the current editor while none exists).
  void UseLessonEditorHandlers(std::function<TRvEditor*()> lessonEditor,
                               std::function<void()> rebuildSectionList);

  // ---- operations behind the actions ----
  bool NewDocument(TRvEditor* e);
  bool OpenFile(TRvEditor* e, const QString& path, QString* error);
  bool InsertFile(TRvEditor* e, const QString& path, QString* error);
  bool Save(TRvEditor* e, QString* error);  // to its file; asks for a name when it has none
  bool SaveAs(TRvEditor* e, const QString& path, QString* error);
  // Whether the document may be closed: a modified one is offered for saving; Cancel keeps it.
  bool CanCloseDoc(TRvEditor* e);
  bool Export(TRvEditor* e, const QString& path, QString* error, QStringList* pictures = nullptr);
  bool InsertPictureFile(TRvEditor* e, const QString& path, QString* error);
  bool InsertTable(TRvEditor* e, int rows, int cols);
  bool FindNext(TRvEditor* e, const QString& text, QTextDocument::FindFlags flags);
  // FindNext, and past the document's end (its start, upward) on from the other end once more.
  bool FindNextAround(TRvEditor* e, const QString& text, QTextDocument::FindFlags flags);
  int ReplaceAll(TRvEditor* e, const QString& text, const QString& with, QTextDocument::FindFlags flags);
  void ApplyStyleTemplate(TRvEditor* e, int index);
  void Paste();

  TRvHtmlOptions ExportOptions;  // image prefix "img", pictures overwritten, sizes, anchors, UTF-8
  QVector<TRvStyleTemplate> StyleTemplates;
  static QVector<TRvStyleTemplate> DefaultStyleTemplates();

  void SetDisplayUnit(TRvUnit u);
  TRvUnit DisplayUnit() const { return unit_; }

  // Tool bar widgets wired to the current editor.
  QFontComboBox* CreateFontBox(QWidget* parent);
  QComboBox* CreateSizeBox(QWidget* parent);
  QComboBox* CreateUnitsBox(QWidget* parent);
  QComboBox* CreateStyleBox(QWidget* parent);
  QMenu* CreateTableSizeMenu(QWidget* parent);
  // A tool bar filled with the actions (and boxes) of its kind, in the windows' order:
  // "Main", "Formatting", "Table", "Cell Borders", "Font" (style templates), "tbUnits".
  QToolBar* CreateToolBar(Bar bar, QWidget* parent);
  // The editor's pop-up menu (clipboard, hyperlink, paragraph and table items).
  QMenu* CreatePopupMenu(QWidget* parent);

  // A file beside the program, or in the folder above it, or two above ("Help/RichViewActions.chm");
  // empty when there is none.
  static QString FindAppFile(const QString& relative);

  // "name (*) - suffix" for window captions; the print titles are the file name.
  static QString DocCaption(const QString& fileName, bool modified, const QString& suffix);
  QString PrintTitle(TRvEditor* e) const;

 signals:
  void DocumentFileChanged(TRvEditor* editor, const QString& fileName, bool modified);
  void DisplayUnitChanged(TRvUnit unit);
  void CurrentStyleChanged();

 private:
  QAction* Add(const char* name, const QString& text, const QString& hint = {}, bool checkable = false);
  void Build();
  void SetThemeIcons();
  void Watch(TRvEditor* e);
  void RefreshStates();
  void Error(const QString& text);
  void Info(const QString& text);
  void ColorAction(QAction* a, const QString& title, const std::function<QColor()>& initial,
                   const std::function<void(const QColor&)>& apply);
  void ToggleList(QTextListFormat::Style style);
  void ChangeIndent(int delta);
  void ShowFindDialog(bool replace);
  void ShowSymbols();
  // Long operations show their name and progress in the editor's view when it has one.
  void Progress(TRvEditor* e, const QString& what, int percent);

  QHash<QString, QAction*> actions_;
  QPointer<TRvEditor> editor_;
  QList<QPointer<TRvEditor>> watched_;
  TRvUnit unit_ = TRvUnit::Cm;
  QPointer<QWidget> findDialog_;
  bool updating_ = false;
};
