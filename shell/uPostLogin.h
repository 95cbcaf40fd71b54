#pragma once
// What the login button does after the page change: the resource-platform sign-in, the checks
// and forced dialogs of an incomplete account, the user's lesson-preparation record, settings and
// dictionaries, the catalogue and favourites refresh, and the entry into the portal. Everything
// runs on the user-interface thread; the check points between the steps let the cancel button in.
#include <QByteArray>
#include <QString>

class TfrmLogin;

namespace uPostLogin {
inline const QString kLoadingRuvUser = QStringLiteral("正在获取备授课用户信息...");
inline const QString kRuvUserFailed = QStringLiteral("获取备授课用户信息失败！\r\r错误信息：");
inline const QString kLoadingUserConfig = QStringLiteral("正在获取用户个人设置信息...");
inline const QString kCheckingCatalog = QStringLiteral("正在检查编目更新状态...");
inline const QString kUpdatingCatalog = QStringLiteral("正在更新编目信息...");
inline const QString kLoadingFavorites = QStringLiteral("正在获取个人收藏信息...");
inline const QString kFavoritesFailed = QStringLiteral("获取个人收藏信息错误...");
inline const QString kQueryingUser = QStringLiteral("正在查询个人信息...");
inline const QString kLoadingBaseData = QStringLiteral("正在加载基础数据...");
inline const QString kEntering = QStringLiteral("正在进入系统...");
inline const QString kSystemParams = QStringLiteral("正在获取系统参数...");
inline const QString kLessonTypes = QStringLiteral("正在获取课程类型信息...");
inline const QString kPress = QStringLiteral("正在更新出版社信息...");
inline const QString kSubjects = QStringLiteral("正在更新学科信息...");
inline const QString kGrades = QStringLiteral("正在更新年级信息...");
inline const QString kTeacherInfo = QStringLiteral("正在更新教授年级学科信息...");
inline const QString kCheckingBooks = QStringLiteral("正在检查教材、章节更新状态...");
inline const QString kUpdatingBooks = QStringLiteral("正在更新教材信息...");
inline const QString kUpdatingChapters = QStringLiteral("正在更新章节信息...");
inline const QString kOrganisations = QStringLiteral("正在更新组织机构信息...");
inline const QString kUserDepts = QStringLiteral("正在获取用户所属组织信息...");
inline const QString kQueryUpdateTimeFailed = QStringLiteral("查询更新时间信息失败！\r\r错误信息：");
inline const QString kSaveUpdateTimeFailed = QStringLiteral("保存更新时间信息失败！\r\r错误信息：");
// Shown where the sign-in used to stop silently on its progress page.
inline const QString kQuestionsFailed = QStringLiteral("获取密保问题列表失败！\r\r错误信息：");
inline const QString kBooksKind = QStringLiteral("教材");
inline const QString kChaptersKind = QStringLiteral("章节");
inline const QString kBooksTable = QStringLiteral("ta_ruv_books");
inline const QString kChaptersTable = QStringLiteral("ta_ruv_chapter");
inline const QString kSsoResultField = QStringLiteral("QuorinResult");
inline const QString kSsoSucceed = QStringLiteral("Succeed");
// The organisation tree of the dictionaries hangs under this department.
inline constexpr qint64 kOrgRootDept = 100;
}  // namespace uPostLogin

// The login button's work after the page change and slide (the login window has already checked
// the input and shows its signing-in page with only the cancel button).
void RunPostLoginSequence(TfrmLogin& w);

// The steps, callable alone for the windows that repeat one of them.
bool LoadRuvUserInfo(TfrmLogin& w, qint64 userId);
// False when the user cancelled at one of its check points.
bool SyncBaseData(TfrmLogin& w);
bool CheckTextbookUpdates(TfrmLogin& w);
void SaveUpdateTime(const QString& kind);
void PostSsoResult();

// The three forced dialogs: true when they closed with OK.
bool ShowChangeUserNameDialog();
bool ShowQuestionGuide();
bool ShowUserInfoGuide();

// The body of the single-sign-on result post: one form line "QuorinResult=" + token + "〖〗" +
// the word "Succeed" under the start-up key, its value encoded for a form.
QByteArray SsoResultForm(const QString& token, const QString& startupKey);
