// Security questions, the password, point and currency accounts, announcements and the upgrade list.
#include <QCoreApplication>
#include <QFileInfo>

#include "UApiIntf.h"
#include "UApiIntf_ResourceFields.h"
#include "uDataCache.h"

namespace {

using apifields::ReadFields;
using apifields::ReadList;
using apifields::TFields;
using qjson::Json;

// Includes "Answer", so it serves the lookup by user name in GetUserQuestion; QueryAllQuestion
// reads with the shorter table below.
const TFields<UserQuestion> kQuestion = {
    {"ID", &UserQuestion::ID}, {"Question", &UserQuestion::Question}, {"Answer", &UserQuestion::Answer}};
// Leaves "Answer" out because the records read with it go into the cache in QueryAllQuestion.
const TFields<UserQuestion> kQuestionNoAnswer = {{"ID", &UserQuestion::ID},
                                                 {"Question", &UserQuestion::Question}};
const TFields<TI_Cash> kCash = {{"Name", &TI_Cash::Name},           {"Balance", &TI_Cash::Balance},
                                {"Unit", &TI_Cash::Units},          {"Title", &TI_Cash::Title},
                                {"TitleIcon", &TI_Cash::TitleIcon}, {"CurrencyIcon", &TI_Cash::CurrencyIcon}};
const TFields<UserPointInfo> kPoint = {
    {"ID", &UserPointInfo::ID}, {"Balance", &UserPointInfo::Balance}, {"Title", &UserPointInfo::Title}};
const TFields<Announcements> kAnnouncement = {{"AnnID", &Announcements::AnnID},
                                              {"PublisherName", &Announcements::PublisherName},
                                              {"AnnTitle", &Announcements::AnnTitle},
                                              {"AnnContent", &Announcements::AnnContent},
                                              {"PublishDate", &Announcements::PublishDate}};
const TFields<UpgradeFileInfo> kUpgrade = {{"FileID", &UpgradeFileInfo::FileID},
                                           {"FileName", &UpgradeFileInfo::FileName},
                                           {"Version", &UpgradeFileInfo::Version},
                                           {"Size", &UpgradeFileInfo::Size},
                                           {"PublishTime", &UpgradeFileInfo::PublishTime}};

const QString kDefaultCurrency = QStringLiteral("默认币种");

}  // namespace

