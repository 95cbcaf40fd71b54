/*
 * Builds the lesson editor's pane: tool bars on top, and below them a splitter with the section
 * list beside the edit view. The list mirrors the document's checkpoint names, so a row number
 * doubles as a section index. Each content change runs SyncSections, which refills the list
 * through GetCheckPoint when the names differ. Adding and deleting go through the document, then
 * refresh the list and mark the document modified. Messages and questions leave through the Inform
 * and Confirm callbacks.
 */
#include "TRvLessonPane.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMenu>
#include <QScrollBar>
#include <QSplitter>
#include <QTextCursor>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "TRvDocument.h"
#include "TRvEditView.h"
#include "TRvEditor.h"
#include "dmActionsAlpha.h"

// These headings fill the section box as suggestions; the box is editable, so a heading of the
// user's own works too.
QStringList TRvLessonPane::PresetHeadings() {
  return {QStringLiteral("教学目标"), QStringLiteral("教学重点"),     QStringLiteral("教学难点"),
          QStringLiteral("教学准备"), QStringLiteral("教学内容"),     QStringLiteral("板书设计"),
          QStringLiteral("教学方法"), QStringLiteral("教学工具"),     QStringLiteral("进程和时间分配"),
          QStringLiteral("教学过程"), QStringLiteral("教师活动"),     QStringLiteral("学生活动"),
          QStringLiteral("设计意图"), QStringLiteral("课堂练习"),     QStringLiteral("作业布置"),
          QStringLiteral("学情分析"), QStringLiteral("教学环境分析"), QStringLiteral("教学思想理念")};
}

