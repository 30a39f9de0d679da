/*
 * Draws line, block and powerline characters as rectangles and painter paths fitted to one cell.
 * draw() first chooses by code point range between drawPowerline, drawBlock and the lineArms
 * table. For a table entry the first character chooses again: a digit goes to drawArms, and the
 * letters d, a and x to drawDashes, drawArc and drawDiagonal. The line routines and the powerline
 * outlines take their stroke widths from strokesFor, so cells of equal size get matching strokes.
 * Nothing is kept between calls, and the routines that change the pen, brush or render hints save
 * and restore the painter.
 */
#include "view/BoxDrawing.h"

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QRect>

#include <algorithm>
#include <array>
#include <cmath>

namespace terminal::BoxDrawing {

namespace {

// Arms of U+2500-U+257F as four digits, up right down left: 0 none, 1 light, 2 heavy,
// 3 double. Dashed lines, arcs and diagonals are marked with letters and drawn apart.
constexpr std::array<const char *, 128> lineArms = {
    "0101", "0202", "1010", "2020", "d3h1", "d3h2", "d3v1", "d3v2",  // 2500
    "d4h1", "d4h2", "d4v1", "d4v2", "0110", "0210", "0120", "0220",  // 2508
    "0011", "0012", "0021", "0022", "1100", "1200", "2100", "2200",  // 2510
    "1001", "1002", "2001", "2002", "1110", "1210", "2110", "1120",  // 2518
    "2120", "2210", "1220", "2220", "1011", "1012", "2011", "1021",  // 2520
    "2021", "2012", "1022", "2022", "0111", "0112", "0211", "0212",  // 2528
    "0121", "0122", "0221", "0222", "1101", "1102", "1201", "1202",  // 2530
    "2101", "2102", "2201", "2202", "1111", "1112", "1211", "1212",  // 2538
    "2111", "1121", "2121", "2112", "2211", "1122", "1221", "2212",  // 2540
    "1222", "2122", "2221", "2222", "d2h1", "d2h2", "d2v1", "d2v2",  // 2548
    "0303", "3030", "0310", "0130", "0330", "0013", "0031", "0033",  // 2550
    "1300", "3100", "3300", "1003", "3001", "3003", "1310", "3130",  // 2558
    "3330", "1013", "3031", "3033", "0313", "0131", "0333", "1303",  // 2560
    "3101", "3303", "1313", "3131", "3333", "a0110", "a0011", "a1001",  // 2568
    "a1100", "x/", "x\\", "xX", "0001", "1000", "0100", "0010",  // 2570
    "0002", "2000", "0200", "0020", "0201", "1020", "0102", "2010",  // 2578
};

// Stroke sizes in whole pixels for one cell size. heavy is at least one pixel more than light, so
// the two weights stay distinct in the smallest cell.
struct Strokes {
    int light;
    int heavy;
    int gap;  // distance from the centre line to each line of a double stroke
};

// Sizes follow the shorter side of the cell. An 8x16 cell gives 8 / 12, rounded to light 1, then
// heavy 2 and gap 2; a 20x40 cell gives light 2, heavy 4 and gap 3. The gap exceeds the light
// width, so the two lines of a double stroke never touch.
Strokes strokesFor(const QRect &cell)
{
    const int light = std::max(1, int(std::lround(std::min(cell.width(), cell.height()) / 12.0)));
    return {light, std::max(light + 1, light * 2), std::max(light, 1) + std::max(1, light / 2)};
}

// side counts 0 up, 1 right, 2 down, 3 left. Valid only for the digit strings of lineArms; draw()
// sends the lettered entries elsewhere first.
int weight(const char *arms, int side)
{
    return arms[side] - '0';
}

// A segment of `thickness` pixels centred on the line x = cx (vertical) or y = cy (horizontal).
void vertical(QPainter &p, int cx, int top, int bottom, int thickness, const QColor &color)
{
    // bottom is exclusive, and an empty or inverted span draws nothing. With integer halving a
    // thickness of 1 covers column cx alone, and 2 covers cx - 1 and cx.
    if (bottom > top)
        p.fillRect(QRect(cx - thickness / 2, top, thickness, bottom - top), color);
}

// Same rules as vertical() with the axes exchanged: right is exclusive and the stroke is centred
// on row cy.
void horizontal(QPainter &p, int cy, int left, int right, int thickness, const QColor &color)
{
    if (right > left)
        p.fillRect(QRect(left, cy - thickness / 2, right - left, thickness), color);
}

// Draws straight lines, corners, tees and crosses in two steps: first the light and heavy arms,
// then the double ones. Each arm runs from its cell edge to an end computed from what crosses it,
// so the strokes join at the centre without a hole.
void drawArms(QPainter &p, const char *arms, const QRect &r, const QColor &color)
{
    const Strokes s = strokesFor(r);
    // The centre rounds down the same way in every cell of one size, so lines in neighbouring
    // cells meet on the same column and row.
    const int cx = r.left() + r.width() / 2;
    const int cy = r.top() + r.height() / 2;
    // QRect::bottom() and right() name the last pixel inside the cell; adding 1 gives the
    // exclusive ends that vertical() and horizontal() expect, and lets lines reach the next cell.
    const int top = r.top(), bottom = r.bottom() + 1, left = r.left(), right = r.right() + 1;
    const int up = weight(arms, 0), east = weight(arms, 1), down = weight(arms, 2), west = weight(arms, 3);
    const bool horizontalDouble = west == 3 || east == 3;
    const bool verticalDouble = up == 3 || down == 3;
    // Any weight other than 2 gets the light width, so absent and double arms have to be filtered
    // out by the callers.
    auto thickness = [&](int w) { return w == 2 ? s.heavy : s.light; };
    const int lw = s.light;
    // Thickness of the crossing single or heavy strokes, so arms and corners close on them.
    const int vt = std::max(up == 1 || up == 2 ? thickness(up) : 0, down == 1 || down == 2 ? thickness(down) : 0);
    const int ht = std::max(west == 1 || west == 2 ? thickness(west) : 0, east == 1 || east == 2 ? thickness(east) : 0);

    // Single and heavy arms. A straight line through the cell is drawn whole; otherwise an
    // arm ends on the crossing stroke: across a double tee at its near line, at the far line
    // of a double corner, and past the centre by half the crossing stroke elsewhere.
    auto simple = [](int w) { return w == 1 || w == 2; };
    // Both weights must be equal here. A light arm opposite a heavy one goes through the other
    // branch, where each half keeps its own thickness.
    if (simple(up) && simple(down) && up == down) {
        vertical(p, cx, top, bottom, thickness(up), color);
    } else {
        const bool through = west != 0 && east != 0;
        // Taking the thicker of the two opposite arms into account makes a light and a heavy half
        // overlap at the centre even when nothing crosses them. With light 1 and heavy 2, the
        // upper arm ends at cy + 1 and the lower one starts at cy - 1.
        const int cross = std::max(ht, thickness(std::max(up, down)));
        // With light 1 and gap 2, the upper arm of U+2567 ends before cy - 1 and so covers the
        // near line at cy - 2. In the corner U+2558 it ends before cy + 3 and so covers the far
        // line at cy + 2.
        if (simple(up))
            vertical(p, cx, top,
                     horizontalDouble ? (through ? cy - s.gap + lw - lw / 2 : cy + s.gap + lw - lw / 2) : cy - cross / 2 + cross,
                     thickness(up), color);
        if (simple(down))
            vertical(p, cx, horizontalDouble ? (through ? cy + s.gap - lw / 2 : cy - s.gap - lw / 2) : cy - cross / 2,
                     bottom, thickness(down), color);
    }
    if (simple(west) && simple(east) && west == east) {
        horizontal(p, cy, left, right, thickness(west), color);
    } else {
        // The horizontal arms mirror the vertical ones: a double vertical passing both up and down
        // stops them at its near line, and a double corner lets them reach its far line.
        const bool through = up != 0 && down != 0;
        const int cross = std::max(vt, thickness(std::max(west, east)));
        if (simple(west))
            horizontal(p, cy, left,
                       verticalDouble ? (through ? cx - s.gap + lw - lw / 2 : cx + s.gap + lw - lw / 2) : cx - cross / 2 + cross,
                       thickness(west), color);
        if (simple(east))
            horizontal(p, cy, verticalDouble ? (through ? cx + s.gap - lw / 2 : cx - s.gap - lw / 2) : cx - cross / 2,
                       right, thickness(east), color);
    }

    // Each line of a double arm ends at the near side of the crossing structure when an arm
    // leaves on its side, and runs to the far side otherwise: the open corners and tees of
    // the double-line set.
    auto nearFar = [&](bool armOnSide, bool crossingDouble, int crossingThickness, bool anyCrossing, bool towardsStart) {
        // Returns the end coordinate relative to the centre for an arm coming from the start side.
        int offset;
        // Take U+2557, with double arms down and left, light 1 and gap 2. The lower horizontal
        // line has the down arm on its side and ends before cx - 1, closing the inner corner on
        // the line at cx - 2. The upper one has no arm above it and ends before cx + 3, closing
        // the outer corner at cx + 2. With no crossing at all the offset is 1, so the halves of
        // U+2550 overlap at the centre.
        if (armOnSide)
            offset = crossingDouble ? -s.gap + lw - lw / 2 : -crossingThickness / 2;
        else
            offset = crossingDouble ? s.gap + lw - lw / 2 : (anyCrossing ? crossingThickness - crossingThickness / 2 : 1);
        return towardsStart ? offset : -offset;
    };
    if (horizontalDouble) {
        // -1 is the upper line of the pair, which looks for an arm going up, and 1 the lower line,
        // which looks for one going down.
        for (int side : {-1, 1}) {
            const bool armOnSide = side < 0 ? up != 0 : down != 0;
            const int y = cy + side * s.gap;
            if (west == 3)
                horizontal(p, y, left, cx + nearFar(armOnSide, verticalDouble, vt, up || down, true), lw, color);
            if (east == 3)
                horizontal(p, y, cx + nearFar(armOnSide, verticalDouble, vt, up || down, false), right, lw, color);
        }
    }
    if (verticalDouble) {
        // -1 is the left line and 1 the right. In U+2560 nothing leaves to the left, so the left
        // line's halves overlap and run unbroken, while the right line stops at the double arm and
        // leaves an opening.
        for (int side : {-1, 1}) {
            const bool armOnSide = side < 0 ? west != 0 : east != 0;
            const int x = cx + side * s.gap;
            if (up == 3)
                vertical(p, x, top, cy + nearFar(armOnSide, horizontalDouble, ht, west || east, true), lw, color);
            if (down == 3)
                vertical(p, x, cy + nearFar(armOnSide, horizontalDouble, ht, west || east, false), bottom, lw, color);
        }
    }
}

// Divides the cell into count equal steps and centres a dash in each, so half a gap lies at either
// end and the rhythm carries on into the next cell. A width of 12 with 3 dashes has steps of 4 and
// dashes of 2.4, which round to 1-3, 5-7 and 9-11.
void drawDashes(QPainter &p, int count, bool isHorizontal, int w, const QRect &r, const QColor &color)
{
    const Strokes s = strokesFor(r);
    const int thickness = w == 2 ? s.heavy : s.light;
    const int length = isHorizontal ? r.width() : r.height();
    const double step = double(length) / count;
    // The lower limit of one pixel keeps the computed dash length from shrinking below a pixel in
    // tiny cells.
    const double dash = std::max(1.0, step * 0.6);
    for (int i = 0; i < count; ++i) {
        const int from = int(std::lround(i * step + (step - dash) / 2));
        const int to = int(std::lround(i * step + (step + dash) / 2));
        if (isHorizontal)
            horizontal(p, r.top() + r.height() / 2, r.left() + from, r.left() + to, thickness, color);
        else
            vertical(p, r.left() + r.width() / 2, r.top() + from, r.top() + to, thickness, color);
    }
}

void drawArc(QPainter &p, const char *arms, const QRect &r, const QColor &color)
{
    // The arc joins the centres of the two edges its arms leave from.
    const QRectF f(r);
    // The half pixel moves the path to the middle of the centre pixel, where a one-pixel straight
    // line from drawArms lies, so the arc continues it.
    const QPointF c(r.left() + r.width() / 2 + 0.5, r.top() + r.height() / 2 + 0.5);
    const bool up = arms[0] == '1', right = arms[1] == '1';
    const QPointF verticalEnd(c.x(), up ? f.top() : f.bottom());
    const QPointF horizontalEnd(right ? f.right() : f.left(), c.y());
    // The bend takes half of the shorter side in both directions; straight pieces fill what is
    // left of the longer one. In an 8x16 cell at the origin the radius is 4, so the curve of
    // U+256D starts at y 12.5 and a straight piece goes down to 16.
    const double radius = std::min(f.width(), f.height()) / 2;
    QPainterPath path(verticalEnd);
    const QPointF start(c.x(), c.y() + (up ? -radius : radius));
    const QPointF end(c.x() + (right ? radius : -radius), c.y());
    path.lineTo(start);
    path.quadTo(c, end);
    path.lineTo(horizontalEnd);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The flat cap ends the stroke at the cell edge instead of pushing it into the neighbour.
    p.setPen(QPen(color, strokesFor(r).light, Qt::SolidLine, Qt::FlatCap));
    p.drawPath(path);
    p.restore();
}

void drawDiagonal(QPainter &p, char kind, const QRect &r, const QColor &color)
{
    const QRectF f(QPointF(r.left(), r.top()), QSizeF(r.width(), r.height()));
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, strokesFor(r).light));
    // X satisfies both this test and the next, which gives the crossed diagonals.
    if (kind == '/' || kind == 'X')
        p.drawLine(f.bottomLeft(), f.topRight());
    if (kind == '\\' || kind == 'X')
        p.drawLine(f.topLeft(), f.bottomRight());
    p.restore();
}

