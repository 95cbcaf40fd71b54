/*
 * Shows a rich-text document in a frameless form, with a list of its checkpoints beside the view.
 * The constructor builds the frame once; MakeView fills it with a read-only or an editable view
 * and replaces that view when InOpenRvfFile needs the other mode. RichViewEdit1 therefore changes
 * during the form's life and has to be read anew after a switch. Commands go through a
 * TrvActionsResource, shared or owned by the form, which is pointed at the current editor. Signals
 * from both keep the caption, margins and style window up to date.
 */
#include "uRvfReader.h"

#include <QAction>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "RvPrinting.h"
#include "RvUnits.h"
#include "TRvEditView.h"
#include "TRvEditor.h"
#include "UnitFunctionsUi.h"
#include "dmActionsAlpha.h"
#include "uShowText.h"

namespace {

constexpr int kIndexWidth = 110;
constexpr int kIndexRowHeight = 22;

// The section index draws its own rows: one fixed height, the name elided, always as plain text.
class TIndexDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  // The painter belongs to the view and serves other rows too, so its state is saved and restored.
  // A row 110 pixels wide leaves 110 - 6 - 4 = 100 for the name before it is elided.
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const bool selected = option.state & QStyle::State_Selected;
    p->save();
    p->fillRect(option.rect, selected ? option.palette.highlight() : option.palette.base());
    p->setPen(selected ? option.palette.color(QPalette::HighlightedText)
                       : option.palette.color(QPalette::Text));
    const QRect text = option.rect.adjusted(6, 0, -4, 0);
    const QString name = option.fontMetrics.elidedText(index.data().toString(), Qt::ElideRight, text.width());
    p->drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, name);
    p->restore();
  }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    return {option.rect.width(), kIndexRowHeight};
  }
};

// A number outside the list is shown as itself: with three names, 1 gives the second name, while 5
// gives "5" and -1 gives "-1".
QString StyleName(const QVector<QString>& names, int no) {
  return no >= 0 && no < names.size() ? names[no] : QString::number(no);
}

}  // namespace

