// The engine fed on an output thread: bytes keep their order however feeding is split between
// the thread and the view's own thread, input and replies come after the output handed over
// before them, events reach the delegate on the view's thread in stream order, and painting,
// selection, search and resizing go on while the thread parses.
#include "ViewTestSupport.h"

#include "view/LocalProcessTerminalView.h"
#include "view/TerminalOutputThread.h"

#include <QProcessEnvironment>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace terminal;

namespace {

// Numbered lines, "line 1" to "line <count>", each on its own row.
QByteArray numberedLines(int first, int count)
{
    QByteArray bytes;
    for (int i = first; i < first + count; ++i)
        bytes += "line " + QByteArray::number(i) + "\r\n";
    return bytes;
}

TEST(TerminalOutputThread, BytesAreFedInOrderHoweverTheThreadAndTheOwnerShareTheWork)
{
    std::recursive_mutex engine;
    std::string fed;
    std::atomic<int> slices = 0;
    QByteArray expected;
    {
        TerminalOutputThread thread(
            engine,
            [&](std::string_view bytes) {
                fed.append(bytes);
                return TerminalOutputThread::Fed {bytes.size()};
            },
            [] { return false; }, [&] { ++slices; });
        for (int piece = 0; piece < 3000; ++piece) {
            const QByteArray bytes = QByteArray::number(piece) + QByteArray(piece % 97, char('a' + piece % 26)) + ';';
            expected += bytes;
            thread.push(bytes);
            if (piece % 37 == 0)
                thread.finish();
            if (piece % 401 == 0)  // a big one, fed in several slices
                for (int big = 0; big < 3; ++big) {
                    const QByteArray block(TerminalOutputThread::sliceBytes + 123, char('A' + big));
                    expected += block;
                    thread.push(block);
                }
        }
        // The last piece is left to the thread.
        const QByteArray last("the end;");
        expected += last;
        thread.push(last);
        QElapsedTimer waited;
        waited.start();
        while (thread.queuedBytes() > 0 && waited.elapsed() < 60000)
            std::this_thread::yield();
        thread.finish();
        EXPECT_EQ(thread.queuedBytes(), 0);
        const std::lock_guard lock(engine);
        ASSERT_EQ(fed.size(), std::size_t(expected.size()));
        EXPECT_TRUE(fed == expected.toStdString()) << "the bytes came out of order";
    }
    EXPECT_GT(slices.load(), 0) << "the thread never fed anything itself";
}

TEST(TerminalOutputThread, StopsWithOutputStillQueued)
{
    std::recursive_mutex engine;
    std::atomic<qsizetype> fed = 0;
    {
        TerminalOutputThread thread(
            engine,
            [&](std::string_view bytes) {
                fed += qsizetype(bytes.size());
                return TerminalOutputThread::Fed {bytes.size()};
            },
            [] { return false; }, [] {});
        for (int i = 0; i < 400; ++i)
            thread.push(QByteArray(TerminalOutputThread::sliceBytes, 'x'));
    }
    EXPECT_LE(fed.load(), 400 * TerminalOutputThread::sliceBytes);
}

// A view whose output goes to its output thread, as a flooding program's does.
class BackgroundFedView : public TerminalView {
public:
    using TerminalView::backgroundOutputBytes;
    using TerminalView::feedInBackground;
    using TerminalView::feedOutput;
};

// Records on which thread each event arrived.
class ThreadCheckingDelegate : public RecordingDelegate {
public:
    void send(TerminalView *view, const QByteArray &bytes) override
    {
        note();
        RecordingDelegate::send(view, bytes);
    }
    void titleChanged(TerminalView *view, const QString &title) override
    {
        note();
        RecordingDelegate::titleChanged(view, title);
    }
    void bell(TerminalView *view) override
    {
        note();
        titles.append(QStringLiteral("<bell>"));
    }