// A part of the cell given in eighths of its width and height.
void fillEighths(QPainter &p, const QRect &r, int x0, int y0, int x1, int y1, const QColor &color)
{
    // Each edge is rounded from the cell's origin, not from a rounded size, so parts sharing an
    // edge neither overlap nor leave a gap. In a cell 9 wide, the middle rounds from 4.5 to 5,
    // giving halves of 5 and 4 pixels.
    const int left = r.left() + int(std::lround(r.width() * x0 / 8.0));
    const int right = r.left() + int(std::lround(r.width() * x1 / 8.0));
    const int top = r.top() + int(std::lround(r.height() * y0 / 8.0));
    const int bottom = r.top() + int(std::lround(r.height() * y1 / 8.0));
    p.fillRect(QRect(left, top, right - left, bottom - top), color);
}

// Expects U+2580-U+259F, which draw() ensures; the last branch indexes its table without a check
// of its own.
void drawBlock(QPainter &p, char32_t c, const QRect &r, const QColor &color)
{
    if (c == 0x2580) {
        fillEighths(p, r, 0, 0, 8, 4, color);
    } else if (c >= 0x2581 && c <= 0x2588) {
        // U+2581 starts at 7 and fills the lowest eighth, while U+2588 starts at 0 and fills the
        // whole cell.
        fillEighths(p, r, 0, 8 - int(c - 0x2580), 8, 8, color);  // lower n eighths
    } else if (c >= 0x2589 && c <= 0x258F) {
        // The width shrinks as the code point grows: U+2589 fills seven eighths and U+258F one.
        fillEighths(p, r, 0, 0, 8 - int(c - 0x2588), 8, color);  // left n eighths
    } else if (c == 0x2590) {
        fillEighths(p, r, 4, 0, 8, 8, color);
    } else if (c >= 0x2591 && c <= 0x2593) {
        QColor shade = color;
        // The three shades are 1/4, 2/4 and 3/4 of the colour's own alpha, so a translucent colour
        // stays proportionally lighter.
        shade.setAlphaF(color.alphaF() * (c - 0x2590) / 4.0);
        p.fillRect(r, shade);
    } else if (c == 0x2594) {
        fillEighths(p, r, 0, 0, 8, 1, color);
    } else if (c == 0x2595) {
        fillEighths(p, r, 7, 0, 8, 8, color);
    } else {
        // Quadrants U+2596-U+259F: bits upper-left 1, upper-right 2, lower-left 4, lower-right 8.
        static constexpr int quadrants[10] = {4, 8, 1, 1 | 4 | 8, 1 | 8, 1 | 2 | 4, 1 | 2 | 8, 2, 2 | 4, 2 | 4 | 8};
        // The branches above use up everything to U+2595, so the index stays within 0-9. U+2599
        // gives index 3, bits 1, 4 and 8: all but the upper right quarter.
        const int bits = quadrants[c - 0x2596];
        if (bits & 1)
            fillEighths(p, r, 0, 0, 4, 4, color);
        if (bits & 2)
            fillEighths(p, r, 4, 0, 8, 4, color);
        if (bits & 4)
            fillEighths(p, r, 0, 4, 4, 8, color);
        if (bits & 8)
            fillEighths(p, r, 4, 4, 8, 8, color);
    }
}