TRvLessonPane::TRvLessonPane(TrvActionsResource* a, const QString& toggleCaption, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("LessonPane"));
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);

  CoolBar = new QWidget(this);
  CoolBar->setObjectName(QStringLiteral("CoolBar"));
  root->addWidget(CoolBar);
  auto* rows = new QVBoxLayout(CoolBar);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);
  // Each call appends one more row to the cool bar, so the order of the calls is the order on
  // screen.
  auto row = [&] {
    auto* r = new QHBoxLayout;
    r->setSpacing(0);
    rows->addLayout(r);
    return r;
  };
  // One row per wide bar: side by side, the main and the formatting bar need more than a
  // 1366-pixel screen and would hide their last tools behind the extension button.
  QHBoxLayout* first = row();
  QHBoxLayout* formatting = row();
  QHBoxLayout* second = row();

  ToolBarMain = a->CreateToolBar(TrvActionsResource::Bar::Main, CoolBar);
  first->addWidget(ToolBarMain);
  first->addStretch();
  ToolBarFormatting = a->CreateToolBar(TrvActionsResource::Bar::Formatting, CoolBar);
  formatting->addWidget(ToolBarFormatting);
  formatting->addStretch();
  ToolBarTable = a->CreateToolBar(TrvActionsResource::Bar::Table, CoolBar);
  ToolBarCellBorders = a->CreateToolBar(TrvActionsResource::Bar::CellBorders, CoolBar);
  ToolBarFont = a->CreateToolBar(TrvActionsResource::Bar::Font, CoolBar);
  tbUnits = a->CreateToolBar(TrvActionsResource::Bar::Units, CoolBar);
  for (QToolBar* b : {ToolBarTable, ToolBarCellBorders, ToolBarFont, tbUnits}) second->addWidget(b);
  // The font and unit bars are created but stay hidden; SetEditable hides them again in both
  // modes.
  ToolBarFont->hide();
  tbUnits->hide();

  ToolBarMY = new QToolBar(QStringLiteral("ToolBarMY"), CoolBar);
  ToolBarMY->setObjectName(QStringLiteral("ToolBarMY"));
  actShowIndex = ToolBarMY->addAction(toggleCaption);
  actShowIndex->setObjectName(QStringLiteral("actShowIndex"));
  actShowIndex->setCheckable(true);
  actShowIndex->setIcon(QIcon::fromTheme(QStringLiteral("view-list-tree")));
  actShowIndex->setChecked(true);
  actShowIndex->setToolTip(QStringLiteral("显示/隐藏章节"));
  // Connected after setChecked(true) on purpose: ShowIndex uses the list and the splitter, which
  // do not exist yet at this point.
  connect(actShowIndex, &QAction::toggled, this, &TRvLessonPane::ShowIndex);
  cbbZj = new QComboBox(ToolBarMY);
  cbbZj->setObjectName(QStringLiteral("cbbZj"));
  cbbZj->setEditable(true);
  cbbZj->addItems(PresetHeadings());
  cbbZj->setCurrentIndex(0);
  cbbZj->setMinimumWidth(120);
  ToolBarMY->addWidget(cbbZj);
  actAddSection = ToolBarMY->addAction(QStringLiteral("添加章节"));
  actAddSection->setObjectName(QStringLiteral("actAddSection"));
  // The two section tools are pictures with their hints, as the other tools of the bars.
  actAddSection->setIcon(QIcon::fromTheme(QStringLiteral("list-add")));
  actAddSection->setToolTip(QStringLiteral("添加章节"));
  connect(actAddSection, &QAction::triggered, this, &TRvLessonPane::AddSectionClick);
  actDeleteSection = ToolBarMY->addAction(QStringLiteral("删除选中章节"));
  actDeleteSection->setObjectName(QStringLiteral("actDeleteSection"));
  actDeleteSection->setIcon(QIcon::fromTheme(QStringLiteral("list-remove")));
  actDeleteSection->setToolTip(QStringLiteral("删除选中章节"));
  connect(actDeleteSection, &QAction::triggered, this, &TRvLessonPane::DeleteSectionClick);
  second->addWidget(ToolBarMY);
  // The section list's toggle keeps its caption beside its picture.
  if (auto* toggle = qobject_cast<QToolButton*>(ToolBarMY->widgetForAction(actShowIndex)))
    toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  second->addStretch();

  Splitter = new QSplitter(Qt::Horizontal, this);
  Splitter->setObjectName(QStringLiteral("Splitter"));
  // Dragging the handle cannot squeeze the list or the editor down to nothing; hiding the list is
  // left to ShowIndex.
  Splitter->setChildrenCollapsible(false);
  lstIndex = new QListWidget(Splitter);
  lstIndex->setObjectName(QStringLiteral("lstIndex"));
  lstIndex->setMinimumWidth(60);
  lstIndex->setUniformItemSizes(true);
  lstIndex->setStyleSheet(QStringLiteral("QListWidget::item { height: 22px; }"));
  lstIndex->setContextMenuPolicy(Qt::CustomContextMenu);
  // The filter lets the pane see when the list gains focus, which is when eventFilter refreshes
  // it.
  lstIndex->installEventFilter(this);
  pmIndex = new QMenu(this);
  actPopupDelete = pmIndex->addAction(QStringLiteral("删除章节"));
  actPopupDelete->setObjectName(QStringLiteral("actPopupDelete"));
  connect(actPopupDelete, &QAction::triggered, this, &TRvLessonPane::PopupDeleteClick);
  connect(lstIndex, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
    if (lstIndex->contextMenuPolicy() != Qt::CustomContextMenu) return;
    // With no current row there is nothing to delete, so the menu still opens but its entry is
    // greyed out.
    actPopupDelete->setEnabled(lstIndex->currentRow() >= 0);
    pmIndex->popup(lstIndex->viewport()->mapToGlobal(p));
  });
  connect(lstIndex, &QListWidget::itemDoubleClicked, this,
          [this](QListWidgetItem* item) { ScrollToSection(lstIndex->row(item)); });

  EditView = new TRvEditView(Splitter);
  EditView->setObjectName(QStringLiteral("EditView"));
  // These pointers are shortcuts to widgets that belong to the edit view; the pane must not delete
  // them.
  RichViewEdit1 = EditView->Editor();
  RichViewEdit1->setObjectName(QStringLiteral("RichViewEdit1"));
  Ruler = EditView->Ruler();
  StatusBar = EditView->StatusBar();
  LongProgress = EditView->Progress();
  // Extra width goes to the editor, while the list keeps its size when the window grows.
  Splitter->setStretchFactor(0, 0);
  Splitter->setStretchFactor(1, 1);
  Splitter->setSizes({listWidth_, 1000});
  root->addWidget(Splitter, 1);
  // This signal fires on every edit, typing included, which is why SyncSections compares before it
  // rebuilds. Connecting last ensures that the list is there when it runs.
  connect(RichViewEdit1->document(), &QTextDocument::contentsChanged, this, &TRvLessonPane::SyncSections);
}

