// A window that keeps its fields' keys, under a window manager (openbox), with keys through the X
// server: what it does to its own default buttons stays with its own buttons. A picker it owns
// (a plain dialog whose Enter is Qt's first auto-default button, as the department and chapter
// pickers are) still chooses on Enter after the owner went down to the task bar and came back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "X11Input.h"
#include "X11WindowManager.h"
#include "uDesktop.h"
#include "uFieldKeys.h"

namespace {

using x11wm::UnderWindowManager;
using x11wm::Until;

bool HasTheKeyboard(TX11Input& input, QWidget* w) {
  return w->isActiveWindow() && input.HasKeyboard(w) && x11wm::ActiveWindow() == w->winId();
}

// Notes the show a window gets from the window system when it comes back from the task bar.
class TShownAgain : public QObject {
 public:
  explicit TShownAgain(QWidget* w) { w->installEventFilter(this); }
  bool seen = false;

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Show && e->spontaneous()) seen = true;
    return false;
  }
};

TEST(FieldKeysUnderAWindowManager, APickerOfAKeptWindowChoosesOnEnterAfterTheOwnerCameBack) {
  if (!UnderWindowManager()) GTEST_SKIP() << "runs under a window manager (FieldKeysOnX11)";
  PrepareDesktop();
  TX11Input input;
  ASSERT_TRUE(input.ThroughServer());

  QDialog owner;
  owner.setWindowTitle(QStringLiteral("用户角色分配"));
  auto* ownerLayout = new QVBoxLayout(&owner);
  auto* save = new QPushButton(QStringLiteral("确定"), &owner);
  auto* pick = new QPushButton(QStringLiteral("..."), &owner);
  ownerLayout->addWidget(pick);
  ownerLayout->addWidget(save);
  fieldkeys::KeepFieldKeys(&owner, save);
  owner.resize(500, 400);
  owner.show();
  ASSERT_TRUE(Until([&] { return HasTheKeyboard(input, &owner); }));

  // The picker as the owner opens it: its own child, modal, no declared default.
  auto* picker = new QDialog(&owner);
  picker->setWindowTitle(QStringLiteral("选择管理的部门"));
  auto* layout = new QVBoxLayout(picker);
  auto* tree = new QTreeWidget(picker);
  tree->setHeaderHidden(true);
  tree->setCurrentItem(new QTreeWidgetItem(tree, {QStringLiteral("第一中学")}));
  auto* ok = new QPushButton(QStringLiteral("确 定"), picker);
  auto* cancel = new QPushButton(QStringLiteral("取 消"), picker);
  layout->addWidget(tree);
  layout->addWidget(ok);
  layout->addWidget(cancel);
  QObject::connect(ok, &QPushButton::clicked, picker, &QDialog::accept);
  QObject::connect(cancel, &QPushButton::clicked, picker, &QDialog::reject);

  bool down = false, back = false, treeHasIt = false;
  bool seenAgain = false, pickerActive = false, xKeyboard = false, wmActive = false;
  QTimer::singleShot(0, picker, [&] {
    if (!Until([&] { return HasTheKeyboard(input, picker); })) return picker->reject();
    // Down to the task bar with its owner, and back, as the user does it.
    x11wm::Minimise(&owner, x11wm::TMinimise::ChangeState);
    down = Until([&] { return x11wm::Iconic(&owner) && x11wm::Iconic(picker); });
    TShownAgain ownerBack(&owner);
    // As the user does from the task bar: the picker's entry, then, while the window manager has
    // brought back only part of the chain or handed the keyboard elsewhere, the entry of what is
    // still missing, once more after a while.
    x11wm::Activate(picker);
    QElapsedTimer sinceAsked;
    sinceAsked.start();
    back = Until(
        [&] {
          // The toolkit shows the owner again as it learns that it is no longer minimised.
          const bool ownerBackUp = ownerBack.seen || (!owner.isMinimized() && x11wm::Mapped(&owner));
          if (ownerBackUp && HasTheKeyboard(input, picker)) return true;
          if (sinceAsked.elapsed() > 3000) {
            x11wm::Activate(ownerBackUp ? static_cast<QWidget*>(picker) : &owner);
            sinceAsked.restart();
          }
          return false;
        },
        60000);
    // The show the toolkit sends the owner as it comes back, where it sends one.
    Until([&] { return ownerBack.seen; }, 5000);
    seenAgain = ownerBack.seen;
    pickerActive = picker->isActiveWindow();
    xKeyboard = input.HasKeyboard(picker);
    wmActive = x11wm::ActiveWindow() == picker->winId();
    // What the owner's show set going has run before the key comes.
    QCoreApplication::processEvents();
    treeHasIt = QApplication::focusWidget() == tree;
    input.Key(picker, Qt::Key_Return);
    // A bound on a hang: a picker that did not choose goes.
    QTimer::singleShot(15000, picker, [picker] {
      if (picker->isVisible()) picker->done(-1);
    });
  });
  const int answer = picker->exec();
  EXPECT_TRUE(down) << "the owner did not go down";
  EXPECT_TRUE(back) << "the picker did not come back with the keyboard (owner shown again: " << seenAgain
                    << ", picker active: " << pickerActive << ", the X server's keyboard there: " << xKeyboard
                    << ", the window manager's active window the picker: " << wmActive << ")";
  EXPECT_TRUE(treeHasIt) << "the tree had not the keyboard";
  EXPECT_EQ(answer, int(QDialog::Accepted)) << "Enter in the tree did not choose (default: "
                                            << (ok->isDefault()       ? "确 定"
                                                : cancel->isDefault() ? "取 消"
                                                                      : "none")
                                            << ")";
}

TEST(FieldKeysOnX11, UnderOpenboxAPickerChoosesOnEnterAfterTheOwnerCameBack) {
  x11wm::RunUnderWindowManager(QStringLiteral("FieldKeysUnderAWindowManager.*"), QStringLiteral("1 test"));
}

}  // namespace
