#pragma once
// Windows of other parts of the suite that the task window and the new-task dialog open. Each is
// an entry point that its own unit fills in when it lands (at program start); while one is empty
// the operation that needs it does nothing.
#include <QString>
#include <functional>

class QWidget;

// "资源库引用": the cite host, shown modally and freed; its personal-space and library views cite
// through frmPreTaskInfo->AddLibrarySource.
inline std::function<void(QWidget* parent)> ShowCiteSourceLibrary;

// "收藏夹" in its select mode: true on OK, with the chosen folder.
struct TFavoritesChoice {
  qint64 SelectFavoritesID = 0;
  QString SelectFavoritesName;
};
inline std::function<bool(QWidget* parent, TFavoritesChoice& choice)> SelectFavoritesFolder;

// The package search dialog as the new-task dialog's picker of a reference package: it opens on the
// grade, subject and lesson type given and returns the chosen package.
struct TPackSearchPick {
  qint64 GradeID = 0;
  qint64 SubjectID = 0;
  qint64 ClassTypeID = 0;
  // The dialog's presets: the texts of its "备课类型", "学科", "年级" and "课程类型" and the chapter.
  QString PackType, SubjectName, GradeName, LessonType;
  qint64 ChapterID = 0;
  QString ChapterName;
  qint64 PackageID = 0;  // in: the package chosen before; out: the one picked
  QString PackageName;   // likewise
};
inline std::function<bool(QWidget* parent, TPackSearchPick& pick)> PickReferencePackage;

// After a new task is opened and closed: the task page shows the teacher's own tasks again (its
// "我负责的" pressed when it is up, else the main window's "未完成备课").
inline std::function<void()> ShowTaskPage;

// The windows of lesson preparation that fill the hooks above (the package search dialog and the
// favourites folders in select mode); the task window and the new-task dialog install them when a
// hook is still empty.
bool PickWithPackageSearch(QWidget* parent, TPackSearchPick& pick);
bool SelectWithFavoritesDialog(QWidget* parent, TFavoritesChoice& choice);