void TRvLessonPane::InsertLeading(QWidget* w) {
  const QList<QAction*> existing = ToolBarMain->actions();
  // An empty bar gives a null position, which Qt treats as appending. Since each widget goes
  // before the current first action, the one inserted last ends up leftmost.
  ToolBarMain->insertWidget(existing.isEmpty() ? nullptr : existing.first(), w);
}

void TRvLessonPane::SetEditable(bool editable) {
  // A reader keeps the bars that serve reading (print, find, copy, export, the save to disk); their
  // writing actions follow the editor's writability. Only what writes goes: the section bar with
  // its heading box and buttons, the ruler, the status bar and the pop-ups.
  for (QToolBar* b : {ToolBarMain, ToolBarFormatting, ToolBarTable, ToolBarCellBorders}) b->show();
  ToolBarMY->setVisible(editable);
  ToolBarFont->hide();
  tbUnits->hide();
  CoolBar->show();
  // This makes the document itself read-only or writable, and Writable reads that state back. The
  // section handlers test it too, so they do nothing in a read-only pane even if triggered from
  // elsewhere.
  EditView->SetEditable(editable);
  RichViewEdit1->setContextMenuPolicy(editable ? Qt::DefaultContextMenu : Qt::NoContextMenu);
  lstIndex->setContextMenuPolicy(editable ? Qt::CustomContextMenu : Qt::NoContextMenu);
}

void TRvLessonPane::ShowIndex(bool on) {
  // The width has to be read before hiding. If the list is already invisible, the remembered width
  // is kept, so hiding twice does no harm.
  if (!on && lstIndex->isVisible()) listWidth_ = lstIndex->width();
  lstIndex->setVisible(on);
  // The handle right of the list belongs to the editor's side: it goes and comes with the list.
  if (QSplitterHandle* h = Splitter->handle(1)) h->setVisible(on);
  if (on) {
    const int total = Splitter->width();
    // The editor gets what remains: with 1005 in total, a list of 200 and a handle of 5, that is
    // 800. The lower bound of 1 covers a splitter that is still too narrow or not laid out.
    Splitter->setSizes({listWidth_, qMax(1, total - listWidth_ - Splitter->handleWidth())});
  }
  // Brings the button in line when the call came from code. setChecked emits toggled and so enters
  // this method once more, but by then the states agree and it ends there.
  if (actShowIndex->isChecked() != on) actShowIndex->setChecked(on);
}

bool TRvLessonPane::Modified() const {
  return RichViewEdit1->RvDocument()->IsModified();
}

bool TRvLessonPane::Writable() const {
  return !RichViewEdit1->IsReadOnlyMode();
}

// Compares the count first and then the texts in order, stopping at the first difference. The list
// keeps its selection and scroll position through edits that leave the section names alone.
void TRvLessonPane::SyncSections() {
  const QStringList names = RichViewEdit1->RvDocument()->CheckpointNames();
  bool same = names.size() == lstIndex->count();
  for (int i = 0; same && i < names.size(); ++i) same = lstIndex->item(i)->text() == names[i];
  if (!same) GetCheckPoint();
}

void TRvLessonPane::StartUndoHistory() {
  RichViewEdit1->RvDocument()->StartUndoHistory();
}

void TRvLessonPane::Tell(const QString& text) {
  if (Inform) Inform(text);
}

// Without a Confirm callback the answer is no, so nothing is deleted unasked.
bool TRvLessonPane::Ask(const QString& text) {
  return Confirm && Confirm(text);
}

