#pragma once
// What the two resource browsers need of the task that is open for preparation: this side never
// reaches the preparation windows itself, the detail window fills this in when it opens the cite
// host.
#include <QString>
#include <QtGlobal>

class ICiteTarget {
 public:
  virtual ~ICiteTarget() = default;
  // Whether the node a cite goes under already has a child with this text and node kind.
  virtual bool NameExistsInSubLevel(const QString& sName, int Kind) = 0;
  // Cites the stored resource under that node; false when nothing was added.
  virtual bool AddLibrarySource(qint64 PlusID, const QString& FileName) = 0;
};
