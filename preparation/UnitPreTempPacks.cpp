/*
 * Runs the management window for lesson-package templates, and the same window as a picker of one
 * template. The tree holds a root for a template and children for its entries; nodes carry the
 * data, and the pages on the right are filled from the focused node. An operation gathers a
 * TPacksState from tree and fields, lets PackTemplateVerdict decide, sends the change to the
 * server and rebuilds the tree from a fresh list. Rebuilding destroys the old items, so templates
 * are found again by ID afterwards. UsePickerSettings has to run before the first showing, because
 * Prepare and the loading read its flags.
 */
#include "UnitPreTempPacks.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "AnsiCodec.h"
#include "CommonIntf.h"
#include "UApiIntf_Ruv.h"
#include "UnitFunctionsUi.h"
#include "UnitPreTaskInfo.h"
#include "UnitPreTempLesson.h"
#include "UnitPreTemplateSteps.h"
#include "UnitSetupTemplateRange.h"
#include "uAnsiLimit.h"
#include "uColumnFit.h"
#include "uFieldKeys.h"

namespace {

// Holds the TTempPacksNode of an item. Saving builds the template's content from these nodes, not
// from the column texts.
constexpr int kNodeRole = Qt::UserRole + 1;
// Holds the index into kContentPictures. It is more than a picture: KindOf tells a lesson entry
// from a folder by the value 2.
constexpr int kImageRole = Qt::UserRole + 2;
// The pictures of the tree: template, folder, lesson plan; drawn like the content tree's.
constexpr int kContentPictures[] = {14, 0, 17};
constexpr int kButtonWidth = 80, kButtonHeight = 28;

const QString kExists = QStringLiteral("已经存在，不能重复创建！");
using templatesteps::Now;
using templatesteps::WithReason;

// Uses the same constant as the length checks, so the number in the message cannot drift from the
// limit applied.
QString TooLong(const QString& field) {
  return QStringLiteral("“%1”内容过长，最大允许输入%2个字符！")
      .arg(field)
      .arg(TfrmPreTempPacksName::kMaxNameBytes);
}

// A refusal with a text, which Go shows to the user.
TPacksVerdict Refuse(const QString& text) {
  return {false, text};
}

// Not allowed, but with an empty text: Go then returns false without a message. Used where the
// focused node is simply not one the operation applies to.
TPacksVerdict Silent() {
  return {false, QString()};
}

// Builds a detached item; the caller hangs it into the tree. No check state is set here, and a
// missing check state is what Ticked and SetTicked take as "cannot be ticked".
// LoadPackageTemplates adds it to the roots.
QTreeWidgetItem* NewNode(const TTempPacksNode& node, int image, const QStringList& columns) {
  auto* item = new QTreeWidgetItem(columns);
  item->setData(0, kNodeRole, QVariant::fromValue(node));
  item->setData(0, kImageRole, image);
  item->setIcon(0, ContentIcon(kContentPictures[image]));
  // Ticks are set by the window's own click handling, so that one click toggles a root once.
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  return item;
}

// The ID slot of an entry's node holds the ID of the lesson-plan template assigned to it, not an
// ID of the entry. The creator and share fields stay empty, so questions of ownership and sharing
// must be put to the root. The topic alone decides between lesson entry and folder.
QTreeWidgetItem* NewEntry(const rTemplateContent& entry) {
  return NewNode({entry.Topic, QString(), 0, QString(), entry.TemplateID},
                 entry.Topic == kLessonEntry ? 2 : 1, {entry.Topic, QString(), QString()});
}

// Fetches the template from the server on each call with a positive ID, and reports a failure
// itself. An ID of 0 or less means that none is assigned and gives an empty name without a
// request. The sections are written on success alone, so callers pass an empty list and clear
// their display first.
QString LessonTemplateName(qint64 id, lTemplateContent* sections = nullptr) {
  if (id <= 0) return {};
  rTemplate detail;
  QString error;
  if (!RuvApi.GetTemplateDetail(id, detail, error)) {
    MsgError(WithReason(QStringLiteral("获取教案模板详情失败！"), error));
    return {};
  }
  // A template the server does not show this user comes back empty.
  if (detail.ID != id) return {};
  if (sections) *sections = detail.TemplateContent;
  return detail.Name;
}

}  // namespace

