// Task records and task content: the whole content of a task, one task's record and one
// resource node.
#include "UApiIntf_Ruv.h"

namespace UApiHttp_Ruv {

QString THttpObj::GetTaskContent(qint64 taskID, qint64 UserID) {
  return Post("Task/GetTaskContent", TBody().Num("taskID", taskID).Num("UserID", UserID));
}

QString THttpObj::GetTaskDetail(qint64 taskID) {
  return Post("Task/GetTaskDetail", TBody().Num("taskID", taskID));
}

// "TaskID" with a capital T, unlike the two above.
QString THttpObj::GetResourceDetailByTaskID(qint64 TaskID) {
  return Post("Task/GetResourceDetailByTaskID", TBody().Num("TaskID", TaskID));
}

}  // namespace UApiHttp_Ruv

namespace UApiIntf_Ruv {

using apifields::ReadList;
using apifields::ReadRecord;
namespace m = taskmembers;

void ReadTaskContent(const Json& r, rTaskInfo& info) {
  ReadList(r, "TaskList", info.TaskList, {&m::Common, &m::Package});
  ReadList(r, "PreparingList", info.PreparingList, {&m::Common});
  ReadList(r, "ResourceList", info.ResourceList, {&m::Common, &m::Resource});
  ReadList(r, "ReferencesList", info.ReferencesList, {&m::Common, &m::Link});
}

bool TApi::GetTaskContent(qint64 taskID, qint64 UserID, rTaskInfo& aTaskInfo, QString& exceptionstr) {
  // The reply text is kept before any check: the package export writes it out as it came.
  aTaskInfo.JsonStr = Http().GetTaskContent(taskID, UserID);
  return Read(aTaskInfo.JsonStr, exceptionstr, [&](const Json& r) { ReadTaskContent(r, aTaskInfo); });
}

bool TApi::GetPacksContent(qint64 taskID, qint64 UserID, rTaskInfo& aTaskInfo, QString& jsonStr,
                           QString& exceptionstr) {
  aTaskInfo.JsonStr = Http().GetTaskContent(taskID, UserID);
  jsonStr = aTaskInfo.JsonStr;
  return Read(aTaskInfo.JsonStr, exceptionstr, [&](const Json& r) { ReadTaskContent(r, aTaskInfo); });
}

bool TApi::GetTaskDetail(qint64 taskID, rTask& data, QString& exceptionstr) {
  return Read(Http().GetTaskDetail(taskID), exceptionstr, [&](const Json& r) {
    ReadRecord(r, "task", data, {&m::Common, &m::Package, &m::Statistics});
  });
}

bool TApi::GetResourceDetailByTaskID(qint64 TaskID, rTask& data, QString& exceptionstr) {
  return Read(Http().GetResourceDetailByTaskID(TaskID), exceptionstr, [&](const Json& r) {
    ReadRecord(r, "resource", data, {&m::Common, &m::Resource});
  });
}

}  // namespace UApiIntf_Ruv
