#pragma once
// The lesson-plan editor's decisions that need no window: the work-file names, whether and how a
// save goes to the server, the outline from a package template and its lesson-plan template.
#include <QDateTime>
#include <QString>
#include <QStringList>

#include "CommonIntf_Ruv.h"

namespace lessonplan {

// The lesson-plan node a document belongs to, as it was loaded or outlined. Saves and completions
// use it, never the selection of the moment.
struct TPlanNode {
  qint64 ID = 0;
  qint64 SOURCEID = 0;
  qint64 TemplateID = 0;
};

// A plan that was never saved has no stored copy to replace.
inline bool NeverSaved(qint64 sourceId, qint64 templateId) {
  return sourceId <= 0 || sourceId == templateId;
}

// The name of a work file: task name + "_教案_" + task ID + "_" + time "hhmmsszzz" + suffix
// ("_Download.rvf" or ".rvf"), as one plain path component whose UTF-8 form fits 255 bytes. The
// task name loses what a file system would read as a separator or control, and is cut first.
QString WorkFileName(const QString& taskName, qint64 taskId, const QTime& time, bool download);
inline constexpr int kMaxNameBytes = 255;

enum class TSaveRoute {
  ReadOnly,    // the plan is read-only here: nothing goes to the server
  Unmodified,  // "没有做任何修改，无需保存！"
  Refused,     // the document failed to load: never over the stored copy
  Upload,      // a first save
  Update,      // a replacement of the stored file
};
// writable: the window edits the plan (the normal mode); every other mode only reads it.
TSaveRoute DecideSave(bool modified, bool loadFailed, const TPlanNode& node, bool writable);

// The lesson-plan template that a package template names in its first "教案" entry; 0 when the
// template is of another kind or names none.
qint64 LessonTemplateOf(const rTemplate& packageTemplate);
// The section captions of a lesson-plan template; empty for another kind.
QStringList OutlineOf(const rTemplate& lessonTemplate);

// The preset section headings of the heading box, in their order.
QStringList PresetHeadings();

// The texts of failures shared by the editor and its transfer window.
inline const QString kSaveAdvice =
    QStringLiteral("请将教案暂时保存到本地磁盘，之后可将其打开并重新尝试保存到服务器！");
inline const QString kSaveFailed = QStringLiteral("教案保存失败！");
inline const QString kReadOnlyNoServerSave = QStringLiteral("教案为只读，不能保存到服务器！");
inline const QString kLoadFailedNoServerSave =
    QStringLiteral("教案未能正确打开，不能保存到服务器，请将教案保存到本地磁盘！");

}  // namespace lessonplan
