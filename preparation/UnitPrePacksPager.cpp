#include "UnitPrePacksPager.h"

#include <algorithm>

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>

#include "UnitFunctionsUi.h"

TPacksPager::TPacksPager(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("pnlPager"));
  auto* l = new QHBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  lblPageCount = new QLabel(QStringLiteral("共0页，第"), this);
  lblPageCount->setObjectName(QStringLiteral("lblPageCount"));
  spnPage = new QSpinBox(this);
  spnPage->setObjectName(QStringLiteral("spnPage"));
  spnPage->setRange(1, 1);
  l->addStretch();
  l->addWidget(lblPageCount);
  l->addWidget(spnPage);
  l->addWidget(new QLabel(QStringLiteral("页"), this));
  auto push = [this, l](const char* name, const QString& text) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(QLatin1String(name));
    l->addWidget(b);
    return b;
  };
  btnFirst = push("btnFirst", QStringLiteral("首页"));
  btnPrev = push("btnPrev", QStringLiteral("上一页"));
  btnNext = push("btnNext", QStringLiteral("下一页"));
  btnLast = push("btnLast", QStringLiteral("尾页"));
  btnGo = push("btnGo", QStringLiteral("转到"));
  const auto go = [this](int page) {
    if (OnPage) OnPage(page);
  };
  connect(btnFirst, &QPushButton::clicked, this, [go] { go(1); });
  connect(btnPrev, &QPushButton::clicked, this, [this, go] {
    if (index_ > 1) go(index_ - 1);
  });
  connect(btnNext, &QPushButton::clicked, this, [this, go] {
    if (index_ < count_) go(index_ + 1);
  });
  connect(btnLast, &QPushButton::clicked, this, [this, go] { go(count_); });
  connect(btnGo, &QPushButton::clicked, this, [this, go] {
    // The spinner's text may still be under edit; its value is what it shows.
    spnPage->interpretText();
    const int page = spnPage->value();
    if (page > count_) {
      MsgInfo(kPageOutOfRange);
      return;
    }
    go(page);
  });
}

void TPacksPager::ShowPage(int pageIndex, int pageCount) {
  index_ = pageIndex;
  count_ = pageCount;
  lblPageCount->setText(QStringLiteral("共%1页，第").arg(pageCount));
  // No rows, no pages: the spinner reads 0 of 0, and nothing lies at the end or beyond to go to.
  const bool pages = pageCount >= 1;
  spnPage->setRange(pages ? 1 : 0, std::max(0, pageCount));
  spnPage->setValue(pages ? std::clamp(pageIndex, 1, pageCount) : 0);
  btnPrev->setEnabled(pageIndex >= 2);
  btnNext->setEnabled(pageIndex < pageCount);
  btnLast->setEnabled(pages);
  btnGo->setEnabled(pages);
}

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