// Decides from the given state alone, without touching widgets or the server. The order of the
// checks picks the message: with two roots ticked, Share answers with the one-at-a-time text even
// when the user also lacks the rights. Two signs of sharing are used: sharedId tells whether
// sharing or stopping it makes sense, sharedName whether a change needs an administrator.
TPacksVerdict PackTemplateVerdict(TPacksOp op, const TPacksState& s) {
  const bool none = s.focus == TPacksFocus::None;
  const bool entry = s.focus == TPacksFocus::Lesson || s.focus == TPacksFocus::Folder;
  // The callers save the trimmed text, so emptiness and length are judged on the trimmed text too.
  const QString name = s.name.trimmed();
  switch (op) {
    case TPacksOp::NewFolder:
      if (s.ticked >= 2) return Refuse(QStringLiteral("一次只允许勾选一个备课包模板进行新建文件夹操作！"));
      if (none) return Refuse(QStringLiteral("请勾选需要新建文件夹的备课包模板！"));
      if (entry) return Silent();
      if (!s.owner) return Refuse(QStringLiteral("不能在其他用户创建的备课包模板下新建文件夹!"));
      break;
    case TPacksOp::DeleteFolder:
      // A lesson entry counts as an entry here and passes; DeleteFolder turns it down later with
      // its own message.
      if (!entry) return Refuse(QStringLiteral("请选择需要删除的文件夹！"));
      if (!s.owner) return Refuse(QStringLiteral("不能删除其他用户创建的文件夹!"));
      if (s.sharedName && !s.admin)
        return Refuse(QStringLiteral("删除已共享的备课包模板下的文件夹需要管理员权限！"));
      break;
    case TPacksOp::RenameTemplate:
      if (none) return Refuse(QStringLiteral("请选中需要修改名称的备课包模板！"));
      if (name.isEmpty()) return Refuse(QStringLiteral("请输入模板名称！"));
      // The limit counts bytes of the Ansi coding, not characters, so a character that takes two
      // bytes uses up two of the allowance. A name of exactly kMaxNameBytes bytes still passes.
      if (Ansi::ByteLength(name) > TfrmPreTempPacksName::kMaxNameBytes)
        return Refuse(TooLong(QStringLiteral("模板名称")));
      if (!s.owner) return Refuse(QStringLiteral("不允许修改其他用户创建的备课包模板！"));
      if (s.sharedName && !s.admin)
        return Refuse(QStringLiteral("修改已共享的备课包模板名称需要管理员权限！"));
      break;
    case TPacksOp::RenameFolder:
      if (name.isEmpty()) return Refuse(QStringLiteral("请输入文件夹名称！"));
      if (Ansi::ByteLength(name) > TfrmPreTempPacksName::kMaxNameBytes)
        return Refuse(TooLong(QStringLiteral("文件夹名称")));
      // The name checks come before this one, so an empty name is reported whatever is focused.
      if (s.focus != TPacksFocus::Folder) return Silent();
      if (!s.owner) return Refuse(QStringLiteral("不允许修改其他用户创建的备课包模板！"));
      if (s.duplicate) return Refuse(name + kExists);
      if (s.sharedName && !s.admin) return Refuse(QStringLiteral("修改已共享的文件夹名称需要管理员权限！"));
      break;
    case TPacksOp::SetLesson:
      if (s.focus != TPacksFocus::Lesson) return Silent();
      if (!s.owner) return Refuse(QStringLiteral("不允许修改其他用户创建的备课包模板！"));
      if (s.sharedName && !s.admin)
        return Refuse(QStringLiteral("修改已共享教案对应的教案模板需要管理员权限！"));
      break;
    case TPacksOp::Share:
      if (s.ticked >= 2) return Refuse(QStringLiteral("一次只允许勾选一个备课包模板进行共享操作！"));
      if (s.focus != TPacksFocus::Root) return Refuse(QStringLiteral("请勾选需要共享的备课包模板！"));
      if (s.sharedId) return Refuse(QStringLiteral("该备课包模板已共享不需要再次共享！"));
      if (!s.admin) return Refuse(QStringLiteral("共享备课包模板需要管理员权限！"));
      break;
    case TPacksOp::UnShare:
      if (s.ticked >= 2) return Refuse(QStringLiteral("一次只允许勾选一个备课包模板进行取消共享操作！"));
      if (none) return Refuse(QStringLiteral("请勾选需要取消共享的备课包模板！"));
      if (!s.owner) return Refuse(QStringLiteral("不允许取消其他用户共享的备课包模板！"));
      if (!s.sharedId) return Refuse(QStringLiteral("该备课包模板未共享不需要取消共享！"));
      if (!s.admin) return Refuse(QStringLiteral("取消共享备课包模板需要管理员权限！"));
      break;
    case TPacksOp::Range:
      if (s.ticked >= 2) return Refuse(QStringLiteral("一次只允许勾选一个备课包模板调整适用范围！"));
      if (none) return Refuse(QStringLiteral("请勾选需要调整适用范围的备课包模板！"));
      if (!s.owner) return Refuse(QStringLiteral("不允许调整其他用户创建的备课包模板的适用范围！"));
      if (s.sharedName && !s.admin)
        return Refuse(QStringLiteral("调整已共享备课包模板适用范围需要管理员权限！"));
      break;
  }
  return {true, QString()};
}

// ---- The two name dialogs ----

