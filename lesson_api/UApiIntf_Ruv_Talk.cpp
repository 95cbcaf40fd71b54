// Discussion entries of a preparation node, comments (introspections) on a package, and the
// messages addressed to a teacher with their read marks.
#include "UApiIntf_Ruv_Strict.h"

namespace {

using apifields::ReadFields;
using apifields::TBody;
using apifields::TFields;
using qjson::Json;
namespace s = UApiIntf_Ruv::strict;

// TaskName, TeacherName and TalkTime are only read; TalkBody does not send them. "TalkTitel" is
// the name used on the wire in both directions, so correcting its spelling here would lose the
// title.
const TFields<rTalk> kTalk = {
    {"ID", &rTalk::ID},
    {"PID", &rTalk::PID},
    {"TaskName", &rTalk::TaskName},
    {"TeacherID", &rTalk::TeacherID},
    {"TeacherName", &rTalk::TeacherName},
    {"TalkTime", &rTalk::TalkTime},
    {"TalkTitel", &rTalk::TalkTitel},
    {"Content", &rTalk::Content},
};

// Of these members only ThinkingTime is missing from IntrospectionBody. TeacherName goes both ways
// here, unlike in the talk entries.
const TFields<rIntrospection> kIntrospection = {
    {"ID", &rIntrospection::ID},
    {"PackageID", &rIntrospection::PackageID},
    {"Titel", &rIntrospection::Titel},
    {"Content", &rIntrospection::Content},
    {"IsEvaluation", &rIntrospection::IsEvaluation},
    {"ThinkingTime", &rIntrospection::ThinkingTime},
    {"TeacherID", &rIntrospection::TeacherID},
    {"TeacherName", &rIntrospection::TeacherName},
};

// The text of a message arrives as "Message", beside the envelope's own "Message" one level up.
const TFields<rMessage> kMessage = {
    {"ID", &rMessage::ID},
    {"TeacherID", &rMessage::TeacherID},
    {"TeacherName", &rMessage::TeacherName},
    {"ToTeacherID", &rMessage::ToTeacherID},
    {"ToName", &rMessage::ToName},
    {"TaskID", &rMessage::TaskID},
    {"TaskName", &rMessage::TaskName},
    {"Message", &rMessage::sMessage},
    {"MessageType", &rMessage::MessageType},
    {"IsRead", &rMessage::IsRead},
    {"CreateTime", &rMessage::CreateTime},
    {"ReadTime", &rMessage::ReadTime},
};

// Creation and update share this body, so an ID is sent on creation too, with whatever value the
// caller's record holds.
TBody TalkBody(const rTalk& t) {
  return TBody()
      .Num("ID", t.ID)
      .Num("PID", t.PID)
      .Num("TeacherID", t.TeacherID)
      .Str("TalkTitel", t.TalkTitel)
      .Str("Content", t.Content);
}

// Also shared by creation and update. A member added here appears in both requests.
TBody IntrospectionBody(const rIntrospection& i) {
  return TBody()
      .Num("ID", i.ID)
      .Num("PackageID", i.PackageID)
      .Str("Titel", i.Titel)
      .Str("Content", i.Content)
      .Num("IsEvaluation", i.IsEvaluation)
      .Num("TeacherID", i.TeacherID)
      .Str("TeacherName", i.TeacherName);
}

}  // namespace

