#include "uPostLogin.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QUrl>

#include "CommonIntf.h"
#include "CommonIntfUi.h"
#include "CommonIntf_Ruv.h"
#include "QovHttp.h"
#include "QovKeys.h"
#include "QovTransport.h"
#include "QuorinCryptUit.h"
#include "UApiIntf.h"
#include "UApiIntf_Ruv.h"
#include "UBaseData.h"
#include "UGuideFrm.h"
#include "UUserInfoGuid.h"
#include "UnitFunctions.h"
#include "UnitFunctionsUi.h"
#include "iniconfig.h"
#include "iniconfig_Ruv.h"
#include "uChangeUserName.h"
#include "uDataModule.h"
#include "uLogin.h"
#include "uPicButton.h"
#include "uShellGlobals.h"
#include "uShowText.h"
#include "uSite.h"
#include "uVars.h"

using namespace uPostLogin;

namespace {

void Hint(TfrmLogin& w, const QString& text) {
  w.lbl_LoginingHint->setText(text);
  w.lbl_LoginingHint->repaint();
}

// Pending messages first, then the cancel: a cancelled sign-in never counts as entered, also for
// a single sign-on, whose cancel finds no login key to sign out with.
bool CheckPoint(TfrmLogin& w) {
  QCoreApplication::processEvents();
  if (!w.CancelLogin) return true;
  CurLoginInfo.loginFlag = false;
  // A cancel clicked while a request was waiting found no key yet; the key that came back
  // afterwards must not leave a session open on the server.
  if (!ResApi.LoginKey.trimmed().isEmpty()) ResApi.loginout();
  return false;
}

QString ImagesDir() {
  return AppDir + QStringLiteral("Images/");
}

void BackToLoginPage(TfrmLogin& w) {
  w.Notebook_Login->setCurrentWidget(w.Page_Login);
  w.Notebook_Login->show();
  if (w.imgLogin) w.imgLogin->hide();
  w.btn_CancelLogin->hide();
  w.btn_Login->show();
  w.btn_Cancel->show();
  w.btn_Setup->setVisible(QFile::exists(ImagesDir() + QStringLiteral("Btn_Setup0.png")) &&
                          QFile::exists(ImagesDir() + QStringLiteral("Btn_Setup1.png")));
}

// The sign-in is given up the way the cancel button gives it up: slide back, sign out.
void CancelSignIn(TfrmLogin& w) {
  w.btn_CancelLogin->click();
  CurLoginInfo.loginFlag = false;
}

void ShowUserPicture(TfrmLogin& w) {
  if (CurUserInfo.Icon.trimmed().isEmpty()) return;
  QImage img;
  if (!img.loadFromData(QByteArray::fromBase64(CurUserInfo.Icon.toLatin1()))) return;
  const QPixmap pic = QPixmap::fromImage(img);
  w.img_UserIcon->setPixmap(pic);
  w.img_UserIcon2->setPixmap(pic);
}

void Enter(TfrmLogin& w) {
  if (!CheckPoint(w)) return;
  Hint(w, kLoadingBaseData);
  LoadBaseData();
  if (!CheckPoint(w)) return;
  Hint(w, kEntering);
  DelayWithMessages(500);
  if (!CheckPoint(w)) return;
  w.hide();
  w.Notebook_Login->setCurrentWidget(w.Page_Login);
  w.SetAntiFreeze(false);
  if (frmSite) {
    frmSite->bShow = true;
    frmSite->show();
  } else if (TfrmLogin::EnterSystemHook) {
    TfrmLogin::EnterSystemHook();
  }
  if (SingleSignOn) PostSsoResult();
  w.accept();
}

// The end of the gate's branches A and C once their dialogs said OK.
void EnterAfterGuide(TfrmLogin& w) {
  ShowUserPicture(w);
  w.SaveLoginAccount();
  CurLoginInfo.loginFlag = true;
  if (IniOptions) IniOptions->SaveToFile(AppDir + QStringLiteral("Qov_Ruv.ini"));
  Enter(w);
}

// A refused forced dialog: no sign-in, the login window closes with Cancel.
void CloseWithoutSignIn(TfrmLogin& w) {
  CurLoginInfo.loginFlag = false;
  // The program ends here: the session the sign-in opened must not stay open on the server.
  if (!ResApi.LoginKey.trimmed().isEmpty()) ResApi.loginout();
  w.SetAntiFreeze(false);
  w.reject();
}

bool SameName(const QString& a, const QString& b) {
  return a.compare(b, Qt::CaseInsensitive) == 0;
}

}  // namespace