TfrmPreTempPacksName::TfrmPreTempPacksName(QWidget* parent, const char* objectName, const QString& caption,
                                           const QString& label, const QString& preset, const QString& noName,
                                           const QString& tooLong)
    : QDialog(parent), noName_(noName), tooLong_(tooLong) {
  // Both name dialogs share this constructor and differ in the texts they pass. The two refusal
  // texts are kept in members because Validate needs them later.
  setObjectName(QLatin1String(objectName));
  setWindowTitle(caption);
  // The buttons keep a gap to the box above them and to the dialog's edges.
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 16, 16, 14);
  layout->setSpacing(16);
  auto* row = new QHBoxLayout;
  auto* prompt = new QLabel(label, this);
  row->addWidget(prompt);
  edtName = new QLineEdit(preset, this);
  edtName->setObjectName(QStringLiteral("edtName"));
  edtName->setMinimumWidth(260);
  // Limits the input by the same byte count that Validate checks when the dialog is confirmed.
  LimitAnsiBytes(edtName, kMaxNameBytes);
  row->addWidget(edtName, 1);
  layout->addLayout(row);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  btnCreate = new QPushButton(QStringLiteral("创建"), this);
  btnCreate->setObjectName(QStringLiteral("btnCreate"));
  btnCancel = new QPushButton(QStringLiteral("取消"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  buttons->addWidget(btnCreate);
  buttons->addWidget(btnCancel);
  layout->addLayout(buttons);
  connect(btnCreate, &QPushButton::clicked, this, &TfrmPreTempPacksName::Create);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Returns the text to show, or an empty string when the name may be used. Blanks at the ends do
// not count, so a name made of blanks is treated as missing.
QString TfrmPreTempPacksName::Validate(const QString& name) const {
  const QString trimmed = name.trimmed();
  if (trimmed.isEmpty()) return noName_;
  if (Ansi::ByteLength(trimmed) > kMaxNameBytes) return tooLong_;
  return {};
}

// A refused name leaves the dialog open with the text still in the field. Callers read edtName
// after exec and trim it again, since the field itself is not changed here.
void TfrmPreTempPacksName::Create() {
  const QString refusal = Validate(edtName->text());
  if (refusal.isEmpty()) {
    accept();
    return;
  }
  MsgInfo(refusal);
  edtName->setFocus();
}

TfrmPreTempPacksNew::TfrmPreTempPacksNew(QWidget* parent)
    : TfrmPreTempPacksName(parent, "frmPreTempPacksNew", QStringLiteral("新建备课包模板"),
                           QStringLiteral("* 模板名称："), QStringLiteral("新建备课包模板"),
                           QStringLiteral("请输入模板名称！"), TooLong(QStringLiteral("模板名称"))) {}

TfrmPreTempPacksFolder::TfrmPreTempPacksFolder(QWidget* parent)
    : TfrmPreTempPacksName(parent, "frmPreTempPacksFolder", QStringLiteral("新建文件夹"),
                           QStringLiteral("* 文件夹名称："), QStringLiteral("新建文件夹"),
                           QStringLiteral("请输入文件夹名称！"), TooLong(QStringLiteral("文件夹名称"))) {}

// ---- The window ----

TfrmPreTempPacks::TfrmPreTempPacks(QWidget* parent) : QDialog(parent) {
  // Builds the widgets and connections without loading data. What depends on the user's rights or
  // on the picker mode is settled in Prepare, when the window is first shown.
  setObjectName(QStringLiteral("frmPreTempPacks"));
  setWindowTitle(QStringLiteral("备课包模板管理"));
  setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
  resize(900, 580);
  const auto button = [](QWidget* owner, const char* name, const QString& text) {
    auto* b = new QPushButton(text, owner);
    b->setObjectName(QLatin1String(name));
    // QDialog would otherwise make its push buttons auto-default, and Enter in a field could press
    // one of them. Prepare decides what Enter does.
    b->setAutoDefault(false);
    return b;
  };
  const auto edit = [](QWidget* owner, const char* name, bool readOnly) {
    auto* e = new QLineEdit(owner);
    e->setObjectName(QLatin1String(name));
    e->setReadOnly(readOnly);
    return e;
  };
  auto* layout = new QVBoxLayout(this);
  auto* body = new QHBoxLayout;
  auto* left = new QVBoxLayout;
  chkAll = new QCheckBox(QStringLiteral("全选"), this);
  chkAll->setObjectName(QStringLiteral("chkAll"));
  left->addWidget(chkAll);
  vst1 = new QTreeWidget(this);
  vst1->setObjectName(QStringLiteral("vst1"));
  vst1->setColumnCount(3);
  vst1->setHeaderLabels({QStringLiteral("名称"), QStringLiteral("创建人"), QStringLiteral("共享范围")});
  vst1->setColumnWidth(0, 220);
  vst1->setIconSize(QSize(24, 24));
  // Mouse presses in an item view arrive at its viewport, so the filter has to sit there and not
  // on the tree.
  vst1->viewport()->installEventFilter(this);
  left->addWidget(vst1, 1);
  // The buttons keep the fixed places of the bar under the tree, so the bar places them itself.
  sPanel3 = new QWidget(this);
  sPanel3->setObjectName(QStringLiteral("sPanel3"));
  // The buttons are 28 high and start at 4, so 36 leaves a margin of 4 below them.
  sPanel3->setMinimumHeight(kButtonHeight + 8);
  // Room for five places of 84 after a left margin of 4, that is 424. The longest row, with new,
  // folder, delete, one share button and range, ends at 420.
  sPanel3->setMinimumWidth(4 + 5 * (kButtonWidth + 4));
  btnNewPacks = button(sPanel3, "btnNewPacks", QStringLiteral("新建模板"));
  btnNewFolder = button(sPanel3, "btnNewFolder", QStringLiteral("新建文件夹"));
  btnDelPacks = button(sPanel3, "btnDelPacks", QStringLiteral("删除"));
  btnUnShare = button(sPanel3, "btnUnShare", QStringLiteral("取消共享"));
  btnShare = button(sPanel3, "btnShare", QStringLiteral("共享"));
  btnDelFolder = button(sPanel3, "btnDelFolder", QStringLiteral("删除"));
  btnRange = button(sPanel3, "btnRange", QStringLiteral("适用范围"));
  // These three start hidden: the share buttons depend on the user's rights, and the folder's
  // delete belongs to a focused folder.
  btnUnShare->hide();
  btnShare->hide();
  btnDelFolder->hide();
  left->addWidget(sPanel3);
  body->addLayout(left, 1);

  pgcInfo = new QStackedWidget(this);
  pgcInfo->setObjectName(QStringLiteral("pgcInfo"));
  // Template page.
  tsPacks = new QWidget(pgcInfo);
  tsPacks->setObjectName(QStringLiteral("tsPacks"));
  auto* packs = new QVBoxLayout(tsPacks);
  auto* nameRow = new QHBoxLayout;
  nameRow->addWidget(new QLabel(QStringLiteral("模板名称："), tsPacks));
  edtPacks = edit(tsPacks, "edtPacks", false);
  LimitAnsiBytes(edtPacks, TfrmPreTempPacksName::kMaxNameBytes);
  nameRow->addWidget(edtPacks, 1);
  btnPacks = button(tsPacks, "btnPacks", QStringLiteral("修改"));
  nameRow->addWidget(btnPacks);
  packs->addLayout(nameRow);
  auto* structure = new QGroupBox(QStringLiteral("模板结构"), tsPacks);
  lvStructure = new QTreeWidget(structure);
  lvStructure->setObjectName(QStringLiteral("lvStructure"));
  lvStructure->setHeaderLabels(
      {QStringLiteral("序号"), QStringLiteral("名称"), QStringLiteral("类型"), QStringLiteral("教案模板")});
  lvStructure->setRootIsDecorated(false);
  lvStructure->setColumnWidth(0, 50);
  lvStructure->setColumnWidth(1, 160);
  FitColumns(lvStructure, 1);
  (new QVBoxLayout(structure))->addWidget(lvStructure);
  packs->addWidget(structure, 2);
  auto* ranges = new QGroupBox(QStringLiteral("适用范围"), tsPacks);
  lvRangeList = new QTreeWidget(ranges);
  lvRangeList->setObjectName(QStringLiteral("lvRangeList"));
  SetupRangeList(lvRangeList);
  (new QVBoxLayout(ranges))->addWidget(lvRangeList);
  packs->addWidget(ranges, 1);
  pgcInfo->addWidget(tsPacks);
  // Lesson-plan page.
  tsLesson = new QWidget(pgcInfo);
  tsLesson->setObjectName(QStringLiteral("tsLesson"));
  auto* lesson = new QVBoxLayout(tsLesson);
  auto* typeRow = new QHBoxLayout;
  typeRow->addWidget(new QLabel(QStringLiteral("节点类型："), tsLesson));
  edtLesson = edit(tsLesson, "edtLesson", true);
  edtLesson->setText(kLessonEntry);
  typeRow->addWidget(edtLesson, 1);
  lesson->addLayout(typeRow);
  auto* templateRow = new QHBoxLayout;
  templateRow->addWidget(new QLabel(QStringLiteral("教案模板："), tsLesson));
  edtTemplate = edit(tsLesson, "edtTemplate", true);
  // The property holds the ID of the lesson-plan template shown in the field. It may run ahead of
  // the tree: PickLessonTemplate changes it, and SetLessonTemplate carries it into the node and
  // saves.
  edtTemplate->setProperty("tag", qint64(0));
  templateRow->addWidget(edtTemplate, 1);
  sSpeedButton1 = new QToolButton(tsLesson);
  sSpeedButton1->setObjectName(QStringLiteral("sSpeedButton1"));
  sSpeedButton1->setText(QStringLiteral("..."));
  templateRow->addWidget(sSpeedButton1);
  btnLesson = button(tsLesson, "btnLesson", QStringLiteral("修改"));
  templateRow->addWidget(btnLesson);
  lesson->addLayout(templateRow);
  auto* sections = new QGroupBox(QStringLiteral("教案模板节点内容"), tsLesson);
  lvSections = new QTreeWidget(sections);
  lvSections->setObjectName(QStringLiteral("lvSections"));
  lvSections->setHeaderLabels({QStringLiteral("序号"), QStringLiteral("章节名称")});
  lvSections->setRootIsDecorated(false);
  lvSections->setColumnWidth(0, 50);
  (new QVBoxLayout(sections))->addWidget(lvSections);
  lesson->addWidget(sections, 1);
  pgcInfo->addWidget(tsLesson);
  // Folder page.
  tsFolder = new QWidget(pgcInfo);
  tsFolder->setObjectName(QStringLiteral("tsFolder"));
  auto* folder = new QVBoxLayout(tsFolder);
  auto* folderRow = new QHBoxLayout;
  folderRow->addWidget(new QLabel(QStringLiteral("名称："), tsFolder));
  edtFolder = edit(tsFolder, "edtFolder", false);
  LimitAnsiBytes(edtFolder, TfrmPreTempPacksName::kMaxNameBytes);
  folderRow->addWidget(edtFolder, 1);
  folder->addLayout(folderRow);
  auto* folderTypeRow = new QHBoxLayout;
  folderTypeRow->addWidget(new QLabel(QStringLiteral("节点类型："), tsFolder));
  edtType = edit(tsFolder, "edtType", true);
  edtType->setText(QStringLiteral("文件夹"));
  folderTypeRow->addWidget(edtType, 1);
  folder->addLayout(folderTypeRow);
  btnFolder = button(tsFolder, "btnFolder", QStringLiteral("修改"));
  folder->addWidget(btnFolder, 0, Qt::AlignLeft);
  folder->addStretch();
  pgcInfo->addWidget(tsFolder);
  body->addWidget(pgcInfo, 1);
  layout->addLayout(body, 1);

  auto* bottom = new QHBoxLayout;
  bottom->addStretch();
  btnOK = button(this, "btnOK", QStringLiteral("确定"));
  btnClose = button(this, "btnClose", QStringLiteral("关闭"));
  btnOK->hide();
  bottom->addWidget(btnOK);
  bottom->addWidget(btnClose);
  layout->addLayout(bottom);
  PlaceButtons();

  // A real click passes true, which lets a root's tick be toggled. Calls from code that merely
  // show a node leave the second argument out.
  connect(vst1, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
    if (!applyingAll_) ShowTemplateNode(item, true);
  });
  // Bound to clicked, not toggled: setChecked in FollowAll and LoadPackageTemplates then updates
  // the box without ticking or unticking the roots.
  connect(chkAll, &QCheckBox::clicked, this, [this](bool tick) {
    vst1->setFocus();
    applyingAll_ = true;
    for (int i = 0; i < vst1->topLevelItemCount(); ++i) SetTicked(vst1->topLevelItem(i), tick);
    applyingAll_ = false;
  });
  connect(btnNewPacks, &QPushButton::clicked, this, &TfrmPreTempPacks::NewTemplate);
  connect(btnNewFolder, &QPushButton::clicked, this, &TfrmPreTempPacks::NewFolder);
  connect(btnDelPacks, &QPushButton::clicked, this, &TfrmPreTempPacks::DeleteTemplates);
  connect(btnDelFolder, &QPushButton::clicked, this, &TfrmPreTempPacks::DeleteFolder);
  connect(btnShare, &QPushButton::clicked, this, [this] { Share(true); });
  connect(btnUnShare, &QPushButton::clicked, this, [this] { Share(false); });
  connect(btnRange, &QPushButton::clicked, this, &TfrmPreTempPacks::Ranges);
  connect(btnPacks, &QPushButton::clicked, this, &TfrmPreTempPacks::RenameTemplate);
  connect(btnFolder, &QPushButton::clicked, this, &TfrmPreTempPacks::RenameFolder);
  connect(sSpeedButton1, &QToolButton::clicked, this, &TfrmPreTempPacks::PickLessonTemplate);
  connect(btnLesson, &QPushButton::clicked, this, &TfrmPreTempPacks::SetLessonTemplate);
  connect(btnOK, &QPushButton::clicked, this, &TfrmPreTempPacks::Confirm);
  connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

// Call this before the window is shown. TemplatePickMode makes the loading leave out the check
// boxes, and OptState makes Prepare show the confirm button. An ID above 0 is focused once the
// list is there; otherwise the picker opens with the empty page.
void TfrmPreTempPacks::UsePickerSettings(qint64 templateId, const QString& templateName) {
  OptState = sSelect;
  SelectTemplateID = templateId;
  SelectTemplateName = templateName;
  TemplatePickMode = true;
  sPanel3->hide();
  chkAll->hide();
  for (QLineEdit* e : {edtPacks, edtLesson, edtTemplate, edtType, edtFolder}) e->setReadOnly(true);
  // The list type is spelled out because push buttons and a tool button are mixed, and the
  // compiler cannot deduce a common type from them.
  for (QWidget* b : std::initializer_list<QWidget*>{btnPacks, btnLesson, btnFolder, sSpeedButton1}) b->hide();
}

// Returns a copy; a changed node has to be written back with setData, as SetLessonTemplate does. A
// null item gives a default-built node, which lets callers ask about a missing focus without a
// test of their own.
TTempPacksNode TfrmPreTempPacks::NodeOf(const QTreeWidgetItem* item) {
  return item ? item->data(0, kNodeRole).value<TTempPacksNode>() : TTempPacksNode();
}

// One step up is enough because entries hang directly under their template. A root returns itself,
// and null stays null.
QTreeWidgetItem* TfrmPreTempPacks::RootOf(QTreeWidgetItem* item) {
  return item && item->parent() ? item->parent() : item;
}

// The position in the tree decides first: an item without a parent is a template. Below that, the
// stored picture index separates lesson entries from folders.
TPacksFocus TfrmPreTempPacks::KindOf(const QTreeWidgetItem* item) {
  if (!item) return TPacksFocus::None;
  if (!item->parent()) return TPacksFocus::Root;
  return item->data(0, kImageRole).toInt() == 2 ? TPacksFocus::Lesson : TPacksFocus::Folder;
}

bool TfrmPreTempPacks::Admin() const {
  return IsTemplateAdmin(CurRuvUser.UserPower);
}

// Entries carry no creator, so they are nobody's.
bool TfrmPreTempPacks::OwnerOf(const QTreeWidgetItem* item) const {
  // Ownership compares the creator's name with the user's name. The test for an empty creator
  // comes first, so that an empty user name cannot match an entry.
  const QString creator = NodeOf(item).Creator;
  return !creator.isEmpty() && creator == CurUserInfo.RealName;
}

// Goes by the department name kept in the node; an empty name or the "not shared" text counts as
// not shared. StateFor takes its other sign, sharedId, from the department ID.
bool TfrmPreTempPacks::SharedByName(const QTreeWidgetItem* item) {
  const QString name = NodeOf(item).ShareDeptName;
  return !name.isEmpty() && name != kNotShared;
}

// The valid check state is tested as well, because in picker mode the roots have none and
// checkState alone could not tell that from an unticked box.
bool TfrmPreTempPacks::Ticked(const QTreeWidgetItem* root) const {
  return root && !root->parent() && root->data(0, Qt::CheckStateRole).isValid() &&
         root->checkState(0) == Qt::Checked;
}

// Entries and roots without a check box are left alone, so that setting a state cannot make a box
// appear in picker mode. Ticking also selects the root, while unticking leaves the selection as it
// is.
void TfrmPreTempPacks::SetTicked(QTreeWidgetItem* root, bool ticked) {
  if (!root || root->parent() || !root->data(0, Qt::CheckStateRole).isValid()) return;
  root->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked);
  if (ticked) root->setSelected(true);
}

QTreeWidgetItem* TfrmPreTempPacks::RootWithID(qint64 id) const {
  for (int i = 0; i < vst1->topLevelItemCount(); ++i)
    if (NodeOf(vst1->topLevelItem(i)).ID == id) return vst1->topLevelItem(i);
  return nullptr;
}

QList<QTreeWidgetItem*> TfrmPreTempPacks::TickedRoots() const {
  QList<QTreeWidgetItem*> out;
  for (int i = 0; i < vst1->topLevelItemCount(); ++i)
    if (Ticked(vst1->topLevelItem(i))) out << vst1->topLevelItem(i);
  return out;
}

// Moves the focus to the ticked roots in turn, so the last one ends up current. With one tick the
// operation then acts on the ticked template even if another was focused; with none the focus
// stays; with two or more the verdict refuses by the count.
int TfrmPreTempPacks::FocusTickedRoots() {
  const QList<QTreeWidgetItem*> ticked = TickedRoots();
  for (QTreeWidgetItem* root : ticked) {
    vst1->setCurrentItem(root);
    root->setSelected(true);
  }
  return int(ticked.size());
}

// The pointer leads into TempList and is good until the list is loaded again. Callers copy the
// record before they save and reload.
const rTemplate* TfrmPreTempPacks::TemplateOf(qint64 id) const {
  for (const rTemplate& t : TempList.List)
    if (t.ID == id) return &t;
  return nullptr;
}

// The ranges of all loaded templates lie in one flat list, where the ID of a range names the
// template it belongs to.
lTemplateRange TfrmPreTempPacks::RangesOfTemplate(qint64 id) const {
  lTemplateRange out;
  for (const rTemplateRange& r : TempList.TemplateRange)
    if (r.ID == id) out << r;
  return out;
}

// Takes a snapshot of what the verdict needs. Methods that work on ticked roots call
// FocusTickedRoots first, because the focus is read from the current item.
TPacksState TfrmPreTempPacks::StateFor(TPacksOp op) const {
  QTreeWidgetItem* current = vst1->currentItem();
  QTreeWidgetItem* root = RootOf(current);
  TPacksState s;
  s.ticked = int(TickedRoots().size());
  s.focus = KindOf(current);
  // For UnShare and Range the focused node itself must have a creator, which an entry lacks. Once
  // these two are allowed, the current item is therefore a root, and Share and Ranges rely on
  // that. The other operations ask the template above the entry.
  s.owner = OwnerOf(op == TPacksOp::UnShare || op == TPacksOp::Range ? current : root);
  s.sharedId = NodeOf(root).ShareDeptID != 0;
  s.sharedName = SharedByName(root);
  s.admin = Admin();
  if (op == TPacksOp::RenameTemplate) s.name = edtPacks->text();
  if (op == TPacksOp::RenameFolder) {
    s.name = edtFolder->text();
    // The folder being renamed is skipped, so saving its own name again is no duplicate. The
    // lesson entry counts as a sibling too. The comparison uses the trimmed name, since that is
    // what gets saved.
    for (int i = 0; root && i < root->childCount(); ++i)
      if (root->child(i) != current && NodeOf(root->child(i)).Name == s.name.trimmed()) s.duplicate = true;
  }
  return s;
}

// Returns whether the operation may go on and shows the reason if there is one. A silent refusal
// also returns false, so callers just have to stop.
bool TfrmPreTempPacks::Go(TPacksOp op, const TPacksState& state) {
  const TPacksVerdict v = PackTemplateVerdict(op, state);
  if (!v.Allowed && !v.Refusal.isEmpty()) MsgInfo(v.Refusal);
  return v.Allowed;
}

// A later showing keeps the tree and the focus as they were, because the flag is set on the first
// preparation.
void TfrmPreTempPacks::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  if (!prepared_) Prepare();
}

