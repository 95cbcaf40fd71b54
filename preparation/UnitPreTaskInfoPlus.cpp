#include "UnitPreTaskInfoPlus.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QShowEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "CommonIntf.h"
#include "CommonIntf_Ruv.h"
#include "UnitFunctionsUi.h"
#include "UnitPreTaskInfo.h"
#include "UnitReaderMain.h"
#include "uWeb.h"

QPointer<TfrmPreTaskInfoPlus> frmPreTaskInfoPlus;

namespace {

enum TColumn { kName = 0, kKindText = 1 };
// Item data roles for the sub-items: ID, kind, SOURCEID, RefURL.
constexpr int kIdRole = Qt::UserRole + 1;
constexpr int kKindRole = Qt::UserRole + 2;
constexpr int kSourceRole = Qt::UserRole + 3;
constexpr int kUrlRole = Qt::UserRole + 4;
constexpr int kImageRole = Qt::UserRole + 5;

QString KindText(int kind) {
  switch (kind) {
    case 1:
      return QStringLiteral("包");
    case 2:
      return QStringLiteral("文件夹");
    case 40:
      return QStringLiteral("资源库资源");
    case 50:
      return QStringLiteral("互联网引用资源");
    default:
      return QStringLiteral("未知");
  }
}

int KindImage(int kind, const QString& name) {
  switch (kind) {
    case 1:
      return 14;
    case 2:
      return 0;
    case 40:
      return GetFileCategory(name);
    case 50:
      return 15;
    default:
      return 13;
  }
}

bool Previewable(int ext) {
  return (ext >= 0 && ext <= 25) || (ext >= 34 && ext <= 47);
}
bool IsMedia(int ext) {
  return ext == 14 || (ext >= 34 && ext <= 46);
}

}  // namespace

TfrmPreTaskInfoPlus::TfrmPreTaskInfoPlus(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmPreTaskInfoPlus"));
  setWindowTitle(QStringLiteral("引用资源"));
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  pgPreview = new QTabWidget(this);
  pgPreview->setObjectName(QStringLiteral("pgList"));
  pgPreview->setTabsClosable(true);
  auto* list = new QWidget;
  auto* listLayout = new QVBoxLayout(list);
  auto* tools = new QWidget(list);
  auto* bar = new QHBoxLayout(tools);
  bar->setContentsMargins(0, 0, 0, 0);
  const auto button = [&](const char* name, const QString& text) {
    auto* b = new QPushButton(text, tools);
    b->setObjectName(QLatin1String(name));
    bar->addWidget(b);
    return b;
  };
  btnIcon = button("btnIcon", QStringLiteral("图标"));
  btnList = button("btnList", QStringLiteral("列表"));
  btnAdd = button("btnAdd", QStringLiteral("增加"));
  btnDelete = button("btnDelete", QStringLiteral("删除"));
  btnPreview = button("btnPreview", QStringLiteral("预览"));
  btnUpLevel = button("btnUpLevel", QStringLiteral("返回上层文件夹"));
  btnUploadManager = button("btnUploadManager", QStringLiteral("上传管理"));
  btnUpLevel->setEnabled(false);
  bar->addStretch();
  auto* addMenu = new QMenu(btnAdd);
  actLocalUpload = addMenu->addAction(QStringLiteral("本地上传..."));
  actLocalUpload->setObjectName(QStringLiteral("actLocalUpload"));
  actLocalUpload->setEnabled(false);
  actCite = addMenu->addAction(QStringLiteral("资源库引用"));
  connect(actCite, &QAction::triggered, this, [this] { OpenCiteHost(this); });
  actLink = addMenu->addAction(QStringLiteral("互联网引用"));
  btnAdd->setMenu(addMenu);
  listLayout->addWidget(tools);

  lv = new QTreeWidget(list);
  lv->setObjectName(QStringLiteral("lv"));
  lv->setHeaderLabels({QStringLiteral("资源名称"), QStringLiteral("资源分类")});
  lv->setRootIsDecorated(false);
  lv->setSelectionBehavior(QAbstractItemView::SelectRows);
  lv->setAllColumnsShowFocus(true);
  listLayout->addWidget(lv, 1);
  pnlBottom = new QWidget(list);
  auto* bottom = new QHBoxLayout(pnlBottom);
  bottom->setContentsMargins(0, 0, 0, 0);
  chkAll = new QCheckBox(QStringLiteral("全选"), pnlBottom);
  bottom->addWidget(chkAll);
  bottom->addStretch();
  listLayout->addWidget(pnlBottom);
  pgPreview->addTab(list, kListTab);
  SetTabCloseButton(pgPreview, list, false);
  l->addWidget(pgPreview);

  connect(lv, &QTreeWidget::itemSelectionChanged, this, &TfrmPreTaskInfoPlus::lvSelectItem);
  connect(lv, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) { lvDblClick(item); });
  connect(btnPreview, &QPushButton::clicked, this, &TfrmPreTaskInfoPlus::btnPreviewClick);
  connect(btnIcon, &QPushButton::clicked, this, [this] { lv->setIconSize(QSize(32, 32)); });
  connect(btnList, &QPushButton::clicked, this, [this] { lv->setIconSize(QSize(16, 16)); });
  connect(pgPreview, &QTabWidget::tabCloseRequested, this, [this](int index) { CloseTab(index); });
  connect(pgPreview, &QTabWidget::currentChanged, this, [this] { RefreshCaptions(); });
  connect(chkAll, &QCheckBox::clicked, this, [this](bool on) {
    for (int i = 0; i < lv->topLevelItemCount(); ++i)
      lv->topLevelItem(i)->setCheckState(kName, on ? Qt::Checked : Qt::Unchecked);
  });
}