bool LoadRuvUserInfo(TfrmLogin& w, qint64 userId) {
  Hint(w, kLoadingRuvUser);
  QString reason;
  if (!RuvApi.GetRuvUserInfo(userId, CurRuvUser, reason)) {
    MsgError(kRuvUserFailed + reason);
    return false;
  }
  SetShellUserPower(CurRuvUser.UserPower);
  return true;
}

bool SyncBaseData(TfrmLogin& w) {
  struct TStep {
    const QString& hint;
    void (*call)();
  };
  static const TStep steps[] = {
      {kSystemParams, [] { LoadSystemParamList(); }},
      {kLessonTypes, [] { LoadLessonTypeList(QString()); }},
      {kPress, [] { DownloadPressList(PressList, true); }},
      {kSubjects, [] { DownloadSubjectList(SubjectList, true); }},
      {kGrades, [] { DownloadGradeList(GradeList, true); }},
      {kTeacherInfo, [] { DownloadTeacherInfoList(CurUserInfo.ID, CurRuvUser.TeacherList, true); }},
  };
  for (const TStep& s : steps) {
    if (!CheckPoint(w)) return false;
    Hint(w, s.hint);
    s.call();
  }
  if (!CheckPoint(w)) return false;
  Hint(w, kCheckingBooks);
  if (CheckTextbookUpdates(w)) {
    if (w.NeedUpdate_Books) {
      if (!CheckPoint(w)) return false;
      Hint(w, kUpdatingBooks);
      if (DownloadBooksList(BooksList, true)) SaveUpdateTime(kBooksKind);
    }
    if (w.NeedUpdate_Chapters) {
      if (!CheckPoint(w)) return false;
      Hint(w, kUpdatingChapters);
      if (DownloadChapterList(0, ChapterList, true)) SaveUpdateTime(kChaptersKind);
    }
  }
  if (!CheckPoint(w)) return false;
  Hint(w, kOrganisations);
  DownloadCityCountySchoolList(kOrgRootDept, OrgList, true);
  if (!CheckPoint(w)) return false;
  Hint(w, kUserDepts);
  LoadUserDepts(CurRuvUser.UserID, CurRuvUser.UserDepts);
  return true;
}

bool CheckTextbookUpdates(TfrmLogin& w) {
  w.NeedUpdate_Books = false;
  w.NeedUpdate_Chapters = false;
  QString reason;
  if (!RuvApi.GetUpdatetime(UpdateTimeList, reason)) return false;
  const QString format = QStringLiteral("yyyy-MM-dd hh:mm:ss");
  bool result = false;
  for (const rUpdateHistory& e : UpdateTimeList) {
    try {
      if (!DataModuleMain || !DataModuleMain->Connected()) throw EDatabaseError(0, kNoLocalDatabase);
      TQuery q;
      DataModuleMain->QuerySQL(q,
                               QStringLiteral("select LastTime from UpdateHistory where TableName = :name"),
                               {{QStringLiteral("name"), e.TableName}});
      const QDateTime server = QDateTime::fromString(e.LastTime.trimmed(), format);
      if (!server.isValid()) throw EDatabaseError(0, QStringLiteral("“%1”不是有效的时间。").arg(e.LastTime));
      bool newer = q.Eof();
      if (!newer) {
        const QString localText = q.FieldByName(QStringLiteral("LastTime")).AsString();
        const QDateTime local = QDateTime::fromString(localText.trimmed(), format);
        if (!local.isValid()) throw EDatabaseError(0, QStringLiteral("“%1”不是有效的时间。").arg(localText));
        newer = server > local;
      }
      if (newer) {
        if (e.TableName == kBooksTable) w.NeedUpdate_Books = true;
        if (e.TableName == kChaptersTable) w.NeedUpdate_Chapters = true;
        result = true;
      }
    } catch (const EDatabaseError& ex) {
      MsgError(kQueryUpdateTimeFailed + ex.Message());
    }
  }
  return result;
}

