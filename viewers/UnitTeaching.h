#pragma once
// The teaching window "备课包授课": opened by the main window's teach action and the home page's
// finished-package card for the package in SelectedPackageID. The package's content tree on the
// left; on the right the package information or the teaching area with the resources in tabs, the
// lesson plan beside them and the items of the current folder below; the active tab can be
// projected onto the student screen.
#include <QDialog>
#include <QPointer>
#include <functional>

#include "CommonIntf.h"
#include "CommonIntf_Ruv.h"
#include "TIconList.h"
#include "UnitPreTypes.h"
#include "UnitTeachingStudentNew.h"

class QButtonGroup;
class QGroupBox;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSplitter;
class QStackedWidget;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TFormReaderMain;
class TfrmTeachingLesson;

inline const QString kTeachingCaption = QStringLiteral("备课包授课");
inline const QString kWebPreviewTabPrefix = QStringLiteral("WEBPREVIEW");
inline const QString kRecursiveParent = QStringLiteral("请检查上下级ID是否一致，否则会造成死循环！");
inline const QString kCannotOpen = QStringLiteral("暂不支持打开当前选中的资源类型！");
inline const QString kCannotPreview = QStringLiteral("暂不支持预览当前选中的资源类型！");
inline const QString kOneFlash = QStringLiteral("不能同时打开多个FLASH文件，如果继续将关闭之前的播放内容！");
inline const QString kOneMedia =
    QStringLiteral("不能同时打开多个音频视频文件，如果继续将关闭之前的播放内容！");
inline const QString kStudentClose = QStringLiteral("关闭学生界面");
inline const QString kNoActiveTab = QStringLiteral("请先打开一个资源，然后再进行操作！");
inline const QString kShowStudentFirst = QStringLiteral("请先显示学生界面！");
inline const QString kStudentCopyFailed = QStringLiteral("学生端资源文件未成功复制！");

// Adds the tree of a package's flat content list (task list, resources, folders, links) to tree:
// a root for every item whose parent is 0, under it the items whose parent is that node, and so
// on. An item that is its own parent stops the walk of its level; an ID that is already on the path
// from the root, or already in the tree, is left out, so a malformed reply can never make the walk
// endless. warn gets the warning for either. Each node's data is set by the content-tree roles.
// Levels below the root deeper than kMaxPackageTreeDepth are left out as well, with one warning.
inline constexpr int kMaxPackageTreeDepth = 64;
void BuildPackageTree(QTreeWidget* tree, const lTask& flat, const std::function<void()>& warn);
// File-type codes that a tab can preview (below 26, 34 to 47), and those of audio and video.
bool Previewable(int ext);
bool IsMedia(int ext);
// The picture of a content node by its kind and name.
int PackageNodeImage(int kind, const QString& name);

class TfrmTeaching : public QDialog, public TTeacherSide {
  Q_OBJECT
 public:
  // The window is made ready for web pages as it first shows (see MakeReadyForWebPages).
  void setVisible(bool visible) override;
  explicit TfrmTeaching(QWidget* parent = nullptr);
  ~TfrmTeaching() override;

  // Loads the package content of taskID and rebuilds the tree; the user argument is not used (the
  // server reads the acting user from the login).
  bool GetTaskContent(qint64 taskID, qint64 UserID);
  void ReInitStudent();

  bool ShowStyle = false;
  bool fbFlash = false;
  bool fbVideo = false;
  FormOptState OptState = sBrowse;
  qint64 CurrentTaskID = 0;
  qint64 LessonSOURCEID = 0;
  qint64 LessonTemplateID = 0;

  QGroupBox* grpContent;  // "备课内容"
  QTreeWidget* tv;
  QMenu* pmTree;
  QAction *mi_Expanded, *mi_Collapse, *mi_FirstExpand, *mi_FullExpand, *mi_FullCollapse;
  QGroupBox* rg_ViewStyle;
  QButtonGroup* rg_ViewStyleGroup;
  QStackedWidget* pgTeaching;
  QWidget* tabInfo;
  QWidget* tabTeaching;
  QLineEdit *edtPreparingName, *edtPackType, *edtSubjectName, *edtGradeName, *edtChaptersName, *edtClassHour,
      *edtPreparClass;
  QPlainTextEdit* mmoPreparingComm;
  QPushButton* btnHide;
  QWidget* pnlTeaching;
  QSplitter* sSplitter1;
  QWidget* pnlLeft;  // the tabs and the item panel, left of the splitter
  QTabWidget* pgList;
  QWidget* pnlRight;  // "教案"
  QWidget* pnlPlusNav;
  TIconList* lv;
  QPushButton* btnUpdate;
  QPushButton *btnShowNormal, *btnShowPlus, *btnShowLesson, *btnDisplay, *btnStudent2, *btnQuit;
  QPushButton *btnStudent, *btnExportPacks, *btnLoadPacks;

