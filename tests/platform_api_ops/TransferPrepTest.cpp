// Transfer preparation: identifiers issued, resumed, completed and abandoned, and the metadata that
// completes an upload or a replacement.
#include <QDir>
#include <QFile>

#include <QEventLoop>
#include <QTimer>

#include "OpsTest.h"
#include "TestEnv.h"
#include "uDataCache.h"
#ifdef QOV_OPS_WITH_FILETRANS
#include "TransEvents.h"
#include "TransferWatch.h"
#include "uManager.h"
#endif

namespace {

using opstest::OpsTest;

class TransferPrepTest : public OpsTest {
 protected:
  qint64 SpaceFolder() {
    TDirInfo root;
    ResApi.QueryDirectoryInfo(root, SPACETYPE);
    return root.DirID;
  }
  // What the file server would hold once an upload under that ticket went through.
  void StoreUploadedFile(const QString& ticket, int bytes) {
    const QString dir = standin().DataFolder() + "/files";
    QDir().mkpath(dir);
    QFile f(dir + "/upload-" + ticket);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(bytes, 'x'));
  }
  static UploadData Meta(const QString& title, const QString& ticket, qint64 dir) {
    UploadData d;
    d.Title = title;
    d.TaskIdentity = ticket;
    d.Dir = dir;
    d.Author = QStringLiteral("王老师");
    d.Path = "C:/课件/" + title;
    d.ResourceSize = 3;
    return d;
  }
};

const QString kApi = "/TirvAPI/";

// A completion whose reply names no new resource for each file sent is a failure, and no element
// gets an ID: a reply without "Attributes", and a repeated completion that names fewer resources
// (the one the first made) than it was asked for.
TEST_F(TransferPrepTest, ACompletionThatNamesNoResourceForEveryFileFails) {
  const qint64 folder = SpaceFolder();
  QString ticket, e;
  ASSERT_TRUE(ResApi.PreUploadResource(QStringLiteral("无编号.ppt"), 5, 0, folder, ticket, e))
      << e.toStdString();
  StoreUploadedFile(ticket, 5 * 1024);
  ASSERT_TRUE(standin().SetFault(kApi + "RcManage/CompleteUploadResource", "bare"));
  TUploadData one = {Meta(QStringLiteral("无编号.ppt"), ticket, folder)};
  e.clear();
  EXPECT_FALSE(ResApi.CompleteUploadResource(one, e));
  EXPECT_EQ(e, UApiIntf::kNoNewResourceMessage);
  EXPECT_EQ(one[0].ID, 0);
  ASSERT_TRUE(standin().ClearFaults());

  ASSERT_TRUE(ResApi.ReUploadResource(ticket, e)) << e.toStdString();
  TUploadData two = {Meta(QStringLiteral("无编号.ppt"), ticket, folder),
                     Meta(QStringLiteral("另一个.ppt"), ticket, folder)};
  e.clear();
  EXPECT_FALSE(ResApi.CompleteUploadResource(two, e));
  EXPECT_EQ(e, UApiIntf::kNoNewResourceMessage);
  EXPECT_EQ(two[0].ID, 0);
  EXPECT_EQ(two[1].ID, 0);
}

