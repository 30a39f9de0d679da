// The process-backed view with a real bash: output shows, the size reaches the shell once it
// settles, the end of the process is reported with its status, and a flood painted as it comes
// leaves the window showing the whole screen.
#include "ShellViewFixture.h"
#include "TestEnvironment.h"

#include "view/KeyboardLayout.h"
#include "view/LocalProcessTerminalView.h"

#include <QFile>
#include <QImage>
#include <QProcessEnvironment>
#include <QScreen>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace terminal;

namespace {

TEST(LocalProcessTerminalView, ShowsWhatTheShellPrintsForTypedInput)
{
    ShellFixture f;
    ASSERT_TRUE(f.started) << f.view.processError().toStdString();
    ASSERT_TRUE(f.shows(QStringLiteral("ready$")));
    f.type(QStringLiteral("echo sum=$((6*7))"));
    EXPECT_TRUE(f.shows(QStringLiteral("sum=42")));
    EXPECT_TRUE(f.delegate.sent.isEmpty());  // typed bytes go to the process, not the delegate
}

TEST(LocalProcessTerminalView, KeysTypedWhileTheShellIsStartingReachIt)
{
    ShellFixture f(false);
    f.type(QStringLiteral("echo early=$((6*7))"));
    f.start();
    ASSERT_TRUE(f.started) << f.view.processError().toStdString();
    EXPECT_TRUE(f.shows(QStringLiteral("early=42")));
}

TEST(LocalProcessTerminalView, TheShellSeesTheNewSizeOnceTheResizeSettles)
{
    ShellFixture f;
    ASSERT_TRUE(f.started);
    ASSERT_TRUE(f.shows(QStringLiteral("ready$")));
    const QSize cell = f.view.cellSize();
    const QSize frame = f.view.size() - f.view.viewport()->size();
    f.view.resize(53 * cell.width() + frame.width(), 13 * cell.height() + frame.height());
    ASSERT_TRUE(waitUntil([&] { return f.view.columns() == 53 && f.view.rows() == 13; }));
    ASSERT_TRUE(waitUntil([&] { return f.view.pseudoTerminal().windowSize().columns == 53; }));
    f.type(QStringLiteral("stty size"));
    EXPECT_TRUE(f.shows(QStringLiteral("13 53")));
    EXPECT_EQ(f.delegate.sizes.last(), qMakePair(53, 13));
}

TEST(LocalProcessTerminalView, ReportsTheExitStatusAfterTheLastOutput)
{
    ShellFixture f;
    ASSERT_TRUE(f.started);
    ASSERT_TRUE(f.shows(QStringLiteral("ready$")));
    f.type(QStringLiteral("seq 1 3000; exit 3"));
    ASSERT_TRUE(waitUntil([&] { return f.delegate.ended; }));
    EXPECT_EQ(f.delegate.endStatus, 3);
    EXPECT_FALSE(f.view.isProcessRunning());
    EXPECT_TRUE(f.view.visibleText().contains(QStringLiteral("3000")));
}

TEST(LocalProcessTerminalView, AProgramFloodingQueriesWithoutReadingHoldsBoundedAnswers)
{
    ShellFixture f;
    ASSERT_TRUE(f.started);
    ASSERT_TRUE(f.shows(QStringLiteral("ready$")));
    // 200000 device-attribute queries; the program then waits without reading its input.
    f.type(QStringLiteral("stty raw -echo; head -c 600000 < <(yes $'\\e[c' | tr -d '\\n'); echo; echo flooded=$((6*7)); sleep 600"));
    ASSERT_TRUE(f.shows(QStringLiteral("flooded=42"), 60000));
    const PseudoTerminal &pty = f.view.pseudoTerminal();
    EXPECT_LE(pty.pendingReplyBytes(), PseudoTerminal::maxPendingReplyBytes);
    EXPECT_LE(pty.pendingWriteBytes(), PseudoTerminal::maxPendingReplyBytes) << "200000 answers would be 2.2 MB";
}

TEST(LocalProcessTerminalView, AProgramThatCannotStartSaysWhy)
{
    LocalProcessTerminalView view;
    EXPECT_FALSE(view.startProcess(QStringLiteral("/nonexistent/shell"), {}, {}));
    EXPECT_FALSE(view.processError().isEmpty());
    EXPECT_FALSE(view.isProcessRunning());
}

TEST(LocalProcessTerminalView, AKittyKeyboardProgramGetsTheDocumentedKeys)
{
    ShellFixture f(false);
    const QString fixture = TestEnvironment::sourcePath(QStringLiteral("tests/terminal/view/fixtures/kitty-keys.py"));
    // Disambiguate, event types, all keys as escapes.
    ASSERT_TRUE(f.view.startProcess(QStringLiteral("/usr/bin/env"), {QStringLiteral("python3"), fixture, QStringLiteral("11")},
                                    QProcessEnvironment::systemEnvironment().toStringList(), QStringLiteral("env")));
    ASSERT_TRUE(f.shows(QStringLiteral("ready"))) << f.view.visibleText().toStdString();
    EXPECT_TRUE(f.view.visibleText().contains(QStringLiteral("reply: \\e[?11u")));
    // QTest presses Ctrl before the letter and releases it after: with every key an escape,
    // Ctrl is a key of its own (a read may hold more than one key).
    QTest::sendKeyEvent(QTest::Press, &f.view, Qt::Key_A, QStringLiteral("a"), Qt::ControlModifier);
    ASSERT_TRUE(f.shows(QStringLiteral("\\e[57442;5u")));
    ASSERT_TRUE(f.shows(QStringLiteral("\\e[97;5u")));
    QTest::sendKeyEvent(QTest::Release, &f.view, Qt::Key_A, QStringLiteral("a"), Qt::ControlModifier);
    ASSERT_TRUE(f.shows(QStringLiteral("\\e[97;5:3u")));
    ASSERT_TRUE(f.shows(QStringLiteral("\\e[57442;1:3u")));
    QTest::keyClick(&f.view, Qt::Key_Return);
    ASSERT_TRUE(f.shows(QStringLiteral("got: \\e[13u")));
    QTest::sendKeyEvent(QTest::Press, &f.view, Qt::Key_Q, QStringLiteral("q"), Qt::NoModifier);
    // Popped: the program's query says no flags hold any more.
    ASSERT_TRUE(f.shows(QStringLiteral("after: \\e[?0u")));
    EXPECT_EQ(f.view.emulator().modes().keyboardFlags, 0);
}

// A fixture script writes raw kitty graphics commands through a real bash: pictures shown by
// placeholder characters, a picture under text, and an animation the view's timer runs.
TEST(LocalProcessTerminalView, KittyGraphicsFromAShellScriptShowWhereTheyBelong)
{
    ShellFixture f;
    ASSERT_TRUE(f.started);
    ASSERT_TRUE(f.shows(QStringLiteral("ready$")));
    f.type(QStringLiteral("bash ") + TestEnvironment::sourcePath(QStringLiteral("tests/terminal/view/fixtures/kitty-graphics.sh")) + QStringLiteral("\r"));
    ASSERT_TRUE(f.shows(QStringLiteral("done-kitty")));
    const QSize cell = f.view.cellSize();
    auto colourAt = [&](int column, int row, int x, int y) {
        QImage image(f.view.viewport()->size(), QImage::Format_ARGB32);
        f.view.viewport()->render(&image);
        return image.pixelColor(column * cell.width() + x, row * cell.height() + y).rgb();
    };
    auto centre = [&](int column, int row) { return colourAt(column, row, cell.width() / 2, cell.height() / 2); };
    const QRgb red = QColor(255, 0, 0).rgb(), green = QColor(0, 255, 0).rgb(), blue = QColor(0, 0, 255).rgb();
    QTRY_COMPARE_WITH_TIMEOUT(centre(0, 0), red, 10000);
    EXPECT_EQ(centre(1, 0), green);
    EXPECT_EQ(centre(0, 1), blue);
    EXPECT_EQ(centre(1, 1), QColor(255, 255, 255).rgb());
    // Under the text: red around the letters, and the letters still there.
    EXPECT_TRUE(f.view.visibleText().contains(QStringLiteral("text")));
    EXPECT_EQ(colourAt(3, 2, 0, 0), red);
    EXPECT_NE(colourAt(5, 2, 0, 0), red);
    // The animation goes round its frames.
    QTRY_COMPARE_WITH_TIMEOUT(centre(0, 3), green, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(centre(0, 3), blue, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(centre(1, 3), red, 10000);
}

// Key events as the X server delivers them: XKB key code, keysym, and the state before the key.
void sendNativeKey(QWidget &view, QEvent::Type type, int key, Qt::KeyboardModifiers modifiers, const QString &text,
                   quint32 scanCode, quint32 keysym = 0)
{
    QKeyEvent event(type, key, modifiers, scanCode, keysym, 0, text);
    QApplication::sendEvent(&view, &event);
}

TEST(LocalProcessTerminalView, AKittyKeyboardProgramGetsModifierKeysAndAlternateKeys)
{
    ShellFixture f(false);
    f.view.setKeyboardLayout(KeyboardLayout::fromNames("ru"));
    const QString fixture = TestEnvironment::sourcePath(QStringLiteral("tests/terminal/view/fixtures/kitty-keys.py"));
    // Disambiguate, event types, alternate keys, all keys as escapes.
    ASSERT_TRUE(f.view.startProcess(QStringLiteral("/usr/bin/env"), {QStringLiteral("python3"), fixture, QStringLiteral("15")},
                                    QProcessEnvironment::systemEnvironment().toStringList(), QStringLiteral("env")));
    ASSERT_TRUE(f.shows(QStringLiteral("ready")));
    EXPECT_TRUE(f.view.visibleText().contains(QStringLiteral("reply: \\e[?15u")));
    // Left Shift (key code 50) goes down, types a Russian capital ES (the US "c" key, 54) and
    // comes up; then Ctrl with the same key.
    sendNativeKey(f.view, QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier, {}, 50, 0xffe1);
    ASSERT_TRUE(f.shows(QStringLiteral("got: \\e[57441;2u")));
    sendNativeKey(f.view, QEvent::KeyPress, 0x421, Qt::ShiftModifier, QStringLiteral("С"), 54, 0x6f3);
    ASSERT_TRUE(f.shows(QStringLiteral("got: \\e[1089:1057:99;2u")));
    sendNativeKey(f.view, QEvent::KeyRelease, Qt::Key_Shift, Qt::ShiftModifier, {}, 50, 0xffe1);
    ASSERT_TRUE(f.shows(QStringLiteral("got: \\e[57441;1:3u")));
    sendNativeKey(f.view, QEvent::KeyPress, 0x421, Qt::ControlModifier, QStringLiteral("с"), 54, 0x6d3);
    ASSERT_TRUE(f.shows(QStringLiteral("got: \\e[1089::99;5u")));
    sendNativeKey(f.view, QEvent::KeyPress, Qt::Key_Q, Qt::NoModifier, QStringLiteral("q"), 24, 0x71);
    ASSERT_TRUE(f.shows(QStringLiteral("after: \\e[?0u")));
    EXPECT_EQ(f.view.emulator().modes().keyboardFlags, 0);
}

TEST(LocalProcessTerminalView, LeavingTheAlternateScreenBringsBackTheMainScreensKittyFlags)
{
    ShellFixture f(false);
    const QString fixture = TestEnvironment::sourcePath(QStringLiteral("tests/terminal/view/fixtures/kitty-keys.py"));
    // The shell's side pushes disambiguation; the program asks for more on the alternate screen
    // and leaves it without popping.
    const QString script = QStringLiteral("printf '\\033[>1u'; exec python3 '%1' 11 alternate").arg(fixture);
    ASSERT_TRUE(f.view.startProcess(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script},
                                    QProcessEnvironment::systemEnvironment().toStringList(), QStringLiteral("sh")));
    ASSERT_TRUE(f.shows(QStringLiteral("ready"))) << f.view.visibleText().toStdString();
    EXPECT_TRUE(f.view.visibleText().contains(QStringLiteral("reply: \\e[?11u")));
    sendNativeKey(f.view, QEvent::KeyPress, Qt::Key_Control, Qt::NoModifier, {}, 37, 0xffe3);
    ASSERT_TRUE(f.shows(QStringLiteral("got: \\e[57442;5u")));
    sendNativeKey(f.view, QEvent::KeyRelease, Qt::Key_Control, Qt::ControlModifier, {}, 37, 0xffe3);
    ASSERT_TRUE(f.shows(QStringLiteral("got: \\e[57442;1:3u")));
    sendNativeKey(f.view, QEvent::KeyPress, Qt::Key_Q, Qt::NoModifier, QStringLiteral("q"), 24, 0x71);
    ASSERT_TRUE(f.shows(QStringLiteral("after: \\e[?1u")));
    EXPECT_EQ(f.view.emulator().modes().keyboardFlags, 1);
    // Back on the main screen the shell's flag still holds: Escape is an escape code.
    EXPECT_EQ(f.view.emulator().encodeKey({Key::Escape, "", 0}), "\x1b[27u");
}

// Frames are painted while the output thread goes on parsing: once the flood is over, what the
// window shows must equal a fresh paint of the screen, with no row a frame missed or showed half
// old.
TEST(LocalProcessTerminalView, AFloodPaintedAsItComesEndsShowingTheWholeScreen)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("flood.txt"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Long enough to go on for many frames also on a machine that parses it fast.
        QByteArray text;
        for (int i = 0; i < 400000; ++i)
            text += "line " + QByteArray::number(i) + " \x1b[3" + QByteArray::number(1 + i % 6) + "mcoloured "
                    + QByteArray::number(qint64(i) * 7919 % 100000) + "\x1b[0m end\n";
        file.write(text);
    }
    ShellFixture f;
    ASSERT_TRUE(f.started) << f.view.processError().toStdString();
    f.view.setCursorStyle(CursorStyle::SteadyBlock);  // no blink phase between the two pictures
    ASSERT_TRUE(f.shows(QStringLiteral("ready$")));
    // As in a tab: the reading thread hands the output straight to the output thread.
    f.view.setOutputPassing(true);
    int frames = 0;
    QObject::connect(&f.view, &TerminalView::framePainted, [&frames] { ++frames; });
    f.type(QStringLiteral("cat '%1'; echo flood-$((6*7))").arg(path));
    // Read as the output thread has it, so that this thread parses none of the flood itself.
    const auto parsed = [&f](const QString &text) {
        bool found = false;
        f.view.readEngineAsItStands([&](const TerminalEmulator &emulator) {
            found = QString::fromStdString(emulator.screen().visibleText()).contains(text);
        });
        return found;
    };
    ASSERT_TRUE(waitUntil([&] { return parsed(QStringLiteral("flood-42")) && parsed(QStringLiteral("ready$")); }, 60000));
    const int framesDuringFlood = frames;
    const QRect area = f.view.viewport()->geometry();
    const auto shown = [&f, area] {
        return f.view.screen()->grabWindow(f.view.winId()).toImage().copy(area).convertToFormat(QImage::Format_RGB32);
    };
    const auto fresh = [&f, area] {
        QImage image(area.size(), QImage::Format_RGB32);
        f.view.viewport()->render(&image);
        return image;
    };
    EXPECT_TRUE(waitUntil([&] { return shown() == fresh(); }, 10000));
    EXPECT_TRUE(QString::fromStdString(f.view.emulator().screen().visibleText()).contains(QStringLiteral("line 399999")));
    EXPECT_GT(framesDuringFlood, 2);
}

}  // namespace