// The switch only builds the path and sets outline; the painting after it is shared. Filled shapes
// are closed and painted without a pen, outlines are stroked in the light width.
void drawPowerline(QPainter &p, char32_t c, const QRect &r, const QColor &color)
{
    const QRectF f(r.left(), r.top(), r.width(), r.height());
    const QPointF tl = f.topLeft(), tr = f.topRight(), bl = f.bottomLeft(), br = f.bottomRight();
    const QPointF midRight(f.right(), f.center().y()), midLeft(f.left(), f.center().y());
    QPainterPath path;
    bool outline = false;
    switch (c) {
    case 0xE0B0:  // solid arrow pointing right
        path.moveTo(tl), path.lineTo(midRight), path.lineTo(bl);
        break;
    case 0xE0B1:
        outline = true;
        path.moveTo(tl), path.lineTo(midRight), path.lineTo(bl);
        break;
    case 0xE0B2:
        path.moveTo(tr), path.lineTo(midLeft), path.lineTo(br);
        break;
    case 0xE0B3:
        outline = true;
        path.moveTo(tr), path.lineTo(midLeft), path.lineTo(br);
        break;
    case 0xE0B4:  // half discs
    case 0xE0B5:
        outline = c == 0xE0B5;
        path.moveTo(tl);
        // A cubic curve with both control points at the same x reaches 3/4 of that distance at its
        // middle: 0.75 * 1.33 is about 0.998, so the disc just touches the opposite edge.
        path.cubicTo(QPointF(f.left() + f.width() * 1.33, f.top()), QPointF(f.left() + f.width() * 1.33, f.bottom()), bl);
        break;
    case 0xE0B6:
    case 0xE0B7:
        outline = c == 0xE0B7;
        path.moveTo(tr);
        path.cubicTo(QPointF(f.right() - f.width() * 1.33, f.top()), QPointF(f.right() - f.width() * 1.33, f.bottom()), br);
        break;
    case 0xE0B8:  // corner triangles and their diagonals
        path.moveTo(tl), path.lineTo(br), path.lineTo(bl);
        break;
    case 0xE0B9:
    case 0xE0BF:
        outline = true;
        path.moveTo(tl), path.lineTo(br);
        break;
    case 0xE0BA:
        path.moveTo(tr), path.lineTo(br), path.lineTo(bl);
        break;
    case 0xE0BB:
    case 0xE0BD:
        outline = true;
        path.moveTo(tr), path.lineTo(bl);
        break;
    case 0xE0BC:
        path.moveTo(tl), path.lineTo(tr), path.lineTo(bl);
        break;
    case 0xE0BE:
        path.moveTo(tl), path.lineTo(tr), path.lineTo(br);
        break;
    default:
        // Leaves before save(), so the painter's save and restore calls stay balanced.
        return;
    }
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (outline) {
        p.setPen(QPen(color, strokesFor(r).light));
        p.setBrush(Qt::NoBrush);
    } else {
        // Only filled shapes are closed; closing an outline would add a line along its flat side.
        path.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(color);
    }
    p.drawPath(path);
    p.restore();
}

}  // namespace

