/*
 * Defines the program-wide request addresses and the record of the loaded task, fills in new task
 * nodes, and pairs member names of the web API with the fields of rTask. The pairs are split into
 * groups, so that a request or reply can use just those that suit its kind of node.
 */
#include "CommonIntf_Ruv.h"

#include "CommonIntf.h"

QString RuvApiUrl;
QString UserPortalUrl;

rTaskInfo CurTaskInfo;

// CurUserInfo must already hold the signed-in user, whose ID becomes both Creater and Master.
// NewOwnTaskNode(12, 2, 3) gives an enabled folder under node 12 with LevelSeq 3; its ID stays 0
// and its names stay empty for the caller to fill.
rTask NewOwnTaskNode(qint64 parentId, int kind, int levelSeq) {
  rTask t;
  t.ParentID = parentId;
  t.ResourceKind = kind;
  t.LevelSeq = levelSeq;
  t.Enabled = 1;
  t.Creater = CurUserInfo.ID;
  t.Master = CurUserInfo.ID;
  t.UsingPhase = 0;
  t.TemplateID = 0;
  return t;
}

// ---- Tasks and task content ----

namespace taskmembers {

// DeptName and TaskState of rTask are in none of these groups, so no list here carries them.
const apifields::TFields<rTask> Common = {
    {"ID", &rTask::ID},
    {"ParentID", &rTask::ParentID},
    {"PreparingName", &rTask::PreparingName},
    {"PreparingComm", &rTask::PreparingComm},
    {"Creater", &rTask::Creater},
    {"CreaterName", &rTask::CreaterName},
    {"Master", &rTask::Master},
    {"MasterName", &rTask::MasterName},
    {"ResourceKind", &rTask::ResourceKind},
    {"UsingPhase", &rTask::UsingPhase},
    {"CreateTime", &rTask::CreateTime},
    {"CommitTime", &rTask::CommitTime},
    {"LevelSeq", &rTask::LevelSeq},
    {"Enabled", &rTask::Enabled},
};

const apifields::TFields<rTask> Package = {
    {"Subject", &rTask::Subject},
    {"SubjectName", &rTask::SubjectName},
    {"Grade", &rTask::Grade},
    {"GradeName", &rTask::GradeName},
    {"Chapters", &rTask::Chapters},
    {"ChaptersName", &rTask::ChaptersName},
    {"PackType", &rTask::PackType},
    {"ClassHour", &rTask::ClassHour},
    {"SharedScope", &rTask::SharedScope},
    {"PreparClass", &rTask::PreparClass},
    {"ClassTypes", &rTask::ClassTypes},
    {"CurrencyID", &rTask::CurrencyID},
    {"ResourceCost", &rTask::ResourceCost},
    {"VerifyState", &rTask::VerifyState},
    {"TemplateID", &rTask::TemplateID},
};

// TemplateID is in Package too, so joining both groups would list it twice.
const apifields::TFields<rTask> Resource = {
    {"CreateMethod", &rTask::CreateMethod},
    {"TemplateID", &rTask::TemplateID},
    {"SOURCEID", &rTask::SOURCEID},
};

const apifields::TFields<rTask> Link = {{"RefURL", &rTask::RefURL}};

const apifields::TFields<rTask> Statistics = {
    {"Pageviews", &rTask::Pageviews},     {"Comments", &rTask::Comments},
    {"Collections", &rTask::Collections}, {"Score", &rTask::Score},
    {"IsChoiced", &rTask::IsChoiced},     {"StartShareScope", &rTask::StartShareScope},
};

}  // namespace taskmembers
