#pragma once
// The per-user settings that travel with the signed-in teacher: "User.ini" in the program folder,
// kept in step with the settings text that the lesson-preparation server holds per user. They
// fill and save the per-user fields of the configuration object.
//
// [CreateTask] TaskParam    the new-task dialog's remembered choices, one per line, under the
//                           string cipher with the account-name key
// [Task] ContentViewStyle   the view style of content trees
// [User] PrevLoginTime      uploaded: this sign-in's time; downloaded: the previous one
//
// Keys that other versions write stay in the file and travel with it.
#include <QString>

class TIniOptions;

inline constexpr const char* kUserIniName = "User.ini";
inline const QString kUpdateUserConfigFailed = QStringLiteral("保存用户个人设置信息失败！");

// Once per sign-in: the server's text becomes "User.ini" and the three fields. A failed request or
// an empty text leaves no "User.ini" and the fields at their defaults, without a message: the
// settings of the account signed in before never carry over.
void GetRuvUserConfig(TIniOptions& options, qint64 UserID);

// Writes the fields into "User.ini" and uploads the whole file for the signed-in user; on failure
// the error box "保存用户个人设置信息失败！" with the reason, and false. When this sign-in's download
// of the user's settings failed, nothing is uploaded (false, logged): the server's copy stays. UserID is not
// sent: the settings always belong to the signed-in user.
bool UpdateRuvUserConfig(TIniOptions& options, qint64 UserID);
