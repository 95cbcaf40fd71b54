// Task editing: creating a task (blank, from a package template, as a copy of a package), its
// nodes (folders, links, lesson plans and resources), their changes and deletion, the task's
// state, the excellent mark and a package's score.
#include "UApiIntf_Ruv_Strict.h"

namespace {

using apifields::TBody;
using apifields::TFields;
using apifields::WriteFields;
using qjson::Json;
namespace s = UApiIntf_Ruv::strict;

// Request member lists, in the order the server reads them. Creations send no "ID", no
// "Enabled" and no dates: the server assigns them.
const TFields<rTask> kNodeHead = {
    {"ParentID", &rTask::ParentID},
    {"PreparingName", &rTask::PreparingName},
    {"PreparingComm", &rTask::PreparingComm},
    {"Creater", &rTask::Creater},
    {"Master", &rTask::Master},
    {"ResourceKind", &rTask::ResourceKind},
    {"UsingPhase", &rTask::UsingPhase},
    {"LevelSeq", &rTask::LevelSeq},
};
// Kept out of kNodeHead so that a request can put "ID" in front of the shared members or leave it
// out. The updates of nodes send it, and so does CreateTaskByTemplate, unlike the other creations.
const TFields<rTask> kId = {{"ID", &rTask::ID}};
// A list of its own because its place varies: after kNodeHead in the node updates and in
// CreateTaskByTemplate, but after kPackBody in UpdateTaskPackage.
const TFields<rTask> kEnabled = {{"Enabled", &rTask::Enabled}};
// Shared by CreateTaskPackage, CreateTaskByTemplate and UpdateTaskPackage, so a member added,
// removed or moved here changes all three requests.
const TFields<rTask> kPackBody = {
    {"Subject", &rTask::Subject},         {"Grade", &rTask::Grade},
    {"Chapters", &rTask::Chapters},       {"PackType", &rTask::PackType},
    {"ClassHour", &rTask::ClassHour},     {"SharedScope", &rTask::SharedScope},
    {"PreparClass", &rTask::PreparClass}, {"ClassTypes", &rTask::ClassTypes},
    {"CurrencyID", &rTask::CurrencyID},   {"ResourceCost", &rTask::ResourceCost},
    {"VerifyState", &rTask::VerifyState},
};
// For CreateTaskByTemplate, which sends it last. kResourceBody has its own "TemplateID" entry, so
// the two lists must not go into one request, or the member would be written twice.
const TFields<rTask> kTemplateId = {{"TemplateID", &rTask::TemplateID}};
const TFields<rTask> kRefUrl = {{"RefURL", &rTask::RefURL}};
// Creation and update of a resource node both send these three. UpdateResourceID does not use the
// list and names "SOURCEID" directly.
const TFields<rTask> kResourceBody = {
    {"CreateMethod", &rTask::CreateMethod},
    {"SOURCEID", &rTask::SOURCEID},
    {"TemplateID", &rTask::TemplateID},
};
// The package update puts "CreateTime" (a text, also when empty) between "UsingPhase" and
// "LevelSeq".
const TFields<rTask> kUpdateHead = {
    {"ID", &rTask::ID},
    {"ParentID", &rTask::ParentID},
    {"PreparingName", &rTask::PreparingName},
    {"PreparingComm", &rTask::PreparingComm},
    {"Creater", &rTask::Creater},
    {"Master", &rTask::Master},
    {"ResourceKind", &rTask::ResourceKind},
    {"UsingPhase", &rTask::UsingPhase},
    {"CreateTime", &rTask::CreateTime},
    {"LevelSeq", &rTask::LevelSeq},
};

// Writes the given field groups of one task into a fresh body. The order of the groups in the call
// decides the order of the members, so swapping two pointers at a call changes the request.
TBody NodeBody(const rTask& t, apifields::TGroups<rTask> groups) {
  TBody body;
  WriteFields(body, t, groups);
  return body;
}

}  // namespace

