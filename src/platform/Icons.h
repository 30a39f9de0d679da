#pragma once

#include <QColor>
#include <QIcon>
#include <QString>
#include <QStringList>

// Symbol images by the names the views use ("terminal", "doc.on.doc", "xmark.circle.fill").
// Each known name maps to an icon of the freedesktop naming scheme, used when the desktop's
// theme has it, and to a bundled monochrome drawing (resources/icons/<name>.svg). Drawings
// are black ink on transparency, white where the ink is cut away; they are painted in one
// colour. An unknown name gets a visible placeholder (a dashed square with a question mark)
// and is logged once.
namespace Icons {

// The theme's icon when the theme has one, else the drawing in the palette's text colour.
QIcon icon(const QString &symbolName);
// The drawing in `color`, for symbols the views tint (accent, status colours).
QIcon icon(const QString &symbolName, const QColor &color);

bool isKnown(const QString &symbolName);
// Every known symbol name, sorted.
QStringList symbolNames();

}  // namespace Icons
