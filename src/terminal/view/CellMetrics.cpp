#include "view/CellMetrics.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace terminal {

CellMetrics CellMetrics::measure(const QFont &font, double lineHeight)
{
    const QFontMetricsF metrics(font);
    lineHeight = std::clamp(std::isfinite(lineHeight) ? lineHeight : 1.0, 0.8, 3.0);
    CellMetrics cell;
    // Rounding (not ceiling) the advance: a fraction of a pixel of overlap looks better than
    // a visible gap between every pair of letters.
    cell.width = std::max(1, int(std::lround(metrics.horizontalAdvance(QLatin1Char('M')))));
    const double natural = metrics.ascent() + metrics.descent();
    cell.height = std::max(1, int(std::ceil(natural * lineHeight - 0.01)));
    const double padding = (cell.height - natural) / 2;
    cell.baseline = std::clamp(int(std::lround(padding + metrics.ascent())), 1, cell.height);
    cell.lineWidth = std::max(1, int(std::lround(metrics.lineWidth())));
    cell.underlinePosition =
        std::clamp(cell.baseline + std::max(1, int(std::lround(metrics.underlinePos()))), 0, cell.height - cell.lineWidth);
    return cell;
}

}  // namespace terminal