    bool offThread = false;

private:
    void note() { offThread = offThread || QThread::currentThread() != qApp->thread(); }
};

struct BackgroundFixture {
    BackgroundFixture()
    {
        view.setDelegate(&delegate);
        QFont font(QStringLiteral("DejaVu Sans Mono"));
        font.setPixelSize(14);
        view.setTerminalFont(font);
        view.resize(600, 300);
        view.show();
        view.activateWindow();
        view.setFocus();
        QApplication::processEvents();
    }
    ~BackgroundFixture() { view.setDelegate(nullptr); }

    bool settled()
    {
        return waitUntil([&] {
            view.finishOutput();
            return view.backgroundOutputBytes() == 0;
        });
    }

    BackgroundFedView view;
    ThreadCheckingDelegate delegate;
};

struct InputCase {
    const char *name;
    const char *outputTail;  // written after a flood of text
    std::function<void(TerminalView &)> input;
    QByteArray expectedSent;
};

TEST(TerminalOutputThreadView, InputAndRepliesComeAfterTheOutputHandedOverBeforeThem)
{
    const std::vector<InputCase> cases = {
        {"application cursor keys", "\x1b[?1h", [](TerminalView &v) { QTest::keyClick(&v, Qt::Key_Up); }, "\x1bOA"},
        {"bracketed paste", "\x1b[?2004h", [](TerminalView &v) { v.pasteText(QStringLiteral("hi")); },
         "\x1b[200~hi\x1b[201~"},
        {"a cursor report before the key", "\x1b[5;7H\x1b[6n", [](TerminalView &v) { QTest::keyClick(&v, Qt::Key_X); },
         "\x1b[5;7Rx"},
        {"focus report mode", "\x1b[?1004h", [](TerminalView &v) { v.clearFocus(); }, "\x1b[O"},
    };
    const QByteArray flood = numberedLines(1, 200000);  // about 2.6 MB: the thread is still busy
    for (const InputCase &row : cases) {
        SCOPED_TRACE(row.name);
        BackgroundFixture f;
        ASSERT_TRUE(waitUntil([&] { return f.view.hasFocus(); }));
        f.delegate.sent.clear();
        f.view.feedInBackground(flood);
        f.view.feedInBackground(row.outputTail);
        row.input(f.view);
        EXPECT_EQ(f.delegate.allSent(), row.expectedSent);
        ASSERT_TRUE(f.settled());
        EXPECT_EQ(f.delegate.allSent(), row.expectedSent);
        EXPECT_FALSE(f.delegate.offThread);
    }
}

TEST(TerminalOutputThreadView, EventsReachTheDelegateOnItsThreadInStreamOrder)
{
    BackgroundFixture f;
    for (int round = 0; round < 5; ++round) {
        f.view.feedInBackground(numberedLines(1, 30000));
        f.view.feedInBackground("\x1b]0;title " + QByteArray::number(round) + "\x07");
        f.view.feedInBackground(numberedLines(1, 20000) + "\x07");
    }
    ASSERT_TRUE(waitUntil([&] { return f.delegate.titles.size() == 10; }));
    QStringList expected;
    for (int round = 0; round < 5; ++round)
        expected << QStringLiteral("title %1").arg(round) << QStringLiteral("<bell>");
    EXPECT_EQ(f.delegate.titles, expected);
    EXPECT_FALSE(f.delegate.offThread);
    // Output the view's own thread feeds lands after all of it.
    f.view.feed("\x1b]0;last\x07");
    EXPECT_EQ(f.delegate.titles.last(), QStringLiteral("last"));
}

TEST(TerminalOutputThreadView, PaintingSelectingSearchingAndResizingGoOnWhileTheThreadParses)
{
    BackgroundFixture f;
    f.view.setScrollbackLines(100000);
    const int total = 600000;
    const int perChunk = 20000;
    for (int first = 1; first <= total; first += perChunk)
        f.view.feedInBackground(numberedLines(first, perChunk));
    int turn = 0;
    while (f.view.backgroundOutputBytes() > 0 && turn < 100000) {
        ++turn;
        f.view.grab();
        f.view.selectAll();
        f.view.findPrevious(QStringLiteral("line 4"));
        f.view.scrollLines(-3);
        f.view.resize(turn % 2 ? 640 : 580, 300);
        QApplication::processEvents();
    }
    f.view.resize(600, 300);
    ASSERT_TRUE(f.settled());
    f.view.scrollToBottom();
    // Every line arrived whole and in order, whatever was painted and reflowed meanwhile.
    const QStringList lines = f.view.bufferText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 1000);
    for (qsizetype i = 1; i < lines.size(); ++i)
        ASSERT_EQ(lines[i - 1].mid(5).toInt() + 1, lines[i].mid(5).toInt()) << lines[i - 1].toStdString();
    EXPECT_EQ(lines.last(), QStringLiteral("line %1").arg(total));
}

