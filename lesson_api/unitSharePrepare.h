#pragma once
// Program-wide state of the lesson-package side: the selected package, the organisation tree of
// the pickers, the review window's share change, and the data object of content-tree nodes.
// SingleSignOn itself lives with the transport that reads it (QovTransport.h).
#include "CommonIntf_Ruv.h"
#include "QovTransport.h"

// The package the teach action would open; -1 = none.
extern qint64 SelectedPackageID;
extern rTask CurPackage;
extern lDept DeptList;
extern lNotRuvUser NotRuvUserList;
extern rSharedNew SharedNewInfo;

// The data of one node of a task or package content tree, copied from the node's rTask.
class tPacksNode {
 public:
  tPacksNode() = default;
  explicit tPacksNode(const rTask& t)
      : ResourceKind(t.ResourceKind),
        PackType(t.PackType),
        LevelSeq(t.LevelSeq),
        SOURCEID(t.SOURCEID),
        RefURL(t.RefURL),
        TemplateID(t.TemplateID) {}

  int ResourceKind = 0;
  int PackType = 0;
  int LevelSeq = 0;
  qint64 SOURCEID = 0;
  QString RefURL;
  qint64 TemplateID = 0;
};