TfrmRvfReader::TfrmRvfReader(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmRvfReader"));
  setWindowTitle(kRvfReaderCaption);
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
  // Without a shared action set the form makes its own as a child. This has to come before the
  // first use of Actions() below.
  if (!TrvActionsResource::Instance()) ownActions_ = new TrvActionsResource(this);

  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);

  CoolBar1 = new QWidget(this);
  CoolBar1->setObjectName(QStringLiteral("CoolBar1"));
  auto* bar = new QHBoxLayout(CoolBar1);
  bar->setContentsMargins(0, 0, 0, 0);
  ToolBarMY = new QToolBar(QStringLiteral("ToolBarMY"), CoolBar1);
  ToolBarMY->setObjectName(QStringLiteral("ToolBarMY"));
  btnIndex = new QToolButton(ToolBarMY);
  btnIndex->setObjectName(QStringLiteral("btnIndex"));
  btnIndex->setText(QStringLiteral("章节"));
  btnIndex->setIcon(QIcon::fromTheme(QStringLiteral("view-list-tree")));
  btnIndex->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  btnIndex->setToolTip(QStringLiteral("显示/隐藏章节"));
  btnIndex->setCheckable(true);
  btnIndex->setChecked(true);
  // Connected after setChecked(true), so the initial check does not call btnIndexClick before
  // pnlIndex has been built.
  connect(btnIndex, &QToolButton::toggled, this, [this] { btnIndexClick(); });
  ToolBarMY->addWidget(btnIndex);
  bar->addWidget(ToolBarMY);
  bar->addStretch();
  ProgressBar1 = new QProgressBar(CoolBar1);
  ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setMaximumWidth(150);
  ProgressBar1->hide();
  bar->addWidget(ProgressBar1);
  btnLanguage = new QPushButton(QStringLiteral("语言"), CoolBar1);
  btnLanguage->setObjectName(QStringLiteral("btnLanguage"));
  auto* languages = new QMenu(btnLanguage);
  QAction* chinese = languages->addAction(QStringLiteral("简体中文"));
  chinese->setCheckable(true);
  chinese->setChecked(true);
  btnLanguage->setMenu(languages);
  bar->addWidget(btnLanguage);
  btnStyle = new QPushButton(QStringLiteral("样式"), CoolBar1);
  btnStyle->setObjectName(QStringLiteral("btnStyle"));
  connect(btnStyle, &QPushButton::clicked, this, &TfrmRvfReader::ShowStyleInspector);
  bar->addWidget(btnStyle);
  root->addWidget(CoolBar1);

  Splitter1 = new QSplitter(Qt::Horizontal, this);
  Splitter1->setObjectName(QStringLiteral("Splitter1"));
  Splitter1->setChildrenCollapsible(false);
  pnlIndex = new QWidget(Splitter1);
  pnlIndex->setObjectName(QStringLiteral("pnlIndex"));
  auto* indexLayout = new QVBoxLayout(pnlIndex);
  indexLayout->setContentsMargins(0, 0, 0, 0);
  lstIndex = new QListWidget(pnlIndex);
  lstIndex->setObjectName(QStringLiteral("lstIndex"));
  lstIndex->setUniformItemSizes(true);
  lstIndex->setItemDelegate(new TIndexDelegate(lstIndex));
  connect(lstIndex, &QListWidget::itemDoubleClicked, this, [this] { lstIndexDblClick(); });
  indexLayout->addWidget(lstIndex);
  Panel2 = new QWidget(Splitter1);
  Panel2->setObjectName(QStringLiteral("Panel2"));
  auto* docLayout = new QVBoxLayout(Panel2);
  docLayout->setContentsMargins(0, 0, 0, 0);
  Splitter1->addWidget(pnlIndex);
  Splitter1->addWidget(Panel2);
  Splitter1->setStretchFactor(1, 1);
  Splitter1->setSizes({kIndexWidth, 600});
  root->addWidget(Splitter1, 1);

  TrvActionsResource* a = Actions();
  RVAPopupMenu1 = a->CreatePopupMenu(this);
  RVAPopupMenu1->setObjectName(QStringLiteral("RVAPopupMenu1"));
  // The action set may be serving another editor, so a file change counts here just when it
  // concerns this form's editor.
  connect(a, &TrvActionsResource::DocumentFileChanged, this, [this](TRvEditor* e, const QString&, bool) {
    if (e == RichViewEdit1) UpdateDocCaption();
  });
  connect(a, &TrvActionsResource::CurrentStyleChanged, this, &TfrmRvfReader::RefreshStyleInspector);
  connect(a, &TrvActionsResource::DisplayUnitChanged, this, [this] { cmbUnitsClick(); });
  // Comes last because it needs the panel's layout, the popup menu, the progress bar and the
  // action set made above.
  MakeView(false);
}

// A shared action set can outlive the form and must not keep a pointer to its editor. If it has
// meanwhile moved on to another editor, that one is left in place.
TfrmRvfReader::~TfrmRvfReader() {
  if (TrvActionsResource* a = Actions(); a && a->Editor() == RichViewEdit1) a->SetEditor(nullptr);
}

// The form's own set takes precedence. The result can be null once a shared set is gone, which the
// destructor tests for.
TrvActionsResource* TfrmRvfReader::Actions() const {
  return ownActions_ ? ownActions_.data() : TrvActionsResource::Instance();
}