void SaveUpdateTime(const QString& kind) {
  const QString table = kind == kBooksKind ? kBooksTable : kChaptersTable;
  QString time;
  for (const rUpdateHistory& e : UpdateTimeList)
    if (SameName(e.TableName, table)) {
      time = e.LastTime;
      break;
    }
  try {
    if (!DataModuleMain || !DataModuleMain->Connected()) throw EDatabaseError(0, kNoLocalDatabase);
    const TSqlParams name{{QStringLiteral("name"), table}};
    DataModuleMain->BeginTrans();
    try {
      DataModuleMain->ExecuteSQL(QStringLiteral("delete from UpdateHistory where TableName = :name"), name);
      DataModuleMain->CommitTrans();
    } catch (...) {
      DataModuleMain->RollbackTrans();
      throw;
    }
    DataModuleMain->BeginTrans();
    try {
      DataModuleMain->ExecuteSQL(
          QStringLiteral("insert into UpdateHistory (TableName, LastTime) values (:name, :time)"),
          {{QStringLiteral("name"), table}, {QStringLiteral("time"), time}});
      DataModuleMain->CommitTrans();
    } catch (...) {
      DataModuleMain->RollbackTrans();
      throw;
    }
  } catch (const EDatabaseError& ex) {
    MsgError(kSaveUpdateTimeFailed + ex.Message());
  }
}

QByteArray SsoResultForm(const QString& token, const QString& startupKey) {
  const QString value = token + QStringLiteral("\u3016\u3017") + EncryptStr(kSsoSucceed, startupKey);
  return kSsoResultField.toLatin1() + '=' + QUrl::toPercentEncoding(value);
}

void PostSsoResult() {
  qovhttp::TRequest r;
  r.url = ParamResultUrl;
  r.body = SsoResultForm(ParamToken, QovKeys().StartupKey);
  r.contentType = QByteArrayLiteral("application/x-www-form-urlencoded");
  r.headers = {
      {QByteArrayLiteral("Accept"), QByteArrayLiteral("text/html, */*")},
      {QByteArrayLiteral("User-Agent"), QByteArrayLiteral("Mozilla/3.0 (compatible; Indy Library)")}};
  r.readTimeoutMs = qovtransport::ReadTimeoutMs();
  // The portal's answer is not examined: the user is already in.
  qovhttp::Post(r);
}

bool ShowChangeUserNameDialog() {
  TfrmChangeUserName dlg;
  AttachToOpener(&dlg, frmLogin);
  return dlg.exec() == QDialog::Accepted;
}

bool ShowQuestionGuide() {
  TGuideFrm dlg;
  AttachToOpener(&dlg, frmLogin);
  return dlg.exec() == QDialog::Accepted;
}

bool ShowUserInfoGuide() {
  TUserInfoFormGuid dlg;
  AttachToOpener(&dlg, frmLogin);
  return dlg.exec() == QDialog::Accepted;
}