namespace UApiIntf {

using UApiHttp::THttpObj;

// The list is cleared inside the callback, which runs only once the envelope has passed, so a
// refused request leaves the caller's list as it was.
bool TApi::GetUserQuestion(const QString& name, TUserQuestion& pUserQuestion, QString& exceptionstr) {
  return Run(THttpObj(LoginKey).GetUserQuestion(name), exceptionstr, [&](const Json& obj) {
    pUserQuestion.clear();
    ReadList(obj, "ConfirmingQuestions", pUserQuestion, {&kQuestion});
  });
}

// The three questions come first and then the three answers, whereas UpdateQuestion takes question
// and answer in pairs. All of them are QString, so arguments in the wrong order still compile.
bool TApi::CheckQuestion(qint64 id1, qint64 id2, qint64 id3, const QString& q1, const QString& q2,
                         const QString& q3, const QString& a1, const QString& a2, const QString& a3,
                         const QString& name, QString& exceptionstr) {
  Json obj;
  if (!Accept(THttpObj(LoginKey).CheckQuestion(id1, id2, id3, q1, q2, q3, a1, a2, a3, name), obj,
              exceptionstr))
    return false;
  // Passing the envelope only means that the request was handled; the verdict on the answers is
  // "Result". A false from here adds no text to exceptionstr.
  return qjson::Bool(obj, "Result");
}

bool TApi::UpdateQuestion(qint64 id1, qint64 id2, qint64 id3, const QString& q1, const QString& a1,
                          const QString& q2, const QString& a2, const QString& q3, const QString& a3,
                          QString& exceptionstr) {
  Json obj;
  if (!Accept(THttpObj(LoginKey).UpdateQuestion(id1, id2, id3, q1, a1, q2, a2, q3, a3), obj, exceptionstr))
    return false;
  return qjson::Bool(obj, "Result");
}

// The outcome is text, not a flag: "成功" on success, "问题校验失败" when "Result" is false, otherwise the
// error text. An empty reply gives an empty string, so emptiness must not be taken for success.
QString TApi::AddQuestion(const TUserQuestion& Question) {
  const QString reply = THttpObj(LoginKey).AddQuestion(Question);
  if (reply.isEmpty()) return QString();
  Json obj;
  QString err;
  // Accept has to run first because it fills obj. This reply is judged by "HasException" instead
  // of the usual envelope, and either check leaves its reason in err.
  if (!Accept(reply, obj, err, TEnvelope::None) || !resfields::ExceptionReplyOk(obj, err)) return err;
  return qjson::Bool(obj, "Result") ? QStringLiteral("成功") : QStringLiteral("问题校验失败");
}

// The cache answers whenever it holds at least one question. An empty cached list cannot be told
// from one never loaded, so a user without questions causes a server request on each call.
bool TApi::QueryAllQuestion(TUserQuestion& Questions, QString& exceptstr) {
  const TUserQuestion local = DataCache->QueryAllQuestion();
  if (!local.isEmpty()) {
    Questions = local;
    return true;
  }
  return Run(THttpObj(LoginKey).QueryAllQuestion(), exceptstr, [&](const Json& obj) {
    Questions.clear();
    ReadList(obj, "ConfirmingQuestions", Questions, {&kQuestionNoAnswer});
    // The answers are emptied before the list is cached, so neither the caller nor the cache
    // receives one from this reply.
    for (UserQuestion& q : Questions) q.Answer.clear();
    DataCache->UpdateAllQuestion(Questions);
  });
}

// The error text is dropped: a refused request and a reply whose "Result" is false both come back
// as plain false.
bool TApi::ResetPassword(const QString& pName, const QString& pPwd) {
  Json obj;
  QString ignored;
  if (!Accept(THttpObj(LoginKey).RestPassword(pName, pPwd), obj, ignored)) return false;
  return qjson::Bool(obj, "Result");
}

// The size is handed on as text, without conversion to a number. A reply that is not accepted
// gives an empty string, so a caller that converts the result must handle that case.
QString TApi::QueryFreeSpace() {
  Json obj;
  QString ignored;
  if (!Accept(THttpObj(LoginKey).QueryFreeSpace(), obj, ignored, TEnvelope::None)) return QString();
  return qjson::Text(obj, "FreeSpaceSize");
}

bool TApi::QueryUserPointInfo(qint64 ID, const QString& Name, TUserPointInfo& Data) {
  Json obj;
  QString ignored;
  // Both checks come before Data is cleared, so a failure keeps the points the caller already had.
  // Accept goes first since ExceptionReplyOk reads the obj it fills.
  if (!Accept(THttpObj(LoginKey).QueryUserPointInfo(ID, Name), obj, ignored, TEnvelope::None) ||
      !resfields::ExceptionReplyOk(obj, ignored))
    return false;
  Data.clear();
  ReadList(obj, "PointInfos", Data, {&kPoint});
  return true;
}

bool TApi::QueryUserCashInfo(TAccountInfos& pAccountInfos, QString& exceptionstr) {
  return Run(THttpObj(LoginKey).QueryUserCashInfo(), exceptionstr, [&](const Json& obj) {
    // The reordering is done on a local list, and the caller's list is replaced in one assignment
    // at the end.
    TAccountInfos accounts;
    ReadList(obj, "AccountInfos", accounts, {&kCash});
    // Element 0 is the default currency account; the others follow in reply order, none lost.
    for (qsizetype i = 1; i < accounts.size(); ++i) {
      // The second test leaves the list alone when the default account is already first. For
      // accounts A, B, 默认币种, C the match is at i = 2 and move(2, 0) gives 默认币种, A, B, C; a swap
      // would have put A behind B. Starting at 1 also means that an empty list never has its
      // element 0 read.
      if (accounts[i].Name == kDefaultCurrency && accounts[0].Name != kDefaultCurrency) {
        accounts.move(i, 0);
        break;
      }
    }
    pAccountInfos = accounts;
  });
}

// Uses the same fields as QueryUserCashInfo but keeps the reply order, so element 0 is not
// necessarily the default currency account here.
bool TApi::QueryOtherUserPointInfo(TAccountInfos& pAccountInfos, qint64 pUserID, QString& exceptionstr) {
  return Run(THttpObj(LoginKey).QueryOtherUserPointInfo(pUserID), exceptionstr, [&](const Json& obj) {
    pAccountInfos.clear();
    ReadList(obj, "AccountInfos", pAccountInfos, {&kCash});
  });
}

bool TApi::QueryAllValidAnnouncement(TAnnouncements& pAnnouncements, QString& exceptionstr) {
  return Run(THttpObj(LoginKey).QueryAllValidAnnouncement(), exceptionstr, [&](const Json& obj) {
    pAnnouncements.clear();
    ReadList(obj, "Announcements", pAnnouncements, {&kAnnouncement});
    // Attachment names are an array inside each announcement, which the field table does not
    // cover, so a second pass over the raw JSON collects them. Record i is paired with array
    // element i, which holds only while ReadList yields one record per element in the same order.
    const Json& list = qjson::Member(obj, "Announcements");
    for (qsizetype i = 0; i < pAnnouncements.size(); ++i) {
      AttachmentsName names;
      // An announcement whose "AttachmentsName" is absent or not an array ends up with an empty
      // name list.
      const Json& files = qjson::Member(list[size_t(i)], "AttachmentsName");
      if (files.is_array())
        for (const Json& f : files) names.append(qjson::ToText(f));
      pAnnouncements[i].Attachments = names;
    }
  });
}

// The reply carries a path, not the content of the attachment. AttachmentPath is written only when
// the request is accepted.
bool TApi::DownloadAnnouncementAttachment(qint64 pAnnouncementID, const QString& pAttachmentName,
                                          QString& AttachmentPath, QString& exceptionstr) {
  return Run(THttpObj(LoginKey).DownloadAnnouncementAttachment(pAnnouncementID, pAttachmentName),
             exceptionstr, [&](const Json& obj) { AttachmentPath = qjson::Text(obj, "AttachmentPath"); });
}

bool TApi::QueryAppUpgradeInfo(TUpgradeFileInfo& pUpgradeFileInfo, QString& exceptionstr) {
  // Only the file name of the running executable is sent, without its directory: /opt/app/client
  // becomes "client". A renamed executable therefore asks for upgrades under its new name.
  const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
  return Run(THttpObj(LoginKey).QueryAppUpgradeInfo(program), exceptionstr, [&](const Json& obj) {
    pUpgradeFileInfo.clear();
    ReadList(obj, "UpgradeFileInfos", pUpgradeFileInfo, {&kUpgrade});
  });
}

bool TApi::DownloadUpgradeFile(QString& FilePath, qint64 fileID, QString& exceptionstr) {
  return Run(THttpObj(LoginKey).DownloadUpgradeFile(fileID), exceptionstr,
             [&](const Json& obj) { FilePath = qjson::Text(obj, "FilePath"); });
}

}  // namespace UApiIntf