void TfrmPreTempPacks::Prepare() {
  prepared_ = true;
  TemplateListParam = TemplateListQuery(2, SelectGradeID, SelectSubjectID, SelectLessonID);
  btnShare->setVisible(Admin());
  btnUnShare->setVisible(Admin());
  btnOK->setVisible(OptState == sSelect);
  if (OptState == sSelect) {
    btnClose->setText(QStringLiteral("取消"));
    // A picker ends with the chosen template on Enter.
    fieldkeys::KeepFieldKeys(this, btnOK);
  } else {
    // Managing templates has no default: Enter presses the focused button and nothing else.
    fieldkeys::KeepFieldKeys(this, nullptr);
  }
  // The empty page comes before the loading, so a failed or empty load leaves a defined page on
  // the right.
  ShowEmptyTemplatePage();
  if (!LoadPackageTemplates() || SelectTemplateID <= 0) return;
  for (int i = 0; i < vst1->topLevelItemCount(); ++i) {
    QTreeWidgetItem* root = vst1->topLevelItem(i);
    if (NodeOf(root).ID != SelectTemplateID) continue;
    vst1->setCurrentItem(root);
    root->setSelected(true);
    // Shown without the click argument, so preselecting a template does not tick it.
    ShowTemplateNode(root);
  }
}