namespace UApiHttp_Ruv {

// The node's ID goes out as "TaskID"; the entries carry it back as "PID".
QString THttpObj::GetTalkList(qint64 PreparingID) {
  return Post("Talk/GetTalkList", TBody().Num("TaskID", PreparingID));
}

QString THttpObj::CreateTalk(const rTalk& t) {
  return Post("Talk/CreateTalk", TalkBody(t));
}

QString THttpObj::UpdateTalk(const rTalk& t) {
  return Post("Talk/UpdateTalk", TalkBody(t));
}

// The name starts with a lower-case t, whereas the bodies of the entries use "ID".
QString THttpObj::DeleteTalkByID(qint64 talkID) {
  return Post("Talk/DeleteTalkByID", TBody().Num("talkID", talkID));
}

QString THttpObj::GetIntrospectionList(qint64 PackageID) {
  return Post("Introspection/GetIntrospectionList", TBody().Num("PackageID", PackageID));
}

QString THttpObj::CreateIntrospection(const rIntrospection& i) {
  return Post("Introspection/CreateIntrospection", IntrospectionBody(i));
}

QString THttpObj::UpdateIntrospection(const rIntrospection& i) {
  return Post("Introspection/UpdateIntrospection", IntrospectionBody(i));
}

QString THttpObj::DeleteIntrospectionByID(qint64 introspectionID) {
  return Post("Introspection/DeleteIntrospectionByID", TBody().Num("introspectionID", introspectionID));
}

// The four message lists send the same body and differ only in the path, so the choice of messages
// is left to the server.
QString THttpObj::GetMessageList(qint64 TeacherID) {
  return Post("Message/GetMessageList", TBody().Num("TeacherID", TeacherID));
}

QString THttpObj::GetNoReadList(qint64 TeacherID) {
  return Post("Message/GetNoReadList", TBody().Num("TeacherID", TeacherID));
}

QString THttpObj::GetReadMessageList(qint64 TeacherID) {
  return Post("Message/GetReadMessageList", TBody().Num("TeacherID", TeacherID));
}

QString THttpObj::GetOverdueMessageList(qint64 TeacherID) {
  return Post("Message/GetOverdueMessageList", TBody().Num("TeacherID", TeacherID));
}

QString THttpObj::ReadMessage(qint64 messageID) {
  return Post("Message/ReadMessage", TBody().Num("messageID", messageID));
}

// IDList goes out as one text and not as a JSON array, unlike the NumList members of the sharing
// requests. The caller must join the IDs beforehand; nothing here splits or checks the text.
QString THttpObj::ReadMessageList(const rMessageList& l) {
  return Post("Message/ReadMessageList", TBody().Str("IDList", l.IDList));
}

QString THttpObj::DeleteMessageByID(qint64 messageID) {
  return Post("Message/DeleteMessageByID", TBody().Num("messageID", messageID));
}

// Takes the same ready-joined text as ReadMessageList, so the two calls can be given the same
// record.
QString THttpObj::DeleteMessageList(const rMessageList& l) {
  return Post("Message/DeleteMessageList", TBody().Str("IDList", l.IDList));
}

}  // namespace UApiHttp_Ruv

