#pragma once
// Which addresses the embedded browsers open: pages only over http and https; mailto goes to the
// desktop's mail program; everything else (file:, javascript:, data:, other schemes) is refused.
#include <QString>
#include <QUrl>

enum class TWebTarget { Page, Mail, Refused };

TWebTarget ClassifyWebAddress(const QUrl& url);

// The address a teacher typed or stored, read leniently ("www.example.com" is http), but never
// turned into a local file.
QUrl ParseWebAddress(const QString& text);

// Local pages the HTML viewer shows.
bool IsLocalHtmlName(const QString& fileName);
