// What the chosen fonts look like in a tab: read from the painted tab after bash printed the
// text, with the fonts the settings name.
#include "HostedTab.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QScreen>
#include <QVector3D>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// The painted row of the tab's terminal that shows `line`, or a null image when none does.
QImage paintedRow(HostedTab &tab, const QString &line)
{
    const qsizetype row = tab.controller()->visibleScreenText().split(QLatin1Char('\n')).indexOf(line);
    if (row < 0)
        return {};
    const QImage painted = tab.window.grab().toImage();
    const QSize cell = tab.view()->cellSize();
    const QPoint origin = tab.view()->viewport()->mapTo(&tab.window, QPoint(0, int(row) * cell.height()));
    return painted.copy(QRect(origin, QSize(tab.view()->viewport()->width(), cell.height())));
}

// The rows and columns of `image` holding pixels other than its top-left one (the background).
QRect inkOf(const QImage &image)
{
    const QRgb background = image.pixel(0, 0);
    QRect ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != background)
                ink |= QRect(x, y, 1, 1);
    return ink;
}

// The pixels of `image` other than its top-left one, a line of '#' and '.' for each row.
std::string shapeOf(const QImage &image)
{
    const QRgb background = image.pixel(0, 0);
    std::string rows;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            rows += image.pixel(x, y) == background ? '.' : '#';
        rows += '\n';
    }
    return rows;
}

// Terminus comes as bitmap strikes from 12 to 32 pixels high, each with cells of its own width:
// every size draws the strike nearest to it, cells and letters alike, and the Chinese it lacks
// at the size too.
TEST(TerminalFontDrawing, ABitmapFamilyIsDrawnAtTheStrikeNearestTheChosenSize)
{
    ASSERT_EQ(QGuiApplication::primaryScreen()->logicalDotsPerInchY(), 96) << "the sizes below count 96 pixels an inch";
    struct Case {
        double points;
        QSize strike;  // its cell
    };
    HostedTab tab(localShell(QStringLiteral("bash")));
    tab.settings.preferences.setLineHeight(1.0);
    tab.settings.preferences.setFontFamily(QStringLiteral("Terminus"));
    ASSERT_TRUE(tab.waitForPrompt());
    ASSERT_TRUE(waitFor([&] { return !tab.controller()->isStartupCoverShown(); }));
    for (const Case &size : {Case{9, {6, 12}}, Case{14, {10, 18}}, Case{18, {12, 24}}, Case{24, {16, 32}}}) {
        tab.settings.preferences.setFontSize(size.points);
        EXPECT_EQ(tab.view()->cellSize().width(), size.strike.width()) << size.points << " pt";
        EXPECT_EQ(tab.view()->cellSize().height(), size.strike.height()) << size.points << " pt";
        const QString line = QStringLiteral("HHHH%1 \u4e2d").arg(int(size.points));
        ASSERT_TRUE(tab.run(QStringLiteral("printf 'HHHH%1 \\344\\270\\255\\n'").arg(int(size.points))));
        const QImage row = paintedRow(tab, line);
        ASSERT_FALSE(row.isNull()) << tab.controller()->visibleScreenText().toStdString();
        // The four letters fill four cells of the strike and more than half its height.
        const QRect letters = inkOf(row.copy(0, 0, 4 * size.strike.width(), row.height()));
        EXPECT_GT(letters.width(), 3 * size.strike.width()) << size.points << " pt";
        EXPECT_GT(letters.height(), size.strike.height() / 2) << size.points << " pt";
        const int column = int(line.indexOf(QChar(0x4e2d)));
        const QRect chinese = inkOf(row.copy(column * size.strike.width(), 0, 2 * size.strike.width(), row.height()));
        EXPECT_GT(chinese.height(), size.strike.height() * 3 / 4) << size.points << " pt";
    }
}

// Text an input method is composing shows at the cursor as the same letters typed would: from
// the strike the rows use, a wide character over two cells.
TEST(TerminalFontDrawing, ComposedTextIsDrawnAtTheStrikeTheRowsUse)
{
    ASSERT_EQ(QGuiApplication::primaryScreen()->logicalDotsPerInchY(), 96) << "the sizes below count 96 pixels an inch";
    HostedTab tab(localShell(QStringLiteral("bash")));
    tab.settings.preferences.setLineHeight(1.0);
    tab.settings.preferences.setFontFamily(QStringLiteral("Terminus"));
    tab.settings.preferences.setFontSize(24);
    ASSERT_TRUE(tab.waitForPrompt());
    ASSERT_TRUE(waitFor([&] { return !tab.controller()->isStartupCoverShown(); }));
    const QSize cell = tab.view()->cellSize();
    ASSERT_EQ(cell, QSize(16, 32));
    ASSERT_TRUE(tab.run(QStringLiteral("printf 'HHHH\\n'")));
    const QImage typedRow = paintedRow(tab, QStringLiteral("HHHH"));
    ASSERT_FALSE(typedRow.isNull()) << tab.controller()->visibleScreenText().toStdString();
    const QImage typed = typedRow.copy(0, 0, 4 * cell.width(), cell.height());
    const QRect typedInk = inkOf(typed);
    ASSERT_FALSE(typedInk.isEmpty());

    QInputMethodEvent composing(QStringLiteral("HHHH\u4e2d"), {});
    QCoreApplication::sendEvent(tab.view(), &composing);
    const QRect cursor = tab.view()->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    const QPoint origin = tab.view()->mapTo(&tab.window, cursor.topLeft());
    QImage painted;
    // Drawn with the next frame.
    ASSERT_TRUE(waitFor([&] {
        painted = tab.window.grab().toImage().copy(QRect(origin, QSize(6 * cell.width(), cell.height())));
        return !inkOf(painted.copy(0, 0, 4 * cell.width(), cell.height())).isEmpty();
    }));
    // The four letters have the typed ones' shape, pixel for pixel (the composition's underline
    // runs below them; the rows' tints differ).
    const int above = typedInk.bottom() + 1;
    EXPECT_EQ(shapeOf(painted.copy(0, 0, 4 * cell.width(), above)), shapeOf(typed.copy(0, 0, 4 * cell.width(), above)));
    const QRect chinese = inkOf(painted.copy(4 * cell.width(), 0, 2 * cell.width(), cell.height()));
    EXPECT_GT(chinese.width(), cell.width());
    EXPECT_GT(chinese.height(), cell.height() * 3 / 4);
}