namespace UApiHttp_Ruv {

// Neither kId nor kEnabled is among the groups, so values the caller left in t.ID or t.Enabled do
// not reach the server.
QString THttpObj::CreateTaskPackage(const rTask& t) {
  return Post("Task/CreateTaskPackage", NodeBody(t, {&kNodeHead, &kPackBody}));
}

// Unlike the other creations from an rTask, this one does send "ID" and "Enabled", so whatever the
// caller left in those two fields goes out with the request.
QString THttpObj::CreateTaskByTemplate(const rTask& t) {
  TBody body;
  WriteFields(body, t, {&kId, &kNodeHead, &kEnabled, &kPackBody, &kTemplateId});
  return Post("Task/CreateTaskByTemplate", body);
}

// Only the two ids travel, with a small first letter in their names. No names or settings for the
// new task can be passed along here.
QString THttpObj::CreateTaskByPackageID(const rTaskParam& p) {
  return Post("Task/CreateTaskByPackageID", TBody().Num("packageID", p.packageID).Num("userID", p.userID));
}

QString THttpObj::CreateTaskPreparing(const rTask& t) {
  return Post("Task/CreateTaskPreparing", NodeBody(t, {&kNodeHead}));
}

QString THttpObj::CreateTaskReferences(const rTask& t) {
  return Post("Task/CreateTaskReferences", NodeBody(t, {&kNodeHead, &kRefUrl}));
}

QString THttpObj::CreateTaskResource(const rTask& t) {
  return Post("Task/CreateTaskResource", NodeBody(t, {&kNodeHead, &kResourceBody}));
}

// Starts with kUpdateHead in place of kId and kNodeHead, because "CreateTime" has to stand inside
// the head and two separate groups cannot express that. "Enabled" comes last here.
QString THttpObj::UpdateTaskPackage(const rTask& t) {
  return Post("Task/UpdateTaskPackage", NodeBody(t, {&kUpdateHead, &kPackBody, &kEnabled}));
}

QString THttpObj::UpdateTaskPreparing(const rTask& t) {
  return Post("Task/UpdateTaskPreparing", NodeBody(t, {&kId, &kNodeHead, &kEnabled}));
}

QString THttpObj::UpdateTaskReferences(const rTask& t) {
  return Post("Task/UpdateTaskReferences", NodeBody(t, {&kId, &kNodeHead, &kEnabled, &kRefUrl}));
}

QString THttpObj::UpdateTaskResource(const rTask& t) {
  return Post("Task/UpdateTaskResource", NodeBody(t, {&kId, &kNodeHead, &kEnabled, &kResourceBody}));
}

QString THttpObj::UpdateTaskState(qint64 taskID, int state) {
  return Post("Task/UpdateTaskState", TBody().Num("taskID", taskID).Num("state", state));
}

// Sends just these two members, so other changes made to t are not saved by this call;
// UpdateTaskResource carries the full node.
QString THttpObj::UpdateResourceID(const rTask& t) {
  return Post("Task/UpdateResourceID", TBody().Num("ID", t.ID).Num("SOURCEID", t.SOURCEID));
}

QString THttpObj::DeleteTaskContent(const rTask& t) {
  return Post("Task/DeleteTaskContent", TBody().Num("ID", t.ID).Num("ResourceKind", t.ResourceKind));
}

// Folders and resources go as two separate id lists, where the single deletion sends one "ID" with
// its "ResourceKind".
QString THttpObj::DeleteTaskListContent(const rTaskListDeleteParam& p) {
  return Post("Task/DeleteTaskListContent",
              TBody().NumList("FolderList", p.FolderList).NumList("ResourceList", p.ResourceList));
}

// One "IsChoice" value covers the whole list, so packages that are to get different marks need
// separate calls.
QString THttpObj::PackageChoiceStatusChange(const rPackageChoiceStatus& p) {
  return Post("Task/PackageChoiceStatusChange",
              TBody().NumList("PackageList", p.PackageList).Num("IsChoice", p.IsChoice));
}

// The server path says PublishPackageGrading although the method says Resource; keep the path as
// it is when renaming or searching.
QString THttpObj::PublishResourceGrading(qint64 PackageID, qint64 PublishUserID, qint64 Grade) {
  return Post("Task/PublishPackageGrading",
              TBody().Num("PackageID", PackageID).Num("PublishUserID", PublishUserID).Num("Grade", Grade));
}

}  // namespace UApiHttp_Ruv