TEST_F(TransferPrepTest, AnUploadIsIssuedResumedAndCompleted) {
  const qint64 folder = SpaceFolder();
  QString ticket = "none", e;
  ASSERT_TRUE(ResApi.PreUploadResource(QStringLiteral("秘密的文件名.ppt"), 12, 0, folder, ticket, e))
      << e.toStdString();
  EXPECT_EQ(Plain(kApi + "RcManage/PreUploadResource"),
            QStringLiteral(R"({"size":12,"type":0,"target":%1})").arg(folder));
  EXPECT_GE(ticket.size(), 31);
  EXPECT_LE(ticket.size(), 49);

  ASSERT_TRUE(ResApi.ReUploadResource(ticket, e));
  EXPECT_EQ(Plain(kApi + "RcManage/ReUploadResource"),
            QStringLiteral(R"({"TaskIdentity":"%1"})").arg(ticket));
  EXPECT_FALSE(ResApi.ReUploadResource("00000000-0000-0000-0000-000000000001", e));

  StoreUploadedFile(ticket, 5 * 1024);
  TUploadData three = {Meta(QStringLiteral("甲.ppt"), ticket, folder),
                       Meta(QStringLiteral("乙.ppt"), "other", 1),
                       Meta(QStringLiteral("丙.ppt"), "other", 2)};
  ASSERT_TRUE(ResApi.CompleteUploadResource(three, e)) << e.toStdString();
  // Three objects, but the identifier and the folder of the first.
  const QString body = Plain(kApi + "RcManage/CompleteUploadResource");
  EXPECT_TRUE(body.endsWith(QStringLiteral(R"(],"TaskIdentity":"%1","Target":%2})").arg(ticket).arg(folder)))
      << body.toStdString();
  EXPECT_TRUE(body.startsWith(R"({"Attributes":[{"AuthorUnit":"","AuthorAddr":"",)")) << body.toStdString();
  EXPECT_EQ(body.count(R"("Path":)"), 3);
  EXPECT_GT(three[0].ID, 0);
  EXPECT_EQ(three[1].ID, three[0].ID + 1);
  EXPECT_EQ(three[2].ID, three[0].ID + 2);

  // The resource is there, with the size the file server holds, and the ticket is spent.
  TMyResources mine;
  ASSERT_TRUE(ResApi.QueryMyResource(folder, QStringLiteral("甲"), mine, e, false));
  ASSERT_EQ(mine.size(), 1);
  EXPECT_EQ(mine[0].ResourceSize, 5);
  EXPECT_EQ(mine[0].Author, QStringLiteral("王老师"));
  // Completing again (a client that never heard the answer) gives back what was made, makes
  // nothing new, and the ticket stays renewable while those resources are there.
  EXPECT_TRUE(ResApi.ReUploadResource(ticket, e));
  TUploadData again = {Meta("x", ticket, folder)};
  again[0].ID = 42;
  ASSERT_TRUE(ResApi.CompleteUploadResource(again, e)) << e.toStdString();
  EXPECT_EQ(again[0].ID, three[0].ID);
  TMyResources none_x;
  ASSERT_TRUE(ResApi.QueryMyResource(folder, QStringLiteral("x"), none_x, e, false));
  EXPECT_TRUE(none_x.isEmpty());
  TUploadData none;
  EXPECT_FALSE(ResApi.CompleteUploadResource(none, e));
}

TEST_F(TransferPrepTest, AnAbandonedUploadCannotBeResumed) {
  QString ticket, e;
  ASSERT_TRUE(ResApi.PreUploadResource("a.txt", 1, 0, SpaceFolder(), ticket, e));
  ASSERT_TRUE(ResApi.DeleteUploadTask(ticket, e));
  EXPECT_EQ(Plain(kApi + "RcManage/DeleteUploadTask"),
            QStringLiteral(R"({"TaskIdentity":"%1"})").arg(ticket));
  EXPECT_FALSE(ResApi.ReUploadResource(ticket, e));

  // Refused "pre" requests leave the identifier as it was.
  struct Case {
    const char* what;
    qint64 folder;
    QString error;
  };
  TDirInfo fav;
  ResApi.QueryDirectoryInfo(fav, FAVTYPE);
  for (const Case& c : {Case{"a folder that is not the user's", 999999, QStringLiteral("目标文件夹不存在。")},
                        Case{"the favourites", fav.DirID, QStringLiteral("目标文件夹不存在。")}}) {
    SCOPED_TRACE(c.what);
    QString kept = "kept";
    e.clear();
    EXPECT_FALSE(ResApi.PreUploadResource("a.txt", 1, 0, c.folder, kept, e));
    EXPECT_EQ(kept, "kept");
    EXPECT_EQ(e, c.error);
  }
}