// An output reader that keeps what it read (under the engine lock, on either thread) and
// what was applied on the view's thread; titles note how much was applied when they came.
struct ReaderFixture : BackgroundFixture {
    class TitleDelegate : public ThreadCheckingDelegate {
    public:
        void titleChanged(TerminalView *view, const QString &title) override
        {
            appliedAtTitle.append(applied->size());
            ThreadCheckingDelegate::titleChanged(view, title);
        }
        const QByteArray *applied = nullptr;
        QList<qsizetype> appliedAtTitle;
    };

    ReaderFixture()
    {
        titles.applied = &applied;
        view.setDelegate(&titles);
        view.setOutputReader([this](QByteArrayView bytes) -> std::function<void()> {
            read += bytes;
            return [this, copy = bytes.toByteArray()] {
                appliedOffThread = appliedOffThread || QThread::currentThread() != qApp->thread();
                applied += copy;
            };
        });
    }
    ~ReaderFixture() { view.setDelegate(nullptr); }

    // Written by the reader under the engine lock; read here once the view has caught up.
    QByteArray read;
    QByteArray applied;
    bool appliedOffThread = false;
    TitleDelegate titles;
};

TEST(TerminalOutputThreadView, TheOutputReaderSeesEveryByteOnceAndIsAppliedAheadOfTheEventsOfTheSameOutput)
{
    ReaderFixture f;
    QByteArray stream;
    QList<qsizetype> titleEnds;
    const auto output = [&](const QByteArray &bytes, bool atOnce) {
        stream += bytes;
        if (bytes.contains("\x1b]0;"))
            titleEnds.append(stream.size());
        if (atOnce)
            f.view.feedOutput(bytes);
        else
            f.view.feedInBackground(bytes);
    };
    for (int round = 0; round < 6; ++round) {
        output(numberedLines(1, 20000), false);
        output("\x1b]0;title " + QByteArray::number(round) + "\x07", round % 2 == 0);
        // The view's own lines are not the process's output: never read.
        f.view.feed("status line\r\n");
        output(numberedLines(1, 10000), false);
        if (round % 3 == 0)
            QApplication::processEvents();
    }
    ASSERT_TRUE(f.settled());
    EXPECT_TRUE(f.read == stream) << "read " << f.read.size() << " of " << stream.size() << " bytes";
    EXPECT_TRUE(f.applied == stream) << "applied " << f.applied.size() << " of " << stream.size() << " bytes";
    EXPECT_FALSE(f.appliedOffThread);
    ASSERT_EQ(f.titles.titles.size(), 6);
    // Each title came after what was read up to it had been applied.
    for (qsizetype i = 0; i < titleEnds.size(); ++i)
        EXPECT_GE(f.titles.appliedAtTitle.at(i), titleEnds.at(i)) << "title " << i;
}