  virtual void FormShow();
  bool FormCloseQuery();
  virtual void tvChange();
  virtual void tvDblClick();
  void tvExpanded(QTreeWidgetItem* node);
  void tvCollapsed(QTreeWidgetItem* node);
  virtual void rg_ViewStyleClick(int index);
  void pmTreePopup();
  virtual void lvDblClick();
  void btnUpdateClick();
  virtual bool pgListCloseBtnClick(int index);
  void pgListChange();
  void pnlTeachingResize();
  void pnlRightResize();
  virtual void tabTeachingShow();
  void reject() override;
  void btnShowNormalClick();
  void btnShowPlusClick();
  void btnShowLessonClick();
  virtual void btnHideClick();
  void btnDisplayClick();
  void btnStudentClick();
  virtual void btnStudent2Click();

  virtual void OpenResourcePreview(const UploadData& record);
  void OpenWebLink(qint64 id, const QString& title, const QString& url);
  void FillItemList(qint64 parentID);
  QTreeWidgetItem* FindNode(qint64 id) const;
  // The resource tab named name ("PREVIEW" + ID, "WEBPREVIEW" + ID), found by its whole name.
  QWidget* FindPreviewTab(const QString& name) const;
  qint64 ItemListTag() const { return lvTag_; }

  // What the student screen needs of this window.
  void ClearVideoFlag() override { fbVideo = false; }
  void ClearFlashFlag() override { fbFlash = false; }
  void FreeActiveResourceTab() override;
  void SetStudentButtonCaption(const QString& caption) override;

 protected:
  void showEvent(QShowEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 protected:
  // The window's parts that a teaching window fed from elsewhere (the offline player's, from an
  // unpacked package) shares: the tree from CurTaskInfo's four lists (true when it has nodes;
  // warn gets the warning of a malformed list), the first node's selection, the information page
  // from CurPackage, and the steps of opening, closing and projecting tabs.
  bool LoadContentTree(const std::function<void()>& warn);
  void SelectFirstNode();
  void ShowPackInfo();
  bool AskToCloseOther(bool flash);
  void CloseMediaTabs(bool flash);
  void CloseStudentMediaPanel(QWidget* page);
  void ReleaseTab(QWidget* page);
  void ApplyViewStyle(int index);
  QString TabCaption(const QString& full) const;
  bool StartPptSlideShow(TFormReaderMain* host);
  // After a projected slide show: the teacher's window is the active one again, in front of the
  // student screen where the two share one monitor, with the keyboard in the tree.
  void SlideShowEnded();
  // The content node of a resource tab: the current node when it is the tab's, else the first one
  // that is; null when the tree has none (or page is null).
  QTreeWidgetItem* NodeOfTab(QWidget* page) const;
  // The keyboard to the content tree, with the node of page current when the tree has one.
  void KeyboardToTree(QWidget* page);
  void KeyboardToTree(QTreeWidgetItem* node);
  // Takes the keyboard back after a show ended, unless the user gave it to another program.
  void Reclaim();
  void ReclaimFromNobody();
  void StopReclaiming();
  virtual void ProjectActiveTab();
  void SetRightWidth();

 private:
  void CreateLessonPane();
  void SelectInfoOrTeachingTab(QTreeWidgetItem* node);
  // Steps of closing one tab: false (with its box) when a preview is still opening or refuses.
  bool TabMayClose(QWidget* page) const;
  void RefreshCaptions();

  qint64 lvTag_ = -1;
  bool shown_ = false;
  // The package whose content was last asked for, and whether it came.
  qint64 askedFor_ = 0;
  bool askedLoaded_ = false;
  bool projecting_ = false;
  // The tab of the last projection, and, after its show ended, whether this window takes the
  // keyboard back from the student screen until the teacher's next key or click.
  QPointer<QWidget> projected_;
  bool reclaim_ = false;
  bool built_ = false;  // the filtered children exist
};
extern QPointer<TfrmTeaching> frmTeaching;
