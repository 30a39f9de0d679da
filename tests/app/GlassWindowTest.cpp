// The main window's glass on a real X display (Xvfb with openbox), with and without a
// compositing manager (xcompmgr): a plain coloured window lies behind the main window, and
// what is checked is what the screen shows through the terminal, read back from the display.
#include "MainWindowFixture.h"

#include "platform/DesktopCompositor.h"
#include "preferences/TerminalPreferences.h"
#include "settings/SettingsNavigation.h"
#include "settings/SettingsTab.h"
#include "settings/views/SettingsChoicePicker.h"
#include "settings/views/SettingsView.h"
#include "settings/views/SettingsWindow.h"
#include "settings/views/SettingsWindowOpener.h"
#include "settings/views/SliderRow.h"

#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QSlider>

#include <utility>

namespace {

using Property = TerminalPreferences::Property;

QString key(Property property) { return TerminalPreferences::key(property); }

// xcompmgr for the length of a test; the desktop composites once it owns its selection.
class CompositingManager
{
public:
    CompositingManager() { m_process.start(QStringLiteral("xcompmgr"), {}); }
    ~CompositingManager()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
        m_process.waitForFinished(10000);
        waitFor([] { return !DesktopCompositor::isActive(); });
    }
    bool running() { return waitFor([] { return DesktopCompositor::isActive(); }); }

private:
    QProcess m_process;
};

// The desktop behind the main window: a plain window of one colour under every other.
class Backdrop : public QWidget
{
public:
    Backdrop() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint)
    {
        setGeometry(QGuiApplication::primaryScreen()->geometry());
    }
    void setColor(const QColor &color)
    {
        m_color = color;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), m_color); }

private:
    QColor m_color = Qt::red;
};

// The colour the display shows at a point of the screen (the root window, as composited).
QColor shownAt(const QPoint &global)
{
    return QGuiApplication::primaryScreen()->grabWindow(0, global.x(), global.y(), 1, 1).toImage().pixelColor(0, 0);
}

// The colour shown once it holds still for a moment (a window closing over the point, a repaint
// under way, the compositor catching up).
QColor settledAt(const QPoint &global)
{
    QColor shown = shownAt(global);
    waitFor([&] {
        QTest::qWait(150);
        const QColor again = shownAt(global);
        return std::exchange(shown, again) == again;
    });
    return shown;
}

// The depth of a window's visual as the X server reports it: 32 for a window with an alpha
// channel, 24 for an opaque one.
int depthOf(const QWidget *window)
{
    QProcess process;
    process.start(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window->winId())});
    process.waitForFinished(30000);
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("Depth: (\\d+)")).match(QString::fromUtf8(process.readAllStandardOutput()));
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

class GlassWindowTest : public MainWindowFixture
{
protected:
    // The user's terminal opacity set earlier (10 %), the coloured window behind, then the app.
    void startApp()
    {
        defaults.setReal(QStringLiteral("terminal.terminalOpacity"), 0.1);
        backdrop.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&backdrop));
        MainWindowFixture::SetUp();
        if (HasFatalFailure())
            return;
        window()->raise();
        // The cover over a starting shell has faded: what shows is the terminal's own look.
        ASSERT_TRUE(waitFor([this] { return !hostOf(workspace().tabs().first())->isStartupCoverShown(); }));
    }
    void SetUp() override {}
    void TearDown() override
    {
        if (SettingsWindowOpener::window())
            SettingsWindowOpener::window()->close();
        MainWindowFixture::TearDown();
    }

    // A point in the terminal's empty lower part, on the screen.
    QPoint inTerminal() const
    {
        const QWidget *view = terminalOf(workspace().tabs().first())->viewport();
        return view->mapToGlobal(QPoint(view->width() / 2, view->height() - 12));
    }
    // The glass page, opened with Ctrl+, and chosen in the sidebar.
    QWidget *glassPage()
    {
        press(Qt::Key_Comma, Qt::ControlModifier);
        if (!waitFor([] { return SettingsWindowOpener::window() && SettingsWindowOpener::window()->isVisible(); }))
            return nullptr;
        SettingsView *view = SettingsWindowOpener::window()->view();
        view->navigation().setSelectedTab(SettingsTab::glass);
        QCoreApplication::processEvents();
        return view->currentPage();
    }

    Backdrop backdrop;
};

class GlassWithCompositorTest : public GlassWindowTest
{
protected:
    void SetUp() override
    {
        compositor = std::make_unique<CompositingManager>();
        ASSERT_TRUE(compositor->running()) << "xcompmgr did not take the screen";
        startApp();
    }
    void TearDown() override
    {
        GlassWindowTest::TearDown();
        compositor.reset();
    }

    std::unique_ptr<CompositingManager> compositor;
};

