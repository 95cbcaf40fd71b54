// Task participants and invitations: inviting teachers, answering, quitting, removing, renewing
// or dropping the invitations of a restarted task, and the participant lists.
#include "UApiIntf_Ruv_Strict.h"

namespace {

using apifields::ReadFields;
using apifields::RecordArray;
using apifields::TBody;
using apifields::TFields;
using qjson::Json;
namespace s = UApiIntf_Ruv::strict;

// Writing table for the entries of a removal request; RecordArray builds the objects from it.
const TFields<rInviterTeacherDel> kDelTeacher = {
    {"TeacherID", &rInviterTeacherDel::TeacherID},
    {"TeacherState", &rInviterTeacherDel::TeacherState},
};

// The names come from the dictionaries on the caller's side; only the IDs are read here.
const TFields<rTeacherInfo> kTeacher = {
    {"TeacherID", &rTeacherInfo::TeacherID}, {"TeacherName", &rTeacherInfo::TeacherName},
    {"SchoolID", &rTeacherInfo::SchoolID},   {"SchoolName", &rTeacherInfo::SchoolName},
    {"State", &rTeacherInfo::State},
};
// Read from inside a teacher's own element, under "SubjectGradeList", once for every teacher in
// the list.
const TFields<rSubjectGradeInfo> kTeacherPair = {
    {"SubjectID", &rSubjectGradeInfo::SubjectID},
    {"GradeID", &rSubjectGradeInfo::GradeID},
};

// Must stay in step with the table of the same name in the lists file, which reads the same eight
// members for GetTeacherTaskList.
const TFields<rTeacherJoinInfo> kJoinInfo = {
    {"ID", &rTeacherJoinInfo::ID},
    {"Name", &rTeacherJoinInfo::Name},
    {"Inviter", &rTeacherJoinInfo::Inviter},
    {"InviterName", &rTeacherJoinInfo::InviterName},
    {"InviteTime", &rTeacherJoinInfo::InviteTime},
    {"AnswerTime", &rTeacherJoinInfo::AnswerTime},
    {"QuitTime", &rTeacherJoinInfo::QuitTime},
    {"State", &rTeacherJoinInfo::State},
};

}  // namespace

namespace UApiHttp_Ruv {

QString THttpObj::InviterTeacherList(const rTaskTeacherParam& p) {
  // One request invites several teachers: TeacherList goes as plain numbers, while Inviter, State
  // and the message apply to all of them. The message is InviteMessage in the struct but "Message"
  // in the request.
  return Post("Task/InviterTeacherList", TBody()
                                             .Num("TaskID", p.TaskID)
                                             .Num("Inviter", p.Inviter)
                                             .Num("State", p.State)
                                             .Str("Message", p.InviteMessage)
                                             .NumList("TeacherList", p.TeacherList));
}

QString THttpObj::ReInviterTeacher(const rTaskTeacherParam& p) {
  // No teacher is named here. The request identifies the task alone, so a TeacherList or TeacherID
  // set in p is not sent.
  return Post("Task/ReInviterTeacher", TBody()
                                           .Num("TaskID", p.TaskID)
                                           .Num("Inviter", p.Inviter)
                                           .Num("State", p.State)
                                           .Str("Message", p.InviteMessage));
}

// The answer writes its text under "message", lower-case, unlike the two invitations.
QString THttpObj::UpdateStateTaskTeacher(const rTaskTeacherParam& p) {
  // The answer identifies the teacher who replies by TeacherID and leaves Inviter out, so
  // TeacherID must be filled in for this call.
  return Post("Task/UpdateStateTaskTeacher", TBody()
                                                 .Num("TaskID", p.TaskID)
                                                 .Num("TeacherID", p.TeacherID)
                                                 .Num("State", p.State)
                                                 .Str("message", p.InviteMessage));
}

QString THttpObj::DeleteTeacherFromTask(const rTaskTeacherDelParam& p) {
  // "TeacherList" holds objects here, not the plain numbers of InviterTeacherList, because each
  // teacher brings a state. Teachers 7 and 9 with states 1 and 2 become two objects in one
  // request, each with its own "TeacherState".
  return Post(
      "Task/DeleteTeacherFromTask",
      TBody().Num("TaskID", p.TaskID).Value("TeacherList", RecordArray(p.TeacherList, {&kDelTeacher})));
}

QString THttpObj::DeleteInviterTeacher(qint64 taskID) {
  // The calls that take a bare task ID spell it "taskID"; those that send a parameter record use
  // "TaskID".
  return Post("Task/DeleteInviterTeacher", TBody().Num("taskID", taskID));
}

QString THttpObj::GetTaskTeacherCount(qint64 taskID) {
  return Post("Task/GetTaskTeacherCount", TBody().Num("taskID", taskID));
}

QString THttpObj::GetTaskTeacherList(qint64 taskID) {
  return Post("Task/GetTaskTeacherList", TBody().Num("taskID", taskID));
}

QString THttpObj::GetInviterTaskList(qint64 teacherID) {
  return Post("Task/GetInviterTaskList", TBody().Num("teacherID", teacherID));
}

}  // namespace UApiHttp_Ruv

