// Replies of the lesson-preparation operations through their real readers: the HTTP call is
// answered here, with the input's bytes after the first enciphered as a server would send them,
// so the transport opens them and the operation reads arbitrary text. The first byte chooses the
// operation; every family has operations here.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <vector>

#include "../../common/FuzzHarness.h"
#include "QovHttpHook.h"
#include "QovKeys.h"
#include "UApiIntf_Ruv.h"
#include "ZCryptLoader.h"

namespace {

using UApiIntf_Ruv::TApi;

// Carries an input's reply text from the entry point to the HTTP handler, and from there through
// the transport into one group of operations. SetUp installs the keys and the handler once, before
// the first operation runs. Nothing checks the results, so a finding is a crash or a sanitizer
// report. The text stays the same for a whole input, and each call in the chosen group therefore
// reads the same bytes.
QByteArray g_reply;

// Ignores the request, so the path and body that an operation sends have no influence on what it
// reads back.
qovhttp::TResponse Answer(const qovhttp::TRequest&) {
  qovhttp::TResponse r;
  int rc = 0;
  // Uses the current DefaultKey, so SetQovKeys must have run before the first post.
  r.body = zcrypt::Encipher(g_reply, QovKeys().DefaultKey.toLatin1(), &rc);
  // If enciphering fails, the response is marked as not ok although its status stays 200, so a
  // cipher failure is not passed off as a good reply.
  r.ok = rc == zcrypt::kOk;
  r.status = 200;
  return r;
}

using TOp = std::function<void(TApi&, QString&)>;

// Builds the table on the first call and returns the same one afterwards. Results live inside each
// lambda, so none carry over to the next input. A group's position is part of the input format:
// reordering the groups, or adding one, changes which operations a saved input reaches.
const std::vector<TOp>& Ops() {
  static const std::vector<TOp> ops = {
      // Tasks, task content and task lists
      [](TApi& a, QString& e) {
        // Both calls share this record, so the second one reads into whatever the first left
        // there.
        rTaskInfo i;
        QString json;
        a.GetTaskContent(1, 101, i, e);
        a.GetPacksContent(1, 101, i, json, e);
      },
      [](TApi& a, QString& e) {
        rTask t;
        a.GetTaskDetail(1, t, e);
        a.GetResourceDetailByTaskID(1, t, e);
      },
      [](TApi& a, QString& e) {
        rTaskListParam p;
        rTaskList l;
        a.GetTaskList(p, l, e);
        rPacksListParam pp;
        a.GetPacksList(pp, l, e);
      },
      [](TApi& a, QString& e) {
        lTask l;
        a.GetTaskListByFavoriteID(1, l, e);
        lTeacherJoinInfo j;
        a.GetTeacherTaskList(101, j, e);
      },
      [](TApi& a, QString& e) {
        rTaskFirstParam p;
        rFirstHomeParam h;
        a.GetFirstAllList(p, h, e);
        // The four list reads below share one list, so the later ones start with a list that may
        // already hold entries.
        lTaskList l;
        a.GetFirstPreparingTaskList(p, l, e);
        a.GetFirstFinishedPacksList(p, l, e);
        a.GetFirstFavoritedPacksList(p, l, e);
        a.GetFirstSharedPacksList(p, l, e);
        lCountsList c;
        a.GetFirstNum(101, c, e);
      },
      // Task editing
      [](TApi& a, QString& e) {
        // The same record is handed to all three package and preparing calls in turn.
        rTask t;
        a.CreateTaskPackage(t, e);
        a.CreateTaskPreparing(t, e);
        a.UpdateTaskPackage(t, e);
        a.UpdateTaskState(1, 1, e);
        double score = 0;
        a.PublishResourceGrading(1, 101, 5, score, e);
      },
      // Participants and invitations
      [](TApi& a, QString& e) {
        rTaskTeacherParam p;
        a.InviterTeacherList(p, e);
        a.GetTaskTeacherCount(1, e);
        lTeacherInfo t;
        a.GetTaskTeacherList(1, t, e);
        lTeacherJoinInfo j;
        a.GetInviterTaskList(101, j, e);
      },
      // Sharing and review
      [](TApi& a, QString& e) {
        rShared s;
        a.CreateSharedPackage(s, e);
        rAuditPackage p;
        a.GetSharedInfoByPackageID(1, p, e);
      },
      [](TApi& a, QString& e) {
        rSharedPackageList p;
        rAuditList l;
        rPageInfo page;
        a.GetSharedList(p, l, page, e);
        a.GetAuditPackageList(p, l, page, e);
        lAuditInfo i;
        a.GetAuditList(1, i, e);
      },
      // Portal statistics
      [](TApi& a, QString& e) {
        rSiteParam p;
        rSiteBaseInfo b;
        a.GetSiteBaseInfo(p, b, e);
        lPackListResult l;
        a.GetChoicePacksList(p, l, e);
        a.GetHotPacksList(p, l, e);
        a.GetNewSharedPacksList(p, l, e);
      },
      [](TApi& a, QString& e) {
        rSiteParam p;
        lRegionalPacksInfo r;
        a.GetRegionalPacksInfo(p, r, e);
        lRankListResult k;
        a.GetSchoolRankingList(p, k, e);
        a.GetTeacherRankingList(p, k, e);
      },
      // Package favourites
      [](TApi& a, QString& e) {
        rFavorites f;
        a.CreateFavorites(f, e);
        lFavorites l;
        a.GetFavoritesList(101, l, e);
        rFavoritesPacks p;
        bool ok = false;
        a.CheckFavorite(p, ok, e);
        TIntArr ids;
        a.GetPackageIDList(1, ids, e);
      },
      // Templates
      [](TApi& a, QString& e) {
        rTemplateType t;
        rTempList l;
        a.GetTemplateList(t, l, e);
        // This record is filled by the detail read and then handed to CreateTemplate, so text
        // taken from the reply also passes through the building of a request.
        rTemplate d;
        a.GetTemplateDetail(1, d, e);
        lTemplateRange r;
        a.GetTemplateRangeList(1, r, e);
        a.CreateTemplate(d, e);
      },
      // System parameters and update times
      [](TApi& a, QString& e) {
        lSystemParam p;
        a.GetSystemParamList(p, e);
        lUpdateHistory h;
        a.GetUpdatetime(h, e);
      },
      // Discussion, introspection and messages
      [](TApi& a, QString& e) {
        lTalk t;
        a.GetTalkList(1, t, e);
        a.CreateTalk(rTalk(), e);
        lIntrospection i;
        a.GetIntrospectionList(1, i, e);
      },
      [](TApi& a, QString& e) {
        // Five reads into one list, so a reader that appends instead of replacing would see it
        // grow here.
        lMessage m;
        a.GetMessageList(101, m, e);
        a.GetNoReadList(101, m, e);
        a.GetReadMessageList(101, m, e);
        a.GetOverdueMessageList(101, m, e);
        a.GetReadMessageList2(101, m, e);
      },
      // Users and departments
      [](TApi& a, QString& e) {
        rUser u;
        a.GetRuvUserInfo(101, u, e);
        rUserSubjectGrade g;
        a.GetRuvUserGradeSubject(101, g, e);
        bool ok = false;
        a.GetRuvUserConfig(101, e, &ok);
      },
      [](TApi& a, QString& e) {
        rUserSearch s;
        rUserList l;
        a.GetRuvUserList(s, l, e);
        rRuvUserSearch rs;
        rRuvUserList rl;
        a.GetNewRuvUserList(rs, rl, e);
        rNotRuvUserSearch ns;
        lNotRuvUser nl;
        a.GetNotRuvUserList(ns, nl, e);
        lPlatformUser pl;
        a.GetQovUserList(1, pl, e);
      },
      [](TApi& a, QString& e) {
        // Shared by the delete and the name check; the second call starts with the value the first
        // one left.
        bool flag = false;
        a.DeleteRuvUser(101, flag, e);
        rUserIDList u;
        a.CheckUserName(u, flag, e);
        lDept d;
        a.GetDeptList(1, d, e);
        a.GetInviterDeptList(1, d, e);
        rInviterTeacherSearch s;
        lInviterTeacher t;
        a.GetInviterTeacherList(s, t, e);
      },
      [](TApi& a, QString& e) {
        rUserDepts d;
        a.GetUserDepts(101, d, e);
        lCityAndCounty c;
        a.GetCityAndCountyList(c, e);
        a.GetCityCountySchoolList(1, c, e);
      },
      // Textbooks, chapters and lesson types
      [](TApi& a, QString& e) {
        lBooks b;
        a.GetBooksList(b, e);
        lChapter c;
        a.GetChapterList(1, c, e);
        lLessonType t;
        a.GetLessonTypeList(QString(), t, e);
        a.CreateLessonType(QStringLiteral("x"), e);
      },
      // Catalogue dictionary and teacher information
      [](TApi& a, QString& e) {
        // All four catalogue reads share this list and get the same bytes.
        lCatalog c;
        a.GetPressList(c, e);
        a.GetSubjectList(c, e);
        a.GetGradeList(c, e);
        a.GetCatalogList(1, c, e);
      },
      [](TApi& a, QString& e) {
        lTeacherList t;
        a.GetTeacherInfoList(101, t, e);
        lAuditInfoList l;
        a.GetTeacherAuditInfoList(101, l, e);
        rTeacherEmptyParam p;
        bool del = false;
        a.EmptyTeacherInfo(p, del, e);
      },
  };
  return ops;
}

// Runs once per process. The result is constant and exists so that the call can initialise a
// static in the entry point.
bool SetUp() {
  QString error;
  // Without the library Answer could not encipher a reply and no operation would get text to read,
  // so this is reported as a fault of the harness.
  if (!zcrypt::Load(QStringLiteral(QOV_FUZZ_LIBAV), &error))
    FuzzHarnessFault("the cipher library does not load");
  SetQovKeys(MakeFreshKeys());
  // From here on posts are answered by Answer, which needs both the library and the keys set
  // above.
  qovhttp::SetPostHandlerForTests(Answer);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Must come first: the code below reads data[0], and size - 1 would wrap round for an empty
  // input.
  if (size == 0) return 0;
  // A function-local static, so SetUp runs on the first input that is not empty and is skipped
  // afterwards.
  static const bool ready = SetUp();
  (void)ready;
  // The bytes 02 7B 7D choose group 2, the task and package lists, with the reply text {}. A
  // single byte gives an empty reply.
  g_reply = QByteArray(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
  // A new client for each input, so that nothing stored in the object by one input affects the
  // next.
  TApi api;
  api.SetLoginID(QStringLiteral("fuzz-login-key"));
  QString error;
  // The remainder keeps the index inside the table for any byte: with 23 groups, 22 is the last
  // one, 23 wraps to group 0 and 25 to group 2.
  Ops()[data[0] % Ops().size()](api, error);
  return 0;
}