// The reader shows the layer's read-only view, or its editable view (ruler, status bar) when the
// document may be changed; switching rebuilds the view with an empty document.
void TfrmRvfReader::MakeView(bool editable) {
  TrvActionsResource* a = Actions();
  if (View) {
    // The action set has to let go of the editor before the view that holds it is deleted.
    if (a->Editor() == RichViewEdit1) a->SetEditor(nullptr);
    delete View;
  }
  View = editable ? new TRvEditView(Panel2) : new TRvReadView(Panel2);
  View->setObjectName(QStringLiteral("RichViewView"));
  Panel2->layout()->addWidget(View);
  RichViewEdit1 = View->Editor();
  RichViewEdit1->setObjectName(QStringLiteral("RichViewEdit1"));
  RichViewEdit1->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(RichViewEdit1, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
    // Another editor may have become the current one since, so the menu's commands are aimed at
    // this editor before it opens.
    Actions()->SetEditor(RichViewEdit1);
    RVAPopupMenu1->popup(RichViewEdit1->viewport()->mapToGlobal(p));
  });
  connect(RichViewEdit1, &QTextEdit::currentCharFormatChanged, this, &TfrmRvfReader::RefreshStyleInspector);
  connect(RichViewEdit1, &QTextEdit::cursorPositionChanged, this, &TfrmRvfReader::RefreshStyleInspector);
  connect(RichViewEdit1->document(), &QTextDocument::modificationChanged, this,
          [this] { UpdateDocCaption(); });
  // The view's own bar reports the long operations of the shared actions; ours mirrors it beside
  // the style button, and the operation's text goes to the hint line.
  QProgressBar* inner = View->Progress();
  connect(inner, &QProgressBar::valueChanged, ProgressBar1, &QProgressBar::setValue);
  // Values arrive through the signal above; showing and hiding the bar is followed through
  // eventFilter.
  inner->installEventFilter(this);
  RichViewEdit1->RvDocument()->Clear();
  RichViewEdit1->RvDocument()->SetReadOnly(!editable);
  RichViewEdit1->SetReadOnlyMode(!editable);
  RichViewEdit1->RvDocument()->SetModified(false);
  a->SetEditor(RichViewEdit1);
  View->show();
}

// A name whose last three letters are not "rvf", in either case, returns false and changes
// nothing. A missing file or a failed load returns false too, but RvfIsOpen is set and the caption
// updated all the same; a message appears just for the failed load.
bool TfrmRvfReader::InOpenRvfFile(const QString& RvfFileName, bool IsReadOnly) {
  if (!RvfFileName.toLower().endsWith(QLatin1String("rvf"))) return false;
  OpenedFileName = RvfFileName;
  if (RichViewEdit1->IsReadOnlyMode() != IsReadOnly) MakeView(!IsReadOnly);
  // Fetched after the possible MakeView, which deletes the previous editor; a pointer taken
  // earlier would dangle.
  TRvDocument* doc = RichViewEdit1->RvDocument();
  lstIndex->clear();
  bool loaded = false;
  if (QFileInfo::exists(RvfFileName)) {
    QString error;
    View->BeginProgress(QStringLiteral("正在打开文档..."));
    loaded = doc->LoadFromFile(RvfFileName, &error);
    View->EndProgress();
    if (loaded) {
      // A reader starts at the beginning of the document, whatever the load left the caret at.
      RichViewEdit1->moveCursor(QTextCursor::Start);
      RichViewEdit1->verticalScrollBar()->setValue(0);
      RebuildSectionIndex();
    } else {
      // The layer leaves the document as it was (empty here) and refuses later saves over the file.
      doc->Clear();
      MsgError(error);
    }
  }
  RvfReadOnly = IsReadOnly;
  doc->SetReadOnly(IsReadOnly);
  RichViewEdit1->SetReadOnlyMode(IsReadOnly);
  View->SetEditable(!IsReadOnly);
  // Set after the load and the mode changes, so that none of them leaves the document marked as
  // modified when the caption is made.
  doc->SetModified(false);
  RvfIsOpen = true;
  UpdateDocCaption();
  return loaded;
}

// The flag is cleared before close(), so a repeated call returns at once.
void TfrmRvfReader::InCloseRvfFile() {
  if (!RvfIsOpen) return;
  RvfIsOpen = false;
  close();
}

void TfrmRvfReader::closeEvent(QCloseEvent* event) {
  event->accept();  // the reader never holds the close back
  // The style window is a separate top-level window and would not be closed by closing the reader.
  if (styleInspector_) styleInspector_->close();
}

bool TfrmRvfReader::eventFilter(QObject* watched, QEvent* event) {
  if (View && watched == View->Progress()) {
    // ShowToParent and HideToParent report the inner bar's own visibility. Show and Hide would
    // also depend on its parents, so a bar turned on inside a hidden form would be missed.
    if (event->type() == QEvent::ShowToParent) {
      ProgressBar1->setValue(View->Progress()->value());
      ProgressBar1->show();
    } else if (event->type() == QEvent::HideToParent) {
      ProgressBar1->setValue(100);
      ProgressBar1->hide();
    }
  }
  return QWidget::eventFilter(watched, event);
}

