/*
 * Runs two selection dialogs modally on behalf of callers that hold only a plain record: the
 * presets are copied in, and the choice is copied back only after the dialog was accepted, so
 * cancelling leaves the record as it was.
 */
#include "UnitPreTaskHosts.h"

#include "UnitFavorites.h"
#include "UnitPrePacksSelect.h"

bool PickWithPackageSearch(QWidget* parent, TPackSearchPick& pick) {
  TfrmPrePacksSelect d(parent);
  d.OptState = sSelect;
  d.SelectPackID = pick.PackageID;
  d.SelectPackName = pick.PackageName;
  d.SelectPackType = pick.PackType;
  d.SelectSubjectName = pick.SubjectName;
  d.SelectGradeName = pick.GradeName;
  d.SelectChapterID = pick.ChapterID;
  d.SelectChapterName = pick.ChapterName;
  d.SelectLessonType = pick.LessonType;
  if (d.exec() != QDialog::Accepted) return false;
  pick.PackageID = d.SelectPackID;
  pick.PackageName = d.SelectPackName;
  return true;
}

bool SelectWithFavoritesDialog(QWidget* parent, TFavoritesChoice& choice) {
  TfrmFavorites d(parent);
  d.OptState = sSelect;
  d.SelectFavoritesID = choice.SelectFavoritesID;
  d.SelectFavoritesName = choice.SelectFavoritesName;
  if (d.exec() != QDialog::Accepted) return false;
  choice.SelectFavoritesID = d.SelectFavoritesID;
  choice.SelectFavoritesName = d.SelectFavoritesName;
  // Accepting with folder ID 0 still returns false, although choice has been overwritten by then.
  return choice.SelectFavoritesID != 0;
}