namespace UApiIntf_Ruv {

bool TApi::InviterTeacherList(rTaskTeacherParam& aParam, QString& exceptionstr) {
  return s::Action(Http().InviterTeacherList(aParam), exceptionstr, "InviterResult");
}

bool TApi::ReInviterTeacher(rTaskTeacherParam& aParam, QString& exceptionstr) {
  return s::Action(Http().ReInviterTeacher(aParam), exceptionstr, "InviterResult");
}

bool TApi::UpdateStateTaskTeacher(rTaskTeacherParam& aParam, QString& exceptionstr) {
  return s::Action(Http().UpdateStateTaskTeacher(aParam), exceptionstr, "InviterResult");
}

bool TApi::DeleteTeacherFromTask(rTaskTeacherDelParam& aParam, QString& exceptionstr) {
  return s::Action(Http().DeleteTeacherFromTask(aParam), exceptionstr, "InviterResult");
}

bool TApi::DeleteInviterTeacher(qint64 taskID, QString& exceptionstr) {
  // Reads "updateResult", where the four calls above read "InviterResult".
  return s::Action(Http().DeleteInviterTeacher(taskID), exceptionstr, "updateResult");
}

int TApi::GetTaskTeacherCount(qint64 taskID, QString& exceptionstr) {
  // Stays 0 unless the reply passes the check below, so a return of 0 can mean no participants or
  // a reply that was not accepted.
  int count = 0;
  s::Read(Http().GetTaskTeacherCount(taskID), exceptionstr, [&](const Json& r) {
    if (!s::IsValue(r, "Counts")) return false;
    count = int(qjson::Int(r, "Counts"));
    return true;
  });
  return count;
}

bool TApi::GetTaskTeacherList(qint64 taskID, lTeacherInfo& data, QString& exceptionstr) {
  return s::Read(Http().GetTaskTeacherList(taskID), exceptionstr, [&](const Json& r) {
    // The list is walked by hand, not through ReadListOf, because a teacher holds a nested list
    // that needs its own table. Failing here leaves data untouched.
    if (!s::IsList(r, "teacherList")) return false;
    const Json& arr = qjson::Member(r, "teacherList");
    // A member that passed the check but is no array gives n = 0, which empties data and counts as
    // success.
    const qsizetype n = arr.is_array() ? qsizetype(arr.size()) : 0;
    // The size is set before reading so that data[i] exists for each index. With 5 teachers held
    // and 3 arriving, the last two are dropped and the first three are read over in place.
    data.resize(n);
    for (qsizetype i = 0; i < n; ++i) {
      // The cast gives the JSON array its unsigned index, while data uses Qt's signed one. Both
      // stay in range because n was taken from arr.
      const Json& e = arr[size_t(i)];
      ReadFields(e, data[i], {&kTeacher});
      // Reads from the teacher's element e, not from the reply r, so the pairs end up with the
      // teacher they belong to.
      apifields::ReadList(e, "SubjectGradeList", data[i].SubjectGradeList, {&kTeacherPair});
    }
    return true;
  });
}

bool TApi::GetInviterTaskList(qint64 teacherID, lTeacherJoinInfo& data, QString& exceptionstr) {
  // The invitations come under "taskList" and in the same record type as GetTeacherTaskList,
  // though the request path differs.
  return s::ReadListOf(Http().GetInviterTaskList(teacherID), exceptionstr, "taskList", data, {&kJoinInfo});
}

}  // namespace UApiIntf_Ruv