// Returns false when no list arrived. After true, all item pointers taken earlier are dead,
// because clear deletes the items; look them up again with RootWithID. Ticks are lost as well,
// which is why the select-all box is reset.
bool TfrmPreTempPacks::LoadPackageTemplates() {
  // The tree is only rebuilt from a list that arrived: a failed load keeps what is shown.
  if (!templatesteps::LoadTemplateList(TemplateListParam, TempList)) return false;
  AddNode = nullptr;
  vst1->clear();
  chkAll->setChecked(false);
  for (const rTemplate& t : TempList.List) {
    // The node keeps the department name as delivered, while the column shows the "not shared"
    // text for department ID 0.
    QTreeWidgetItem* root = NewNode({t.Name, t.UserName, t.ShareDeptID, t.ShareDeptName, t.ID}, 0,
                                    {t.Name, t.UserName, t.ShareDeptID == 0 ? kNotShared : t.ShareDeptName});
    if (!TemplatePickMode) root->setCheckState(0, Qt::Unchecked);
    for (const rTemplateContent& c : t.TemplateContent) root->addChild(NewEntry(c));
    vst1->addTopLevelItem(root);
    // Ends up as the last root of the list, or null for an empty list. NewTemplate falls back on
    // it.
    AddNode = root;
  }
  return true;
}

