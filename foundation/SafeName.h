#pragma once
// One plain file-name component made from a name that came from a server or a document (a package
// title, a resource's display name), so that it can neither climb out of nor reach beside the folder
// it is put in.
#include <QString>

// Separators ("/" and "\"), NUL and control characters become "_"; "." and ".." become "_" and
// "__"; the result is cut to at most 255 bytes of UTF-8 keeping its extension (the part from the
// last "." on when that part is short). An empty result becomes fallback (itself made safe the same
// way, and "_" when that is empty too).
QString SafeFileComponent(const QString& name, const QString& fallback = QString());

// The extension of a name (from its last "." on, dot included) when it is a dot followed by 1 to 16
// ASCII letters or digits; otherwise empty. Names that come from outside keep only such extensions.
QString PlainExtension(const QString& name);

// name, or the first free "base(n).ext" (n = 2, 3, ...) that taken() does not report.
template <class Taken>
QString NumberedFileName(const QString& name, Taken taken) {
  if (!taken(name)) return name;
  const QString ext = PlainExtension(name);
  const QString base = name.left(name.size() - ext.size());
  for (int n = 2;; ++n) {
    const QString candidate = base + QStringLiteral("(%1)").arg(n) + ext;
    if (!taken(candidate)) return candidate;
  }
}