void RunPostLoginSequence(TfrmLogin& w) {
  CurLoginInfo.UserName = w.cbb_UserAccount->text();
  CurLoginInfo.Userpwd = EncryptStr(w.edt_UserPassword->text());
  if (!CheckPoint(w)) return;
  w.SetAntiFreeze(true);

  QString reason;
  if (!ResApi.login(CurLoginInfo.UserName, CurLoginInfo.Userpwd, reason)) {
    CurLoginInfo.loginFlag = false;
    w.SetAntiFreeze(false);
    if (w.CancelLogin) return;
    // A reply that could not be read leaves no reason: the user still learns what went wrong.
    MsgInfo(reason.isEmpty() ? UApiIntf::kBadReplyMessage : reason);
    BackToLoginPage(w);
    return;
  }
  // A cancel clicked while the sign-in call was waiting must stop here, before the rename dialog
  // and the question requests; the check point also signs the new session out.
  if (!CheckPoint(w)) return;
  if (!CurUserInfo.RealName.trimmed().isEmpty()) w.lbl_UserAccount->setText(CurUserInfo.RealName);
  ShowUserPicture(w);
  CurUserInfo.Password = CurLoginInfo.Userpwd;
  CurUserInfo.KeepPasswod = w.chk_KeepPassword->isChecked();
  CurUserInfo.AutoLogin = w.chk_AutoLogin->isChecked();

  // An account named by a resident identity number must take another name first.
  QString idProblem;
  CheckIdCardNumber(CurUserInfo.Name, idProblem);
  if (idProblem.isEmpty()) {
    const QString oldName = CurUserInfo.Name;
    if (!ShowChangeUserNameDialog()) {
      CloseWithoutSignIn(w);
      return;
    }
    w.cbb_UserAccount->setText(CurUserInfo.Name);
    w.SaveLoginAccount();
    // The remembered row of the old name would offer an account that no longer exists.
    if (!SameName(oldName, CurUserInfo.Name)) w.DeleteLoginAccount(oldName);
    if (!SingleSignOn) {
      ResApi.loginout();
      if (!ResApi.login(CurLoginInfo.UserName, CurLoginInfo.Userpwd, reason)) {
        CancelSignIn(w);
        return;
      }
      CurUserInfo.Password = CurLoginInfo.Userpwd;
      CurUserInfo.KeepPasswod = w.chk_KeepPassword->isChecked();
      CurUserInfo.AutoLogin = w.chk_AutoLogin->isChecked();
    }
  }

  ResApi.ClearLocalQuestion();
  TUserQuestion catalogue;
  if (!ResApi.QueryAllQuestion(catalogue, reason)) {
    // Without the catalogue the question set-up cannot run; waiting on the progress page would
    // leave the user with nothing but the cancel button and no word why.
    MsgInfo(kQuestionsFailed + reason);
    CancelSignIn(w);
    return;
  }
  TUserQuestion questions;
  if (!ResApi.GetUserQuestion(CurLoginInfo.UserName, questions, reason)) {
    MsgInfo(reason);
    CancelSignIn(w);
    w.cbb_UserAccount->setFocus();
    return;
  }

  if (!CheckPoint(w)) return;
  if (!LoadRuvUserInfo(w, CurUserInfo.ID)) {
    // The box has said why; the window goes back to its input page instead of waiting.
    CancelSignIn(w);
    return;
  }
  if (!CheckPoint(w)) return;
  Hint(w, kLoadingUserConfig);
  if (IniOptions) GetRuvUserConfig(*IniOptions, CurUserInfo.ID);
  if (!CheckPoint(w)) return;
  if (!SyncBaseData(w)) return;

  if (!CheckPoint(w)) return;
  Hint(w, kCheckingCatalog);
  QString lastUpdate;
  if (ResApi.QueryCatalogLastUpdateTime(lastUpdate, reason) && IniOptions &&
      lastUpdate != IniOptions->iLastUpdateTime) {
    // The refresh replaces the local catalogue in one transaction; emptying it first would lose the
    // old catalogue whenever the download fails.
    Hint(w, kUpdatingCatalog);
    if (ResApi.QueryAllCatalog(reason)) {
      IniOptions->iLastUpdateTime = lastUpdate;
      IniOptions->SaveConfig();
    }
  }
  if (!CheckPoint(w)) return;
  Hint(w, kLoadingFavorites);
  if (!ResApi.UpdateFavoriteResource(reason)) Hint(w, kFavoritesFailed);
  if (!CheckPoint(w)) return;
  Hint(w, kQueryingUser);

  if (questions.size() != 3) {
    w.SaveLoginAccount();
    if (ShowQuestionGuide() && ShowUserInfoGuide()) {
      EnterAfterGuide(w);
    } else {
      CloseWithoutSignIn(w);
    }
    return;
  }
  const bool contactsComplete = !CurUserInfo.Mobile.trimmed().isEmpty() &&
                                !CurUserInfo.QQ.trimmed().isEmpty() && !CurUserInfo.Mail.trimmed().isEmpty();
  w.SaveLoginAccount();
  if (contactsComplete) {
    CurLoginInfo.loginFlag = true;
    Enter(w);
    return;
  }
  if (ShowUserInfoGuide()) {
    EnterAfterGuide(w);
  } else {
    CloseWithoutSignIn(w);
  }
}
