#pragma once
// Names from outside (a server's, a package's) that Qt would not show as typed on a button, a tab
// or a menu item, and what Qt shows of such a caption.
#include <QString>
#include <QStringList>

namespace qovtest {

// A "&" (a shortcut mark to Qt), markup, a tab.
inline const QStringList kOutsideNames = {QStringLiteral("A&B班"), QStringLiteral("<b>粗体</b>班"),
                                          QStringLiteral("甲\t乙班")};

// The name as a caption shows it when it is shown as typed: a tab is a blank.
inline QString Typed(QString name) { return name.replace(QLatin1Char('\t'), QLatin1Char(' ')); }

// What Qt shows of a caption: "&&" as "&", a single "&" marks the next character as a shortcut and
// is not shown; in a menu item everything after a tab is the shortcut's column.
inline QString ShownCaption(const QString& caption, bool menu = false) {
  const QString text = menu ? caption.section(QLatin1Char('\t'), 0, 0) : caption;
  QString out;
  for (int i = 0; i < text.size(); ++i) {
    if (text[i] == QLatin1Char('&') && i + 1 < text.size()) ++i;
    out += text[i];
  }
  return out;
}

}  // namespace qovtest
