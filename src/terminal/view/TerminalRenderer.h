#pragma once

#include "emulator/Palette.h"
#include "emulator/TerminalModes.h"
#include "graphics/ImageStore.h"
#include "screen/ScreenSnapshot.h"
#include "view/CellMetrics.h"
#include "view/ClusterFonts.h"
#include "view/LinkDetector.h"
#include "view/TerminalSearch.h"
#include "view/TerminalSelection.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QRawFont>

#include <array>
#include <optional>
#include <vector>

class QPainter;

namespace terminal {

// Everything one frame shows besides the cells themselves.
struct RenderState {
    const ScreenSnapshot *snapshot = nullptr;
    const Palette *palette = nullptr;
    std::int64_t topLine = 0;  // absolute line of the first row in view
    QColor background;         // the default background, with the view's opacity
    QColor selection;          // painted over selected cells, with its own opacity
    QColor selectionText;      // default-coloured text in selected cells
    bool brightBold = true;
    const TerminalSelection *selectionRange = nullptr;
    std::vector<SearchMatch> searchMatches;
    std::optional<SearchMatch> currentMatch;
    std::optional<DetectedLink> hoveredLink;
    // The cursor as it shows in this frame (already off in the hidden blink phase).
    bool cursorShown = false;
    CursorStyle cursorStyle = CursorStyle::BlinkingBlock;
    bool focused = true;
    bool textBlinkVisible = true;  // SGR 5 text shows in this phase
    // The pictures picture cells refer to; painting one marks it shown.
    ImageStore *images = nullptr;
};

// Paints terminal rows with QPainter: backgrounds, highlights, text through glyph runs of the
// primary font (characters it lacks, emoji and grapheme clusters from the one font that holds
// all of the cluster, shaped whole across the cells its code points take), procedural box
// drawing, decorations and the cursor.
class TerminalRenderer {
public:
    TerminalRenderer();

    // Sets the font (its families list is the fallback order) and the line height factor.
    void setFont(const QFont &font, double lineHeight);
    const QFont &font() const { return m_fonts[0]; }
    const CellMetrics &metrics() const { return m_metrics; }

    // Paints rows [firstRow, lastRow] of the snapshot. The caller has filled the area with
    // the default background first.
    void paintRows(QPainter &painter, const RenderState &state, int firstRow, int lastRow);
    // Whether painting the snapshot reads the picture store: a row holds picture cells,
    // placeholder characters or pictures under its text.
    static bool showsPictures(const ScreenSnapshot &snapshot);
    // Whether the rows on show hold SGR blink text, as their last paints found (the view then
    // runs the blink timer and repaints those rows at each phase).
    bool paintedBlinkingText() const;
    const std::vector<bool> &blinkingRows() const { return m_blinkingRows; }

    // Text that is not on the screen (an input method's composition) drawn on the grid from
    // `topLeft` as rows draw the same text typed: the primary face, at the strike the rows
    // use, and the other fonts for what it lacks.
    void paintText(QPainter &painter, const QString &text, const QPoint &topLeft, const QColor &color);
    // The cells that text takes on the grid.
    static int cellsOf(const QString &text);

    // The cell colours after inverse, faint, bright-bold and reverse video, as painted.
    struct Colors {
        QColor foreground;
        QColor background;
        bool defaultForeground = true;
        bool defaultBackground = true;
    };
    static Colors resolveColors(const Cell &cell, const Palette &palette, bool brightBold, bool reverseVideo);
    // Default-coloured text on the selection: the foreground, unless the selection comes so
    // close to it that the text would not read (under 3:1) and the background reads better.
    static QColor selectedTextColor(const QColor &foreground, const QColor &background, const QColor &selection);

private:
    struct Variant {
        QRawFont raw;
        QHash<char32_t, quint32> glyphs;
    };
    quint32 glyphFor(int variant, char32_t c);
    void paintRow(QPainter &painter, const RenderState &state, int row);
    // A grapheme cluster (or a character the primary font lacks, or an emoji) in the font the
    // painter has, fitted into the cells it takes.
    void paintCluster(QPainter &painter, const QString &text, const QRect &cells);
    void paintDecorations(QPainter &painter, const Row &row, int rowIndex, const RenderState &state,
                          const std::vector<Colors> &colors);
    void paintCursor(QPainter &painter, const RenderState &state, bool wide);
    // The picture cells of a row, one drawing per run of cells of one placement.
    void paintImages(QPainter &painter, const Row &row, int y, ImageStore &images);
    // The pictures under the row's text: those under the cell backgrounds, or the others.
    void paintUnderlay(QPainter &painter, const Row &row, int y, ImageStore &images, bool underBackgrounds);
    // `count` cells from column `start`, showing the cells of a placement from its `row`
    // and `column` on.
    void paintImageRun(QPainter &painter, ImageStore &images, std::uint32_t placement, int row, int column, int start,
                       int count, int y);

    std::array<QFont, 4> m_fonts;  // regular, bold, italic, bold italic
    std::array<Variant, 4> m_variants;
    ClusterFonts m_clusterFonts;
    CellMetrics m_metrics;
    std::vector<bool> m_blinkingRows;
};

}  // namespace terminal