// Keeps the select-all box in step with the single ticks. An empty tree counts as not all ticked,
// and the loop stops at the first unticked root.
void TfrmPreTempPacks::FollowAll() {
  bool all = vst1->topLevelItemCount() > 0;
  for (int i = 0; i < vst1->topLevelItemCount() && all; ++i) all = Ticked(vst1->topLevelItem(i));
  chkAll->setChecked(all);
}

// Has to be called after the visibility of a button in the bar changes, as no layout does it. For
// an administrator on a shared template the places are 4, 88, 172, then 256 for stopping the share
// and 340 for the ranges.
void TfrmPreTempPacks::PlaceButtons() {
  // The bar's fixed places: the new-folder and delete buttons of a template at 88 and 172, the
  // folder's delete at 90; what else is visible follows in 84-pixel steps.
  const int y = 4;
  btnNewPacks->setGeometry(4, y, kButtonWidth, kButtonHeight);
  int x = 88;
  // isVisibleTo asks whether the button would show if the bar did, so the placing also works
  // before the window is on screen.
  if (btnDelFolder->isVisibleTo(sPanel3)) {
    btnDelFolder->setGeometry(90, y, kButtonWidth, kButtonHeight);
    x = 174;
  }
  for (QPushButton* b : {btnNewFolder, btnDelPacks, btnShare, btnUnShare, btnRange}) {
    if (!b->isVisibleTo(sPanel3)) continue;
    if (b == btnNewFolder) x = 88;
    if (b == btnDelPacks) x = 172;
    b->setGeometry(x, y, kButtonWidth, kButtonHeight);
    x += kButtonWidth + 4;
  }
}

void TfrmPreTempPacks::ShowEmptyTemplatePage() {
  pgcInfo->setCurrentWidget(tsPacks);
  btnNewFolder->show();
  btnDelPacks->show();
  btnDelFolder->hide();
  btnRange->show();
  edtPacks->clear();
  lvStructure->clear();
  lvRangeList->clear();
  PlaceButtons();
}

// Fills the template page from the node and the loaded ranges; the caller places the buttons
// afterwards. An administrator sees one of the two share buttons, according to the department ID.
void TfrmPreTempPacks::ShowRootPage(QTreeWidgetItem* root) {
  const TTempPacksNode node = NodeOf(root);
  pgcInfo->setCurrentWidget(tsPacks);
  btnNewFolder->show();
  btnDelPacks->show();
  btnDelFolder->hide();
  btnRange->show();
  edtPacks->setText(node.Name);
  btnShare->setVisible(Admin() && node.ShareDeptID == 0);
  btnUnShare->setVisible(Admin() && node.ShareDeptID != 0);
  lvRangeList->clear();
  for (const rTemplateRange& r : RangesOfTemplate(node.ID)) AddRangeRow(lvRangeList, RangeRowOf(r));
  lvStructure->clear();
  for (int i = 0; i < root->childCount(); ++i) {
    const TTempPacksNode entry = NodeOf(root->child(i));
    QStringList row{QString::number(i + 1), entry.Name};
    // The name is fetched from the server for a lesson entry with an assigned template, so showing
    // a page can bring up an error message. Folder rows keep the last two columns empty.
    if (KindOf(root->child(i)) == TPacksFocus::Lesson) row << kLessonEntry << LessonTemplateName(entry.ID);
    new QTreeWidgetItem(lvStructure, row);
  }
}

// Switches the right pane to the page of the node's kind and sets the buttons that go with it. The
// click flag matters for roots alone.
void TfrmPreTempPacks::ShowTemplateNode(QTreeWidgetItem* node, bool clicked) {
  switch (KindOf(node)) {
    case TPacksFocus::None:
      ShowEmptyTemplatePage();
      return;
    case TPacksFocus::Root:
      // A click on the row anywhere toggles the tick, not just one on the box. In picker mode the
      // root has no check state and the click merely shows the template.
      if (clicked && node->data(0, Qt::CheckStateRole).isValid()) {
        SetTicked(node, !Ticked(node));
        FollowAll();
      }
      ShowRootPage(node);
      break;
    case TPacksFocus::Lesson: {
      pgcInfo->setCurrentWidget(tsLesson);
      for (QPushButton* b : {btnNewFolder, btnDelPacks, btnDelFolder, btnShare, btnUnShare, btnRange})
        b->hide();
      edtLesson->setText(kLessonEntry);
      const qint64 id = NodeOf(node).ID;
      edtTemplate->setProperty("tag", id);
      edtTemplate->clear();
      lvSections->clear();
      lTemplateContent sections;
      // The field and the section list were cleared before, so a failed request leaves them empty
      // and does not show the sections of the previous entry.
      edtTemplate->setText(LessonTemplateName(id, &sections));
      int n = 0;
      for (const rTemplateContent& c : sections)
        new QTreeWidgetItem(lvSections, {QString::number(++n), c.Topic});
      break;
    }
    case TPacksFocus::Folder:
      pgcInfo->setCurrentWidget(tsFolder);
      for (QPushButton* b : {btnNewFolder, btnDelPacks, btnShare, btnUnShare, btnRange}) b->hide();
      btnDelFolder->show();
      edtType->setText(QStringLiteral("文件夹"));
      edtFolder->setText(NodeOf(node).Name);
      break;
  }
  PlaceButtons();
}

// Treats a press on the blank part of the tree as dropping the focus. The event is swallowed
// there; presses on an item go on to the tree.
bool TfrmPreTempPacks::eventFilter(QObject* watched, QEvent* e) {
  if (watched == vst1->viewport() && e->type() == QEvent::MouseButtonPress) {
    const QPoint pos = static_cast<QMouseEvent*>(e)->position().toPoint();
    if (!vst1->itemAt(pos)) {
      vst1->clearSelection();
      vst1->setCurrentItem(nullptr);
      // Nothing focused any more: the right pane must not keep showing the last template.
      ShowTemplateNode(nullptr);
      return true;
    }
  }
  return QDialog::eventFilter(watched, e);
}

