#pragma once
// HTML export of a lesson document: pictures as files beside the page, sections as anchors.
#include <QString>
#include <QStringList>

#include "RvfModel.h"

class TRvDocument;

struct TRvHtmlOptions {
  QString imagePrefix = QStringLiteral("img");
  bool overrideImages = true;   // rewrite existing picture files instead of choosing new names
  bool imageSizes = true;       // width and height on every picture
  bool checkpointNames = true;  // sections become named anchors
  QString title;
};

// The page as text; `pictureFiles` receives the file names (no folder) that the page refers to,
// in the order of the pictures.
QString RvHtmlOf(const rvf::Document& doc, const TRvHtmlOptions& opt, const QStringList& pictureFiles);

// Writes the page (UTF-8) and its pictures into the page's folder. Returns the picture file names.
bool RvExportHtml(TRvDocument& doc, const QString& path, const TRvHtmlOptions& opt, QString* error,
                  QStringList* pictureFiles = nullptr);
