#include "view/CellMetrics.h"

#include <algorithm>
#include <cmath>

namespace terminal {

CellMetrics CellMetrics::measure(const QRawFont &font, double lineHeight)
{
    lineHeight = std::clamp(std::isfinite(lineHeight) ? lineHeight : 1.0, 0.8, 3.0);
    CellMetrics cell;
    // Rounding (not ceiling) the advance: a fraction of a pixel of overlap looks better than
    // a visible gap between every pair of letters.
    const QList<quint32> m = font.glyphIndexesForString(QStringLiteral("M"));
    const double advance = m.size() == 1 && m.first() ? font.advancesForGlyphIndexes(m).first().x() : font.averageCharWidth();
    cell.width = std::max(1, int(std::lround(advance)));
    const double natural = font.ascent() + font.descent();
    cell.height = std::max(1, int(std::ceil(natural * lineHeight - 0.01)));
    const double padding = (cell.height - natural) / 2;
    cell.baseline = std::clamp(int(std::lround(padding + font.ascent())), 1, cell.height);
    cell.lineWidth = std::max(1, int(std::lround(font.lineThickness())));
    cell.underlinePosition =
        std::clamp(cell.baseline + std::max(1, int(std::lround(font.underlinePosition()))), 0, cell.height - cell.lineWidth);
    return cell;
}

}  // namespace terminal
