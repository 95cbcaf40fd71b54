#include "CommonIntf.h"

TUserInfo CurUserInfo;
TLoginInfo CurLoginInfo;
TInt64s FavoriteResourceIDs;
QString AppPath;
TSystemSet SystemSet;
TSysinfo SysInfo;
QString ResApiUrl;
QString ResUserUrl;
QString ResFileUrl;

QString ParamAccount;
qint64 ParamUserID = -1;
QString ParamToken;
QString ParamResultUrl;
QString ParamServer;
QString ParamPort;
QString ParamSvrIP;
QString ParamSvrPort;