// Restores focus and tick after a reload. The tick is set directly and the page shown without the
// click argument, which would toggle the tick off again. An ID that is no longer in the list
// changes nothing.
void TfrmPreTempPacks::SelectRoot(qint64 id, bool tick) {
  QTreeWidgetItem* root = RootWithID(id);
  if (!root) return;
  vst1->setCurrentItem(root);
  root->setSelected(true);
  if (tick) SetTicked(root, true);
  FollowAll();
  ShowTemplateNode(root);
}

// Sends the whole template as the tree now shows it, so callers change the tree first and undo
// that on false. An empty template name keeps the old one, and an empty new entry name renames
// nothing. False comes back before any reload, so the caller's item pointers are still good then;
// after true they must not be used.
bool TfrmPreTempPacks::SavePackageTemplate(QTreeWidgetItem* root, const QString& newTemplateName,
                                           const QString& oldEntryName, const QString& newEntryName) {
  const TTempPacksNode node = NodeOf(root);
  const rTemplate* loaded = TemplateOf(node.ID);
  if (!root || !loaded) return false;
  // Starting from a copy of the loaded record lets the fields that this window does not edit go
  // back unchanged.
  rTemplate record = *loaded;
  record.Name = newTemplateName.isEmpty() ? node.Name : newTemplateName;
  record.LastTime = Now();
  record.TemplateContent.clear();
  for (int i = 0; i < root->childCount(); ++i) {
    const TTempPacksNode entry = NodeOf(root->child(i));
    // The entry is found by its old name, which is why names must be unique within a template.
    // With entries A and B, old name A and new name C, the content sent is C and B.
    const bool renamed = !newEntryName.isEmpty() && entry.Name == oldEntryName;
    record.TemplateContent.append({renamed ? newEntryName : entry.Name, entry.ID});
  }
  // The template's own ranges as loaded: the range list may still show another template's rows
  // when an entry of this one is focused.
  record.RangeList = RangesOfTemplate(node.ID);
  QString error;
  if (!RuvApi.UpdateTemplate(record, error)) {
    MsgError(WithReason(QStringLiteral("修改备课包模板失败！"), error));
    return false;
  }
  // The server has taken the change by now, so a failed reload still counts as saved; false would
  // make the caller undo it in the tree.
  if (!LoadPackageTemplates()) return true;
  if (QTreeWidgetItem* fresh = RootWithID(node.ID)) {
    vst1->setCurrentItem(fresh);
    fresh->setSelected(true);
    fresh->setExpanded(true);
    ShowTemplateNode(fresh);
  }
  return true;
}

void TfrmPreTempPacks::NewTemplate() {
  TfrmPreTempPacksNew dialog(this);
  if (dialog.exec() != QDialog::Accepted) return;
  // A new template starts with a single lesson entry whose lesson-plan template ID is 0, that is,
  // none assigned yet.
  rTemplate t = templatesteps::NewTemplateRecord(2, dialog.edtName->text().trimmed(), {{kLessonEntry, 0}});
  QString error;
  const qint64 id = RuvApi.CreateTemplate(t, error);
  if (id < 1) {
    MsgError(WithReason(QStringLiteral("创建备课包模板失败！"), error));
    return;
  }
  // Set before the reload, because the template exists on the server even if the list cannot be
  // fetched.
  isAddPacks = true;
  if (!LoadPackageTemplates()) return;
  // The new template by its ID; the last root only when the list does not hold it.
  QTreeWidgetItem* node = RootWithID(id);
  if (!node) node = AddNode;
  if (!node) return;
  vst1->setCurrentItem(node);
  node->setSelected(true);
  // The reload left the new root unticked, so showing it as a click ticks it.
  ShowTemplateNode(node, true);
  node->setExpanded(true);
}

void TfrmPreTempPacks::NewFolder() {
  FocusTickedRoots();
  if (!Go(TPacksOp::NewFolder, StateFor(TPacksOp::NewFolder))) return;
  // The verdict let through a focused root and nothing else, so the current item is the template
  // itself.
  QTreeWidgetItem* root = vst1->currentItem();
  TfrmPreTempPacksFolder dialog(this);
  if (dialog.exec() != QDialog::Accepted) return;
  const QString name = dialog.edtName->text().trimmed();
  // All entries are compared, so a folder cannot take the name of the lesson entry either. This
  // check needs the name from the dialog and therefore cannot be part of the verdict before it.
  for (int i = 0; i < root->childCount(); ++i)
    if (NodeOf(root->child(i)).Name == name) {
      MsgInfo(name + kExists);
      return;
    }
  QTreeWidgetItem* added = NewEntry({name, 0});
  root->addChild(added);
  // The folder was hung into the tree first because saving reads the children. After a failure it
  // is removed again by deleting it; after success the item belongs to the tree and may already be
  // gone with the reload.
  if (!SavePackageTemplate(root, {}, {}, {})) delete added;
}

void TfrmPreTempPacks::DeleteTemplates() {
  QList<templatesteps::TTickedTemplate> ticked;
  // The flag marks a template that is shared and was created by someone else. IDs and names are
  // copied out, so the list does not depend on tree items that the reload deletes.
  for (QTreeWidgetItem* root : TickedRoots())
    ticked.append({NodeOf(root).ID, NodeOf(root).Name, SharedByName(root) && !OwnerOf(root)});
  templatesteps::DeleteTickedTemplates(
      ticked,
      {QStringLiteral("请勾选需要删除的备课包模板！"), QStringLiteral("删除备课包模板失败！"),
       QStringLiteral("确认删除已选择的备课包模板吗？"), QStringLiteral("批量删除备课包模板失败！"),
       QStringLiteral("个备课包模板删除成功！")},
      [this] {
        if (LoadPackageTemplates() && vst1->topLevelItemCount() > 0) {
          QTreeWidgetItem* first = vst1->topLevelItem(0);
          vst1->setCurrentItem(first);
          first->setSelected(true);
          ShowTemplateNode(first);
        } else {
          ShowEmptyTemplatePage();
        }
      });
}

