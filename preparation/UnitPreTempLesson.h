#pragma once
// "教案模板管理": the lesson-plan templates the user may see, with adding, editing, deleting,
// sharing, stopping a share and the applicability ranges; also the picker of a lesson-plan template
// for a package template's lesson-plan entry. The edit dialog edits one template's name and
// sections.
#include <QDialog>

#include "CommonIntf_Ruv.h"

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// The operations whose refusals depend on the ticks and the rights of the row.
enum class TTemplateOp { Edit, Share, UnShare, Range };

// The refusal text of an operation on a lesson-plan template, or "" when it may go ahead. ticked:
// the number of ticked rows; selectedTicked: the selected row is one of them; owner: its creator is
// the user; shared: it is shared; admin: the user is an administrator.
QString LessonTemplateRefusal(TTemplateOp op, int ticked, bool selectedTicked, bool owner, bool shared,
                              bool admin);

// The sections of a memo: its non-blank lines in order, as template content.
lTemplateContent SectionsOf(const QString& text);

class TfrmPreTempLessonEdit : public QDialog {
  Q_OBJECT
 public:
  inline static const QString kNoName = QStringLiteral("请输入模板名称！");
  inline static const QString kNameTooLong = QStringLiteral("“模板名称”内容过长，最大允许输入50个字符！");
  inline static const QString kNoContent = QStringLiteral("请输入模板节点内容！");
  inline static const QString kRepeated = QStringLiteral("模板节点内容不允许重复！");
  static constexpr int kMaxNameBytes = 50;

  explicit TfrmPreTempLessonEdit(QWidget* parent = nullptr);

  // The refusal of "保存" for a name and a sections text, or "".
  static QString Validate(const QString& name, const QString& sections);

  QLineEdit* edtName = nullptr;
  QPlainTextEdit* mmoContent = nullptr;
  QPushButton* btnSave = nullptr;
  QPushButton* btnCancel = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void Save();
  void MoveCaretLine(int direction);
};

class TfrmPreTempLesson : public QDialog {
  Q_OBJECT
 public:
  inline static const QString kNotShared = QStringLiteral("未共享");
  inline static const QString kDeleteSuccess = QStringLiteral("个教案模板删除成功！");

  explicit TfrmPreTempLesson(QWidget* parent = nullptr);

  rTemplateType TemplateListParam;
  bool SelectTemplate = false;
  qint64 SelectTemplateID = 0;
  QString SelectTemplateName;
  qint64 SelectGradeID = 0;
  qint64 SelectSubjectID = 0;
  qint64 SelectLessonID = 0;
  rTempList TempList;

  QTreeWidget* lvTempLesson = nullptr;
  QCheckBox* chkAll = nullptr;
  QPlainTextEdit* mmoTempContent = nullptr;
  QTreeWidget* lvRangeList = nullptr;
  QWidget* sPanel2 = nullptr;
  QPushButton* btnAdd = nullptr;
  QPushButton* btnEdit = nullptr;
  QPushButton* btnDelete = nullptr;
  QPushButton* btnShare = nullptr;
  QPushButton* btnUnShare = nullptr;
  QPushButton* btnRange = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnClose = nullptr;

  // Loads and shows what showing the window does (also called by showEvent once).
  void Prepare();
  bool LoadList();
  void SetTicked(QTreeWidgetItem* item, bool ticked);
  bool Ticked(const QTreeWidgetItem* item) const;
  QTreeWidgetItem* RowOf(qint64 templateId) const;

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  bool Admin() const;
  bool Owner(const QTreeWidgetItem* item) const;
  bool Shared(const QTreeWidgetItem* item) const;
  qint64 IdOf(const QTreeWidgetItem* item) const;
  const rTemplate* TemplateOf(qint64 id) const;
  QList<QTreeWidgetItem*> TickedRows() const;
  QString Refusal(TTemplateOp op) const;
  void ShowTemplate(QTreeWidgetItem* item);
  void FollowShareButtons(const QTreeWidgetItem* item);
  void SelectAndTick(qint64 id);
  void ToggleRow(QTreeWidgetItem* item);
  void Add();
  void Edit();
  void Delete();
  void Share(bool share);
  void Ranges();
  void Update(rTemplate record);
  void Confirm();

  bool prepared_ = false;
  bool applyingAll_ = false;
};
