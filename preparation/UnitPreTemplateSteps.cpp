/*
 * Carries out template operations against RuvApi and the signed-in user in CurUserInfo, showing
 * messages for failed loads and for deletions. Deleting runs as a chain of early returns, so the
 * server is reached only with at least one permitted ID and a confirmed question. Range editing
 * copies rows from a list widget into a modal dialog and hands back the edited copy, leaving the
 * widget to the caller.
 */
#include "UnitPreTemplateSteps.h"

#include <QDateTime>
#include <QTreeWidget>

#include "UApiIntf.h"
#include "UApiIntf_Ruv.h"
#include "UnitFunctionsUi.h"

namespace templatesteps {

namespace {

const QString kCreatorOnly = QStringLiteral("需要创建者本人才可删除！");

// '"' + the names joined by "," + '"' + "需要创建者本人才可删除！"
QString CreatorOnlyNote(const QStringList& names) {
  return QStringLiteral("\"") + names.join(QLatin1Char(',')) + QStringLiteral("\"") + kCreatorOnly;
}

}  // namespace

QString Now() {
  return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString WithReason(const QString& head, const QString& error) {
  return head + QStringLiteral("\r\r错误信息：") + error;
}

bool LoadTemplateList(const rTemplateType& query, rTempList& list) {
  // Loading goes into a local list first, so whatever a failed call leaves in it never reaches the
  // caller's list.
  rTempList loaded;
  QString error;
  if (!RuvApi.GetTemplateList(query, loaded, error)) {
    MsgError(WithReason(QStringLiteral("获取模板列表失败！"), error));
    return false;
  }
  list = loaded;
  return true;
}

rTemplate NewTemplateRecord(int templateType, const QString& name, const lTemplateContent& content) {
  rTemplate t;
  t.TeacherID = CurUserInfo.ID;
  t.UserName = CurUserInfo.Name;
  t.Name = name;
  t.TemplateType = templateType;
  // Both times come from one Now() call, so a new record starts with them equal.
  t.CreateTime = t.LastTime = Now();
  t.TemplateContent = content;
  t.ShareRange = 0;
  t.RangeList = {rTemplateRange{0, 0, 0, 0}};
  return t;
}

void DeleteTickedTemplates(const QList<TTickedTemplate>& ticked, const TDeleteTexts& texts,
                           const std::function<void()>& afterDelete) {
  QStringList creatorOnly, ids;
  for (const TTickedTemplate& t : ticked) {
    if (t.CreatorOnly)
      creatorOnly << t.Name;
    else
      ids << QString::number(t.ID);
  }
  if (ticked.isEmpty()) {
    MsgInfo(texts.NoneTicked);
    return;
  }
  // Something was ticked but nothing may be deleted, so the names are reported without asking the
  // question. Testing this before the empty selection would show the wrong message.
  if (ids.isEmpty()) {
    MsgInfo(texts.Failed + QStringLiteral("\r\r") + CreatorOnlyNote(creatorOnly));
    return;
  }
  if (!MsgOkCancel(texts.Question)) return;
  rTemplateList list;
  // IDs 5 and 9 become "(5,9)". The early return above keeps this from ever being "()".
  list.IDList = QStringLiteral("(") + ids.join(QLatin1Char(',')) + QStringLiteral(")");
  QString error;
  if (!RuvApi.DeleteTemplateList(list, error)) {
    MsgError(WithReason(texts.ServerFailed, error));
    return;
  }
  if (afterDelete) afterDelete();
  QString report = QString::number(ids.size()) + texts.Deleted;
  if (!creatorOnly.isEmpty()) report += QStringLiteral("\r\r") + CreatorOnlyNote(creatorOnly);
  MsgInfo(report);
}

bool UpdateTemplateShare(qint64 id, bool share, QString& error) {
  rTemplate record;
  record.ID = id;
  // Department 0 ends the sharing; the record otherwise carries only the ID set above.
  record.ShareDeptID = share ? CurUserInfo.Department.ID : 0;
  return RuvApi.UpdateTemplateShareRange(record, error);
}

QList<TRangeRow> RangeRows(const QTreeWidget* list) {
  QList<TRangeRow> rows;
  for (int i = 0; i < list->topLevelItemCount(); ++i) rows << RangeRowAt(list->topLevelItem(i));
  return rows;
}

void ShowRangeRows(QTreeWidget* list, const QList<TRangeRow>& rows) {
  list->clear();
  for (const TRangeRow& r : rows) AddRangeRow(list, r);
}

std::optional<QList<TRangeRow>> EditRanges(QWidget* parent, const QTreeWidget* shown) {
  if (!frmSetupTemplateRange) frmSetupTemplateRange = new TfrmSetupTemplateRange(parent);
  frmSetupTemplateRange->SetRows(RangeRows(shown));
  const bool ok = frmSetupTemplateRange->exec() == QDialog::Accepted;
  // The rows must be copied before the dialog is deleted. The pointer is tested again because the
  // dialog may have been destroyed while exec ran its event loop.
  const QList<TRangeRow> chosen = frmSetupTemplateRange ? frmSetupTemplateRange->Rows() : QList<TRangeRow>();
  delete frmSetupTemplateRange.data();
  // A cancelled dialog yields nullopt, which callers must tell apart from an accepted but empty
  // list.
  if (!ok) return std::nullopt;
  return chosen;
}

}  // namespace templatesteps
