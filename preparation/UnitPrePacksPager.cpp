/*
 * Builds the sort bar and turns its state into query fields. A click goes first to Sort, then
 * ShowArrows redraws the buttons from it, and last OnChange runs, so a handler that calls
 * WriteInto already sees the new sort.
 */
#include "UnitPrePacksPager.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QToolButton>

TPacksSortBar::TPacksSortBar(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("pnlSort"));
  auto* l = new QHBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  const char* names[4] = {"btnSortPageviews", "btnSortCollections", "btnSortComments", "btnSortScore"};
  const QString texts[4] = {QStringLiteral("浏览量"), QStringLiteral("收藏量"), QStringLiteral("评论量"),
                            QStringLiteral("评分")};
  for (int i = 0; i < 4; ++i) {
    auto* b = new QToolButton(this);
    b->setObjectName(QLatin1String(names[i]));
    b->setText(texts[i]);
    b->setCheckable(true);
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setProperty("Caption", texts[i]);
    btnSort[i] = b;
    l->addWidget(b);
    connect(b, &QToolButton::clicked, this, [this, i] {
      Sort.Click(i);
      ShowArrows();
      if (OnChange) OnChange();
    });
  }
  chkChoiced = new QCheckBox(QStringLiteral("精品备课包"), this);
  chkChoiced->setObjectName(QStringLiteral("chkChoiced"));
  l->addWidget(chkChoiced);
  l->addStretch();
  connect(chkChoiced, &QCheckBox::toggled, this, [this] {
    if (!resetting_ && OnChange) OnChange();
  });
  ShowArrows();
}

// Qt toggles a checkable button on each click, so a second click on the pressed one would release
// it; setting the check from Sort.Pressed() restores it. The text is rebuilt from the "Caption"
// property, so arrows never pile up.
void TPacksSortBar::ShowArrows() {
  for (int i = 0; i < 4; ++i) {
    const bool pressed = Sort.Pressed() == i;
    btnSort[i]->setChecked(pressed);
    btnSort[i]->setProperty("Arrow", Sort.Arrow(i));
    const QString caption = btnSort[i]->property("Caption").toString();
    btnSort[i]->setText(pressed ? caption + (Sort.Arrow(i) == 0 ? QStringLiteral(" ↓") : QStringLiteral(" ↑"))
                                : caption);
  }
}

void TPacksSortBar::Reset() {
  // setChecked(false) emits toggled at once when the tick was on; the flag keeps that from
  // reaching OnChange.
  resetting_ = true;
  Sort.Reset();
  chkChoiced->setChecked(false);
  ShowArrows();
  resetting_ = false;
}

void TPacksSortBar::SetBusy(bool busy) {
  for (QToolButton* b : btnSort) b->setEnabled(!busy);
  chkChoiced->setEnabled(!busy);
}

void TPacksSortBar::WriteInto(rPacksListParam& param) const {
  Sort.WriteInto(param);
  param.IsChoiced = chkChoiced->isChecked() ? 1 : 0;
}