TEST_F(TransferPrepTest, DownloadsAndPreviewsOfReadableResources) {
  struct Case {
    const char* path;
    std::function<bool(QString&, QString&)> pre;
  };
  const Case cases[] = {
      {"ResourceLibrary/PreDownloadResourceForPreview",
       [](QString& e, QString& t) { return ResApi.PreDownloadResourceForPreview({3101}, e, t); }},
      {"ResourceLibrary/PreDownloadResource",
       [](QString& e, QString& t) { return ResApi.PreDownloadResource({3101}, e, t); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    QString e, ticket;
    ASSERT_TRUE(c.pre(e, ticket)) << e.toStdString();
    EXPECT_EQ(Plain(kApi + c.path), R"({"Resources":[3101]})");  // a list also for one ID
    EXPECT_TRUE(ResApi.NotifyDownloadSuspended(ticket, e));
    EXPECT_TRUE(ResApi.CompleteDownloadResource(ticket, e));
    EXPECT_EQ(Plain(kApi + "ResourceLibrary/CompleteDownloadResource"),
              QStringLiteral(R"({"TaskIdentity":"%1"})").arg(ticket));
    EXPECT_FALSE(ResApi.CompleteDownloadResource(ticket, e));  // once only
  }
  // teacher01's private resources that no task or package names are not teacher02's to fetch.
  SignIn("teacher02");
  QString e, kept = "kept";
  EXPECT_FALSE(ResApi.PreDownloadResourceForPreview({3012}, e, kept));
  EXPECT_EQ(kept, "kept");
  EXPECT_EQ(e, QStringLiteral("资源不存在或无权下载。"));
}

TEST_F(TransferPrepTest, APlanThatAVisibleTaskNamesMayBeDownloadedAndCopiedByItsReaders) {
  // 5001 is teacher01's private lesson plan, named by the plan node of task 1001.
  // (A private resource that no node names stays its owner's: see the test above.)
  for (const char* account : {"teacher02",    // takes part in the task
                              "school01"}) {  // reviews the task's school
    SCOPED_TRACE(account);
    SignIn(account);
    QString e, ticket;
    EXPECT_TRUE(ResApi.PreDownloadResourceForPreview({5001}, e, ticket)) << e.toStdString();
    EXPECT_FALSE(ticket.isEmpty());
    // What a reader gets for it is a ticket that only copies (a new resource of his own from the
    // plan); the file server refuses to replace the owner's file with it.
    QString copy;
    EXPECT_TRUE(ResApi.PreUpdateResource({5001}, e, copy, 0)) << e.toStdString();
    EXPECT_FALSE(copy.isEmpty());
  }
}

TEST_F(TransferPrepTest, AReplacementUpdatesTheCachedCopyOnlyWhenTheServerAgrees) {
  const qint64 folder = SpaceFolder();
  QString e;
  TMyResources mine;
  ASSERT_TRUE(ResApi.QueryMyResource(-1, "", mine, e, false));  // fills the cache
  QString ticket;
  ASSERT_TRUE(ResApi.PreUpdateResource({3004}, e, ticket, -2));
  EXPECT_EQ(Plain(kApi + "RcManage/PreUpdateResource"), R"({"RelDeviation":-2,"Resources":[3004]})");

  UploadData d = Meta(QStringLiteral("学习要点（修订）.txt"), ticket, folder);
  d.ID = 3004;
  d.LastUpdateTime = "2026-10-01 08:00:00";
  const TUploadData list = {d};
  const QString title = "select count(*) from UserSpace_ResourceInfo where resource_id = 3004 and title = :t";
  // "Result" false (an identifier the server never issued): the cache stays as it was.
  EXPECT_FALSE(ResApi.CompleteUpdateResource("00000000-0000-0000-0000-000000000002", list, e));
  EXPECT_EQ(CacheCount(title, {{"t", d.Title}}), 0);
  ASSERT_TRUE(ResApi.CompleteUpdateResource(ticket, list, e)) << e.toStdString();
  const QString body = Plain(kApi + "RcManage/CompleteUpdateResource");
  EXPECT_TRUE(body.startsWith(R"({"Attributes":[{"Author":)")) << body.toStdString();
  EXPECT_FALSE(body.contains(R"("Path")"));
  EXPECT_TRUE(body.endsWith(QStringLiteral(R"(}],"TaskIdentity":"%1"})").arg(ticket)));
  EXPECT_EQ(CacheCount(title, {{"t", d.Title}}), 1);
  EXPECT_FALSE(ResApi.CompleteUpdateResource(ticket, list, e));  // spent

  // A missing resource gets no ticket; someone else's readable one gets a ticket for a server-side
  // copy only, which cannot complete a replacement.
  QString kept = "kept";
  EXPECT_FALSE(ResApi.PreUpdateResource({987654}, e, kept, 0));
  EXPECT_EQ(kept, "kept");
  QString copyOnly;
  ASSERT_TRUE(ResApi.PreUpdateResource({3101}, e, copyOnly, 0)) << e.toStdString();
  EXPECT_FALSE(ResApi.CompleteUpdateResource(copyOnly, list, e));
}

TEST_F(TransferPrepTest, UpdateResourceInfosReachesTheCachedCopy) {
  QString e;
  TMyResources mine;
  ASSERT_TRUE(ResApi.QueryMyResource(-1, "", mine, e, false));
  UploadData d;
  d.ID = 3003;
  d.Title = QStringLiteral("课后练习（答案）.pdf");
  ASSERT_TRUE(ResApi.UpdateResourceInfos({d}, e)) << e.toStdString();
  EXPECT_TRUE(Plain(kApi + "RcManage/UpdateResourceInfos").startsWith(R"({"ResourceInfos":[{"Author":"",)"));
  EXPECT_EQ(CacheCount("select count(*) from UserSpace_ResourceInfo where title = :t", {{"t", d.Title}}), 1);
  UploadData other;
  other.ID = 3101;
  EXPECT_FALSE(ResApi.UpdateResourceInfos({other}, e));  // not the user's
}

#ifdef QOV_OPS_WITH_FILETRANS
using Receiver = qovtest::TransferWatch;

bool WaitFor(const Receiver& r) {
  for (int i = 0; i < 3000 && !r.finished && r.error.isEmpty(); ++i) {
    QEventLoop loop;
    QTimer::singleShot(10, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return r.finished;
}

TEST_F(TransferPrepTest, AFileUploadedUnderItsIdentifierBecomesADownloadableResource) {
  const QString work = qovtest::EnvRoot() + "/transfer";
  ASSERT_TRUE(QDir().mkpath(work));
  QByteArray bytes(70 * 1024 + 5, Qt::Uninitialized);
  for (int i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 31 + i / 97);
  {
    QFile f(work + "/plan.doc");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  const qint64 folder = SpaceFolder();
  QString ticket, e, uid;
  ASSERT_TRUE(
      ResApi.PreUploadResource("plan.doc", quint32(GetFileSizeKB(work + "/plan.doc")), 0, folder, ticket, e));
  Receiver up;
  ASSERT_TRUE(TransUploadFile(ticket, "plan.doc", work, "127.0.0.1", standin().FilePort(), 0, &up, &e, &uid))
      << e.toStdString();
  ASSERT_TRUE(WaitFor(up)) << up.error.toStdString();

  TUploadData meta = {Meta(QStringLiteral("教案.doc"), ticket, folder)};
  ASSERT_TRUE(ResApi.CompleteUploadResource(meta, e)) << e.toStdString();
  TUploadData back;
  ASSERT_TRUE(ResApi.QueryResourceInfos({meta[0].ID}, e, back));
  ASSERT_EQ(back.size(), 1);
  EXPECT_EQ(back[0].ResourceSize, 70);

  QString download;
  ASSERT_TRUE(ResApi.PreDownloadResourceForPreview({meta[0].ID}, e, download));
  Receiver down;
  ASSERT_TRUE(QDir().mkpath(work + "/down"));
  // The upload's identifier still in the string must not pass for the download's.
  const QString uploadUid = uid;
  ASSERT_TRUE(TransDownloadFile(download, "plan.doc", work + "/down", "127.0.0.1", standin().FilePort(),
                                &down, &e, &uid))
      << e.toStdString();
  EXPECT_GT(uid.size(), 30);
  EXPECT_NE(uid, uploadUid);
  ASSERT_TRUE(WaitFor(down)) << down.error.toStdString();
  QFile got(work + "/down/plan.doc");
  ASSERT_TRUE(got.open(QIODevice::ReadOnly));
  EXPECT_EQ(got.readAll(), bytes);
  EXPECT_TRUE(ResApi.CompleteDownloadResource(download, e));
}

// A client that died after its last block, or while the web side completed the upload, renews the
// ticket; the new session ends at once (any data block would make the server drop it) and the
// completion makes the resource once.
TEST_F(TransferPrepTest, AnUploadHeldWholeRenewsEndsAtOnceAndCompletesOnce) {
  const QString work = qovtest::EnvRoot() + "/whole";
  ASSERT_TRUE(QDir().mkpath(work));
  QByteArray bytes(90 * 1024 + 7, Qt::Uninitialized);
  for (int i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 13 + i / 101);
  auto writeFile = [&](const QByteArray& data) {
    QFile f(work + "/held.doc");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
  };
  writeFile(bytes);
  const qint64 folder = SpaceFolder();
  QString ticket, e, uid;
  ASSERT_TRUE(ResApi.PreUploadResource("held.doc", 90, 0, folder, ticket, e));
  Receiver up;
  ASSERT_TRUE(TransUploadFile(ticket, "held.doc", work, "127.0.0.1", standin().FilePort(), 0, &up, &e, &uid));
  ASSERT_TRUE(WaitFor(up)) << up.error.toStdString();

  qint64 made = 0;
  for (const char* stage : {"held whole, not completed", "completed"}) {
    SCOPED_TRACE(stage);
    ASSERT_TRUE(ResApi.ReUploadResource(ticket, e)) << e.toStdString();
    ASSERT_TRUE(standin().SetFileFault("drop-after:1"));
    Receiver again;
    ASSERT_TRUE(
        TransUploadFile(ticket, "held.doc", work, "127.0.0.1", standin().FilePort(), 0, &again, &e, &uid));
    EXPECT_TRUE(WaitFor(again)) << again.error.toStdString();
    ASSERT_TRUE(standin().SetFileFault(""));
    TUploadData meta = {Meta(QStringLiteral("整份.doc"), ticket, folder)};
    ASSERT_TRUE(ResApi.CompleteUploadResource(meta, e)) << e.toStdString();
    if (!made) made = meta[0].ID;
    EXPECT_EQ(meta[0].ID, made);
  }
  TMyResources mine;
  ASSERT_TRUE(ResApi.QueryMyResource(folder, QStringLiteral("整份"), mine, e, false));
  EXPECT_EQ(mine.size(), 1);
  QFile held(standin().DataFolder() + "/files/res-" + QString::number(made));
  ASSERT_TRUE(held.open(QIODevice::ReadOnly));
  EXPECT_EQ(held.readAll(), bytes);

  // A file that changed since is not the one the ticket uploaded.
  writeFile(bytes + "more");
  Receiver changed;
  e.clear();
  const bool started =
      TransUploadFile(ticket, "held.doc", work, "127.0.0.1", standin().FilePort(), 0, &changed, &e, &uid);
  EXPECT_FALSE(started && WaitFor(changed));
  const QString why = started ? changed.error : e;
  EXPECT_FALSE(why.isEmpty());
  std::printf("refused: %s\n", why.toUtf8().constData());
}
#endif

}  // namespace
