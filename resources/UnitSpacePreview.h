#pragma once
// Previews of stored resources in closable tabs, shared by the personal space and the library: one
// tab per resource, found by its whole name "PREVIEW" + ID, whose close frees the host and the copy
// it downloaded.
#include <QString>

#include "CommonIntf.h"

class QTabWidget;
class QWidget;

// Activates the resource's tab or opens a new one (made the active page) with a preview host; a
// failure says "文件在线预览失败" and leaves the empty tab closable. Nothing for a resource that
// cannot be previewed. Returns the tab page, or null.
QWidget* PreviewInTabs(QTabWidget* pages, const UploadData& resource);
// Closes the preview tab at index (never the first page). keepFile leaves the downloaded copy.
void ClosePreviewPage(QTabWidget* pages, int index, bool keepFile = false);
// The caption of a preview tab: the title, or its beginning + "..." within 200 pixels.
void FitTabCaption(QTabWidget* pages, QWidget* page);
