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
  qint64 PackageID = 0;  // out
  QString PackageName;   // out
};
inline std::function<bool(QWidget* parent, TPackSearchPick& pick)> PickReferencePackage;
