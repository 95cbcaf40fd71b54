#pragma once
// "备课包模板管理": the package templates the user may see as a tree of templates and their entries
// (folders and the one "教案" entry naming its lesson-plan template), with creating templates and
// folders, renaming, deleting, sharing, stopping a share, choosing the lesson-plan template and the
// applicability ranges; also the picker of a package template for the new-task dialog.
#include <QDialog>
#include <QMetaType>

#include "CommonIntf_Ruv.h"
#include "UnitPreTypes.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

// The record every tree node carries. On a root: the template's name, creator, shared organisation
// and ID; on an entry: its name and its TemplateID (the lesson-plan template of "教案", 0 for a
// folder), the other fields empty.
struct TTempPacksNode {
  QString Name;
  QString Creator;
  qint64 ShareDeptID = 0;
  QString ShareDeptName;
  qint64 ID = 0;
};
Q_DECLARE_METATYPE(TTempPacksNode)

inline const QString kLessonEntry = QStringLiteral("教案");

// What the focused node of the tree is.
enum class TPacksFocus { None, Root, Lesson, Folder };

// The operations whose refusals depend on the ticks, the focus and the rights.
enum class TPacksOp {
  NewFolder,
  DeleteFolder,
  RenameTemplate,
  RenameFolder,
  SetLesson,
  Share,
  UnShare,
  Range
};

// What an operation meets. owner: the creator of the node the operation checks is the user (the
// focused node for UnShare and Range, its template otherwise); sharedId / sharedName: that template
// is shared by its organisation ID / by its organisation name; name: the edited name of a rename;
// duplicate: another entry of the template already has that name.
struct TPacksState {
  int ticked = 0;
  TPacksFocus focus = TPacksFocus::None;
  bool owner = false;
  bool sharedId = false;
  bool sharedName = false;
  bool admin = false;
  QString name;
  bool duplicate = false;
};

// Allowed, or refused with its message ("" = refused without a word).
struct TPacksVerdict {
  bool Allowed = false;
  QString Refusal;
  bool operator==(const TPacksVerdict&) const = default;
};
TPacksVerdict PackTemplateVerdict(TPacksOp op, const TPacksState& state);

// "新建备课包模板" and "新建文件夹": one name, at most 50 code-page bytes, checked by "创建".
class TfrmPreTempPacksName : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kMaxNameBytes = 50;
  QString Validate(const QString& name) const;
  QLineEdit* edtName = nullptr;
  QPushButton* btnCreate = nullptr;
  QPushButton* btnCancel = nullptr;

 protected:
  TfrmPreTempPacksName(QWidget* parent, const char* objectName, const QString& caption, const QString& label,
                       const QString& preset, const QString& noName, const QString& tooLong);

 private:
  void Create();
  QString noName_, tooLong_;
};

class TfrmPreTempPacksNew : public TfrmPreTempPacksName {
  Q_OBJECT
 public:
  explicit TfrmPreTempPacksNew(QWidget* parent = nullptr);
};

class TfrmPreTempPacksFolder : public TfrmPreTempPacksName {
  Q_OBJECT
 public:
  explicit TfrmPreTempPacksFolder(QWidget* parent = nullptr);
};

class TfrmPreTempPacks : public QDialog {
  Q_OBJECT
 public:
  inline static const QString kNotShared = QStringLiteral("未共享");
  inline static const QString kSaved = QStringLiteral("修改成功！");

  explicit TfrmPreTempPacks(QWidget* parent = nullptr);

  rTemplateType TemplateListParam;
  bool isAddPacks = false;
  QTreeWidgetItem* AddNode = nullptr;
  bool ischecked = false;
  FormOptState OptState = sNormal;
  qint64 SelectTemplateID = 0;
  QString SelectTemplateName;
  qint64 SelectGradeID = 0;
  qint64 SelectSubjectID = 0;
  qint64 SelectLessonID = 0;
  rTempList TempList;

  // The tree and the "all" box above it.
  QTreeWidget* vst1 = nullptr;
  QCheckBox* chkAll = nullptr;
  // The button bar under the tree.
  QWidget* sPanel3 = nullptr;
  QPushButton* btnNewPacks = nullptr;
  QPushButton* btnNewFolder = nullptr;
  QPushButton* btnDelPacks = nullptr;
  QPushButton* btnUnShare = nullptr;
  QPushButton* btnShare = nullptr;
  QPushButton* btnDelFolder = nullptr;
  QPushButton* btnRange = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnClose = nullptr;
  // The three pages: template, lesson plan, folder.
  QStackedWidget* pgcInfo = nullptr;
  QWidget* tsPacks = nullptr;
  QWidget* tsLesson = nullptr;
  QWidget* tsFolder = nullptr;
  QLineEdit* edtPacks = nullptr;
  QPushButton* btnPacks = nullptr;
  QTreeWidget* lvStructure = nullptr;
  QTreeWidget* lvRangeList = nullptr;
  QLineEdit* edtLesson = nullptr;
  QLineEdit* edtTemplate = nullptr;
  QToolButton* sSpeedButton1 = nullptr;
  QPushButton* btnLesson = nullptr;
  QTreeWidget* lvSections = nullptr;
  QLineEdit* edtFolder = nullptr;
  QLineEdit* edtType = nullptr;
  QPushButton* btnFolder = nullptr;

  // The picker settings of the new-task dialog: choosing only, nothing to change; the grade,
  // subject and lesson filters are set by the caller.
  void UsePickerSettings(qint64 templateId, const QString& templateName);

  bool LoadPackageTemplates();
  // Shows the node on its page; a click also toggles a root's tick first.
  void ShowTemplateNode(QTreeWidgetItem* node, bool clicked = false);
  bool SavePackageTemplate(QTreeWidgetItem* root, const QString& newTemplateName, const QString& oldEntryName,
                           const QString& newEntryName);

  static TTempPacksNode NodeOf(const QTreeWidgetItem* item);
  static QTreeWidgetItem* RootOf(QTreeWidgetItem* item);
  static TPacksFocus KindOf(const QTreeWidgetItem* item);
  bool Ticked(const QTreeWidgetItem* root) const;
  void SetTicked(QTreeWidgetItem* root, bool ticked);
  QTreeWidgetItem* RootWithID(qint64 id) const;
  QList<QTreeWidgetItem*> TickedRoots() const;
  // Loads and shows what showing the window does (also called by showEvent once).
  void Prepare();

 protected:
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  bool Admin() const;
  bool OwnerOf(const QTreeWidgetItem* item) const;
  static bool SharedByName(const QTreeWidgetItem* item);
  int FocusTickedRoots();
  TPacksState StateFor(TPacksOp op) const;
  bool Go(TPacksOp op, const TPacksState& state);
  const rTemplate* TemplateOf(qint64 id) const;
  lTemplateRange RangesOfTemplate(qint64 id) const;
  void PlaceButtons();
  void ShowRootPage(QTreeWidgetItem* root);
  void ShowEmptyTemplatePage();
  void FollowAll();
  void SelectRoot(qint64 id, bool tick);
  void NewTemplate();
  void NewFolder();
  void DeleteTemplates();
  void DeleteFolder();
  void RenameTemplate();
  void RenameFolder();
  void PickLessonTemplate();
  void SetLessonTemplate();
  void Share(bool share);
  void Ranges();
  void Confirm();

  bool prepared_ = false;
  bool applyingAll_ = false;
};