// How far a pixel is from every colour text in one colour could give it: the text colour, the
// background and the blends of the two that smoothing draws at a letter's edges.
double awayFromText(const QColor &pixel, const QColor &background, const QColor &text)
{
    const QVector3D p(pixel.red(), pixel.green(), pixel.blue());
    const QVector3D b(background.red(), background.green(), background.blue());
    const QVector3D t(text.red(), text.green(), text.blue());
    const QVector3D along = t - b;
    const float share = std::clamp(QVector3D::dotProduct(p - b, along) / along.lengthSquared(), 0.0f, 1.0f);
    return (p - (b + share * along)).length();
}

// A cluster is drawn from one font that holds all of it: a sequence joined from emoji that
// several fonts hold is one picture, and a variation selector asking for emoji draws the colour
// emoji although the text font has the character; one asking for text, or none, keeps the text.
TEST(TerminalFontDrawing, AClusterIsDrawnWholeFromOneFontAndEmojiInColour)
{
    struct Case {
        const char *name;
        QString cluster;
        int cells;
        bool colour;
    };
    const Case cases[] = {
        {"rainbow flag", QString::fromUtf8("\U0001F3F3\uFE0F\u200D\U0001F308"), 3, true},
        {"red heart", QString::fromUtf8("\u2764\uFE0F"), 1, true},
        {"check mark", QString::fromUtf8("\u2714\uFE0F"), 1, true},
        {"smiling face", QString::fromUtf8("\u263A\uFE0F"), 1, true},
        {"check mark as text", QString::fromUtf8("\u2714\uFE0E"), 1, false},
        {"heart without a selector", QString::fromUtf8("\u2764"), 1, false},
    };
    HostedTab tab(localShell(QStringLiteral("bash")));
    ASSERT_TRUE(tab.waitForPrompt());
    ASSERT_TRUE(waitFor([&] { return !tab.controller()->isStartupCoverShown(); }));
    // In magenta: a grey emoji is far from every shade text in magenta takes.
    QString octal;
    for (const Case &c : cases) {
        for (const char byte : (QStringLiteral("\x1b[35m") + c.cluster + QStringLiteral(" x\x1b[m\n")).toUtf8())
            octal += QStringLiteral("\\%1").arg(uint(uchar(byte)), 3, 8, QLatin1Char('0'));
    }
    ASSERT_TRUE(tab.run(QStringLiteral("printf '%1'").arg(octal)));

    const QSize cell = tab.view()->cellSize();
    for (const Case &c : cases) {
        const QImage row = paintedRow(tab, c.cluster + QStringLiteral(" x"));
        ASSERT_FALSE(row.isNull()) << c.name << "\n" << tab.controller()->visibleScreenText().toStdString();
        const QImage drawn = row.copy(0, 0, c.cells * cell.width(), cell.height());
        const QImage x = row.copy((c.cells + 1) * cell.width(), 0, cell.width(), cell.height());
        const QColor background = row.pixelColor(c.cells * cell.width() + cell.width() / 2, cell.height() / 2);
        // The text colour: the pixel of the x farthest from the background.
        const auto fromBackground = [&](const QColor &pixel) {
            return std::hypot(pixel.red() - background.red(), pixel.green() - background.green(),
                              pixel.blue() - background.blue());
        };
        QColor text = background;
        for (int py = 0; py < x.height(); ++py)
            for (int px = 0; px < x.width(); ++px)
                if (fromBackground(x.pixelColor(px, py)) > fromBackground(text))
                    text = x.pixelColor(px, py);
        double farthest = 0;
        for (int py = 0; py < drawn.height(); ++py)
            for (int px = 0; px < drawn.width(); ++px)
                farthest = std::max(farthest, awayFromText(drawn.pixelColor(px, py), background, text));
        if (c.colour)
            EXPECT_GT(farthest, 60) << c.name << ": drawn in the text's colour";
        else
            EXPECT_LT(farthest, 30) << c.name << ": drawn in colour";
    }

    // The flag is one picture: its red stripe runs across it, where drawn in pieces the white
    // flag beside a rainbow shows no red.
    const QImage flag = paintedRow(tab, cases[0].cluster + QStringLiteral(" x")).copy(0, 0, 3 * cell.width(), cell.height());
    const QRect ink = inkOf(flag);
    EXPECT_GT(ink.width(), cell.width() * 3 / 2);
    int withoutRed = 0;
    for (int px = ink.left() + ink.width() / 4; px < ink.right() - ink.width() / 4; ++px) {
        bool red = false;
        for (int py = 0; py < flag.height() && !red; ++py) {
            const QColor pixel = flag.pixelColor(px, py);
            red = pixel.red() > 180 && pixel.green() < 90 && pixel.blue() < 90;
        }
        withoutRed += red ? 0 : 1;
    }
    EXPECT_EQ(withoutRed, 0) << "columns of the flag's middle without its red stripe, of " << ink.width() / 2;
}

}  // namespace