TEST_F(GlassWithCompositorTest, TheWindowBehindShowsThroughTheTerminal)
{
    EXPECT_EQ(depthOf(window()), 32) << "the window has no alpha channel";
    const QPoint point = inTerminal();
    QColor overRed;
    QColor overBlue;
    // The compositor repaints a moment after each change: the colours are read until they differ.
    const bool throughGlass = waitFor([&] {
        backdrop.setColor(Qt::red);
        QTest::qWait(50);
        overRed = shownAt(point);
        backdrop.setColor(Qt::blue);
        QTest::qWait(50);
        overBlue = shownAt(point);
        return overRed.red() - overBlue.red() > 20 && overBlue.blue() - overRed.blue() > 20;
    });
    EXPECT_TRUE(throughGlass) << "over red " << overRed.name().toStdString() << ", over blue "
                              << overBlue.name().toStdString();
}

TEST_F(GlassWithCompositorTest, TheGlassPageOffersEveryControl)
{
    QWidget *page = glassPage();
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->findChild<QLabel *>(QStringLiteral("glassCompositorNote"))->isVisible());
    EXPECT_TRUE(page->findChild<SliderRow *>(key(Property::glassOpacity))->isEnabled());
}

class GlassWithoutCompositorTest : public GlassWindowTest
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(DesktopCompositor::isActive());
        startApp();
    }
};

TEST_F(GlassWithoutCompositorTest, TheWindowStaysOpaqueAndTheTerminalKeepsItsColours)
{
    EXPECT_EQ(depthOf(window()), 24);
    // Seen through nothing: the terminal at 10 % shows the glass and the tint beneath it (the
    // light Sea Salt colours), not a darkened background.
    const QPoint point = inTerminal();
    const QColor shown = settledAt(point);
    EXPECT_GT(shown.lightness(), 170) << shown.name().toStdString();
    backdrop.setColor(Qt::blue);
    EXPECT_EQ(settledAt(point), shown) << "nothing behind the window shows";
}

TEST_F(GlassWithoutCompositorTest, TheGlassPageSaysWhyItsOpacityHasNoEffect)
{
    QWidget *page = glassPage();
    ASSERT_NE(page, nullptr);
    auto *note = page->findChild<QLabel *>(QStringLiteral("glassCompositorNote"));
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->text(), "No compositor is running: the window stays opaque, so the glass opacity has no effect.");
    EXPECT_FALSE(page->findChild<SliderRow *>(key(Property::glassOpacity))->isEnabled());
    for (const Property property : {Property::windowOpacity, Property::terminalOpacity, Property::tintOpacity})
        EXPECT_TRUE(page->findChild<SliderRow *>(key(property))->isEnabled()) << key(property).toStdString();
}

// The material and the tint lie beneath the terminal: at 10 % terminal opacity each choice on
// the glass page changes what the terminal shows (read with the settings window closed again).
TEST_F(GlassWithoutCompositorTest, MaterialAndTintShowBeneathTheTerminal)
{
    const QPoint point = inTerminal();
    const auto shownAfter = [&](const std::function<void(QWidget *page)> &choose) {
        const QColor before = settledAt(point);
        QWidget *page = glassPage();
        if (page)
            choose(page);
        SettingsWindowOpener::window()->close();
        refocus();
        waitFor([&] { return shownAt(point) != before; });
        return settledAt(point);
    };
    const auto material = [](const char *name) {
        return [name](QWidget *page) {
            auto *materials = page->findChild<SettingsChoicePicker *>(key(Property::glassMaterial));
            QTest::mouseClick(materials->findChild<QWidget *>(QString::fromLatin1(name)), Qt::LeftButton);
        };
    };
    const QColor hud = shownAfter(material("hudWindow"));
    const QColor menu = shownAfter(material("menu"));
    EXPECT_GT(menu.lightness() - hud.lightness(), 40) << "HUD " << hud.name().toStdString() << ", menu "
                                                       << menu.name().toStdString();

    const auto tint = [](Qt::Key key) {
        return [key](QWidget *page) {
            QSlider *slider = page->findChild<SliderRow *>(TerminalPreferences::key(Property::tintOpacity))->slider();
            slider->setFocus();
            QTest::keyClick(slider, key);
        };
    };
    const QColor untinted = shownAfter(tint(Qt::Key_Home));
    const QColor tinted = shownAfter(tint(Qt::Key_End));
    // Sea Salt's tint is its caret, a sea blue: more blue than red.
    EXPECT_GT((tinted.blue() - tinted.red()) - (untinted.blue() - untinted.red()), 15)
        << "untinted " << untinted.name().toStdString() << ", tinted " << tinted.name().toStdString();
}

}  // namespace
