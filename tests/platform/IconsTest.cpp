/*
 * Checks icons by rendering them at 32 by 32 and measuring the paint: how many pixels are covered,
 * how opaque the strongest is and whether an unexpected colour shows. Whole images are compared to
 * tell a real drawing from the placeholder. The last test writes a small icon theme to disk and
 * switches Qt's process-wide theme settings to it for a while.
 */
#include "platform/Icons.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

namespace {

constexpr QSize size(32, 32);

QImage render(const QIcon &icon, QIcon::Mode mode = QIcon::Normal)
{
    // This format keeps colours unmultiplied by alpha, so a half-transparent edge pixel still
    // reports the icon's own colour and not a darkened one.
    return icon.pixmap(size, mode).toImage().convertToFormat(QImage::Format_ARGB32);
}

struct Ink {
    int pixels = 0;
    // Highest alpha among the counted pixels, up to 255; 0 when nothing is painted.
    int strongest = 0;
    // Set only when the caller passes a valid colour; the default QColor is invalid and turns the
    // check off.
    bool otherColour = false;
};

// How much of the image is painted, and whether anything is painted in another colour.
Ink ink(const QImage &image, const QColor &expected = QColor())
{
    Ink result;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            // Faint edge pixels are left out, because colours recovered from a low alpha are too
            // coarse to compare.
            if (qAlpha(pixel) < 32)
                continue;
            ++result.pixels;
            result.strongest = std::max(result.strongest, qAlpha(pixel));
            // Each channel may be off by 8 for rounding: with an expected red of 200, 192 to 208
            // pass.
            if (expected.isValid() && (qAbs(qRed(pixel) - expected.red()) > 8 || qAbs(qGreen(pixel) - expected.green()) > 8
                                       || qAbs(qBlue(pixel) - expected.blue()) > 8))
                result.otherColour = true;
        }
    }
    return result;
}

TEST(Icons, EveryKnownSymbolHasItsOwnDrawing)
{
    const QStringList names = Icons::symbolNames();
    ASSERT_GT(names.size(), 100);
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    // An unknown name yields the placeholder, so a listed symbol that renders the same has no
    // drawing of its own.
    const QImage unknown = render(Icons::icon("no.such.symbol", Qt::black));
    for (const QString &name : names) {
        EXPECT_TRUE(Icons::isKnown(name));
        EXPECT_FALSE(Icons::icon(name).isNull()) << name.toStdString();
        const QImage image = render(Icons::icon(name, Qt::black));
        EXPECT_GT(ink(image).pixels, 12) << name.toStdString() << " draws (almost) nothing";
        EXPECT_NE(image, unknown) << name.toStdString() << " has no drawing";
    }
}

TEST(Icons, AnUnknownNameShowsAVisiblePlaceholder)
{
    EXPECT_FALSE(Icons::isKnown("doc.on.docs"));
    const QImage placeholder = render(Icons::icon("doc.on.docs"));
    EXPECT_GT(ink(placeholder).pixels, 12);
    EXPECT_EQ(placeholder, render(Icons::icon("")));
}

TEST(Icons, DrawingsArePaintedInOneColourWithWhiteCutAway)
{
    const QColor accent(200, 40, 90);
    const Ink filled = ink(render(Icons::icon("circle.fill", accent)), accent);
    const Ink checked = ink(render(Icons::icon("checkmark.circle.fill", accent)), accent);
    EXPECT_FALSE(filled.otherColour);
    EXPECT_FALSE(checked.otherColour);
    // The check mark is a hole in the disc, not a mark painted over it.
    EXPECT_LT(checked.pixels, filled.pixels - 20);

    const Ink disabled = ink(render(Icons::icon("circle.fill", accent), QIcon::Disabled));
    EXPECT_LT(disabled.strongest, filled.strongest);
}

// A desktop theme that has the freedesktop icon wins over the drawing.
TEST(Icons, TheDesktopThemeComesFirst)
{
    QTemporaryDir folder;
    // Qt finds a theme by its folder name, so this name must equal the one passed to setThemeName.
    const QString theme = folder.filePath("tidewell-test-theme");
    ASSERT_TRUE(QDir().mkpath(theme + "/scalable"));
    QFile index(theme + "/index.theme");
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    index.write("[Icon Theme]\nName=Test\nDirectories=scalable\n\n"
                "[scalable]\nSize=32\nMinSize=8\nMaxSize=512\nType=Scalable\n");
    index.close();
    QFile terminal(theme + "/scalable/utilities-terminal.svg");
    ASSERT_TRUE(terminal.open(QIODevice::WriteOnly));
    terminal.write(R"(<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32">)"
                   R"(<rect width="32" height="32" fill="#00ff00"/></svg>)");
    terminal.close();

    const QStringList previousPaths = QIcon::themeSearchPaths();
    const QString previousTheme = QIcon::themeName();
    QIcon::setThemeSearchPaths({folder.path()});
    QIcon::setThemeName("tidewell-test-theme");

    const QColor green(0, 255, 0);
    // The theme's icon is a full green square of 32 x 32 = 1024 pixels, which the drawing would
    // not match in both coverage and colour.
    EXPECT_GT(ink(render(Icons::icon("terminal")), green).pixels, 900);
    EXPECT_FALSE(ink(render(Icons::icon("terminal")), green).otherColour);
    // Tinted symbols, and symbols the theme lacks, are the drawings.
    EXPECT_TRUE(ink(render(Icons::icon("terminal", Qt::black)), green).otherColour);
    EXPECT_TRUE(ink(render(Icons::icon("sidebar.left")), green).otherColour);

    // Only EXPECT checks stand between the switch and here, so a failure cannot return early and
    // leave later tests with a theme whose temporary folder is gone.
    QIcon::setThemeName(previousTheme);
    QIcon::setThemeSearchPaths(previousPaths);
}

}  // namespace
