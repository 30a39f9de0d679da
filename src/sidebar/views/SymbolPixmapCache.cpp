/*
 * Looks a symbol up by its drawing parameters and renders it on a miss; entries stay for the
 * cache's lifetime, so varied colours or sizes make it grow.
 */
#include "sidebar/views/SymbolPixmapCache.h"

#include "platform/Icons.h"

QPixmap SymbolPixmapCache::pixmap(const QString &name, const QColor &color, int side, qreal pixelRatio)
{
    // HexArgb keeps the alpha, so two opacities of one colour get separate entries.
    const QString key = name + QLatin1Char('|') + color.name(QColor::HexArgb) + QLatin1Char('|') + QString::number(side)
                        + QLatin1Char('|') + QString::number(pixelRatio);
    const auto known = m_pixmaps.constFind(key);
    if (known != m_pixmaps.cend())
        return *known;
    return *m_pixmaps.insert(key, Icons::icon(name, color).pixmap(QSize(side, side), pixelRatio));
}
