// The process-backed view with a real bash: output shows, the size reaches the shell once it
// settles, and the end of the process is reported with its status.
#include "ViewTestSupport.h"

#include "view/LocalProcessTerminalView.h"

#include <QProcessEnvironment>

#include <gtest/gtest.h>

using namespace terminal;

namespace {

struct ShellFixture {
    explicit ShellFixture(bool startNow = true)
    {
        view.setDelegate(&delegate);
        QFont font(QStringLiteral("DejaVu Sans Mono"));
        font.setPixelSize(14);
        view.setTerminalFont(font);
        view.show();
        QApplication::processEvents();
        if (startNow)
            start();
    }
    void start()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TERM"), QStringLiteral("xterm-256color"));
        environment.insert(QStringLiteral("PS1"), QStringLiteral("ready$ "));
        started = view.startProcess(QStringLiteral("/bin/bash"), {QStringLiteral("--norc"), QStringLiteral("--noprofile")},
                                    environment.toStringList(), QStringLiteral("bash"));
    }
    ~ShellFixture()
    {
        view.setDelegate(nullptr);
        if (view.isProcessRunning())
            view.terminate();
    }
    bool shows(const QString &text, int timeoutMs = 20000)
    {
        return waitUntil([&] { return view.visibleText().contains(text); }, timeoutMs);
    }
    void type(const QString &text)
    {
        for (const QChar c : text)
            QTest::keyClick(&view, c.toLatin1());
        QTest::keyClick(&view, Qt::Key_Return);
    }

    LocalProcessTerminalView view;
    RecordingDelegate delegate;
    bool started = false;
};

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
    const QString fixture = QStringLiteral(TIDEWELL_SOURCE_DIR "/tests/terminal/view/fixtures/kitty-keys.py");
    // Disambiguate, event types, all keys as escapes.
    ASSERT_TRUE(f.view.startProcess(QStringLiteral("/usr/bin/env"), {QStringLiteral("python3"), fixture, QStringLiteral("11")},
                                    QProcessEnvironment::systemEnvironment().toStringList(), QStringLiteral("env")));
    ASSERT_TRUE(f.shows(QStringLiteral("ready")));
    EXPECT_TRUE(f.view.visibleText().contains(QStringLiteral("reply: \\e[?11u")));
    QTest::sendKeyEvent(QTest::Press, &f.view, Qt::Key_A, QStringLiteral("a"), Qt::ControlModifier);
    ASSERT_TRUE(f.shows(QStringLiteral("got: \\e[97;5u")));
    QTest::sendKeyEvent(QTest::Release, &f.view, Qt::Key_A, QStringLiteral("a"), Qt::ControlModifier);
    ASSERT_TRUE(f.shows(QStringLiteral("got: \\e[97;5:3u")));
    QTest::keyClick(&f.view, Qt::Key_Return);
    ASSERT_TRUE(f.shows(QStringLiteral("got: \\e[13u")));
    QTest::sendKeyEvent(QTest::Press, &f.view, Qt::Key_Q, QStringLiteral("q"), Qt::NoModifier);
    // Popped: the program's query says no flags hold any more.
    ASSERT_TRUE(f.shows(QStringLiteral("after: \\e[?0u")));
    EXPECT_EQ(f.view.emulator().modes().keyboardFlags, 0);
}

}  // namespace