// These ranges must agree with the ones draw() tests: a character accepted here but unknown there
// would leave its cell empty.
bool handles(char32_t c)
{
    return (c >= 0x2500 && c <= 0x259F) || (c >= 0xE0B0 && c <= 0xE0BF);
}

void draw(QPainter &painter, char32_t c, const QRect &cell, const QColor &color)
{
    if (c >= 0xE0B0 && c <= 0xE0BF) {
        drawPowerline(painter, c, cell, color);
        return;
    }
    if (c >= 0x2580 && c <= 0x259F) {
        drawBlock(painter, c, cell, color);
        return;
    }
    if (c < 0x2500 || c > 0x257F)
        return;
    // The range test above keeps the index within the table's 128 entries.
    const char *arms = lineArms[c - 0x2500];
    switch (arms[0]) {
    case 'd':
        // An entry such as d3h2 reads as three dashes, horizontal, heavy; any direction letter
        // other than h means vertical.
        drawDashes(painter, arms[1] - '0', arms[2] == 'h', arms[3] - '0', cell, color);
        break;
    case 'a':
        // Skipping the letter leaves four digits in the usual order of up, right, down, left.
        drawArc(painter, arms + 1, cell, color);
        break;
    case 'x':
        drawDiagonal(painter, arms[1], cell, color);
        break;
    default:
        drawArms(painter, arms, cell, color);
        break;
    }
}

}  // namespace terminal::BoxDrawing