void TfrmPreTaskInfoPlus::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (shown_) return;
  shown_ = true;
  ApplyOptState();
  GetTalkInfo();
}

void TfrmPreTaskInfoPlus::ApplyOptState() {
  const bool normal = OptState == sNormal;
  btnAdd->setVisible(normal);
  btnDelete->setVisible(normal);
  pnlBottom->setVisible(normal);
  for (int i = 0; i < lv->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = lv->topLevelItem(i);
    if (normal)
      item->setCheckState(kName, item->checkState(kName));
    else
      item->setData(kName, Qt::CheckStateRole, QVariant());
  }
}

void TfrmPreTaskInfoPlus::LoadPlus(qint64 ParentPlusID, qint64 OnlyID) {
  LoadedParentID = ParentPlusID;
  LoadedOnlyID = OnlyID;
  pgPreview->setCurrentIndex(0);
  lv->clear();
  chkAll->setChecked(false);
  if (ParentPlusID < 1) return;
  for (const lTask* list : {&CurTaskInfo.TaskList, &CurTaskInfo.PreparingList, &CurTaskInfo.ResourceList,
                            &CurTaskInfo.ReferencesList}) {
    for (const rTask& t : *list) {
      if (t.ParentID != ParentPlusID) continue;
      const bool listed = OnlyID < 1 ? t.Enabled == 1 : t.ID == OnlyID;
      if (!listed) continue;
      auto* item = new QTreeWidgetItem(lv);
      item->setText(kName, t.PreparingName);
      item->setText(kKindText, KindText(t.ResourceKind));
      item->setData(kName, kIdRole, t.ID);
      item->setData(kName, kKindRole, t.ResourceKind);
      item->setData(kName, kSourceRole, t.SOURCEID);
      item->setData(kName, kUrlRole, t.RefURL);
      item->setData(kName, kImageRole, KindImage(t.ResourceKind, t.PreparingName));
      if (OptState == sNormal) item->setCheckState(kName, Qt::Unchecked);
    }
  }
}

void TfrmPreTaskInfoPlus::GetTalkInfo() {
  ++TalkLoads;
}

void TfrmPreTaskInfoPlus::lvSelectItem() {
  QTreeWidgetItem* item = lv->currentItem();
  if (!item) return;
  const int kind = item->data(kName, kKindRole).toInt();
  if (kind == 1 || kind == 2 || kind == 50)
    btnPreview->setEnabled(true);
  else if (kind == 40)
    btnPreview->setEnabled(Previewable(GetKnownExtIndex(item->text(kName))));
  else
    btnPreview->setEnabled(false);
}

void TfrmPreTaskInfoPlus::SelectByID(qint64 id) {
  if (frmPreTaskInfo) frmPreTaskInfo->SelectByID(id);
}

void TfrmPreTaskInfoPlus::Act(QTreeWidgetItem* item, bool preview) {
  const int kind = item->data(kName, kKindRole).toInt();
  if (kind == 1 || kind == 2)
    SelectByID(item->data(kName, kIdRole).toLongLong());
  else if (kind == 40)
    PreViewSource(item->data(kName, kSourceRole).toLongLong(), item->text(kName));
  else if (kind == 50)
    PreViewRefURL(item->data(kName, kIdRole).toLongLong(), item->text(kName),
                  item->data(kName, kUrlRole).toString());
  else
    MsgInfo(preview ? kCannotPreview : kCannotOpen);
}

void TfrmPreTaskInfoPlus::lvDblClick(QTreeWidgetItem* item) {
  if (item) Act(item, false);
}

void TfrmPreTaskInfoPlus::btnPreviewClick() {
  if (OptState == sNormal) {
    QList<QTreeWidgetItem*> ticked;
    for (int i = 0; i < lv->topLevelItemCount(); ++i)
      if (lv->topLevelItem(i)->checkState(kName) == Qt::Checked) ticked << lv->topLevelItem(i);
    if (ticked.size() >= 2) return MsgInfo(kOneAtATime);
    if (ticked.isEmpty()) return MsgInfo(kTickFirst);
    lv->setCurrentItem(ticked.first());
    return Act(ticked.first(), true);
  }
  QTreeWidgetItem* item = lv->currentItem();
  if (!item) return MsgInfo(kSelectFirst);
  Act(item, true);
}

