#pragma once
// The keys that move slides, given as a person gives them once a projected show has ended: they
// must reach the teacher's content tree, not a button that closes the class's screen or the lesson.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTreeWidget>

#include "X11Input.h"

// Presses key through input and waits (bounded) until the toolkit has handed it out: the press as
// the key log read it, with no widget when none came.
inline TKeyLog::TKey PressAndRead(TX11Input& input, QWidget* target, Qt::Key key) {
  TKeyLog log;
  input.Key(target, key);
  if (!QTest::qWaitFor([&] { return !log.keys.isEmpty(); }, 30000))
    return TKeyLog::TKey{nullptr, QStringLiteral("no widget"), key};
  return log.keys.first();
}

// Once the X server and the toolkit both give window the keyboard: the tree has it, with the
// projected item current; Down moves the tree's current item to the one below (stays on the last),
// and Space after it leaves the tree as it is. The caller checks that nothing else changed.
inline void ExpectTheTreeTakesTheSlideKeys(TX11Input& input, QWidget* window, QTreeWidget* tree,
                                           QTreeWidgetItem* projected) {
  // What a person waits for the keyboard to come back, no more.
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->isActiveWindow() && input.HasKeyboard(window); }, 2000))
      << "the window system keeps the keyboard elsewhere";
  QWidget* focus = QApplication::focusWidget();
  EXPECT_EQ(focus, tree) << (focus ? focus->metaObject()->className() : "no widget") << " "
                         << (focus ? focus->objectName().toStdString() : std::string());
  EXPECT_EQ(tree->currentItem(), projected);
  QTreeWidgetItem* below = projected ? tree->itemBelow(projected) : nullptr;
  const TKeyLog::TKey down = PressAndRead(input, tree, Qt::Key_Down);
  EXPECT_EQ(down.to, tree) << "Down went to " << down.toName.toStdString();
  EXPECT_EQ(tree->currentItem(), below ? below : projected);
  QTreeWidgetItem* current = tree->currentItem();
  const TKeyLog::TKey space = PressAndRead(input, tree, Qt::Key_Space);
  EXPECT_EQ(space.to, tree) << "Space went to " << space.toName.toStdString();
  EXPECT_EQ(tree->currentItem(), current);
}
