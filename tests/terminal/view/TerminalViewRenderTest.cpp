// Rendering checks on grabbed images: regions that must differ (cursor, selection, inverse
// video, a recoloured palette), joined box drawing and a see-through background; then which
// parts of the view a frame repaints and when the view blinks. No pixel-exact goldens: fonts
// differ between machines.
#include "ViewTestSupport.h"

#include "graphics/ImagePlaceholder.h"

#include <QPaintEvent>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>

using namespace terminal;

namespace {

QImage grab(TerminalView &view)
{
    QImage image(view.viewport()->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    view.viewport()->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

QImage cellImage(const QImage &image, const TerminalView &view, int column, int row, int span = 1)
{
    const QSize cell = view.cellSize();
    return image.copy(column * cell.width(), row * cell.height(), span * cell.width(), cell.height());
}

struct RenderFixture : ViewFixture {
    RenderFixture()
    {
        TerminalPalette palette;
        for (int i = 0; i < 16; ++i)
            palette.ansi[std::size_t(i)] = Palette::standardColor(i);
        palette.foreground = {230, 230, 230};
        palette.background = {10, 10, 10};
        palette.cursor = {250, 200, 0};
        palette.selection = {40, 90, 200};
        palette.selectionOpacity = 0.8;
        view.setTerminalPalette(palette);
        view.setCursorStyle(CursorStyle::SteadyBlock);  // no blink phase to catch
    }
};

TEST(TerminalViewRender, TheCursorCellDiffersFromTheSameCellWithoutCursor)
{
    RenderFixture f;
    f.feed("ab");
    const QImage shown = cellImage(grab(f.view), f.view, 2, 0);
    f.feed("\x1b[?25l");
    const QImage hidden = cellImage(grab(f.view), f.view, 2, 0);
    EXPECT_NE(shown, hidden);
    EXPECT_EQ(hidden, cellImage(grab(f.view), f.view, 5, 0));  // now like any blank cell
}

// A solid Sixel picture `columns` x `rows` cells of the view's size, in one colour (percent RGB).
std::string solidSixel(const TerminalView &view, int columns, int rows, const char *rgb)
{
    const QSize cell = view.cellSize();
    const int width = columns * cell.width(), height = rows * cell.height();
    std::string sixel = "\x1BPq\"1;1;" + std::to_string(width) + ';' + std::to_string(height) + "#1;2;" + rgb;
    // Bands of six rows, the last one cut to the picture's height.
    for (int y = 0; y < height; y += 6)
        sixel += (y ? "-!" : "!") + std::to_string(width) + char('?' + (1 << std::min(6, height - y)) - 1);
    return sixel + "\x1B\\";
}

TEST(TerminalViewRender, APictureShowsInItsCellsScrollsWithTheTextAndGoesWithAClear)
{
    RenderFixture f;
    const QSize cell = f.view.cellSize();
    auto colourAt = [&](int column, int row) {
        return grab(f.view).pixelColor(column * cell.width() + cell.width() / 2, row * cell.height() + cell.height() / 2).rgb();
    };
    const QRgb red = QColor(255, 0, 0).rgb(), background = QColor(10, 10, 10).rgb();
    f.feed("\x1B[2;3H");
    f.feed(solidSixel(f.view, 2, 2, "100;0;0"));
    EXPECT_EQ(colourAt(2, 1), red);
    EXPECT_EQ(colourAt(3, 2), red);
    EXPECT_EQ(colourAt(4, 1), background);
    EXPECT_EQ(colourAt(2, 3), background);
    // One line of output further down moves it up a row.
    f.feed("\x1B[" + std::to_string(f.view.rows()) + ";1H\n");
    EXPECT_EQ(colourAt(2, 0), red);
    EXPECT_EQ(colourAt(2, 2), background);
    f.feed("\x1B[2J");
    EXPECT_EQ(colourAt(2, 0), background);
    EXPECT_EQ(colourAt(3, 1), background);
}

// A Sixel picture that declares more than it paints shows its background colour (register 0,
// black here) over the rest of the declared size, or nothing there when its background is
// transparent.
TEST(TerminalViewRender, TheDeclaredSizeOfASixelPictureShowsItsBackground)
{
    RenderFixture f;
    const QSize cell = f.view.cellSize();
    auto colourAt = [&](int column, int row) {
        return grab(f.view).pixelColor(column * cell.width() + cell.width() / 2, row * cell.height() + cell.height() / 2).rgb();
    };
    const QRgb red = QColor(255, 0, 0).rgb(), black = QColor(0, 0, 0).rgb(), background = QColor(10, 10, 10).rgb();
    const std::string declared = "\"1;1;" + std::to_string(3 * cell.width()) + ';' + std::to_string(2 * cell.height());
    // Red over the picture's first cell only.
    std::string painted = "#0;2;0;0;0#1;2;100;0;0";
    for (int y = 0; y < cell.height(); y += 6)
        painted += (y ? "-!" : "!") + std::to_string(cell.width()) + char('?' + (1 << std::min(6, cell.height() - y)) - 1);
    f.feed("\x1B[?25l\x1B[2;3H\x1BP0;0q" + declared + painted + "\x1B\\");
    EXPECT_EQ(colourAt(2, 1), red);
    EXPECT_EQ(colourAt(4, 1), black);
    EXPECT_EQ(colourAt(3, 2), black);
    EXPECT_EQ(colourAt(5, 1), background);
    f.feed("\x1B[2J\x1B[2;3H\x1BP0;1q" + declared + painted + "\x1B\\");
    EXPECT_EQ(colourAt(2, 1), red);
    EXPECT_EQ(colourAt(4, 1), background);
    EXPECT_EQ(colourAt(3, 2), background);
}

// A picture of 2 x 2 cells, one colour per cell (red, green / blue, white), sent to be shown by
// placeholder characters; the characters name it by their colour and their cells by marks.
TEST(TerminalViewRender, PlaceholderCharactersShowTheCellsOfTheirVirtualPicture)
{
    RenderFixture f;
    const QSize cell = f.view.cellSize();
    const int width = 2 * cell.width(), height = 2 * cell.height();
    std::string rgba;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool right = x >= cell.width(), bottom = y >= cell.height();
            const char *pixel = bottom ? (right ? "\xFF\xFF\xFF\xFF" : "\x00\x00\xFF\xFF")
                                       : (right ? "\x00\xFF\x00\xFF" : "\xFF\x00\x00\xFF");
            rgba.append(pixel, 4);
        }
    QByteArray encoded = QByteArray::fromStdString(rgba).toBase64();
    f.feed("\x1B_Ga=T,U=1,q=2,f=32,i=658188,c=2,r=2,s=" + std::to_string(width) + ",v=" + std::to_string(height) + ';'
           + encoded.toStdString() + "\x1B\\");
    auto placeholder = [](std::initializer_list<int> marks) {
        std::u32string text(1, ImagePlaceholder::character);
        for (int mark : marks)
            text += ImagePlaceholder::markFor(mark);
        return QString::fromUcs4(text.data(), qsizetype(text.size())).toStdString();
    };
    // Id 658188 is 0x0A0B0C: the colour 10;11;12. The second cell of each row has no marks or
    // only its row's and continues the cell before it.
    f.feed("\x1B[3;1H\x1B[38;2;10;11;12m" + placeholder({0, 0}) + placeholder({}) + "\r\n" + placeholder({1})
           + placeholder({1, 1}) + "\x1B[38;5;200m" + placeholder({0, 0}) + "\x1B[39m\x1B[?25l");
    ASSERT_NE(f.view.emulator().images().virtualPlacement(658188, 0), 0u);
    const QImage image = grab(f.view);
    auto colourAt = [&](int column, int row) {
        return image.pixelColor(column * cell.width() + cell.width() / 2, row * cell.height() + cell.height() / 2).rgb();
    };
    EXPECT_EQ(colourAt(0, 2), QColor(255, 0, 0).rgb());
    EXPECT_EQ(colourAt(1, 2), QColor(0, 255, 0).rgb());
    EXPECT_EQ(colourAt(0, 3), QColor(0, 0, 255).rgb());
    EXPECT_EQ(colourAt(1, 3), QColor(255, 255, 255).rgb());
    // A placeholder that names no picture shows nothing, not a glyph of its own.
    EXPECT_EQ(cellImage(image, f.view, 2, 3), cellImage(image, f.view, 6, 3));
    // The cells are text: a line inserted above moves the picture down with them.
    f.feed("\x1B[1;1H\x1B[L");
    const QImage moved = grab(f.view);
    EXPECT_EQ(moved.pixelColor(cell.width() / 2, 3 * cell.height() + cell.height() / 2).rgb(), QColor(255, 0, 0).rgb());
}

// Red pictures of one cell: under the text (z -1), under the text and cell backgrounds, and
// as cells (z 0). Text printed over the first shows on it; a blue background hides only the
// second; the third is replaced by the text.
TEST(TerminalViewRender, PicturesUnderTheTextShowBeneathItAndBackgroundsHideTheLowest)
{
    RenderFixture f;
    const QSize cell = f.view.cellSize();
    std::string red;
    for (int i = 0; i < cell.width() * cell.height(); ++i)
        red.append("\xFF\x00\x00", 3);
    const std::string picture = QByteArray::fromStdString(red).toBase64().toStdString();
    auto show = [&](int column, const std::string &z) {
        f.feed("\x1B[1;" + std::to_string(column + 1) + "H\x1B_Ga=T,q=2,C=1,f=24,s=" + std::to_string(cell.width())
               + ",v=" + std::to_string(cell.height()) + ",z=" + z + ';' + picture + "\x1B\\");
    };
    show(0, "-1");
    show(2, "-1073741825");
    show(4, "-5");
    show(6, "0");
    ASSERT_EQ(f.view.emulator().screen().row(0).underlay.size(), 3u);
    f.feed("\x1B[?25l\x1B[1;1H\x1B[1mW\x1B[0m\x1B[1;3H\x1B[44m \x1B[1;5H \x1B[0m\x1B[1;7HW");
    const QImage image = grab(f.view);
    auto at = [&](int column, int x, int y) { return image.pixelColor(column * cell.width() + x, y).rgb(); };
    const QRgb redPixel = QColor(255, 0, 0).rgb(), blue = QColor(0, 0, 238).rgb();
    // Under the text: the picture around the glyph, the glyph over it.
    EXPECT_EQ(at(0, 0, 0), redPixel);
    const QImage underText = cellImage(image, f.view, 0, 0);
    bool glyphShows = false;
    for (int y = 0; y < underText.height() && !glyphShows; ++y)
        for (int x = 0; x < underText.width() && !glyphShows; ++x)
            glyphShows = underText.pixelColor(x, y).rgb() != redPixel;
    EXPECT_TRUE(glyphShows);
    EXPECT_EQ(at(2, 1, 1), blue);  // the background hides the lowest picture
    EXPECT_EQ(at(4, 1, 1), redPixel);  // a picture above backgrounds shows over them
    EXPECT_NE(at(6, 0, 0), redPixel);  // a picture cell at z 0 is replaced by the text
}

// A picture of one cell whose second frame is green: running, the view's timer shows the
// frames in turn; hidden, the timer stops (and the frames with it); shown again, it goes on.
TEST(TerminalViewRender, AnimatedPicturesMoveOnByTheViewsTimerOnlyWhileShown)
{
    RenderFixture f;
    const QSize cell = f.view.cellSize();
    std::string red, green;
    for (int i = 0; i < cell.width() * cell.height(); ++i) {
        red.append("\xFF\x00\x00", 3);
        green.append("\x00\xFF\x00", 3);
    }
    const std::string size = ",f=24,s=" + std::to_string(cell.width()) + ",v=" + std::to_string(cell.height());
    auto encoded = [](const std::string &raw) { return QByteArray::fromStdString(raw).toBase64().toStdString(); };
    f.feed("\x1B[?25l\x1B_Ga=T,i=1,q=2,C=1" + size + ';' + encoded(red) + "\x1B\\");
    f.feed("\x1B_Ga=f,i=1,q=2,z=30" + size + ';' + encoded(green) + "\x1B\\");
    auto colour = [&] { return grab(f.view).pixelColor(cell.width() / 2, cell.height() / 2).rgb(); };
    EXPECT_EQ(colour(), QColor(255, 0, 0).rgb());
    EXPECT_FALSE(f.view.isAnimationTimerRunning());
    f.feed("\x1B_Ga=a,i=1,q=2,s=3\x1B\\");
    QTRY_COMPARE_WITH_TIMEOUT(colour(), QColor(0, 255, 0).rgb(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(colour(), QColor(255, 0, 0).rgb(), 10000);
    f.view.hide();
    EXPECT_FALSE(f.view.isAnimationTimerRunning());
    const auto shown = f.view.emulator().images().image(1);
    QCoreApplication::processEvents();  // hidden, nothing rearms the timer, whatever events come
    EXPECT_FALSE(f.view.isAnimationTimerRunning());
    EXPECT_EQ(f.view.emulator().images().image(1), shown);
    f.view.show();
    QTRY_VERIFY_WITH_TIMEOUT(f.view.isAnimationTimerRunning() || f.view.emulator().images().image(1) != shown, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(f.view.emulator().images().image(1) != shown, 10000);
}

TEST(TerminalViewRender, SelectedCellsDifferFromUnselectedOnes)
{
    RenderFixture f;
    f.feed("same same");
    const QImage before = grab(f.view);
    ASSERT_EQ(cellImage(before, f.view, 0, 0, 4), cellImage(before, f.view, 5, 0, 4));
    QTest::mousePress(f.view.viewport(), Qt::LeftButton, {}, QPoint(1, 2));
    QTest::mouseMove(f.view.viewport(), cellCentre(f.view, 4, 0));
    QTest::mouseRelease(f.view.viewport(), Qt::LeftButton, {}, cellCentre(f.view, 4, 0));
    const QImage after = grab(f.view);
    EXPECT_NE(cellImage(after, f.view, 0, 0, 4), cellImage(after, f.view, 5, 0, 4));
}

TEST(TerminalViewRender, InverseVideoSwapsTextAndBackground)
{
    RenderFixture f;
    f.feed("\x1b[7mM\x1b[0mM");
    const QImage image = grab(f.view);
    const QSize cell = f.view.cellSize();
    // The corner of a cell is background: light for the inverse cell, dark for the plain one.
    EXPECT_EQ(image.pixelColor(0, 0).rgb(), QColor(230, 230, 230).rgb());
    EXPECT_EQ(image.pixelColor(cell.width(), 0).rgb(), QColor(10, 10, 10).rgb());
}

TEST(TerminalViewRender, APaletteChangeRecoloursTextAlreadyShown)
{
    RenderFixture f;
    f.feed("\x1b[41m    \x1b[0m");
    EXPECT_EQ(grab(f.view).pixelColor(1, 1).rgb(), QColor(205, 0, 0).rgb());
    TerminalPalette palette = f.view.terminalPalette();
    palette.ansi[1] = {0, 128, 255};
    f.view.setTerminalPalette(palette);
    EXPECT_EQ(grab(f.view).pixelColor(1, 1).rgb(), QColor(0, 128, 255).rgb());
}

TEST(TerminalViewRender, BoxDrawingLinesJoinAcrossCells)
{
    RenderFixture f;
    f.view.setCursorStyle(CursorStyle::SteadyBar);
    f.feed("\x1b[?25l\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80\r\n\xe2\x94\x82\r\n\xe2\x94\x82");  // ──── │ │
    const QImage image = grab(f.view);
    const QSize cell = f.view.cellSize();
    const QColor ink(230, 230, 230);
    // Some pixel row is lit from the first pixel of the first cell to the last of the fourth.
    bool horizontalJoined = false;
    for (int y = 0; y < cell.height() && !horizontalJoined; ++y) {
        bool lit = true;
        for (int x = 0; x < 4 * cell.width() && lit; ++x)
            lit = image.pixelColor(x, y).rgb() == ink.rgb();
        horizontalJoined = lit;
    }
    EXPECT_TRUE(horizontalJoined);
    bool verticalJoined = false;
    for (int x = 0; x < cell.width() && !verticalJoined; ++x) {
        bool lit = true;
        for (int y = cell.height(); y < 3 * cell.height() && lit; ++y)
            lit = image.pixelColor(x, y).rgb() == ink.rgb();
        verticalJoined = lit;
    }
    EXPECT_TRUE(verticalJoined);
}

TEST(TerminalViewRender, BackgroundOpacityLeavesDefaultCellsSeeThrough)
{
    RenderFixture f;
    TerminalPalette palette = f.view.terminalPalette();
    palette.backgroundOpacity = 0.0;
    f.view.setTerminalPalette(palette);
    f.feed("\x1b[?25l\x1b[44m  \x1b[0m");
    const QImage image = grab(f.view);
    const QSize cell = f.view.cellSize();
    EXPECT_EQ(image.pixelColor(1, 1).alpha(), 255);                    // a colour the program chose
    EXPECT_EQ(image.pixelColor(3 * cell.width() + 1, 1).alpha(), 0);  // the default background
}

TEST(TerminalViewRender, WideCharactersTakeTwoCells)
{
    RenderFixture f;
    f.feed("\xe4\xb8\xad" "x");  // 中x: the x lands in the third column
    EXPECT_EQ(f.view.emulator().screen().cursor().column, 3);
    EXPECT_EQ(f.view.visibleText().split(QLatin1Char('\n')).first(), QStringLiteral("中x"));
}

// Emoji take the cells programs count for each code point; what a cluster looks like is drawn
// across those cells and never over its neighbours.
TEST(TerminalViewRender, AnEmojiClusterIsDrawnWholeInsideTheCellsItTakes)
{
    RenderFixture f;
    f.feed("\x1b[?25l");
    const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";
    const std::string parts = "\U0001F468\U0001F469\U0001F467";  // the same emoji, not joined
    f.feed("X\r\n" + family + "X\r\n" + parts + "X\r\n\U0001F1EF\U0001F1F5X\r\n1\uFE0F\u20E3X\r\n\U0001F44D\U0001F3FDX");
    const QImage image = grab(f.view);
    const QImage lone = cellImage(image, f.view, 0, 0, 2);  // an X and a blank after it
    const QImage blank = cellImage(image, f.view, 30, 0, 6);
    EXPECT_EQ(f.view.visibleText().split(QLatin1Char('\n')).at(1), QString::fromStdString(family + "X"));

    // The joined family is one picture in its six cells, not its three parts side by side.
    EXPECT_NE(cellImage(image, f.view, 0, 1, 6), cellImage(image, f.view, 0, 2, 6));
    EXPECT_NE(cellImage(image, f.view, 0, 1, 6), blank);
    // A flag shows its red disc, not the two letters of its indicators.
    const QImage flag = cellImage(image, f.view, 0, 3, 2);
    bool red = false;
    for (int y = 0; y < flag.height() && !red; ++y)
        for (int x = 0; x < flag.width() && !red; ++x) {
            const QColor pixel = flag.pixelColor(x, y);
            red = pixel.red() > 180 && pixel.green() < 90 && pixel.blue() < 90;
        }
    EXPECT_TRUE(red) << "the flag of Japan";
    // Nothing of a cluster reaches the cells after it: the X there looks as it does alone.
    for (const auto &[row, column] : {std::pair {1, 6}, {2, 6}, {3, 2}, {4, 1}, {5, 4}})
        EXPECT_EQ(cellImage(image, f.view, column, row, 2), lone) << "row " << row;
}

// The rectangles the viewport is asked to paint, in order.
class PaintRecorder : public QObject
{
public:
    explicit PaintRecorder(QWidget *viewport) { viewport->installEventFilter(this); }
    QList<QRect> rects;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            rects.append(static_cast<QPaintEvent *>(event)->rect());
        return false;
    }
};

// A focused view with a blinking cursor.
struct BlinkFixture : ViewFixture {
    BlinkFixture()
        : ViewFixture(40, 10)
    {
        view.setCursorStyle(CursorStyle::BlinkingBlock);
        focused = waitUntil([this] { return view.hasFocus(); });
    }
    // Feeds the text and waits until its frame is painted.
    bool feedAndPaint(const char *text)
    {
        feed(text);
        const bool painted = waitUntil([this] { return !view.isFrameScheduled(); });
        QApplication::processEvents();
        return painted;
    }
    bool focused = false;
};

TEST(TerminalViewFrames, ABlinkRepaintsTheCellsAroundTheCursorOnly)
{
    BlinkFixture f;
    ASSERT_TRUE(f.focused);
    ASSERT_TRUE(f.feedAndPaint("some text on the cursor's row"));
    PaintRecorder recorder(f.view.viewport());
    ASSERT_TRUE(waitUntil([&] { return recorder.rects.size() >= 2; }));  // two blink phases
    const QSize cell = f.view.cellSize();
    const QPoint cursor(29 * cell.width() + 1, 1);
    for (const QRect &rect : recorder.rects) {
        EXPECT_TRUE(rect.contains(cursor)) << rect.x() << "," << rect.y();
        EXPECT_LE(rect.width(), 3 * cell.width());
        EXPECT_LE(rect.height(), cell.height());
    }
}

TEST(TerminalViewFrames, AHiddenViewSchedulesNoFrameAndIsPaintedWhenShown)
{
    ViewFixture f(40, 10);
    ASSERT_TRUE(waitUntil([&] { return !f.view.isFrameScheduled(); }));
    f.view.hide();
    f.feed("line one\r\nline two\r\n");
    EXPECT_FALSE(f.view.isFrameScheduled());
    bool painted = false;
    QObject::connect(&f.view, &TerminalView::framePainted, [&] { painted = true; });
    f.view.show();
    EXPECT_TRUE(waitUntil([&] { return painted; }));
    EXPECT_TRUE(f.view.visibleText().startsWith(QStringLiteral("line one\nline two")));
}

TEST(TerminalViewFrames, TheEchoOfAKeyTypedDuringAFloodIsPaintedWithTheNextRefresh)
{
    ViewFixture f(80, 24);
    bool painted = false;
    QObject::connect(&f.view, &TerminalView::framePainted, [&] { painted = true; });
    ASSERT_TRUE(waitUntil([&] { return painted && !f.view.isFrameScheduled(); }));
    // Far more output than a frame's worth: the next frame is due at the flood's slower pace.
    QByteArray flood;
    for (int i = 0; i < 4000; ++i)
        flood += "flooding the terminal with plain text, line " + QByteArray::number(i) + "\r\n";
    f.view.feed(flood);
    ASSERT_TRUE(f.view.isFrameScheduled());
    // A key, and its echo behind the flood: the frame armed before the key does not hold the
    // echo back; it comes with the next refresh.
    QTest::keyClick(&f.view, Qt::Key_X);
    ASSERT_EQ(f.delegate.allSent(), "x");
    f.feed("x");
    const double rate = std::clamp(f.view.screen()->refreshRate(), 30.0, 240.0);
    const int due = f.view.frameDueInMs();
    EXPECT_GE(due, 0);
    EXPECT_LE(due, int(1000.0 / rate));
}

TEST(TerminalViewFrames, AKeyTypedWhileTheCursorBlinksOffShowsTheCursorAndTheEchoInOneFrame)
{
    BlinkFixture f;
    ASSERT_TRUE(f.focused);
    ASSERT_TRUE(f.feedAndPaint("$ "));
    const int refreshMs = int(1000.0 / std::clamp(f.view.screen()->refreshRate(), 30.0, 240.0));
    int frames = 0;
    QStringList shown;  // the screen as each frame painted it
    QObject::connect(&f.view, &TerminalView::framePainted, [&] {
        ++frames;
        f.view.readEngineAsItStands(
            [&](const TerminalEmulator &emulator) { shown.append(QString::fromStdString(emulator.screen().visibleText())); });
    });
    // A key starts the blink over with the cursor on.
    QTest::keyClick(&f.view, Qt::Key_X);
    f.feed("x");
    ASSERT_TRUE(waitUntil([&] { return frames > 0 && !f.view.isFrameScheduled(); }));
    // The echo comes a moment after the key, once the event loop has run; a run whose thread
    // stalled for a refresh between the two proves nothing and is tried again.
    int checked = 0;
    QString typed = QStringLiteral("$ x");
    for (int attempt = 0; attempt < 5 && checked == 0; ++attempt) {
        // The cursor blinks off (one frame with no output), and the frame is well past.
        const int before = frames;
        ASSERT_TRUE(waitUntil([&] { return frames > before; }));
        QElapsedTimer sinceBlink;
        sinceBlink.start();
        ASSERT_TRUE(waitUntil([&] { return sinceBlink.elapsed() > 3 * refreshMs; }));
        frames = 0;
        shown.clear();
        QElapsedTimer sinceKey;
        sinceKey.start();
        QTest::keyClick(&f.view, Qt::Key_X);
        QApplication::processEvents();
        QApplication::processEvents();
        typed += QLatin1Char('x');
        f.feed("x");
        const bool inTime = sinceKey.elapsed() < refreshMs;
        ASSERT_TRUE(waitUntil([&] { return frames > 0 && !f.view.isFrameScheduled(); }));
        if (!inTime)
            continue;
        ++checked;
        ASSERT_FALSE(shown.isEmpty());
        EXPECT_TRUE(shown.first().startsWith(typed)) << shown.first().toStdString();
    }
    if (checked == 0)
        GTEST_SKIP() << "the test thread stalled for a refresh between every key and its echo";
}

TEST(TerminalViewFrames, TheBlinkTimerRunsOnlyWhileSomethingOnShowBlinks)
{
    BlinkFixture f;
    ASSERT_TRUE(f.focused);
    EXPECT_TRUE(f.view.isBlinkTimerRunning());
    f.view.clearFocus();  // as when the window goes to the background
    EXPECT_FALSE(f.view.isBlinkTimerRunning());

    // Blinking text blinks in an unfocused view, and stops once the view is hidden.
    f.feed("\x1b[5mblinking\x1b[0m");
    ASSERT_TRUE(waitUntil([&] { return f.view.isBlinkTimerRunning(); }));
    f.view.hide();
    EXPECT_TRUE(waitUntil([&] { return !f.view.isBlinkTimerRunning(); }));
    f.view.show();
    EXPECT_TRUE(waitUntil([&] { return f.view.isBlinkTimerRunning(); }));
}

TEST(TerminalViewFrames, BlinkingTextKeepsBlinkingAfterOutputElsewhereAndRepaintsOnlyItsRows)
{
    BlinkFixture f;
    ASSERT_TRUE(f.focused);
    ASSERT_TRUE(f.feedAndPaint("\x1b[5mblinking\x1b[0m\r\n"));
    ASSERT_TRUE(f.feedAndPaint("typed"));  // output on another row paints that row only
    PaintRecorder recorder(f.view.viewport());
    const QPoint blinkingCell = cellCentre(f.view, 2, 0);
    EXPECT_TRUE(waitUntil([&] {
        return std::any_of(recorder.rects.begin(), recorder.rects.end(),
                           [&](const QRect &rect) { return rect.contains(blinkingCell); });
    }));
    // The blinking row and the cursor's, not the blank rows below.
    for (const QRect &rect : recorder.rects)
        EXPECT_LT(rect.bottom(), 2 * f.view.cellSize().height()) << rect.y() << "+" << rect.height();
}

}  // namespace