namespace UApiIntf_Ruv {

// The request method takes the task as const, so aTask does not receive the new id. The caller has
// it only as the return value and must store it itself.
qint64 TApi::CreateTaskPackage(rTask& aTask, QString& exceptionstr) {
  return s::Creation(Http().CreateTaskPackage(aTask), exceptionstr, "ID");
}

qint64 TApi::CreateTaskByTemplate(rTask& aTask, QString& exceptionstr) {
  return s::Creation(Http().CreateTaskByTemplate(aTask), exceptionstr, "ID");
}

qint64 TApi::CreateTaskByPackageID(rTaskParam& aParam, QString& exceptionstr) {
  return s::Creation(Http().CreateTaskByPackageID(aParam), exceptionstr, "ID");
}

qint64 TApi::CreateTaskPreparing(rTask& aTask, QString& exceptionstr) {
  return s::Creation(Http().CreateTaskPreparing(aTask), exceptionstr, "ID");
}

qint64 TApi::CreateTaskReferences(rTask& aTask, QString& exceptionstr) {
  return s::Creation(Http().CreateTaskReferences(aTask), exceptionstr, "ID");
}

qint64 TApi::CreateTaskResource(rTask& aTask, QString& exceptionstr) {
  return s::Creation(Http().CreateTaskResource(aTask), exceptionstr, "ID");
}

// The reply member that holds the outcome depends on the request: "updateResult" for the updates,
// "deleteResult" for the two deletions and "Result" for the excellent mark. A wrong name here
// would look for an outcome the reply does not carry.
bool TApi::UpdateTaskPackage(rTask& aTask, QString& exceptionstr) {
  return s::Action(Http().UpdateTaskPackage(aTask), exceptionstr, "updateResult");
}

bool TApi::UpdateTaskPreparing(rTask& aTask, QString& exceptionstr) {
  return s::Action(Http().UpdateTaskPreparing(aTask), exceptionstr, "updateResult");
}

bool TApi::UpdateTaskReferences(rTask& aTask, QString& exceptionstr) {
  return s::Action(Http().UpdateTaskReferences(aTask), exceptionstr, "updateResult");
}

bool TApi::UpdateTaskResource(rTask& aTask, QString& exceptionstr) {
  return s::Action(Http().UpdateTaskResource(aTask), exceptionstr, "updateResult");
}

bool TApi::UpdateTaskState(qint64 taskID, int state, QString& exceptionstr) {
  return s::Action(Http().UpdateTaskState(taskID, state), exceptionstr, "updateResult");
}

bool TApi::UpdateResourceID(rTask& aTask, QString& exceptionstr) {
  return s::Action(Http().UpdateResourceID(aTask), exceptionstr, "updateResult");
}

bool TApi::DeleteTaskContent(rTask& aTask, QString& exceptionstr) {
  return s::Action(Http().DeleteTaskContent(aTask), exceptionstr, "deleteResult");
}

bool TApi::DeleteTaskListContent(rTaskListDeleteParam& adeleteParam, QString& exceptionstr) {
  return s::Action(Http().DeleteTaskListContent(adeleteParam), exceptionstr, "deleteResult");
}

bool TApi::PackageChoiceStatusChange(const rPackageChoiceStatus& aPackageChoiceStatus,
                                     QString& exceptionstr) {
  return s::Action(Http().PackageChoiceStatusChange(aPackageChoiceStatus), exceptionstr, "Result");
}

// The return value is the server's own "Result", not merely whether the reply could be read. False
// therefore means either a failed call or a refused score.
bool TApi::PublishResourceGrading(qint64 PackageID, qint64 PublishUserID, qint64 Grade, double& SourceScore,
                                  QString& exceptionstr) {
  // Starts as false because the handler below may not get as far as setting it.
  bool result = false;
  s::Read(Http().PublishResourceGrading(PackageID, PublishUserID, Grade), exceptionstr, [&](const Json& r) {
    // Both members are checked before either is used, so a reply lacking one of them leaves
    // SourceScore as the caller had it.
    if (!s::IsValue(r, "Score") || !s::IsValue(r, "Result")) return false;
    // Stored before "Result" is looked at: a reply with Score 4.5 and Result false sets
    // SourceScore to 4.5 and still makes the method return false.
    SourceScore = qjson::Float(r, "Score");
    result = qjson::Bool(r, "Result");
    return true;
  });
  return result;
}

}  // namespace UApiIntf_Ruv
