/*
 * Checks the About window as its opener shows it and the walking penguin as a view of its own. The
 * opener is called without an object and hands out the window it manages, so the first three tests
 * reach the window through it and leave it hidden at their end. Skin changes go in through the
 * fixture's preferences and are read back from the widgets' palettes. The animation test uses no
 * opener: it checks the frame images first, then shows a separate view and watches its frame
 * index.
 */
#include "app/views/AboutPenguinAnimationView.h"
#include "app/views/AboutPenguinFrames.h"
#include "app/views/AboutView.h"
#include "app/views/AboutWindowOpener.h"
#include "platform/UserDefaults.h"
#include "preferences/TerminalPreferences.h"
#include "preferences/views/TerminalSkinPalette.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

// The order of the members matters: the defaults need the folder's path and the preferences need
// the defaults, and destruction runs the other way. Each test starts with a new folder, so no
// setting carries over through the file.
class AboutWindowTest : public ::testing::Test
{
protected:
    QTemporaryDir folder;
    UserDefaults defaults{folder.filePath("defaults.json")};
    TerminalPreferences preferences{defaults};
};

QPoint screenCentre() { return QGuiApplication::primaryScreen()->availableGeometry().center(); }

TEST_F(AboutWindowTest, OpeningTwiceShowsOneWindowAtItsSizeCentredAndInFront)
{
    AboutWindowOpener::open(preferences);
    QWidget *window = AboutWindowOpener::window();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_EQ(window->size(), QSize(700, 500));
    EXPECT_EQ(window->windowTitle(), "About Tidewell");

    // Size and position are spoiled on purpose, so the second open has to restore both.
    window->setFixedSize(300, 200);
    window->move(0, 0);
    AboutWindowOpener::open(preferences);
    EXPECT_EQ(AboutWindowOpener::window(), window);
    EXPECT_EQ(window->size(), QSize(700, 500));
    // The window manager may move the window later, hence the wait. The distance adds both axes,
    // so one pixel off in each still passes.
    EXPECT_TRUE(QTest::qWaitFor([&] { return (window->frameGeometry().center() - screenCentre()).manhattanLength() <= 2; }));

    // Closing only hides it; the next open brings the same window back.
    window->close();
    EXPECT_FALSE(window->isVisible());
    AboutWindowOpener::open(preferences);
    EXPECT_EQ(AboutWindowOpener::window(), window);
    EXPECT_TRUE(window->isVisible());
    int aboutWindows = 0;
    // Hidden windows are listed too, so a second About window would be counted even if it were not
    // showing.
    for (QWidget *topLevel : QApplication::topLevelWidgets())
        aboutWindows += topLevel->objectName() == "AboutWindow";
    EXPECT_EQ(aboutWindows, 1);
    window->close();
}

TEST_F(AboutWindowTest, EscapeClosesItAndItKeepsNoApplicationAlive)
{
    AboutWindowOpener::open(preferences);
    QWidget *window = AboutWindowOpener::window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_FALSE(window->testAttribute(Qt::WA_QuitOnClose)) << "closing the main window quits while it is open";
    // The key event goes straight to the widget without the window system, so the result can be
    // checked at once.
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(AboutWindowTest, FollowsTheSkinWhileOpen)
{
    preferences.setSkin(TerminalVisualSkin::linen);
    AboutWindowOpener::open(preferences);
    auto *view = AboutWindowOpener::window()->findChild<AboutView *>();
    ASSERT_NE(view, nullptr);
    const QColor lightPanel = view->widget()->palette().color(QPalette::Window);
    EXPECT_EQ(lightPanel, TerminalSkinPalette::opaque(TerminalVisualSkin::linen, TerminalSkin::panelFill(TerminalVisualSkin::linen)));

    // No event loop runs between this change and the checks, so the open window must take on the
    // new skin within the call.
    preferences.setSkin(TerminalVisualSkin::midnight);
    const QPalette dark = view->widget()->palette();
    EXPECT_EQ(dark.color(QPalette::Window),
              TerminalSkinPalette::opaque(TerminalVisualSkin::midnight, TerminalSkin::panelFill(TerminalVisualSkin::midnight)));
    // The expected colour above comes from the skin's own functions; this comparison would also
    // catch a skin whose text is darker than its panel.
    EXPECT_LT(dark.color(QPalette::Window).lightness(), dark.color(QPalette::WindowText).lightness())
        << "a dark skin gives light text on a dark panel";
    EXPECT_EQ(view->homePageLink()->palette().color(QPalette::ButtonText), TerminalSkin::accent(TerminalVisualSkin::midnight));
    AboutWindowOpener::window()->close();
}

TEST_F(AboutWindowTest, TheAnimationLoopsThroughItsFramesWhileShown)
{
    for (int i = 0; i < AboutPenguinFrames::frameCount; ++i)
        EXPECT_FALSE(AboutPenguinFrames::image(AboutPenguinFrames::frameName(i)).isNull()) << i;
    EXPECT_EQ(AboutPenguinFrames::frameName(7), "PenguinWalkAbout07");
    // Names carry two digits and every frame below frameCount has an image, so a missing 16 limits
    // the count to 16, numbered 00 to 15.
    EXPECT_TRUE(AboutPenguinFrames::image("PenguinWalkAbout16").isNull());
    // Neighbouring frames differ: the bird moves.
    EXPECT_NE(AboutPenguinFrames::image("PenguinWalkAbout00"), AboutPenguinFrames::image("PenguinWalkAbout04"));

    AboutPenguinAnimationView view(AboutPenguinFrames::frameCount);
    EXPECT_EQ(view.currentFrameName(), "PenguinWalkAbout00");
    EXPECT_FALSE(view.isAnimating());
    view.resize(128, 128);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    EXPECT_TRUE(view.isAnimating());
    // Watch it pass the last frame and start again at the first.
    bool sawLast = false;
    bool wrapped = false;
    int previous = view.frameIndex();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const int now = view.frameIndex();
            sawLast = sawLast || now == AboutPenguinFrames::frameCount - 1;
            // A smaller index after the last frame means a new round: 14, 15, 0 sets sawLast at 15
            // and wrapped at 0. If a check misses frame 0 and sees 1, that still counts; if it
            // misses the last frame, the next round gives another chance within the 20 seconds.
            wrapped = wrapped || (sawLast && now < previous);
            previous = now;
            return wrapped;
        },
        20000));
    view.hide();
    EXPECT_FALSE(view.isAnimating());
}

}  // namespace