// Row n stands for checkpoint n, and lstIndexDblClick passes the row straight to
// ScrollToCheckpoint. Sorting or filtering this list would send the reader to the wrong section.
void TfrmRvfReader::RebuildSectionIndex() {
  lstIndex->clear();
  for (const QString& name : RichViewEdit1->RvDocument()->CheckpointNames()) {
    auto* item = new QListWidgetItem(name, lstIndex);
    item->setToolTip(PlainTipText(name));
  }
}

void TfrmRvfReader::UpdateDocCaption() {
  TRvDocument* doc = RichViewEdit1->RvDocument();
  // A document that has no file name of its own is captioned with the path last passed to
  // InOpenRvfFile.
  const QString file = doc->FileName().isEmpty() ? OpenedFileName : doc->FileName();
  setWindowTitle(TrvActionsResource::DocCaption(file, doc->IsModified(), kRvfCaptionSuffix));
}

void TfrmRvfReader::btnIndexClick() {
  pnlIndex->setVisible(btnIndex->isChecked());
}

void TfrmRvfReader::lstIndexDblClick() {
  const int row = lstIndex->currentRow();
  if (row >= 0) RichViewEdit1->ScrollToCheckpoint(row);
}

QString TfrmRvfReader::FindHelpFile() {
  return TrvActionsResource::FindAppFile(kRvfHelpFile);
}

void TfrmRvfReader::mitHelpTOCClick() {
  const QString help = FindHelpFile();
  if (!help.isEmpty()) QDesktopServices::openUrl(QUrl::fromLocalFile(help));
}

// Follows a change of the display unit. The margins are converted on a copy of the layout, the
// copy gets the matching unit, and both reach the document in a single SetLayout.
void TfrmRvfReader::cmbUnitsClick() {
  const TRvUnit unit = Actions()->DisplayUnit();
  TRvDocument* doc = RichViewEdit1->RvDocument();
  rvf::Layout layout = RvConvertMargins(doc->Layout(), RvMarginsInMm(unit));
  layout.units = RvDocUnits(unit);
  doc->SetLayout(layout);
}

void TfrmRvfReader::ShowStyleInspector() {
  if (!styleInspector_) {
    auto* box = new QWidget(this, Qt::Tool);
    box->setObjectName(QStringLiteral("StyleInspector"));
    // Closing the window deletes it, so styleInspector_ has to become null with it; the test above
    // then builds a new one on the next call.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(QStringLiteral("样式"));
    auto* form = new QFormLayout(box);
    // RefreshStyleInspector finds the labels by these object names, so a renamed label would no
    // longer be filled.
    for (const char* name : {"lblTextStyle", "lblParaStyle"}) {
      auto* label = new QLabel(box);
      label->setObjectName(QLatin1String(name));
      label->setTextFormat(Qt::PlainText);
      form->addRow(QLatin1String(name) == QLatin1String("lblTextStyle") ? QStringLiteral("文字样式：")
                                                                        : QStringLiteral("段落样式："),
                   label);
    }
    styleInspector_ = box;
  }
  RefreshStyleInspector();
  styleInspector_->show();
  styleInspector_->raise();
}

// Runs on caret moves and format changes and returns at once while the style window is absent.
// Names are collected in the document's style order, so the style number found for the caret's
// format is the index of its name; StyleName handles a number with no entry.
void TfrmRvfReader::RefreshStyleInspector() {
  if (!styleInspector_ || !RichViewEdit1) return;
  TRvDocument* doc = RichViewEdit1->RvDocument();
  QVector<QString> textNames, paraNames;
  for (const auto& s : doc->TextStyles()) textNames.append(s.name);
  for (const auto& s : doc->ParaStyles()) paraNames.append(s.name);
  const QTextCursor c = RichViewEdit1->textCursor();
  if (auto* l = styleInspector_->findChild<QLabel*>(QStringLiteral("lblTextStyle")))
    l->setText(StyleName(textNames, doc->TextStyleNoOf(c.charFormat())));
  if (auto* l = styleInspector_->findChild<QLabel*>(QStringLiteral("lblParaStyle")))
    l->setText(StyleName(paraNames, doc->ParaStyleNoOf(c.blockFormat())));
}
