/*
 * Paints a terminal screen snapshot row by row on a fixed cell grid, whose size setFont measures
 * from the regular font. For a row, paintRow first resolves one colour pair per cell into a
 * vector; the selection and block cursor steps then edit that vector before the text and
 * decorations read it. Painting goes back to front: pictures below the backgrounds, chosen
 * backgrounds, other pictures, matches, selection, block cursor, text, lines, and last the other
 * cursor shapes. Cells with a default background are not filled, so what lies beneath them stays
 * visible. Between paints the object keeps its fonts, a glyph cache per variant and a blink flag
 * per row.
 */
#include "view/TerminalRenderer.h"

#include "view/BoxDrawing.h"
#include "view/FontFace.h"

#include "graphics/ImagePlaceholder.h"
#include "screen/GraphemeBreak.h"

#include <QGlyphRun>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <string>

namespace terminal {

namespace {

QColor toQColor(Rgb rgb)
{
    return QColor(rgb.red, rgb.green, rgb.blue);
}

QColor mix(const QColor &a, const QColor &b, double t)
{
    // At t = 0 the result is a, at t = 1 it is b. Alpha is not carried over: the result is opaque.
    return QColor::fromRgbF(float(a.redF() * (1 - t) + b.redF() * t), float(a.greenF() * (1 - t) + b.greenF() * t),
                            float(a.blueF() * (1 - t) + b.blueF() * t));
}

int variantOf(std::uint16_t flags)
{
    // Bit 0 is bold and bit 1 italic, so 3 is both. setFont fills its four fonts in this same
    // order, and the two must stay in step.
    return ((flags & CellFlag::Bold) ? 1 : 0) | ((flags & CellFlag::Italic) ? 2 : 0);
}

bool isCursorBlock(CursorStyle style)
{
    return style == CursorStyle::BlinkingBlock || style == CursorStyle::SteadyBlock;
}

// Appends the text of the grapheme cluster that starts at `column`: the cell's character and
// marks, then the cells after it for as long as Unicode's rules keep the cluster going (a
// flag's second indicator, the emoji after a joiner, a skin tone). Each code point takes the
// cells programs count for it, so one cluster may cover several cells; returns the column
// after them.
int appendCluster(const Row &row, int column, std::u32string &text)
{
    // Carried through all the break tests of one cluster, because some rules depend on more than
    // the two neighbouring characters, such as the pairing of flag indicators.
    std::int32_t state = 0;
    const auto take = [&](int c) {
        const Cell &cell = row.cells[std::size_t(c)];
        // An empty cell gives a space, so its marks have a base to sit on and text.back() below is
        // valid.
        text.push_back(cell.ch ? cell.ch : U' ');
        if (const CellExtra *extra = row.extra(c)) {
            for (const char32_t mark : std::u32string_view(extra->combining)) {
                if (GraphemeBreak::between(text.back(), mark, state))
                    state = 0;  // a mark that starts a cluster of its own still shows in its cell
                text.push_back(mark);
            }
        }
        // A wide character takes its spacer along, so the cluster goes on looking after both
        // halves.
        return c + (cell.isWide() ? 2 : 1);
    };
    int end = take(column);
    while (end < row.columns()) {
        const Cell &next = row.cells[std::size_t(end)];
        // Blanks, spacers and picture cells end a cluster before the break rules are asked, since
        // none of them holds a character to join.
        if (next.ch == 0 || next.isWideSpacer() || (next.flags & CellFlag::Image) || next.ch == ImagePlaceholder::character)
            break;
        // Two ASCII characters side by side are split without asking the break rules, which keeps
        // plain text cheap: for "ab" the cluster ends after the "a", one cell on. The test looks
        // at the last code point taken, so an "a" with an accent goes through the full rules.
        if ((next.ch < 0x80 && text.back() < 0x80) || GraphemeBreak::between(text.back(), next.ch, state))
            break;
        end = take(end);
    }
    return end;
}

}  // namespace

TerminalRenderer::TerminalRenderer()
{
    // Gives the metrics and all four variants usable values before the first paint, even if no
    // font is ever set from outside.
    setFont(QFont(QStringLiteral("monospace")), 1.0);
}

void TerminalRenderer::setFont(const QFont &font, double lineHeight)
{
    QFont base = font;
    base.setStyleHint(QFont::TypeWriter, QFont::PreferDefault);
    // Glyphs are placed at cell positions, so kerning would only disturb the grid. Weight and
    // slant are reset too, so that variant 0 is the regular face whatever style the caller's font
    // carries.
    base.setKerning(false);
    base.setWeight(QFont::Normal);
    base.setItalic(false);
    m_fonts[0] = base;
    m_fonts[1] = base;
    m_fonts[1].setWeight(QFont::Bold);
    m_fonts[2] = base;
    m_fonts[2].setItalic(true);
    // Starts from the bold font, so that adding italic gives index 3 both styles.
    m_fonts[3] = m_fonts[1];
    m_fonts[3].setItalic(true);
    for (int i = 0; i < 4; ++i) {
        // A glyph index means something only in the font it was looked up in, so the cache is
        // emptied whenever the raw font is replaced.
        m_variants[std::size_t(i)].raw = FontFace::of(m_fonts[std::size_t(i)]);
        m_variants[std::size_t(i)].glyphs.clear();
    }
    m_clusterFonts.setFonts(m_fonts);
    // The regular face alone sets the cell size; bold and italic text is laid on that same grid.
    m_metrics = CellMetrics::measure(m_variants[0].raw, lineHeight);
}

// Returns the primary font's glyph for one code point, or 0 when paintRow has to draw it through
// the cluster fonts instead. The 0 is cached as well, so a character the font lacks is looked up
// once per variant until the font changes.
quint32 TerminalRenderer::glyphFor(int variant, char32_t c)
{
    Variant &v = m_variants[std::size_t(variant)];
    const auto found = v.glyphs.constFind(c);
    if (found != v.glyphs.cend())
        return *found;
    quint32 glyph = 0;
    // An emoji is drawn from the emoji font even where the primary font has a text glyph.
    if (v.raw.isValid() && !ClusterFonts::emojiPresentation(std::u32string_view(&c, 1))) {
        // Anything but exactly one glyph counts as missing, since the caller places one glyph per
        // character.
        const QList<quint32> indexes = v.raw.glyphIndexesForString(QString::fromUcs4(&c, 1));
        if (indexes.size() == 1)
            glyph = indexes.first();
    }
    v.glyphs.insert(c, glyph);
    return glyph;
}

// Keeps the text colour when its contrast with the selection is at least 3, or when the background
// colour would do no better. For white text on black under a selection of luminance 0.8, white
// gives 1.05 / 0.85, about 1.2, and black gives 0.85 / 0.05 = 17, so the text turns black.
QColor TerminalRenderer::selectedTextColor(const QColor &foreground, const QColor &background, const QColor &selection)
{
    // The contrast ratio of the web's accessibility guidelines, from relative luminance.
    const auto luminance = [](const QColor &color) {
        const auto linear = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
        return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
    };
    const auto contrast = [&](const QColor &a, const QColor &b) {
        // Taking the larger luminance on top makes the order of the two colours irrelevant. The
        // 0.05 keeps the divisor above zero for black, and the ratio runs from 1 to 21.
        return (std::max(luminance(a), luminance(b)) + 0.05) / (std::min(luminance(a), luminance(b)) + 0.05);
    };
    const double onSelection = contrast(foreground, selection);
    return onSelection < 3 && contrast(background, selection) > onSelection ? background : foreground;
}

// The order of the steps matters: bright bold picks the palette entry, reverse video swaps the
// defaults, inverse swaps whatever came out of that, and faint then works on the pair really
// shown.
TerminalRenderer::Colors TerminalRenderer::resolveColors(const Cell &cell, const Palette &palette, bool brightBold,
                                                         bool reverseVideo)
{
    Color fgColor = cell.foreground;
    // Bold text in colour 1 becomes colour 9. Indexes from 8 up, direct colours and the default
    // colour stay as they are.
    if (brightBold && (cell.flags & CellFlag::Bold) && fgColor.kind() == Color::Kind::Indexed && fgColor.index() < 8)
        fgColor = Color::indexed(std::uint8_t(fgColor.index() + 8));
    Colors c;
    const bool fgDefault = fgColor.isDefault();
    // True only for text left in the palette's own default colour, unswapped. paintRow replaces
    // just this text with the selection's text colour.
    c.defaultForeground = fgDefault && !reverseVideo && !(cell.flags & CellFlag::Inverse);
    c.defaultBackground = cell.background.isDefault();
    c.foreground = toQColor(palette.resolve(fgColor, true));
    c.background = toQColor(palette.resolve(cell.background, false));
    if (reverseVideo) {
        // DECSCNM swaps the two default colours, not the ones a program chose.
        if (fgDefault)
            c.foreground = toQColor(palette.background());
        if (c.defaultBackground)
            c.background = toQColor(palette.foreground());
        // The swapped background has to be filled in by paintRow; left marked as default, it would
        // be skipped.
        c.defaultBackground = false;
    }
    // With reverse video on, an inverse cell in default colours gets its ordinary colours back,
    // but its background is now filled explicitly.
    if (cell.flags & CellFlag::Inverse) {
        std::swap(c.foreground, c.background);
        c.defaultBackground = false;
    }
    // Coming after the swaps, this fades the text halfway towards the background it stands on:
    // white on black becomes a middle grey.
    if (cell.flags & CellFlag::Faint)
        c.foreground = mix(c.foreground, c.background, 0.5);
    return c;
}

void TerminalRenderer::paintRows(QPainter &painter, const RenderState &state, int firstRow, int lastRow)
{
    const int rows = int(state.snapshot->rows.size());
    // A paint of some rows says nothing of blinking text in the others: each row keeps what
    // its last paint found.
    if (int(m_blinkingRows.size()) != rows)
        m_blinkingRows.assign(std::size_t(rows), false);
    // Both bounds are inclusive and cut to the snapshot: asked for rows 20 to 30 of 24, it paints
    // 20 to 23.
    for (int r = std::max(0, firstRow); r <= std::min(lastRow, rows - 1); ++r) {
        // paintRow only ever sets the flag, so it is cleared first; otherwise a row whose blinking
        // text is gone would keep reporting it.
        m_blinkingRows[std::size_t(r)] = false;
        paintRow(painter, state, r);
    }
}

bool TerminalRenderer::paintedBlinkingText() const
{
    return std::find(m_blinkingRows.begin(), m_blinkingRows.end(), true) != m_blinkingRows.end();
}

bool TerminalRenderer::showsPictures(const ScreenSnapshot &snapshot)
{
    // A picture can reach a row in three ways: as an underlay run, as a flagged cell or as a
    // placeholder character. The search stops at the first one found.
    return std::any_of(snapshot.rows.begin(), snapshot.rows.end(), [](const Row &row) {
        return !row.underlay.empty() || std::any_of(row.cells.begin(), row.cells.end(), [](const Cell &cell) {
                   return (cell.flags & CellFlag::Image) || cell.ch == ImagePlaceholder::character;
               });
    });
}

void TerminalRenderer::paintImages(QPainter &painter, const Row &row, int y, ImageStore &images)
{
    const int columns = row.columns();
    // Each cell that shows a picture: its placement and which cell of the placement it is.
    // Picture cells carry that in their side record; placeholder characters in their colours
    // and marks, read left to right so that a cell without marks continues its neighbour.
    struct Shown {
        std::uint32_t placement = 0;
        int row = 0;
        int column = 0;
    };
    // Must be called once per column, from left to right: it updates `previous` and `continues`,
    // and a second call for a placeholder cell would make that cell continue itself.
    auto shownAt = [&](int c, ImagePlaceholder::Cell &previous, bool &continues) -> Shown {
        const Cell &cell = row.cells[std::size_t(c)];
        const CellExtra *extra = row.extra(c);
        if (cell.ch == ImagePlaceholder::character) {
            const ImagePlaceholder::Cell read = ImagePlaceholder::read(
                cell.foreground, extra ? extra->underlineColor : Color(),
                extra ? std::u32string_view(extra->combining) : std::u32string_view(), continues ? &previous : nullptr);
            previous = read;
            continues = true;
            if (read.image == 0)
                return {};
            return {images.virtualPlacement(read.image, read.placement), read.row, read.column};
        }
        continues = false;
        // Placement 0 stands for no picture, which is also what the empty result below says.
        if ((cell.flags & CellFlag::Image) && extra && extra->image.placement)
            return {extra->image.placement, extra->image.row, extra->image.column};
        return {};
    };
    ImagePlaceholder::Cell previous;
    bool continues = false;
    // Holds the cell that ended the last run, so the next run starts from it without reading the
    // cell again.
    Shown next = columns > 0 ? shownAt(0, previous, continues) : Shown {};
    for (int c = 0; c < columns;) {
        const Shown first = next;
        // A run: the next cells of the same placement row, left to right.
        int end = c + 1;
        for (; end < columns; ++end) {
            next = shownAt(end, previous, continues);
            // Columns 5, 6 and 7 showing placement columns 2, 3 and 4 of one placement row become
            // a single run of three. Cells without a picture all have column 0, so they never join
            // up; each is a run of one that is passed over below.
            if (next.placement != first.placement || next.row != first.row || next.column != first.column + (end - c))
                break;
        }
        const int start = c;
        c = end;
        if (first.placement)
            paintImageRun(painter, images, first.placement, first.row, first.column, start, end - start, y);
    }
    // paintImageRun leaves the hint as its last picture needed it, so it is put back for what is
    // painted next.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
}

// paintRow calls this twice, with true before it fills the backgrounds and with false after. The
// two calls split the placements by z, so a run belongs to just one of them.
void TerminalRenderer::paintUnderlay(QPainter &painter, const Row &row, int y, ImageStore &images,
                                     bool underBackgrounds)
{
    struct Layer {
        int z;
        const ImageRun *run;
    };
    std::vector<Layer> layers;
    for (const ImageRun &run : row.underlay) {
        const ImagePlacement *placement = images.placement(run.placement);
        if (placement && (placement->z < ImagePlacement::underBackgrounds) == underBackgrounds)
            layers.push_back({placement->z, &run});
    }
    // Lower z goes first and is covered by higher z. Runs of equal z keep their order in the row,
    // so overlapping pictures do not change places between paints.
    std::stable_sort(layers.begin(), layers.end(), [](const Layer &a, const Layer &b) { return a.z < b.z; });
    for (const Layer &layer : layers) {
        const ImageRun &run = *layer.run;
        // The run is cut at the row's right edge: one of 20 cells at column 70 of 80 shows 10. One
        // that starts past the edge gives a count of 0 or less and is skipped.
        const int count = std::min<int>(run.count, row.columns() - run.column);
        if (count > 0)
            paintImageRun(painter, images, run.placement, run.placementRow, run.placementColumn, run.column, count, y);
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
}

// Draws `count` cells of one placement row, beginning at the placement's cell (row, column) and at
// view column `start`. It works in three spaces: placement pixels, the view and the picture's own
// pixels. A placement or picture that is gone, or a start outside the placement, draws nothing.
void TerminalRenderer::paintImageRun(QPainter &painter, ImageStore &images, std::uint32_t placementId, int row,
                                     int column, int start, int count, int y)
{
    const ImagePlacement *placement = images.placement(placementId);
    if (!placement || row >= placement->rows || column >= placement->columns)
        return;
    const std::shared_ptr<const TerminalImage> image = images.image(placement->image);
    if (!image || placement->target.width <= 0 || placement->target.height <= 0)
        return;
    // Comes before the clipping below, so a run that misses the drawn part of the picture is
    // marked as well.
    images.markShown(placementId);
    const int cw = m_metrics.width, ch = m_metrics.height;
    // The run's box in the placement's pixels, and placement pixels to view pixels: cells may
    // have changed size since it was placed.
    const QRectF box(column * placement->cellWidth, row * placement->cellHeight, count * placement->cellWidth,
                     placement->cellHeight);
    // With a placement made for cells 10 pixels wide and cells now 12 wide, fx is 1.2: a part
    // starting 5 pixels into the run is drawn 6 pixels into it.
    const double fx = double(cw) / placement->cellWidth, fy = double(ch) / placement->cellHeight;
    const auto inView = [&](const QRectF &part) {
        return QRectF(start * cw + (part.x() - box.x()) * fx, y + (part.y() - box.y()) * fy, part.width() * fx,
                      part.height() * fy);
    };
    // The top byte is alpha, so a fully transparent backdrop is skipped. The backdrop is clipped
    // on its own, as it may cover cells that the picture itself does not reach.
    if (placement->backdropColor >> 24) {
        const PixelRect &b = placement->backdrop;
        const QRectF part = box.intersected(QRectF(b.x, b.y, b.width, b.height));
        if (!part.isEmpty())
            painter.fillRect(inView(part), QColor::fromRgba(placement->backdropColor));
    }
    // The box cut to where the picture is drawn.
    const PixelRect &t = placement->target;
    const QRectF part = box.intersected(QRectF(t.x, t.y, t.width, t.height));
    if (part.isEmpty())
        return;
    const PixelRect &s = placement->source;
    // Picture pixels per placement pixel. A source 200 wide shown 100 wide gives sx = 2, so a part
    // starting 10 pixels into the target reads from 20 pixels into the source.
    const double sx = double(s.width) / t.width, sy = double(s.height) / t.height;
    const QRectF source(s.x + (part.x() - t.x) * sx, s.y + (part.y() - t.y) * sy, part.width() * sx,
                        part.height() * sy);
    const QRectF target = inView(part);
    // Wraps the stored pixels without copying them, so `image` has to stay alive until drawImage
    // returns.
    const QImage pixels(reinterpret_cast<const uchar *>(image->pixels.data()), image->width, image->height,
                        image->width * 4, QImage::Format_ARGB32);
    // Smoothing is for pictures that change size. At one to one, within half a pixel, it is off so
    // that the pixels stay sharp.
    const bool scaled = std::abs(target.width() - source.width()) > 0.5 || std::abs(target.height() - source.height()) > 0.5;
    painter.setRenderHint(QPainter::SmoothPixmapTransform, scaled);
    painter.drawImage(target, pixels, source);
}

void TerminalRenderer::paintRow(QPainter &painter, const RenderState &state, int rowIndex)
{
    const ScreenSnapshot &shot = *state.snapshot;
    const Row &row = shot.rows[std::size_t(rowIndex)];
    const int columns = row.columns();
    const int cw = m_metrics.width, ch = m_metrics.height;
    const int y = rowIndex * ch;
    const std::int64_t line = state.topLine + rowIndex;
    // Scrolling back moves the cursor down the view: at row 22 of 24 with an offset of 5 it comes
    // to 27, which matches no row, and no cursor is drawn.
    const int cursorRow = shot.cursor.row + shot.scrollOffset;
    const bool cursorHere = state.cursorShown && cursorRow == rowIndex;
    // A block is filled here, beneath the text. In a view without focus it is left to paintCursor,
    // which draws an outline.
    const bool blockCursor = cursorHere && state.focused && isCursorBlock(state.cursorStyle);

    std::vector<Colors> colors(static_cast<std::size_t>(columns));
    for (int c = 0; c < columns; ++c) {
        const Cell &cell = row.cells[std::size_t(c)];
        colors[std::size_t(c)] = resolveColors(cell, *state.palette, state.brightBold, shot.reverseVideo);
        // The spacer takes the colours of the wide character to its left, so that the background
        // is the same under both halves.
        if (cell.isWideSpacer() && c > 0)
            colors[std::size_t(c)] = colors[std::size_t(c - 1)];
    }

    if (state.images && !row.underlay.empty())
        paintUnderlay(painter, row, y, *state.images, true);

    // Backgrounds a program chose, in runs of one colour.
    for (int c = 0; c < columns;) {
        if (colors[std::size_t(c)].defaultBackground) {
            ++c;
            continue;
        }
        int end = c + 1;
        while (end < columns && !colors[std::size_t(end)].defaultBackground
               && colors[std::size_t(end)].background == colors[std::size_t(c)].background)
            ++end;
        painter.fillRect(QRect(c * cw, y, (end - c) * cw, ch), colors[std::size_t(c)].background);
        c = end;
    }

    if (state.images) {
        if (!row.underlay.empty())
            paintUnderlay(painter, row, y, *state.images, false);
        paintImages(painter, row, y, *state.images);
    }

    // Search matches, then the selection, over the backgrounds.
    auto columnsOf = [&](TextPosition from, TextPosition to) -> std::pair<int, int> {
        if (to.line < line || from.line > line)
            return {0, -1};
        return {from.line < line ? 0 : from.column, to.line > line ? columns - 1 : to.column};
    };
    auto fillRange = [&](TextPosition from, TextPosition to, const QColor &color) {
        const auto [first, last] = columnsOf(from, to);
        if (last >= first)
            painter.fillRect(QRect(first * cw, y, (last - first + 1) * cw, ch), color);
    };
    const QColor cursorColor = toQColor(state.palette->cursor());
    QColor matchColor = cursorColor, currentColor = cursorColor;
    matchColor.setAlphaF(0.28f);
    currentColor.setAlphaF(0.6f);
    for (const SearchMatch &match : state.searchMatches)
        fillRange(match.start, match.end, state.currentMatch == match ? currentColor : matchColor);
    if (state.selectionRange && !state.selectionRange->isEmpty()) {
        fillRange(state.selectionRange->start(), state.selectionRange->end(), state.selection);
        const auto [first, last] = columnsOf(state.selectionRange->start(), state.selectionRange->end());
        // Text in a colour the program chose keeps it under the selection. The limits are clamped
        // because the range may reach past the columns this row has colours for.
        for (int c = std::max(first, 0); c <= std::min(last, columns - 1); ++c)
            if (colors[std::size_t(c)].defaultForeground)
                colors[std::size_t(c)].foreground = state.selectionText;
    }

    const int cursorColumn = std::clamp(shot.cursor.column, 0, columns - 1);
    if (blockCursor) {
        const bool wide = row.cells[std::size_t(cursorColumn)].isWide();
        painter.fillRect(QRect(cursorColumn * cw, y, (wide ? 2 : 1) * cw, ch), cursorColor);
        // The character under the block takes the colour of its background, so it stands out
        // against the cursor colour. This follows the selection step and so overrides the
        // selection's text colour.
        colors[std::size_t(cursorColumn)].foreground = colors[std::size_t(cursorColumn)].defaultBackground
            ? toQColor(state.palette->background())
            : colors[std::size_t(cursorColumn)].background;
    }

    // Text: one glyph run per font and colour; characters the primary font lacks, emoji,
    // clusters and box drawing are drawn one by one.
    const int baseline = y + m_metrics.baseline;
    struct Run {
        // Matches no real variant, so the first glyph sets the run's font and colour.
        int variant = -1;
        QRgb color = 0;
        QList<quint32> glyphs;
        QList<QPointF> positions;
    } run;
    auto flush = [&] {
        if (run.glyphs.isEmpty())
            return;
        QGlyphRun glyphRun;
        glyphRun.setRawFont(m_variants[std::size_t(run.variant)].raw);
        glyphRun.setGlyphIndexes(run.glyphs);
        glyphRun.setPositions(run.positions);
        painter.setPen(QColor::fromRgba(run.color));
        painter.drawGlyphRun(QPointF(0, 0), glyphRun);
        // Font and colour are kept, so later glyphs of the same kind can start collecting at once.
        // Positions are absolute, which lets a run jump over blanks and skipped cells.
        run.glyphs.clear();
        run.positions.clear();
    };
    std::u32string text;
    for (int c = 0; c < columns; ++c) {
        const Cell &cell = row.cells[std::size_t(c)];
        const CellExtra *extra = row.extra(c);
        if ((cell.ch == 0 || cell.ch == ' ') && !(extra && !extra->combining.empty()))
            continue;  // a blank; one with marks still shows them
        if (cell.ch == ImagePlaceholder::character)
            continue;  // shows a picture (or nothing), never its own glyph
        if (cell.isWideSpacer() || (cell.flags & CellFlag::Invisible))
            continue;
        if (cell.flags & CellFlag::Blink) {
            // Noted before the visibility test: a row painted while its blinking text is hidden
            // must still report it to paintedBlinkingText.
            m_blinkingRows[std::size_t(rowIndex)] = true;
            if (!state.textBlinkVisible)
                continue;
        }
        const QColor &fg = colors[std::size_t(c)].foreground;
        const int x = c * cw;
        if (BoxDrawing::handles(cell.ch)) {
            BoxDrawing::draw(painter, cell.ch, QRect(x, y, cw, ch), fg);
            continue;
        }
        const int variant = variantOf(cell.flags);
        text.clear();
        const int end = appendCluster(row, c, text);
        // A lone code point can use the cached glyph. A longer cluster has to be shaped as a
        // whole, so it gets 0 and takes the slower path below.
        const quint32 glyph = text.size() == 1 ? glyphFor(variant, cell.ch) : 0;
        if (glyph) {
            if (run.variant != variant || run.color != fg.rgba()) {
                flush();
                run.variant = variant;
                run.color = fg.rgba();
            }
            run.glyphs.append(glyph);
            run.positions.append(QPointF(x, baseline));
            continue;
        }
        // The waiting glyphs go first, so the cluster is painted over the text to its left.
        flush();
        const QString cluster = QString::fromUcs4(text.data(), qsizetype(text.size()));
        painter.setFont(m_clusterFonts.fontFor(variant, cluster));
        painter.setPen(fg);
        paintCluster(painter, cluster, QRect(x, y, (end - c) * cw, ch));
        // The loop adds one more: a cluster over columns 4 and 5 has end 6, so c becomes 5 and the
        // next cell looked at is 6. Without this, the cluster's later cells would be drawn again
        // by themselves.
        c = end - 1;
    }
    flush();

    // Follows the text so that strikes and underlines lie over the glyphs, and uses the colours as
    // the selection and cursor left them.
    paintDecorations(painter, row, rowIndex, state, colors);
    if (cursorHere && !blockCursor)
        paintCursor(painter, state, row.cells[std::size_t(cursorColumn)].isWide());
}

// Expects the painter to hold the cluster's font and pen already; the width is measured with that
// font.
void TerminalRenderer::paintCluster(QPainter &painter, const QString &text, const QRect &cells)
{
    const int baseline = cells.y() + m_metrics.baseline;
    const double advance = painter.fontMetrics().horizontalAdvance(text);
    const double room = cells.width();
    // Centred in its cells: fallback fonts rarely share the grid's advance.
    if (advance <= room + 0.5) {
        // A text 14 wide in 20 pixels of room starts 3 pixels in. The lower limit of 0 covers an
        // advance up to half a pixel too wide, which is let through unscaled.
        painter.drawText(QPointF(cells.x() + std::max(0.0, (room - advance) / 2), baseline), text);
        return;
    }
    // Wider than the cells programs count for it (an emoji one cell wide, a joined sequence
    // drawn as one picture, a broad fallback glyph): shrunk about the middle of its cells, so
    // it never covers a neighbour.
    const double scale = room / advance;
    const double middle = cells.y() + cells.height() / 2.0;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // With the origin at the left edge and middle height, scaling keeps both in place. A text 30
    // wide in 20 pixels of room shrinks to two thirds and just fills it; a baseline 6 pixels below
    // the middle ends up 4 below.
    painter.translate(cells.x(), middle);
    painter.scale(scale, scale);
    painter.drawText(QPointF(0, baseline - middle), text);
    painter.restore();
}

// Goes over all cells, blanks included, so an underline runs on through the spaces between words.
void TerminalRenderer::paintDecorations(QPainter &painter, const Row &row, int rowIndex, const RenderState &state,
                                        const std::vector<Colors> &colors)
{
    const int cw = m_metrics.width, ch = m_metrics.height, lw = m_metrics.lineWidth;
    const int y = rowIndex * ch;
    const std::int64_t line = state.topLine + rowIndex;
    const int underlineY = y + m_metrics.underlinePosition;
    for (int c = 0; c < row.columns(); ++c) {
        const Cell &cell = row.cells[std::size_t(c)];
        const UnderlineStyle style = underlineOf(cell.flags);
        bool linked = false;
        if (state.hoveredLink) {
            const DetectedLink &link = *state.hoveredLink;
            const TextPosition here {line, c};
            // A link with an id lights up wherever its id occurs, even in separate pieces. One
            // without an id is a range of text positions, both ends included.
            if (link.hyperlinkId) {
                const CellExtra *e = row.extra(c);
                linked = e && e->hyperlink == link.hyperlinkId;
            } else {
                linked = link.start <= here && here <= link.end;
            }
        }
        if (style == UnderlineStyle::None && !linked && !(cell.flags & (CellFlag::Strike | CellFlag::Overline)))
            continue;
        // Invisible cells lose their lines too, the one for a hovered link among them.
        if (cell.flags & CellFlag::Invisible)
            continue;
        const int x = c * cw;
        QColor color = colors[std::size_t(c)].foreground;
        // A colour of its own applies to the underline alone; strike and overline below keep the
        // text colour.
        if (const CellExtra *e = row.extra(c); e && !e->underlineColor.isDefault())
            color = toQColor(state.palette->resolve(e->underlineColor, true));
        // Hovering adds a single line only where the cell has no underline, so a link that is
        // already curly or dotted keeps its look.
        switch (linked && style == UnderlineStyle::None ? UnderlineStyle::Single : style) {
        case UnderlineStyle::None:
            break;
        case UnderlineStyle::Single:
            painter.fillRect(QRect(x, underlineY, cw, lw), color);
            break;
        case UnderlineStyle::Double: {
            // The lines lie 2 * lw apart, and the pair moves up when the cell is too short. With
            // lw = 1, a height of 20 and the underline at 18, the second line goes to 19 and the
            // first to 17.
            const int second = std::min(underlineY + 2 * lw, y + ch - lw);
            const int first = std::max(y, second - 2 * lw);
            painter.fillRect(QRect(x, first, cw, lw), color);
            painter.fillRect(QRect(x, second, cw, lw), color);
            break;
        }
        case UnderlineStyle::Curly: {
            // One wave per cell, so neighbouring cells continue the curve.
            const double amplitude = std::max(1.0, lw * 1.5);
            // The control points lie 2 * amplitude away, and the curve reaches three quarters of
            // that: with lw = 1 the amplitude is 1.5 and the crest 2.25 pixels from the middle.
            // The middle is moved up where the underline sits close to the cell's bottom.
            const double mid = std::min<double>(underlineY + amplitude, y + ch - amplitude - lw);
            QPainterPath wave(QPointF(x, mid));
            wave.cubicTo(QPointF(x + cw * 0.25, mid - 2 * amplitude), QPointF(x + cw * 0.25, mid - 2 * amplitude),
                         QPointF(x + cw * 0.5, mid));
            wave.cubicTo(QPointF(x + cw * 0.75, mid + 2 * amplitude), QPointF(x + cw * 0.75, mid + 2 * amplitude),
                         QPointF(x + cw, mid));
            painter.save();
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(color, lw));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(wave);
            painter.restore();
            break;
        }
        case UnderlineStyle::Dotted:
            // Dots of lw with gaps as wide: at lw = 1 in a cell of 10 pixels they fall at 0, 2, 4,
            // 6 and 8.
            for (int dx = 0; dx < cw; dx += 2 * lw)
                painter.fillRect(QRect(x + dx, underlineY, lw, lw), color);
            break;
        case UnderlineStyle::Dashed: {
            // A cell of 9 pixels gets a dash of 6 starting 1 pixel in, which leaves 3 pixels
            // between the dashes of neighbouring cells.
            const int dash = std::max(2, cw * 2 / 3);
            painter.fillRect(QRect(x + (cw - dash) / 2, underlineY, dash, lw), color);
            break;
        }
        }
        // The strike lies three tenths of the baseline's height above it: for a baseline at 15,
        // integer division takes off 4 and puts the line at 11.
        if (cell.flags & CellFlag::Strike)
            painter.fillRect(QRect(x, y + m_metrics.baseline - m_metrics.baseline * 3 / 10, cw, lw),
                             colors[std::size_t(c)].foreground);
        if (cell.flags & CellFlag::Overline)
            painter.fillRect(QRect(x, y, cw, lw), colors[std::size_t(c)].foreground);
    }
}

void TerminalRenderer::paintCursor(QPainter &painter, const RenderState &state, bool wide)
{
    const ScreenSnapshot &shot = *state.snapshot;
    const int cw = m_metrics.width, ch = m_metrics.height;
    const int x = std::clamp(shot.cursor.column, 0, shot.size.columns - 1) * cw;
    const int y = (shot.cursor.row + shot.scrollOffset) * ch;
    const int width = (wide ? 2 : 1) * cw;
    const QColor color = toQColor(state.palette->cursor());
    // At least 2 pixels, so the bar and underline cursors can be seen even where the font's lines
    // are thin.
    const int stroke = std::max(2, m_metrics.lineWidth * 2);
    if (!state.focused) {
        // Hollow when the view has no focus, whatever the shape.
        painter.save();
        painter.setPen(QPen(color, 1));
        painter.setBrush(Qt::NoBrush);
        // The half pixel puts the pen on pixel centres and keeps the outline inside the cell: 10
        // pixels wide, it runs from 0.5 to 9.5 and covers pixels 0 to 9.
        painter.drawRect(QRectF(x + 0.5, y + 0.5, width - 1, ch - 1));
        painter.restore();
        return;
    }
    switch (state.cursorStyle) {
    case CursorStyle::BlinkingUnderline:
    case CursorStyle::SteadyUnderline:
        painter.fillRect(QRect(x, y + ch - stroke, width, stroke), color);
        break;
    case CursorStyle::BlinkingBar:
    case CursorStyle::SteadyBar:
        painter.fillRect(QRect(x, y, stroke, ch), color);
        break;
    // A focused block needs nothing more; paintRow filled it before the text.
    default:
        break;
    }
}

}  // namespace terminal