QString TfrmPreTaskInfoPlus::PreviewTabName(qint64 sourceID) {
  return kPreviewTabPrefix + QString::number(sourceID);
}

QString TfrmPreTaskInfoPlus::WebTabName(qint64 nodeID) {
  return QStringLiteral("WEBPREVIEW") + QString::number(nodeID);
}

int TfrmPreTaskInfoPlus::FindPreviewTab(const QString& name) const {
  QWidget* page = FindNamedTab(pgPreview, name);
  return page ? pgPreview->indexOf(page) : -1;
}

bool TfrmPreTaskInfoPlus::AskToCloseOther(bool flash) {
  const auto matches = [flash](int ext) { return flash ? ext == 13 : IsMedia(ext); };
  for (int i = 1; i < pgPreview->count(); ++i) {
    TFormReaderMain* host = PreviewHostOf(pgPreview->widget(i));
    if (host && !host->isclose && matches(GetKnownExtIndex(pgPreview->widget(i)->toolTip()))) {
      MsgInfo(flash ? kWaitFlash : kWaitMedia);
      return false;
    }
  }
  if (!MsgYesNoCancel(flash ? kOneFlash : kOneMedia)) return false;
  for (int i = 1; i < pgPreview->count(); ++i) {
    TFormReaderMain* host = PreviewHostOf(pgPreview->widget(i));
    if (host && (flash ? bool(host->FileFlashForm) : bool(host->VideoForm))) {
      delete pgPreview->widget(i);
      break;
    }
  }
  return true;
}

void TfrmPreTaskInfoPlus::PreViewSource(qint64 sourceID, const QString& title) {
  const int ext = GetKnownExtIndex(title);
  if (!Previewable(ext)) return MsgInfo(kCannotPreview);
  const int existing = FindPreviewTab(PreviewTabName(sourceID));
  if (existing > 0) {
    pgPreview->setCurrentIndex(existing);
    return;
  }
  if (ext == 13) {
    if (fbFlash && !AskToCloseOther(true)) return;
    fbFlash = true;
  } else if (IsMedia(ext)) {
    if (fbVideo && !AskToCloseOther(false)) return;
    fbVideo = true;
  }
  UploadData record;
  record.ID = sourceID;
  record.Title = title;
  QString error;
  TFormReaderMain* host = OpenPreviewHost(pgPreview, record, &error);
  if (!host || !error.isEmpty()) MsgInfo(kPreviewFailed);
  if (host) SetTabCloseButton(pgPreview, host->parentWidget(), true);
  RefreshCaptions();
}

void TfrmPreTaskInfoPlus::PreViewRefURL(qint64 nodeID, const QString& name, const QString& url) {
  const int existing = FindPreviewTab(WebTabName(nodeID));
  if (existing >= 0) {
    pgPreview->setCurrentIndex(existing);
    return;
  }
  auto* page = new QWidget;
  page->setObjectName(WebTabName(nodeID));
  page->setToolTip(url);
  page->setProperty("ButtonSkin", QStringLiteral("FORM"));
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* web = new TfrmWeb(page);
  web->setWindowFlags(Qt::Widget);
  frmWeb = web;
  layout->addWidget(web);
  const int index = pgPreview->addTab(page, name);
  pgPreview->setTabToolTip(index, url);
  pgPreview->setCurrentIndex(index);
  web->setWindowTitle(name);
  web->fUrl = url;
  web->show();
  RefreshCaptions();
}

void TfrmPreTaskInfoPlus::RefreshCaptions() {
  const QFontMetrics metrics(pgPreview->tabBar()->font());
  for (int i = 1; i < pgPreview->count(); ++i) {
    QWidget* page = pgPreview->widget(i);
    // A resource tab shows its title, a link tab its name; both kept whole in the hint or title.
    const QString full =
        page->objectName().startsWith(QLatin1String("WEBPREVIEW"))
            ? (page->findChild<TfrmWeb*>() ? page->findChild<TfrmWeb*>()->windowTitle() : QString())
            : page->toolTip();
    pgPreview->setTabText(i, EllipsizeTabCaption(full, metrics, 200));
  }
}

bool TfrmPreTaskInfoPlus::CloseTab(int index) {
  if (index < 1 || index >= pgPreview->count()) return false;
  QWidget* page = pgPreview->widget(index);
  if (TFormReaderMain* host = PreviewHostOf(page)) {
    if (!host->isclose) {
      MsgInfo(kStillOpening);
      return false;
    }
    if (!host->FormCloseQuery()) return false;
  }
  const int ext = GetKnownExtIndex(page->toolTip());
  if (ext == 13) fbFlash = false;
  if (IsMedia(ext)) fbVideo = false;
  delete page;
  return true;
}

bool TfrmPreTaskInfoPlus::ClosePreviewTabs() {
  while (pgPreview->count() > 1)
    if (!CloseTab(pgPreview->count() - 1)) return false;
  return true;
}