TEST(TerminalOutputThreadView, EveryCatchUpAppliesWhatTheReaderRead)
{
    const std::vector<std::pair<const char *, std::function<void(TerminalView &)>>> catchUps = {
        {"the emulator", [](TerminalView &v) { v.emulator(); }},
        {"the visible text", [](TerminalView &v) { v.visibleText(); }},
        {"the whole text", [](TerminalView &v) { v.bufferText(); }},
        {"a key", [](TerminalView &v) { QTest::keyClick(&v, Qt::Key_X); }},
        {"output fed here", [](TerminalView &v) { v.feed("local\r\n"); }},
    };
    for (const auto &[name, catchUp] : catchUps) {
        SCOPED_TRACE(name);
        ReaderFixture f;
        const QByteArray flood = numberedLines(1, 100000);
        f.view.feedInBackground(flood);
        catchUp(f.view);
        // No turn of the event loop in between: all of it was applied by the catch-up.
        EXPECT_EQ(f.applied.size(), flood.size());
        ASSERT_TRUE(f.settled());
        EXPECT_TRUE(f.applied == flood);
    }
}

// A periodic snapshot reads the engine as the thread has it: it neither parses the backlog
// here nor applies what was read, and says that it trails until the thread is through.
TEST(TerminalOutputThreadView, ReadingAsItStandsLeavesTheBacklogToTheThread)
{
    ReaderFixture f;
    f.view.feedInBackground(numberedLines(1, 400000));
    const qsizetype appliedBefore = f.applied.size();
    qsizetype waiting = 0;
    const bool trailing = f.view.readEngineAsItStands([&](const TerminalEmulator &) {
        waiting = f.view.backgroundOutputBytes();
    });
    EXPECT_EQ(f.applied.size(), appliedBefore);
    EXPECT_TRUE(waiting == 0 || trailing);
    ASSERT_TRUE(f.settled());
    std::string lastRow;
    EXPECT_FALSE(f.view.readEngineAsItStands([&](const TerminalEmulator &emulator) {
        const TerminalScreen &screen = emulator.screen();
        lastRow = screen.rowText(screen.cursor().row - 1);
    }));
    EXPECT_EQ(lastRow, "line 400000");
}

// A process-backed view whose waiting output can be watched.
class WatchedProcessView : public LocalProcessTerminalView {
public:
    using LocalProcessTerminalView::backgroundOutputBytes;
};

// Notes what was shown when the end was told.
class EndWatchingDelegate : public RecordingDelegate {
public:
    void processTerminated(TerminalView *view, std::optional<int> status) override
    {
        titlesAtEnd = titles;
        textAtEnd = view->visibleText();
        RecordingDelegate::processTerminated(view, status);
    }
    QStringList titlesAtEnd;
    QString textAtEnd;
};

TEST(TerminalOutputThreadView, AFloodingProgramIsHeldBackAndItsEndFollowsItsLastOutput)
{
    WatchedProcessView view;
    EndWatchingDelegate delegate;
    view.setDelegate(&delegate);
    view.resize(600, 300);
    view.show();
    QApplication::processEvents();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TERM"), QStringLiteral("xterm-256color"));
    ASSERT_TRUE(view.startProcess(QStringLiteral("/bin/sh"),
                                  {QStringLiteral("-c"),
                                   QStringLiteral("seq 1 1500000; printf '\\033]0;flooded\\007'; exit 3")},
                                  environment.toStringList()));
    qsizetype mostWaiting = 0;
    ASSERT_TRUE(waitUntil(
        [&] {
            mostWaiting = std::max(mostWaiting, view.backgroundOutputBytes());
            return delegate.ended;
        },
        120000));
    view.setDelegate(nullptr);
    EXPECT_EQ(delegate.endStatus, 3);
    EXPECT_EQ(delegate.titlesAtEnd, QStringList{QStringLiteral("flooded")});
    EXPECT_TRUE(delegate.textAtEnd.contains(QStringLiteral("1500000")));
    // What waits for the output thread stays bounded: past the limit the terminal is held.
    EXPECT_LE(mostWaiting, TerminalOutputThread::maxBytesAhead + 2 * PseudoTerminal::maxReadPerTurn);
}

}  // namespace
