/*
 * Places text that is not part of the screen's rows on the cell grid, one grapheme cluster at a
 * time. A shared walk splits the string and counts the cells of each cluster, and both painting
 * and measuring go through it, so the measured width equals the distance painting advances. A lone
 * code point with a glyph in the regular face is drawn as a glyph run on the baseline; other
 * clusters go to the cluster fonts.
 */
#include "view/TerminalRenderer.h"

#include "screen/CharacterProperties.h"
#include "screen/GraphemeBreak.h"

#include <QGlyphRun>
#include <QPainter>

#include <algorithm>

namespace terminal {

namespace {

// Calls `each(cluster, cells)` for the grapheme clusters of `text` in order, each taking the
// cells of its first code point as printing counts them (at least one).
template <typename Each>
void forEachCluster(const QString &text, Each each)
{
    const QList<uint> points = text.toUcs4();
    qsizetype start = 0;
    std::int32_t state = 0;
    for (qsizetype index = 1; index <= points.size(); ++index) {
        if (index < points.size() && !GraphemeBreak::between(points.at(index - 1), points.at(index), state))
            continue;
        // The break state describes the cluster being read, so the next one starts from zero. The
        // round with `index == points.size()` closes the last cluster; empty text does not enter
        // the loop, so `cluster.first()` has a code point to read.
        state = 0;
        const QList<uint> cluster = points.mid(start, index - start);
        each(cluster, std::max(1, CharacterProperties::width(cluster.first())));
        start = index;
    }
}

}  // namespace

void TerminalRenderer::paintText(QPainter &painter, const QString &text, const QPoint &topLeft, const QColor &color)
{
    const int cw = m_metrics.width;
    int x = topLeft.x();
    painter.setPen(color);
    forEachCluster(text, [&](const QList<uint> &cluster, int cells) {
        const quint32 glyph = cluster.size() == 1 ? glyphFor(0, cluster.first()) : 0;
        if (glyph) {
            QGlyphRun run;
            run.setRawFont(m_variants[0].raw);
            run.setGlyphIndexes({glyph});
            run.setPositions({QPointF(x, topLeft.y() + m_metrics.baseline)});
            painter.drawGlyphRun(QPointF(0, 0), run);
        } else {
            const QString shown = QString::fromUcs4(reinterpret_cast<const char32_t *>(cluster.constData()), cluster.size());
            painter.setFont(m_clusterFonts.fontFor(0, shown));
            paintCluster(painter, shown, QRect(x, topLeft.y(), cells * cw, m_metrics.height));
        }
        x += cells * cw;
    });
}

int TerminalRenderer::cellsOf(const QString &text)
{
    int cells = 0;
    forEachCluster(text, [&cells](const QList<uint> &, int taken) { cells += taken; });
    return cells;
}

}  // namespace terminal
