#pragma once

#include <QColor>
#include <QHash>
#include <QPixmap>
#include <QString>

// Symbols drawn once per colour, size and pixel ratio and kept, for rows a delegate draws:
// each row draws several symbols at every paint.
class SymbolPixmapCache
{
public:
    QPixmap pixmap(const QString &name, const QColor &color, int side, qreal pixelRatio);

private:
    QHash<QString, QPixmap> m_pixmaps;
};
