#pragma once
// The steps the lesson-plan template window and the package template window take alike: the list
// load, a new template's record, deleting the ticked templates with the creator-only rule, the
// share update and the range dialog round trip. Each window keeps its own texts and its own list.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "CommonIntf_Ruv.h"
#include "UnitSetupTemplateRange.h"

class QTreeWidget;
class QWidget;

namespace templatesteps {

// "yyyy-MM-dd HH:mm:ss" of now, as templates carry their times.
QString Now();
// head + "\r\r错误信息：" + the server's text.
QString WithReason(const QString& head, const QString& error);

// The query's templates into list; false (with "获取模板列表失败！" and the reason) when the server
// refuses, and list is left as it was.
bool LoadTemplateList(const rTemplateType& query, rTempList& list);

// A new template of the signed-in user: created now, not shared, for every grade, subject and
// lesson type.
rTemplate NewTemplateRecord(int templateType, const QString& name, const lTemplateContent& content);

// A ticked template as "删除" sees it.
struct TTickedTemplate {
  qint64 ID = 0;
  QString Name;
  bool CreatorOnly = false;  // shared, and the user is not its creator
};
// What a window says while deleting.
struct TDeleteTexts {
  QString NoneTicked;    // nothing ticked
  QString Failed;        // head of the refusal when only creator-only templates are ticked
  QString Question;      // the OK/Cancel question
  QString ServerFailed;  // head of the server's refusal
  QString Deleted;       // after the count of deleted templates
};
// Deletes the ticked templates that the user may delete, after the question; afterDelete runs
// once the server has deleted them (the window reloads there), before the report. Nothing changes
// when nothing may be deleted, the question is cancelled or the server refuses.
void DeleteTickedTemplates(const QList<TTickedTemplate>& ticked, const TDeleteTexts& texts,
                           const std::function<void()>& afterDelete);

// Shares the template with the user's organisation, or stops sharing it; false with the server's
// reason in error.
bool UpdateTemplateShare(qint64 id, bool share, QString& error);

// The rows of a range list, and a range list filled with rows.
QList<TRangeRow> RangeRows(const QTreeWidget* list);
void ShowRangeRows(QTreeWidget* list, const QList<TRangeRow>& rows);
// The range dialog with a copy of the rows shown, freed afterwards; its rows when it closed with
// OK.
std::optional<QList<TRangeRow>> EditRanges(QWidget* parent, const QTreeWidget* shown);

}  // namespace templatesteps
