#pragma once
// What the template window tests share: answering the next modal dialog, a real mouse click on a
// tree row, and a fixture signed in against the stand-in that records every message box.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTimer>
#include <QTreeWidget>

#include <functional>

#include "CommonIntf.h"
#include "QuorinCryptUit.h"
#include "StandinFixture.h"
#include "UApiIntf.h"
#include "UApiIntf_Ruv.h"
#include "UnitFunctionsUi.h"

namespace templatetest {

// Runs action on the next modal dialog that opens.
inline void OnNextModal(std::function<void(QWidget*)> action) {
  auto* timer = new QTimer;
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, action] {
    if (QWidget* w = QApplication::activeModalWidget()) {
      timer->stop();
      timer->deleteLater();
      action(w);
    }
  });
  timer->start();
}

// A press and release of the left button on the middle of the row, as the mouse gives them.
inline void ClickRow(QTreeWidget* tree, QTreeWidgetItem* item) {
  tree->scrollToItem(item);
  const QPoint at = tree->visualItemRect(item).center();
  const QPointF global = tree->viewport()->mapToGlobal(QPointF(at));
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    QMouseEvent e(type, QPointF(at), global, Qt::LeftButton,
                  type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &e);
  }
}

class TemplateFlowTest : public qovtest::StandinTest {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    TemplatePickMode = false;
    SignIn("teacher01", "1000");
    SetMsgBoxHook([this](const TMsgBoxCall& c) {
      shown << c.Text;
      return TMsgBoxAnswer{answer, QString()};
    });
  }
  void TearDown() override {
    SetMsgBoxHook({});
    TemplatePickMode = false;
    ResApi.loginout();
    StandinTest::TearDown();
  }
  void SignIn(const char* account, const char* power) {
    ResApi.loginout();
    SingleSignOn = false;
    QString error;
    ASSERT_TRUE(ResApi.login(QString::fromUtf8(account),
                             EncryptStr(standin().Keys().InitialPassword, standin().Keys().DefaultKey),
                             error))
        << error.toStdString();
    CurRuvUser.UserPower = QString::fromUtf8(power);
  }
  QStringList shown;
  QMessageBox::StandardButton answer = QMessageBox::Ok;
};

}  // namespace templatetest
