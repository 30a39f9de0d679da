// The host controller's own rules: when a tab starts, prewarming, the startup cover, output
// snapshots and the look.
#include "HostedTab.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGlyphRun>
#include <QRawFont>
#include <QSignalSpy>
#include <QTest>
#include <QTextLayout>

namespace {

// The host view's width that gives the terminal view exactly `terminalWidth` pixels.
int hostWidthFor(HostedTab &tab, int terminalWidth)
{
    const int margins = tab.hostView->width() - tab.view()->width();
    return terminalWidth + margins;
}

TEST(TerminalHostStart, StartsOnlyInAViewOfAtLeast120By80ThatKeptItsSize)
{
    HostedTab tab(localShell(QStringLiteral("bash")), {100, 60});
    QSignalSpy launched(tab.controller(), &TerminalHostController::processLaunched);
    struct Step {
        int width;
        int height;
        bool starts;
    };
    for (const Step step : {Step{119, 200, false}, Step{300, 79, false}, Step{120, 80, true}}) {
        tab.hostView->resize(hostWidthFor(tab, step.width), step.height);
        ASSERT_EQ(tab.view()->size(), QSize(step.width, step.height));
        if (step.starts) {
            ASSERT_TRUE(launched.wait(60000));
        } else {
            // Longer than the start delay: a start would have come.
            QTest::qWait(3 * TerminalHostController::startDelayMilliseconds);
            EXPECT_EQ(launched.count(), 0) << step.width << "x" << step.height;
        }
    }
    // More requests never start a second process.
    for (int i = 0; i < 3; ++i)
        tab.session->startProcessIfNeeded();
    QTest::qWait(3 * TerminalHostController::startDelayMilliseconds);
    EXPECT_EQ(launched.count(), 1);
    EXPECT_TRUE(tab.session->isProcessRunning());
}

TEST(TerminalHostStart, AViewStillBeingResizedStartsOnceItsSizeHolds)
{
    HostedTab tab(localShell(QStringLiteral("bash")), {100, 60});
    QSignalSpy launched(tab.controller(), &TerminalHostController::processLaunched);
    QElapsedTimer sinceLastResize;
    // Each step comes before the start delay has passed since the one before.
    for (int width = 400; width <= 700; width += 100) {
        tab.hostView->resize(width, 300);
        sinceLastResize.start();
        QTest::qWait(TerminalHostController::startDelayMilliseconds / 5);
        if (launched.count() > 0)
            break;
    }
    ASSERT_TRUE(waitFor([&] { return launched.count() > 0; }));
    EXPECT_GE(sinceLastResize.elapsed(), TerminalHostController::startDelayMilliseconds);
    ASSERT_TRUE(tab.waitForPrompt());
    EXPECT_EQ(tab.pty().windowSize().columns, tab.view()->columns());
}

TEST(TerminalHostStart, APrewarmedTabStartsOffScreenAndCoversItsPromptWhenFirstShown)
{
    TestPreferences settings;
    TerminalSession session(1, localShell(QStringLiteral("bash")), TerminalHostController::factory());
    auto *controller = dynamic_cast<TerminalHostController *>(session.controller());
    ASSERT_NE(controller, nullptr);
    session.prewarm(&settings.preferences);
    QWidget *holder = controller->container()->window();
    ASSERT_NE(holder, controller->container());
    EXPECT_TRUE(holder->testAttribute(Qt::WA_DontShowOnScreen));
    session.prewarm(&settings.preferences);
    EXPECT_EQ(controller->container()->window(), holder);
    ASSERT_TRUE(waitFor([&] { return controller->isProcessRunning() && !controller->isStartupCoverShown(); }));
    EXPECT_EQ(controller->container()->size(),
              QSize(TerminalHostController::prewarmWidth, TerminalHostController::prewarmHeight));
    EXPECT_EQ(controller->terminalView()->pseudoTerminal().windowSize().columns, controller->terminalView()->columns());

    QWidget window;
    window.resize(640, 400);
    auto *hostView = new TerminalHostView(&session, &settings.preferences, true, &window);
    hostView->resize(window.size());
    window.show();
    EXPECT_EQ(controller->container()->window(), &window);
    EXPECT_FALSE(QApplication::topLevelWidgets().contains(holder));
    EXPECT_TRUE(waitFor([&] { return controller->isStartupCoverShown(); }));
    EXPECT_TRUE(waitFor([&] { return !controller->isStartupCoverShown(); }));
    session.terminate();
    EXPECT_TRUE(waitFor([&] { return !session.isProcessRunning(); }));
}

TEST(TerminalHostStart, TerminatingAPrewarmedTabReleasesItsHolder)
{
    TestPreferences settings;
    TerminalSession session(1, localShell(QStringLiteral("bash")), TerminalHostController::factory());
    session.prewarm(&settings.preferences);
    QWidget *holder = dynamic_cast<TerminalHostController *>(session.controller())->container()->window();
    ASSERT_TRUE(waitFor([&] { return session.isProcessRunning(); }));
    session.terminate();
    EXPECT_FALSE(QApplication::topLevelWidgets().contains(holder));
    EXPECT_TRUE(waitFor([&] { return session.state().exited; }));
}

// ---- The startup cover ----

struct PromptCase {
    const char *name;
    const char *screen;
    bool duplicated;
};

void PrintTo(const PromptCase &row, std::ostream *out) { *out << row.name; }

class DuplicatedPrompts : public ::testing::TestWithParam<PromptCase>
{
};

TEST_P(DuplicatedPrompts, AreToldFromTheScreen)
{
    EXPECT_EQ(TerminalHostController::hasDuplicatedPrompt(QString::fromUtf8(GetParam().screen)), GetParam().duplicated);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, DuplicatedPrompts,
    ::testing::Values(PromptCase{"empty", "\n\n", false}, PromptCase{"one prompt", "Last login\n~ $ ", false},
                      PromptCase{"prompt drawn twice", "~ $\n  ~ $  \n", true},
                      PromptCase{"short repeated line", "ok\nok", false},
                      PromptCase{"two lines with at", "me at host in ~\nme at host in ~/src\n>", true},
                      PromptCase{"one line with at", "me at host\n>", false},
                      PromptCase{"powerline twice", "\xee\x82\xb0 a \xee\x82\xb2\n\xee\x82\xb0 b \xee\x82\xb2\n$", true},
                      PromptCase{"at beyond the first eight lines", "1\n2\n3\n4\n5\n6\n7\n8\nx at y\nz at w\n$", false}),
    [](const auto &info) {
        std::string name = info.param.name;
        for (char &c : name)
            c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

// A startup file that runs another program while the screen shows what looks like a prompt
// drawn twice: Ctrl-L is for the shell at its prompt, never for that program.
TEST(TerminalHostCover, NeverSendsARedrawToAProgramOtherThanTheShell)
{
    // Longer than the cover waits at most.
    const HomeFile rc(QStringLiteral(".bashrc"), "printf 'me at host\\nme at host\\n'\nsleep 4\n");
    HostedTab tab(localShell(QStringLiteral("bash")));
    ASSERT_TRUE(waitFor([&] { return tab.controller()->hasStarted() && !tab.controller()->isStartupCoverShown(); }));
    EXPECT_EQ(tab.controller()->startupRedrawCount(), 0);
    // A Ctrl-L typed ahead would have cleared the screen once the shell read it.
    ASSERT_TRUE(tab.waitForPrompt());
    EXPECT_EQ(tab.controller()->visibleScreenText().count(QStringLiteral("me at host")), 2)
        << tab.controller()->visibleScreenText().toStdString();
}

// Also when the startup file takes a while between its output and the prompt: the screen has
// not settled before the shell waits at its prompt.
TEST(TerminalHostCover, AskesTheShellAtItsPromptToRedrawADuplicatedPrompt)
{
    for (const char *startup : {"printf 'me at host\\n'\nPS1='me at host\\n$ '\n",
                                "printf 'me at host\\n'\nsleep 1\nPS1='me at host\\n$ '\n"}) {
        SCOPED_TRACE(startup);
        const HomeFile rc(QStringLiteral(".bashrc"), startup);
        // The cover gives up at its deadline, 3 s after the launch. On a busy machine the shell
        // may reach its prompt only about then, and the deadline decides (no redraw counted):
        // such a start is tried again, a few times.
        for (int attempt = 1;; ++attempt) {
            QElapsedTimer clock;
            clock.start();
            HostedTab tab(localShell(QStringLiteral("bash")));
            ASSERT_TRUE(waitFor([&] { return tab.controller()->hasStarted() && !tab.controller()->isStartupCoverShown(); }));
            if (tab.controller()->startupRedrawCount() == 0 && clock.elapsed() >= TerminalHostController::coverDeadlineMilliseconds
                && attempt < 5)
                continue;
            EXPECT_GE(tab.controller()->startupRedrawCount(), 1) << "attempt " << attempt << ", " << clock.elapsed() << " ms";
            EXPECT_LE(tab.controller()->startupRedrawCount(), TerminalHostController::coverMaximumRedraws);
            // The shell cleared the screen and drew its prompt once.
            EXPECT_TRUE(waitFor([&] {
                return !TerminalHostController::hasDuplicatedPrompt(tab.controller()->visibleScreenText());
            })) << tab.controller()->visibleScreenText().toStdString();
            break;
        }
    }
}

// A busy machine reads the shell's output late: the shell is already at its prompt (its line
// editor has the terminal) while its prompt has not been read. The cover takes in what waits
// before it judges the screen, instead of taking the half-drawn screen as settled.
TEST(TerminalHostCover, TakesInAPromptNotReadYetBeforeItJudgesTheScreen)
{
    // The startup file prints a line, then waits for the test before it sets the prompt.
    const HomeFile rc(QStringLiteral(".bashrc"),
                      "printf 'me at host\\n'\nwhile [ ! -e ~/go ]; do sleep 0.05; done\nPS1='me at host\\n$ '\n");
    for (int attempt = 1;; ++attempt) {
        QElapsedTimer clock;
        clock.start();
        HostedTab tab(localShell(QStringLiteral("bash")));
        ASSERT_TRUE(waitFor([&] { return tab.controller()->visibleScreenText().contains(QStringLiteral("me at host")); }));
        // From here the output is left waiting in the terminal, as when the event loop does
        // not get to it, while the shell gets to its prompt and for a while after (longer than
        // the cover takes to settle a quiet screen).
        tab.pty().setOutputHeld(true);
        {
            const HomeFile go(QStringLiteral("go"), "");
            ASSERT_TRUE(waitFor([&] { return tab.atPrompt(); }));
        }
        static_cast<void>(QTest::qWaitFor([&] { return !tab.controller()->isStartupCoverShown(); }, 1000));
        tab.pty().setOutputHeld(false);
        ASSERT_TRUE(waitFor([&] { return !tab.controller()->isStartupCoverShown(); }));
        // The cover gives up 3 s after the launch: on a machine too busy for that, try again.
        if (tab.controller()->startupRedrawCount() == 0 && clock.elapsed() >= TerminalHostController::coverDeadlineMilliseconds
            && attempt < 5)
            continue;
        EXPECT_GE(tab.controller()->startupRedrawCount(), 1) << "attempt " << attempt << ", " << clock.elapsed() << " ms";
        EXPECT_TRUE(waitFor([&] {
            return !TerminalHostController::hasDuplicatedPrompt(tab.controller()->visibleScreenText());
        })) << tab.controller()->visibleScreenText().toStdString();
        break;
    }
}

TEST(TerminalHostCover, TypingIntoTheCoveredTabEndsTheCover)
{
    // Nothing shows for a while: the cover would wait for its deadline.
    const HomeFile rc(QStringLiteral(".bashrc"), "sleep 2\n");
    HostedTab tab(localShell(QStringLiteral("bash")));
    ASSERT_TRUE(waitFor([&] { return tab.controller()->isStartupCoverShown(); }));
    tab.type(QStringLiteral("x"));
    EXPECT_TRUE(waitFor([&] { return !tab.controller()->isStartupCoverShown(); }));
    EXPECT_EQ(tab.controller()->startupRedrawCount(), 0);
}

// ---- Output snapshots ----

TEST(TerminalHostSnapshots, AreThrottledAndKeepTheEndOfAFullScrollback)
{
    HostedTab tab(localShell(QStringLiteral("bash")));
    tab.settings.preferences.setScrollbackLines(TerminalPreferences::maximumScrollbackLines);
    ASSERT_TRUE(tab.waitForPrompt());
    QList<qint64> snapshotTimes;
    QElapsedTimer clock;
    clock.start();
    // Gone before the list it writes to.
    const QObject listening;
    QObject::connect(tab.session.get(), &TerminalSession::historySearchSnapshotChanged, &listening,
                     [&] { snapshotTimes.append(clock.elapsed()); });
    // Far more lines than the scrollback holds, for long enough to take several snapshots.
    ASSERT_TRUE(tab.run(QStringLiteral("for i in $(seq 1 10); do seq -f \"$i-%g\" 1 30000; sleep 0.15; done; echo last-line")));
    ASSERT_TRUE(waitFor([&] { return tab.session->historySearchSnapshot().contains(QStringLiteral("last-line")); }));

    ASSERT_GE(snapshotTimes.size(), 3);
    for (qsizetype i = 1; i < snapshotTimes.size(); ++i)
        EXPECT_GE(snapshotTimes.at(i) - snapshotTimes.at(i - 1), TerminalHostController::outputSnapshotThrottleMilliseconds - 1);

    const QString history = tab.controller()->historyText();
    EXPECT_LE(history.size(), TerminalSession::maxHistorySearchCharacters);
    EXPECT_GT(history.size(), TerminalSession::maxHistorySearchCharacters / 2);
    EXPECT_TRUE(history.contains(QStringLiteral("\nlast-line")));
    // The text starts with a whole line of the output.
    EXPECT_TRUE(history.section(QLatin1Char('\n'), 0, 0).startsWith(QStringLiteral("10-"))) << history.left(40).toStdString();
}

// ---- Showing the tab and its look ----

TEST(TerminalHostAppearance, MarginsFollowTheFontSize)
{
    struct Case {
        double fontSize;
        int containerWidth;
        int margin;
    };
    for (const Case row : {Case{14, 600, 6}, Case{8, 600, 4}, Case{14, 6, 3}}) {
        HostedTab tab(localShell(QStringLiteral("bash")), {row.containerWidth, 300});
        QFont font = tab.view()->terminalFont();
        font.setPointSizeF(row.fontSize);
        tab.view()->setTerminalFont(font);
        tab.controller()->layoutTerminalViews();
        EXPECT_EQ(tab.view()->x(), row.margin) << row.fontSize << " in " << row.containerWidth;
        EXPECT_EQ(tab.view()->width(), std::max(row.containerWidth - 2 * row.margin, 0));
    }
}

TEST(TerminalHostAppearance, TheCursorFollowsShapeAndBlink)
{
    HostedTab tab(localShell(QStringLiteral("bash")));
    TerminalPreferences &preferences = tab.settings.preferences;
    struct Case {
        TerminalCursorShape shape;
        bool blink;
        terminal::CursorStyle style;
    };
    for (const Case row : {Case{TerminalCursorShape::bar, false, terminal::CursorStyle::SteadyBar},
                           Case{TerminalCursorShape::underline, true, terminal::CursorStyle::BlinkingUnderline},
                           Case{TerminalCursorShape::block, false, terminal::CursorStyle::SteadyBlock}}) {
        preferences.setCursorShape(row.shape);
        preferences.setCursorBlink(row.blink);
        EXPECT_EQ(tab.view()->cursorStyle(), row.style);
    }
    preferences.setOptionAsMeta(false);
    preferences.setFontSize(20);
    EXPECT_EQ(tab.view()->terminalFont().pointSizeF(), 20);
}

// The default settings name fonts Linux lacks (SF Mono, falling back to PingFang SC): Chinese,
// Japanese and Korean text still draws with real glyphs, from the CJK font the font
// configuration falls back to (scripts/install-deps installs one), never as the empty box of
// a missing glyph.
TEST(TerminalHostAppearance, ChineseJapaneseAndKoreanTextDrawsWithTheDefaultFonts)
{
    HostedTab tab(localShell(QStringLiteral("bash")));
    const QFont font = tab.view()->terminalFont();
    for (const QString &text : {QStringLiteral("中文汉字漢字"), QStringLiteral("日本語ひらがなカタカナ"), QStringLiteral("한국어한글")}) {
        for (const QChar character : text) {
            // Laid out as the view draws a character its primary font lacks: in the view's font,
            // with the fallbacks the font configuration adds.
            QTextLayout layout(QString(character), font);
            layout.beginLayout();
            layout.createLine();
            layout.endLayout();
            const QList<QGlyphRun> runs = layout.glyphRuns();
            ASSERT_EQ(runs.size(), 1);
            const QRawFont drawnWith = runs.first().rawFont();
            EXPECT_TRUE(drawnWith.supportsCharacter(character) && !runs.first().glyphIndexes().contains(0u))
                << QString(character).toStdString() << " drawn with " << drawnWith.familyName().toStdString();
        }
    }
}

TEST(TerminalHostAppearance, TheImageCacheFollowsTheSettingAndSixelIsAnnounced)
{
    HostedTab tab(localShell(QStringLiteral("bash")));
    ASSERT_TRUE(tab.waitForPrompt());
    const terminal::TerminalEmulator &emulator = tab.view()->emulator();
    EXPECT_TRUE(emulator.sixelReporting());
    EXPECT_EQ(emulator.images().limitBytes(), std::size_t(TerminalPreferences::defaultImageCacheMegabytes) * 1048576);
    tab.settings.preferences.setImageCacheMegabytes(64);
    EXPECT_EQ(emulator.images().limitBytes(), std::size_t(64) * 1048576);
}

TEST(TerminalHostAppearance, InactiveTabsAreHiddenAndAnotherWindowCountsAsJustShown)
{
    HostedTab tab(localShell(QStringLiteral("bash")));
    TerminalHostController *controller = tab.controller();
    EXPECT_FALSE(controller->setActive(true));  // visible in the same window already
    EXPECT_FALSE(controller->setActive(false));
    EXPECT_FALSE(controller->container()->isVisible());
    EXPECT_TRUE(controller->setActive(true));

    QWidget second;
    second.resize(400, 300);
    controller->container()->setParent(&second);
    second.show();
    EXPECT_TRUE(controller->setActive(true));
    EXPECT_FALSE(controller->setActive(true));
    controller->container()->setParent(tab.hostView);
}

}  // namespace