void TRvLessonPane::GetCheckPoint() {
  const int row = lstIndex->currentRow();
  lstIndex->clear();
  lstIndex->addItems(RichViewEdit1->RvDocument()->CheckpointNames());
  // The current row is restored by number, not by name. After row 2 of 5 is deleted, the section
  // that followed it becomes current; after the last row is deleted, none does.
  if (row >= 0 && row < lstIndex->count()) lstIndex->setCurrentRow(row);
}

// Appends a section at the end of the document. Blank captions and read-only documents are ignored
// silently, and if the document declines the section, neither the list nor the modified flag is
// touched.
void TRvLessonPane::AddContent(const QString& caption, bool scroll) {
  const QString text = caption.trimmed();
  if (text.isEmpty() || !Writable()) return;
  if (!RichViewEdit1->RvDocument()->AppendSection(text)) return;
  // The list took the new section from the document as it changed.
  SyncSections();
  // Without scrolling, the cursor and the view stay where the user left them.
  if (scroll) {
    QTextCursor c(RichViewEdit1->document());
    c.movePosition(QTextCursor::End);
    RichViewEdit1->setTextCursor(c);
    RichViewEdit1->ensureCursorVisible();
  }
  RichViewEdit1->RvDocument()->SetModified(true);
}

void TRvLessonPane::AddSectionClick() {
  if (!Writable()) return;
  const QString text = cbbZj->currentText().trimmed();
  if (text.isEmpty()) {
    Tell(QStringLiteral("请先选择章节或输入自定义章节！"));
    return;
  }
  AddContent(text, true);
}

// Deletes the section selected in the list, after asking. The button wants the row selected and
// not merely current, since a list can have a current row without a highlighted one.
void TRvLessonPane::DeleteSectionClick() {
  if (!Writable()) return;
  const int row = lstIndex->currentRow();
  if (row < 0 || !lstIndex->item(row)->isSelected()) {
    Tell(QStringLiteral("请先选中需要删除的章节！"));
    return;
  }
  const QString name = lstIndex->item(row)->text();
  // The flag changes only the wording of the question, by putting a line break before the section
  // name.
  const QString opening =
      ButtonAsksWithBreak ? QStringLiteral("确认要删除章节\r“") : QStringLiteral("确认要删除章节“");
  if (!Ask(opening + name + QStringLiteral("”吗？"))) return;
  // The row can be passed as the section index because GetCheckPoint fills the list in the order
  // of CheckpointNames.
  if (!RichViewEdit1->RvDocument()->DeleteSection(row)) return;
  GetCheckPoint();
  RichViewEdit1->RvDocument()->SetModified(true);
}

// The menu's counterpart of DeleteSectionClick. It settles for a current row and hands the
// document the section's name instead of its number.
void TRvLessonPane::PopupDeleteClick() {
  if (!Writable()) return;
  const int row = lstIndex->currentRow();
  if (row < 0) {
    Tell(QStringLiteral("请先选中需要删除的章节！"));
    return;
  }
  const QString name = lstIndex->item(row)->text();
  if (!Ask(QStringLiteral("确认要删除章节“") + name + QStringLiteral("”吗？"))) return;
  if (!RichViewEdit1->RvDocument()->DeleteSectionByName(name)) return;
  GetCheckPoint();
  RichViewEdit1->RvDocument()->SetModified(true);
}

// Scrolls the section to the top of the view but leaves the text cursor alone, unlike the editor's
// ScrollToCheckpoint. A negative position means that the section was not found.
void TRvLessonPane::ScrollToSection(int row) {
  const qreal y = RichViewEdit1->RvDocument()->CheckpointY(row);
  if (y < 0) return;
  RichViewEdit1->verticalScrollBar()->setValue(int(y));
}

bool TRvLessonPane::eventFilter(QObject* watched, QEvent* e) {
  // The list is refilled on focus only if the document has been modified. The event is not
  // consumed, so the list still takes the focus as usual.
  if (watched == lstIndex && e->type() == QEvent::FocusIn && Modified()) GetCheckPoint();
  return QWidget::eventFilter(watched, e);
}
