// Replies of the resource-platform operations through their real readers: the HTTP call is
// answered here, with the input's bytes after the first enciphered as a server would send them,
// so the transport opens them and the operation reads arbitrary text. The first byte chooses the
// operation. The operations that keep their result in the local data cache are left to the
// cache's own tests; every family has operations here.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <vector>

#include "../../common/FuzzHarness.h"
#include "QovHttpHook.h"
#include "QovKeys.h"
#include "UApiIntf.h"
#include "ZCryptLoader.h"

namespace {

// Plain text of the reply to the current input. LLVMFuzzerTestOneInput sets it before the
// operation runs and Answer reads it at each post, so an operation or entry that posts more than
// once gets the same text every time.
QByteArray g_reply;

// Ignores the request, so the reply does not depend on which operation asked. If enciphering
// fails, ok is false while the status stays 200.
qovhttp::TResponse Answer(const qovhttp::TRequest&) {
  qovhttp::TResponse r;
  int rc = 0;
  r.body = zcrypt::Encipher(g_reply, QovKeys().DefaultKey.toLatin1(), &rc);
  r.ok = rc == zcrypt::kOk;
  r.status = 200;
  return r;
}

using TOp = std::function<void(UApiIntf::TApi&, QString&)>;

// The position in this list is what the first input byte selects, so adding, removing or moving an
// entry changes which operation a saved input reaches. The arguments are fixed and the results are
// dropped: an entry only has to get through the reply without a crash. The list is built once, on
// the first call.
const std::vector<TOp>& Ops() {
  static const std::vector<TOp> ops = {
      // Security questions, points, announcements and upgrade
      [](UApiIntf::TApi& a, QString& e) {
        TUserQuestion q;
        a.GetUserQuestion(QStringLiteral("teacher01"), q, e);
      },
      [](UApiIntf::TApi& a, QString& e) {
        a.CheckQuestion(1, 2, 3, QStringLiteral("q1"), QStringLiteral("q2"), QStringLiteral("q3"),
                        QStringLiteral("a1"), QStringLiteral("a2"), QStringLiteral("a3"),
                        QStringLiteral("teacher01"), e);
      },
      [](UApiIntf::TApi& a, QString&) {
        TUserPointInfo p;
        a.QueryUserPointInfo(101, QStringLiteral("teacher01"), p);
      },
      [](UApiIntf::TApi& a, QString& e) {
        TAccountInfos c;
        // Both calls fill the same list, so the second one reads its reply into whatever the first
        // one left there.
        a.QueryUserCashInfo(c, e);
        a.QueryOtherUserPointInfo(c, 102, e);
      },
      [](UApiIntf::TApi& a, QString& e) {
        TAnnouncements n;
        a.QueryAllValidAnnouncement(n, e);
      },
      [](UApiIntf::TApi& a, QString& e) {
        TUpgradeFileInfo u;
        a.QueryAppUpgradeInfo(u, e);
      },
      [](UApiIntf::TApi& a, QString&) { a.QueryFreeSpace(); },
      // Catalogues
      [](UApiIntf::TApi& a, QString& e) {
        QString t;
        a.QueryCatalogLastUpdateTime(t, e);
      },
      [](UApiIntf::TApi& a, QString& e) {
        TResourceCataLogInfos l;
        a.QueryResourceCatalogInfos({1, 2}, e, l);
      },
      [](UApiIntf::TApi& a, QString& e) {
        TDeptInfos d;
        a.QueryDeptHierarchyInfo(1, d, e);
      },
      [](UApiIntf::TApi& a, QString& e) { a.QuerySystemConfigInfo(e); },
      [](UApiIntf::TApi& a, QString& e) {
        TUserFocuseList s, g;
        a.QueryFocusSubjectAndGrade(s, g, e);
      },
      [](UApiIntf::TApi& a, QString& e) {
        qint64 c = 0, u = 0;
        // Two operations read the same reply text here, each looking for its own numbers in it.
        a.QueryUserSpaceUsageInfo(c, u, e);
        int t = 0, s = 0, r = 0;
        a.QueryMyResourceStatInf(t, s, r, e);
      },
      // Favourites, remarks and records
      [](UApiIntf::TApi& a, QString& e) {
        double score = 0;
        a.PublishResourceGrading(1, 5, score, e);
      },
      [](UApiIntf::TApi& a, QString& e) {
        int hits = 0;
        TRemarkInfos r;
        a.QueryResourceRemark(1, QString(), QString(), 20, 1, hits, r, e);
      },
      [](UApiIntf::TApi& a, QString& e) {
        TComments c;
        int hits = 0;
        a.QueryUserResourceRemarkLog(0, QString(), QString(), QString(), 20, 1, c, hits, e);
      },
      [](UApiIntf::TApi& a, QString&) {
        TRemarkInfos r;
        a.QueryCommentDataRecord(QString(), QString(), r);
      },
      [](UApiIntf::TApi& a, QString&) {
        TUploadData u;
        a.QueryUpDataRecord(QString(), QString(), u);
        a.QueryDownDataRecord(QString(), QString(), u);
      },
      [](UApiIntf::TApi& a, QString&) {
        TEvaluateInfo v;
        a.QueryEvaluateDataRecord(1, v);
      },
      // Transfer preparation
      [](UApiIntf::TApi& a, QString& e) {
        QString task;
        a.PreUploadResource(QStringLiteral("a.doc"), 10, 1, 0, task, e);
        a.ReUploadResource(QStringLiteral("t"), e);
      },
      [](UApiIntf::TApi& a, QString& e) {
        TUploadData u;
        a.CompleteUploadResource(u, e);
      },
      [](UApiIntf::TApi& a, QString& e) {
        QString task;
        a.PreDownloadResource({1}, e, task);
        a.PreUpdateResource({1}, e, task, 0);
      },
      // Library and sharing
      [](UApiIntf::TApi& a, QString& e) {
        int hits = 0;
        TSharedResources r;
        a.RetrieveResource(hits, r, 101, {}, QString(), 0, false, false, false, 20, 1, e);
      },
      [](UApiIntf::TApi& a, QString& e) {
        TUploadData u;
        a.QueryResourceInfos({1, 2}, e, u);
        a.QueryOtherUserSharedResource(u, 102, false, false, e);
      },
      [](UApiIntf::TApi& a, QString& e) {
        TSharedResources r;
        a.QueryNewestSharedResource(r, {}, {}, 1, 20, e);
        a.QueryChoicedResourceInfo(r, {}, {}, 1, 20, e);
        a.QueryHotResourceInfo(r, {}, {}, 1, 20, e);
      },
      [](UApiIntf::TApi& a, QString& e) {
        TQuerySharingResourceRequests q;
        a.QuerySharingResourceRequest(1, q, e);
        a.ResetResourceSharingAuditStatus({1}, e);
      },
      [](UApiIntf::TApi& a, QString&) { a.AddResourceAssociation(1, 2, 3); },
  };
  return ops;
}

// Runs before the first operation: the cipher library and the keys must be in place before Answer
// can encipher anything. It returns a value only so that it can initialise a static.
bool SetUp() {
  QString error;
  if (!zcrypt::Load(QStringLiteral(QOV_FUZZ_LIBAV), &error))
    FuzzHarnessFault("the cipher library does not load");
  // Inputs hold plain text, not cipher text, so a saved input stays usable whichever keys this run
  // makes.
  SetQovKeys(MakeFreshKeys());
  qovhttp::SetPostHandlerForTests(Answer);
  return true;
}

}  // namespace

// Needs at least the selector byte; an input of one byte is valid and gives an empty reply.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // A function-local static, so the setup is done once per process and later inputs reuse it.
  static const bool ready = SetUp();
  (void)ready;
  g_reply = QByteArray(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
  // Made anew for each input, so nothing kept in the object passes from one input to the next.
  UApiIntf::TApi api;
  // No entry in Ops logs in, so the login key is set by hand.
  api.LoginKey = QStringLiteral("fuzz-login-key");
  QString error;
  // The remainder keeps the index inside the list whatever the byte: with 27 entries, byte 30
  // gives index 3, the cash and points queries.
  Ops()[data[0] % Ops().size()](api, error);
  return 0;
}