namespace UApiIntf_Ruv {

bool TApi::GetTalkList(qint64 PreparingID, lTalk& data, QString& exceptionstr) {
  return s::ReadListOf(Http().GetTalkList(PreparingID), exceptionstr, "talkList", data, {&kTalk});
}

// Returns the new entry's ID, or 0 on failure; aTalk is const, so the caller has to store the ID
// in its own record before a later UpdateTalk.
qint64 TApi::CreateTalk(const rTalk& aTalk, QString& exceptionstr) {
  return s::Creation(Http().CreateTalk(aTalk), exceptionstr, "ID");
}

bool TApi::UpdateTalk(const rTalk& aTalk, QString& exceptionstr) {
  return s::Action(Http().UpdateTalk(aTalk), exceptionstr, "updateResult");
}

bool TApi::DeleteTalkByID(qint64 talkID, QString& exceptionstr) {
  return s::Action(Http().DeleteTalkByID(talkID), exceptionstr, "updateResult");
}

bool TApi::GetIntrospectionList(qint64 PackageID, lIntrospection& data, QString& exceptionstr) {
  return s::ReadListOf(Http().GetIntrospectionList(PackageID), exceptionstr, "IntrospectionList", data,
                       {&kIntrospection});
}

// The new ID is read from "introspectionID", not from "ID" as in CreateTalk. With the wrong key
// the call would return 0 and kBadReplyMessage even though the server had accepted the comment.
qint64 TApi::CreateIntrospection(const rIntrospection& aIntrospection, QString& exceptionstr) {
  return s::Creation(Http().CreateIntrospection(aIntrospection), exceptionstr, "introspectionID");
}

bool TApi::UpdateIntrospection(const rIntrospection& aIntrospection, QString& exceptionstr) {
  return s::Action(Http().UpdateIntrospection(aIntrospection), exceptionstr, "updateResult");
}

bool TApi::DeleteIntrospectionByID(qint64 introspectionID, QString& exceptionstr) {
  return s::Action(Http().DeleteIntrospectionByID(introspectionID), exceptionstr, "updateResult");
}

// This and the three lists below read "messageList" through kMessage, so their rows have the same
// members.
bool TApi::GetMessageList(qint64 TeacherID, lMessage& data, QString& exceptionstr) {
  return s::ReadListOf(Http().GetMessageList(TeacherID), exceptionstr, "messageList", data, {&kMessage});
}

bool TApi::GetNoReadList(qint64 TeacherID, lMessage& data, QString& exceptionstr) {
  return s::ReadListOf(Http().GetNoReadList(TeacherID), exceptionstr, "messageList", data, {&kMessage});
}

bool TApi::GetReadMessageList(qint64 TeacherID, lMessage& data, QString& exceptionstr) {
  return s::ReadListOf(Http().GetReadMessageList(TeacherID), exceptionstr, "messageList", data, {&kMessage});
}

bool TApi::GetOverdueMessageList(qint64 TeacherID, lMessage& data, QString& exceptionstr) {
  return s::ReadListOf(Http().GetOverdueMessageList(TeacherID), exceptionstr, "messageList", data,
                       {&kMessage});
}

// Fetches the full list through GetMessageList and picks the read messages on this side, whereas
// GetReadMessageList leaves that choice to a server path of its own.
bool TApi::GetReadMessageList2(qint64 TeacherID, lMessage& data, QString& exceptionstr) {
  return s::Read(Http().GetMessageList(TeacherID), exceptionstr, [&](const Json& r) {
    if (!s::IsList(r, "messageList")) return false;
    const Json& arr = qjson::Member(r, "messageList");
    // A null list has passed IsList but holds nothing to go through, so the call succeeds and data
    // stays as it was.
    if (!arr.is_array()) return true;
    for (const Json& e : arr) {
      // Keeps a row only if its mark is above zero: of rows with IsRead 0, 1 and 2, the last two
      // remain.
      if (qjson::Int(e, "IsRead") <= 0) continue;
      // A new record for each row, so a member missing from one element cannot keep the value of
      // the row before.
      rMessage m;
      ReadFields(e, m, {&kMessage});
      // Appends without clearing: with two rows already in data and three read messages in the
      // reply, the caller ends up with five. Pass an empty list to get only this reply's messages.
      data.append(m);
    }
    return true;
  });
}

// Reports only whether the server accepted the mark; lists fetched earlier keep their old IsRead
// and ReadTime until they are read again.
bool TApi::ReadMessage(qint64 messageID, QString& exceptionstr) {
  return s::Action(Http().ReadMessage(messageID), exceptionstr, "updateResult");
}

bool TApi::ReadMessageList(const rMessageList& aMessageList, QString& exceptionstr) {
  return s::Action(Http().ReadMessageList(aMessageList), exceptionstr, "updateResult");
}

bool TApi::DeleteMessageByID(qint64 messageID, QString& exceptionstr) {
  return s::Action(Http().DeleteMessageByID(messageID), exceptionstr, "updateResult");
}

// One Boolean answers for the whole list, so a false does not show which messages are still there.
bool TApi::DeleteMessageList(const rMessageList& aMessageList, QString& exceptionstr) {
  return s::Action(Http().DeleteMessageList(aMessageList), exceptionstr, "updateResult");
}

}  // namespace UApiIntf_Ruv