void TfrmPreTempPacks::DeleteFolder() {
  QTreeWidgetItem* current = vst1->currentItem();
  if (!Go(TPacksOp::DeleteFolder, StateFor(TPacksOp::DeleteFolder))) return;
  if (!MsgOkCancel(QStringLiteral("确认删除\"") + NodeOf(current).Name + QStringLiteral("\"？"))) return;
  // A package must keep its lesson entry, so the request ends here, after the confirmation.
  if (KindOf(current) == TPacksFocus::Lesson) {
    MsgInfo(QStringLiteral("备课包中必须含有教案，不允许删除！"));
    return;
  }
  QTreeWidgetItem* root = current->parent();
  const int index = root->indexOfChild(current);
  // Taking the folder out first makes the save send the content without it. The item now belongs
  // to this method, and the rebuilding of the tree does not delete it.
  QTreeWidgetItem* taken = root->takeChild(index);
  // A failed save puts the folder back: the tree stays as the server has it.
  if (!SavePackageTemplate(root, {}, {}, {})) {
    // The remembered index restores the old order, which matters because the next save sends the
    // entries in tree order. The focus is set again since taking the item out moved it away.
    root->insertChild(index, taken);
    vst1->setCurrentItem(taken);
    return;
  }
  delete taken;
}

void TfrmPreTempPacks::RenameTemplate() {
  if (!Go(TPacksOp::RenameTemplate, StateFor(TPacksOp::RenameTemplate))) return;
  // RootOf covers a focused entry: the name belongs to the template above it.
  if (SavePackageTemplate(RootOf(vst1->currentItem()), edtPacks->text().trimmed(), {}, {})) MsgInfo(kSaved);
}

void TfrmPreTempPacks::RenameFolder() {
  if (!Go(TPacksOp::RenameFolder, StateFor(TPacksOp::RenameFolder))) return;
  QTreeWidgetItem* current = vst1->currentItem();
  // The old name is read from the node, not from the field, which already holds the new one. The
  // verdict has made sure that the current item is a folder and so has a parent.
  if (SavePackageTemplate(current->parent(), {}, NodeOf(current).Name, edtFolder->text().trimmed()))
    MsgInfo(kSaved);
}

// Changes the lesson page alone: the field, its ID property and the section preview. The node and
// the server keep the old assignment until SetLessonTemplate runs. Choosing the same template
// again or cancelling leaves the page as it is.
void TfrmPreTempPacks::PickLessonTemplate() {
  const qint64 tag = edtTemplate->property("tag").toLongLong();
  TfrmPreTempLesson picker(this);
  picker.SelectTemplate = true;
  picker.SelectTemplateID = tag;
  picker.SelectTemplateName = edtTemplate->text();
  if (picker.exec() != QDialog::Accepted || picker.SelectTemplateID == tag) return;
  edtTemplate->setText(picker.SelectTemplateName);
  edtTemplate->setProperty("tag", picker.SelectTemplateID);
  lvSections->clear();
  lTemplateContent sections;
  LessonTemplateName(picker.SelectTemplateID, &sections);
  int n = 0;
  for (const rTemplateContent& c : sections) new QTreeWidgetItem(lvSections, {QString::number(++n), c.Topic});
}

void TfrmPreTempPacks::SetLessonTemplate() {
  if (!Go(TPacksOp::SetLesson, StateFor(TPacksOp::SetLesson))) return;
  QTreeWidgetItem* current = vst1->currentItem();
  TTempPacksNode node = NodeOf(current);
  const TTempPacksNode before = node;
  node.ID = edtTemplate->property("tag").toLongLong();
  // The new ID goes into the node first, because SavePackageTemplate reads the entries' IDs from
  // the tree. If the save fails the old node is put back, so a later save of this template does
  // not send the rejected ID.
  current->setData(0, kNodeRole, QVariant::fromValue(node));
  if (!SavePackageTemplate(current->parent(), {}, {}, {})) {
    current->setData(0, kNodeRole, QVariant::fromValue(before));
    return;
  }
  MsgInfo(kSaved);
}

// Serves both directions: true shares, false stops the share. The ID is taken before the reload,
// which destroys the current item.
void TfrmPreTempPacks::Share(bool share) {
  FocusTickedRoots();
  if (!Go(share ? TPacksOp::Share : TPacksOp::UnShare, StateFor(share ? TPacksOp::Share : TPacksOp::UnShare)))
    return;
  const qint64 id = NodeOf(vst1->currentItem()).ID;
  QString error;
  if (!templatesteps::UpdateTemplateShare(id, share, error)) {
    MsgError(WithReason(QStringLiteral("共享备课包模板失败！"), error));
    return;
  }
  if (LoadPackageTemplates()) SelectRoot(id, true);
  // Sets the buttons for the new state directly, so they are right even when the reload failed and
  // the node still holds the old one.
  btnShare->setVisible(!share);
  btnUnShare->setVisible(share);
  PlaceButtons();
  MsgInfo(share ? QStringLiteral("共享备课包模板成功！") : QStringLiteral("取消共享备课包模板成功！"));
}

void TfrmPreTempPacks::Ranges() {
  FocusTickedRoots();
  if (!Go(TPacksOp::Range, StateFor(TPacksOp::Range))) return;
  QTreeWidgetItem* root = vst1->currentItem();
  const qint64 id = NodeOf(root).ID;
  const rTemplate* loaded = TemplateOf(id);
  if (!loaded) return;
  // Fills the range list with this template's rows before they are edited; the list may still hold
  // those of another template if only a tick moved the focus.
  ShowTemplateNode(root);
  const QList<TRangeRow> before = templatesteps::RangeRows(lvRangeList);
  const std::optional<QList<TRangeRow>> chosen = templatesteps::EditRanges(this, lvRangeList);
  // No value means that the editing was given up. An empty list is a value and is saved as a
  // template without ranges.
  if (!chosen) return;
  templatesteps::ShowRangeRows(lvRangeList, *chosen);
  rTemplate record = *loaded;
  record.RangeList = RangesOf(lvRangeList, id);
  QString error;
  if (!RuvApi.UpdateTemplate(record, error)) {
    MsgError(WithReason(QStringLiteral("修改备课包模板失败！"), error));
    // Rows the server did not take would otherwise go out with the next save of this template.
    templatesteps::ShowRangeRows(lvRangeList, before);
    return;
  }
  if (LoadPackageTemplates()) SelectRoot(id, true);
}

// A focused entry stands for its template, so clicking a folder or lesson still picks the package.
// Without a focus the result is ID 0 and an empty name, and the dialog closes as accepted all the
// same, so the caller has to look at the ID.
void TfrmPreTempPacks::Confirm() {
  QTreeWidgetItem* root = RootOf(vst1->currentItem());
  SelectTemplateID = root ? NodeOf(root).ID : 0;
  SelectTemplateName = root ? NodeOf(root).Name : QString();
  done(1);
}
