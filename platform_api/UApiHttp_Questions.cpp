// Request builders of the security questions, the password, points, announcements and upgrade.
#include "UApiHttp.h"
#include "UApiIntf_ResourceFields.h"

namespace UApiHttp {

namespace {

// Turns the fixed question slots of the verification and the update into one list of records. The
// caller supplies the spelling of the ID member, since that is the only difference between the two
// lists.
qjson::Json QuestionList(std::initializer_list<std::tuple<qint64, QString, QString>> items,
                         const char* idName) {
  qjson::Json arr = qjson::Json::array();
  // Every slot yields a record, in the order given, even if its ID is 0 or its texts are empty;
  // leaving out an unused question is not possible here.
  for (const auto& [id, q, a] : items)
    arr.push_back(TBody().Num(idName, id).Str("Question", q).Str("Answer", a).json());
  return arr;
}

}  // namespace

// The member is "name" in lower case here but "Name" in the verification and the password reset,
// so the spelling cannot be shared between them.
QString THttpObj::GetUserQuestion(const QString& name) {
  return PostUser("User/QueryUserConfirmingQuestion", TBody().Str("name", name));
}

// The verification spells the ID member "id", the update "ID": the server reads them so.
QString THttpObj::CheckQuestion(qint64 id1, qint64 id2, qint64 id3, const QString& q1, const QString& q2,
                                const QString& q3, const QString& a1, const QString& a2, const QString& a3,
                                const QString& name) {
  // The parameters come grouped as IDs, questions and answers, and are regrouped here by slot:
  // id1, q1 and a1 form the first record, id2, q2 and a2 the second.
  return PostUser(
      "User/VerifyUserConfirmingQuestion",
      TBody()
          .Str("Name", name)
          .Value("ConfirmingQuestions", QuestionList({{id1, q1, a1}, {id2, q2, a2}, {id3, q3, a3}}, "id")));
}

// Unlike CheckQuestion, this takes each question directly followed by its answer. All six are
// QString, so a call copied from the other method compiles but mixes questions with answers.
QString THttpObj::UpdateQuestion(qint64 id1, qint64 id2, qint64 id3, const QString& q1, const QString& a1,
                                 const QString& q2, const QString& a2, const QString& q3, const QString& a3) {
  return PostUser("User/UpdateUserConfirmingQuestion",
                  TBody().Value("ConfirmingQuestions",
                                QuestionList({{id1, q1, a1}, {id2, q2, a2}, {id3, q3, a3}}, "ID")));
}

// Accepts as many questions as the list holds, and an empty one sends an empty array. QuestionList
// does not fit because an initializer_list cannot be built from a list whose length is known only
// at run time. The ID member is spelled as in the update.
QString THttpObj::AddQuestion(const TUserQuestion& Question) {
  qjson::Json arr = qjson::Json::array();
  for (const UserQuestion& q : Question)
    arr.push_back(TBody().Num("ID", q.ID).Str("Question", q.Question).Str("Answer", q.Answer).json());
  return PostUser("User/AddConfirmingQuestion", TBody().Value("ConfirmingQuestions", arr));
}

QString THttpObj::QueryAllQuestion() {
  return PostUser("User/QueryAllConfirmingQuestion", TBody::Empty());
}

QString THttpObj::RestPassword(const QString& pName, const QString& pPwd) {
  return PostUser("User/ResetUserPassword", TBody().Str("Name", pName).Str("pwd", pPwd));
}

QString THttpObj::QueryFreeSpace() {
  return PostUser("UserSpace/QueryFreeSpace", TBody::Empty());
}

// Asks the points path with the point records it wants filled; the password-reset path that this
// request was once sent to would only have refused it.
QString THttpObj::QueryUserPointInfo(qint64 ID, const QString& Name) {
  // "PointInfos" is a list even for a single user, so the one record is wrapped in an array.
  qjson::Json arr = qjson::Json::array();
  arr.push_back(
      TBody().Num("ID", ID).Str("Name", Name).Str("Balance", QString()).Str("Title", QString()).json());
  return PostUser("Point/QueryUserPointInfo", TBody().Value("PointInfos", arr));
}

QString THttpObj::QueryUserCashInfo() {
  // Same path as QueryUserPointInfo; only the body tells the two requests apart, as this one names
  // no user and no point records.
  return PostUser("Point/QueryUserPointInfo", TBody::EmptyObject());
}

QString THttpObj::QueryOtherUserPointInfo(qint64 pUserID) {
  return PostUser("Point/QueryOtherUserPointInfo", TBody().Num("UserID", pUserID));
}

QString THttpObj::QueryAllValidAnnouncement() {
  return PostUser("Announcement/QueryAllValidAnnouncement", TBody::EmptyObject());
}

// The attachment is addressed by the announcement's ID together with its name, not by a file ID as
// the upgrade download is.
QString THttpObj::DownloadAnnouncementAttachment(qint64 pAnnouncementID, const QString& pAttachmentName) {
  return PostUser("Announcement/DownloadAnnouncementAttachment",
                  TBody().Num("AnnouncementID", pAnnouncementID).Str("AttachmentName", pAttachmentName));
}

QString THttpObj::QueryAppUpgradeInfo(const QString& ApplyName) {
  return PostUser("Upgrade/QueryAppUpgradeInfo",
                  TBody().Str("ApplyName", ApplyName).Str("ApplyPasswd", QString()));
}

QString THttpObj::DownloadUpgradeFile(qint64 fileID) {
  return PostUser("Upgrade/DownloadUpgradeFile", TBody().Num("FileID", fileID));
}

}  // namespace UApiHttp
