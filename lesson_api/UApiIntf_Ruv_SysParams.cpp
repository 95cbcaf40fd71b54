// The server's system parameters (switches and values for the whole installation) and the times
// at which its tables last changed.
#include "UApiIntf_Ruv_Strict.h"

namespace {

using apifields::TBody;
using apifields::TFields;
using qjson::Json;

const TFields<rSystemParam> kParam = {
    {"Param", &rSystemParam::Param},
    {"Value", &rSystemParam::Value},
    {"Readme", &rSystemParam::Readme},
};

const TFields<rUpdateHistory> kUpdate = {
    {"TableName", &rUpdateHistory::TableName},
    {"LastTime", &rUpdateHistory::LastTime},
};

}  // namespace

namespace UApiHttp_Ruv {

QString THttpObj::GetSystemParamList() {
  return Post("Template/GetSystemParamList", TBody::Empty());
}

// Always the whole list: one changed parameter is sent together with all the others.
QString THttpObj::UpdateSystemParam(const lSystemParam& alSystemParam) {
  Json arr = Json::array();
  for (const rSystemParam& p : alSystemParam) {
    Json e = Json::object();
    e["Param"] = qjson::Str(p.Param);
    e["Value"] = qjson::Str(p.Value);
    e["Readme"] = qjson::Str(p.Readme);
    arr.push_back(std::move(e));
  }
  return Post("Template/UpdateSystemParam", TBody().Value("ParamList", std::move(arr)));
}

QString THttpObj::GetUpdatetime() {
  return Post("Template/GetUpdatetime", TBody::Empty());
}

}  // namespace UApiHttp_Ruv

namespace UApiIntf_Ruv {

using namespace strict;

bool TApi::GetSystemParamList(lSystemParam& data, QString& exceptionstr) {
  return ReadListOf(Http().GetSystemParamList(), exceptionstr, "ParamList", data, {&kParam});
}

bool TApi::UpdateSystemParam(lSystemParam& alSystemParam, QString& exceptionstr) {
  return strict::Action(Http().UpdateSystemParam(alSystemParam), exceptionstr, "updateResult");
}

bool TApi::GetUpdatetime(lUpdateHistory& data, QString& exceptionstr) {
  return ReadListOf(Http().GetUpdatetime(), exceptionstr, "UpdateTimeList", data, {&kUpdate});
}

}  // namespace UApiIntf_Ruv
