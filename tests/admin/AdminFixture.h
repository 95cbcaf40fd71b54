#pragma once
// A reviewer signed in against the suite's stand-in (HomeFixture's sign-in), the review pages'
// program-wide state reset, and helpers that act inside a modal dialog and read what the
// stand-in received.
#include <QApplication>
#include <QTimer>
#include <QTreeWidget>

#include "HomeFixture.h"
#include "QovHttp.h"
#include "UnitAdminForms.h"
#include "unitSharePrepare.h"

namespace admintest {

using hometest::S;

class ReviewTest : public hometest::SignedInTest {
 protected:
  void TearDown() override {
    delete frmPreAudit.data();
    delete frmPreAuditPackge.data();
    PendingQuery = rPacksListParam();
    PendingPage = rTaskList();
    ReviewedQuery = rPacksListParam();
    ReviewedQueryReady = false;
    ReviewedPage = rTaskList();
    ReviewedChange = rSharedNew();
    SharedNewInfo = rSharedNew();
    DeptList.clear();
    hometest::SignedInTest::TearDown();
  }

  void As(const QString& account) {
    boxes_->calls.clear();
    SignIn(account);
  }

  // Runs act on the first modal dialog of type T once it is up (inside its exec).
  template <typename T>
  static void WhenModal(std::function<void(T*)> act) {
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
      if (T* d = qobject_cast<T*>(QApplication::activeModalWidget())) {
        timer->stop();
        timer->deleteLater();
        act(d);
      }
    });
    timer->start();
  }

  // The body of the last request to a lesson-preparation path, and forgetting it.
  qjson::Json Body(const char* action) { return Sent(QStringLiteral("/RuvAPI/") + QLatin1String(action)); }

  // Adds count packages in a state for the department's first teacher.
  bool AddPackages(int count, int state, qint64 dept) {
    qovhttp::TRequest req;
    req.url = standin().HttpBase() + QStringLiteral("/__standin/addpackages");
    qjson::Json j = qjson::Json::object();
    j["count"] = count;
    j["state"] = state;
    j["dept"] = dept;
    req.body = qjson::Dump(j);
    req.contentType = "application/json";
    return qovhttp::Post(req).ok;
  }

  static QTreeWidgetItem* Row(QTreeWidget* list, qint64 id, int pidColumn) {
    for (int i = 0; i < list->topLevelItemCount(); ++i)
      if (list->topLevelItem(i)->text(pidColumn).toLongLong() == id) return list->topLevelItem(i);
    return nullptr;
  }
  static void CheckOnly(QTreeWidget* list, const QList<qint64>& ids, int pidColumn) {
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
      QTreeWidgetItem* r = list->topLevelItem(i);
      r->setCheckState(0, ids.contains(r->text(pidColumn).toLongLong()) ? Qt::Checked : Qt::Unchecked);
    }
  }
};

}  // namespace admintest
