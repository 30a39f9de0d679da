// Key-to-echo latency in a tab of the whole app: from a key reaching the main window, as the
// window system hands it over, to the end of the first paint of the tab's terminal that shows
// the key's echo. The tabs are the app's own (host controller, session, shell integration), each
// with a real bash in a throw-away home. Three cases, each KEYS keys (default 200), typed at a
// person's pace (pauses of 50-600 ms, the same sequence every run):
//
//   quiet  bash at its prompt echoes the keys;
//   other  the same, while a second tab, in the background, runs `cat` of a 16 MB text file
//          over and over;
//   same   the typed tab itself floods: a program (started from bash) writes lines of text
//          without pause, each line starting "keys N", N being the keys it has read so far, so
//          the echo of a key is the first painted line that carries its number.
//
// And cases of output that is costly to show, each run ROUNDS times (TIDEWELL_BENCH_ROUNDS,
// default 3), named on the command line only:
//
//   composes   a program writes kitty compositions of a whole 1000x1000 frame blended onto
//              another (another side in TIDEWELL_BENCH_COMPOSE_SIDE) without end, reading keys
//              meanwhile and answering each with a line "keys N" in its output; keys are typed
//              for 5 s ("during"), then Ctrl-C, until bash's prompt is painted ("ctrl-c"); then
//              the same program writes for 5 s and ends, and a key pressed that moment is
//              echoed by bash behind the rest of its output ("after");
//   composes3000  the same with a whole 3000x3000 frame;
//   turns      the same with compositions that cannot be gathered into one another: whole
//              3000x3000 frames 1 and 3 blended onto frame 2 by turns;
//   halves     half of a 3000x3000 frame blended onto its other half;
//   shifts     half of frame 1 blended onto frame 2 at an x that shifts with each one;
//   turns1000, halves1000, shifts1000  the same three at 1000x1000;
//   transmits  the same with 3000x3000 pictures sent over and over, each followed by one-pixel
//              compositions;
//   cat        `cat` of 1 GB of text (the 16 MB file 64 times over): keys typed for 1.5 s are
//              echoed by the terminal into the output, until the echo has been parsed (it
//              rings the bell: no frame could show it before the flood scrolls it away)
//              ("during"), then Ctrl-C ("ctrl-c").
//
// And one more case named on the command line only:
//
//   hidden     as "other", the background tab writing 3000x3000 raw pictures (not compressed)
//              over and over, each shown where the last was.
//
// A paint counts when the rows it drew hold the echo (the engine is read inside the paint,
// under the engine lock, so it is the screen that was drawn). Run it on a display:
//
//   xvfb-run -a -s '-screen 0 1600x1000x24' bench_app_typing_latency [KEYS [CASE...]]
//
// Prints per case the median, the 99th percentile and the worst latency, how many keys were
// echoed within one and within two frames, and the machine's load average. With
// TIDEWELL_BENCH_TRACE set it prints every key's latency.
#include "AppBenchmark.h"

#include "app/views/ContentView.h"
#include "app/views/TidewellApp.h"
#include "host/TerminalHostController.h"
#include "host/views/FocusableTerminalView.h"
#include "platform/UserDefaults.h"
#include "session/TerminalSession.h"
#include "session/TerminalWorkspace.h"
#include "view/ScreenLines.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMainWindow>
#include <QPaintEvent>
#include <QRandomGenerator>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using AppBenchmark::atPrompt;

FocusableTerminalView *viewOf(TerminalSession *tab)
{
    return static_cast<TerminalHostController *>(tab->controller())->terminalView();
}

// Runs the event loop until `done` holds (checked every 5 ms) or `timeoutMs` passes. Unlike
// QTest::qWaitFor it never sleeps between events, which would hold back the events measured.
bool spinUntil(const std::function<bool()> &done, int timeoutMs)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    check.start(5);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return done();
}

void pause(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// Watches the paints of one terminal view: the rows each paint drew, and inside the paint
// (engine lock held, the screen as drawn) asks `shows` whether those rows hold what is awaited.
class EchoWatch : public QObject
{
public:
    using Shows = std::function<bool(const terminal::TerminalEmulator &, int firstRow, int lastRow)>;

    explicit EchoWatch(FocusableTerminalView *view)
        : m_view(view)
    {
        view->viewport()->installEventFilter(this);
        QObject::connect(view, &terminal::TerminalView::framePainted, this, [this] { framePainted(); },
                         Qt::DirectConnection);
    }

    // Starts the clock, presses, and runs the event loop until a paint shows the echo;
    // milliseconds, or -1 once `timeoutMs` passed.
    double await(const Shows &shows, const std::function<void()> &press, int timeoutMs = 10000)
    {
        m_shows = shows;
        m_seenAt = -1;
        QEventLoop loop;
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        m_loop = &loop;
        m_clock.start();
        press();
        if (m_seenAt < 0)
            loop.exec();
        m_loop = nullptr;
        m_shows = nullptr;
        return m_seenAt;
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            m_painted = static_cast<QPaintEvent *>(event)->rect();
        return false;
    }

private:
    void framePainted()
    {
        if (!m_shows || m_seenAt >= 0)
            return;
        const int cell = m_view->cellSize().height();
        const int first = std::max(0, m_painted.top() / cell);
        const int last = m_painted.bottom() / cell;
        bool shown = false;
        m_view->readEngineAsItStands(
            [&](const terminal::TerminalEmulator &emulator) { shown = m_shows(emulator, first, last); });
        if (!shown)
            return;
        m_seenAt = double(m_clock.nsecsElapsed()) / 1e6;
        if (m_loop)
            m_loop->quit();
    }

    FocusableTerminalView *m_view;
    QRect m_painted;
    Shows m_shows;
    QElapsedTimer m_clock;
    QEventLoop *m_loop = nullptr;
    double m_seenAt = -1;
};

QString rowText(const terminal::TerminalEmulator &emulator, int row)
{
    const terminal::ScreenLines lines(emulator.screen());
    return terminal::ScreenLines::cellText(lines.row(lines.screenTop() + row), 0, lines.columns());
}

// Writes lines starting "keys N" without pause, N the count of keys read, until it reads "q".
const char *const floodAndEcho = R"(import os, select, termios, tty
saved = termios.tcgetattr(0)
tty.setraw(0)
text = b" flooding the terminal with plain text while keys are typed 0123456789\r\n"
keys = 0
piece = (b"keys %d" % keys + text) * 50
try:
    while True:
        os.write(1, piece)
        if select.select([0], [], [], 0)[0]:
            data = os.read(0, 64)
            if b"q" in data:
                break
            keys += len(data)
            piece = (b"keys %d" % keys + text) * 50
finally:
    termios.tcsetattr(0, termios.TCSADRAIN, saved)
)";

// costly.py KIND SECONDS SIDE [ENDED] writes output costly to show for SECONDS (0: until
// interrupted): KIND "composes", compositions of a whole SIDE x SIDE frame blended onto another;
// "turns", whole frames 1 and 3 blended onto frame 2 by turns; "halves", half of frame 2 blended
// onto its other half; "shifts", half of frame 1 blended onto frame 2 at a shifting x;
// "transmits", SIDE x SIDE pictures, each followed by one-pixel compositions; "raw", SIDE x SIDE
// pictures not compressed, each shown where the last was. Reads keys meanwhile (Ctrl-C still
// interrupts it) and answers each with a line "keys N", N the keys read so far. Makes the file
// ENDED once it has written its last (bash would start the next command only once the terminal
// has read all of it).
const char *const costlyOutput = R"(import base64, os, select, sys, termios, time, tty, zlib
saved = termios.tcgetattr(0)
tty.setcbreak(0)
kind, seconds, side = sys.argv[1], float(sys.argv[2]), int(sys.argv[3])
def chunked(keys, data):
    return b"".join(b"\x1b_G" + (keys if at == 0 else b"") + (b"m=1;" if at + 4096 < len(data) else b"m=0;")
                    + data[at:at + 4096] + b"\x1b\\" for at in range(0, len(data), 4096))
def compose(keys):
    return b"\x1b_Ga=c,i=9," + keys + b",q=2\x1b\\"
half = side // 2
if kind == "raw":
    picture = chunked(b"a=T,f=32,s=%d,v=%d,i=9,p=1,C=1,q=2," % (side, side), base64.b64encode(b"\x40" * side * side * 4))
else:
    picture = chunked(b"a=t,f=32,s=%d,v=%d,o=z,i=9,q=2," % (side, side),
                      base64.b64encode(zlib.compress(b"\x40" * side * side * 4)))
frame = b"\x1b_Ga=f,i=9,c=1,q=2\x1b\\"
shift = 0
def piece():
    global shift
    if kind == "composes":
        return compose(b"r=1,c=2") * 16
    if kind == "turns":
        return (compose(b"r=2,c=1") + compose(b"r=2,c=3")) * 8
    if kind == "halves":
        return compose(b"r=2,c=2,w=%d,x=%d" % (half, half)) * 16
    if kind == "shifts":
        shift += 16
        return b"".join(compose(b"r=2,c=1,w=%d,x=%d" % (half, (shift + n) % half)) for n in range(16))
    if kind == "raw":
        return picture
    return picture + compose(b"r=1,c=1,w=1,h=1,x=1") * 64
if kind in ("composes", "turns", "halves", "shifts"):
    os.write(1, picture + frame * (1 if kind == "composes" else 2))
keys = 0
end = time.monotonic() + seconds
try:
    while seconds == 0 or time.monotonic() < end:
        os.write(1, piece())
        while select.select([0], [], [], 0)[0]:
            keys += len(os.read(0, 64))
            os.write(1, b"\r\nkeys %d\r\n" % keys)
finally:
    termios.tcsetattr(0, termios.TCSANOW, saved)
if len(sys.argv) > 4:
    open(sys.argv[4], "w").close()
)";

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray floodText()
{
    static const char *const words[] = {"the", "quick", "brown", "fox", "jumps", "over", "lazy", "dog", "terminal",
                                        "output", "scrollback", "selection", "cursor", "build", "passed"};
    QRandomGenerator random(11);
    QByteArray text;
    while (text.size() < 16 * 1000 * 1000) {
        const int count = random.bounded(4, 24);
        for (int i = 0; i < count; ++i) {
            text += words[random.bounded(int(std::size(words)))];
            text += i + 1 < count ? ' ' : '\n';
        }
    }
    return text;
}

QByteArray loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return "unknown";
    return file.readAll().split(' ').mid(0, 3).join(' ');
}

struct Result {
    std::vector<double> latencies;
    QByteArray loadBefore, loadAfter;
};

void report(const QByteArray &name, Result result, double frame)
{
    std::vector<double> &values = result.latencies;
    std::sort(values.begin(), values.end());
    const auto at = [&](double q) { return values[std::min(values.size() - 1, std::size_t(q * values.size()))]; };
    const auto within = [&](double limit) {
        return 100.0 * double(std::count_if(values.begin(), values.end(), [&](double v) { return v <= limit; }))
            / double(values.size());
    };
    std::printf("%-18s %zu keys: median %6.2f ms, p99 %6.2f ms, worst %6.2f ms; within one frame %5.1f %%, within two "
                "%5.1f %%   (load %s -> %s)\n",
                name.constData(), values.size(), at(0.5), at(0.99), values.back(), within(frame), within(2 * frame),
                result.loadBefore.constData(), result.loadAfter.constData());
    std::fflush(stdout);
}

class Bench
{
public:
    Bench(ContentView &content, QMainWindow &window, int keys)
        : m_workspace(content.workspace())
        , m_window(window)
        , m_keys(keys)
    {
    }

    bool openTypedTab()
    {
        m_typed = m_workspace.selectedSession();
        return waitForPrompt(m_typed);
    }

    // Bash echoes each key at the prompt; a line that grows long is erased (Ctrl-U).
    bool typeAtPrompt(Result &result)
    {
        FocusableTerminalView *view = viewOf(m_typed);
        EchoWatch watch(view);
        for (int i = 0; i < m_keys; ++i) {
            terminal::Point cursor = view->emulator().screen().cursor();
            if (cursor.column > 60) {
                if (!clearLine())
                    return false;
                cursor = view->emulator().screen().cursor();
            }
            pause(nextGap());
            const double latency = watch.await(
                [&](const terminal::TerminalEmulator &emulator, int first, int last) {
                    const terminal::Point now = emulator.screen().cursor();
                    return now.row == cursor.row && now.column > cursor.column && cursor.row >= first
                        && cursor.row <= last;
                },
                [&] { press(Qt::Key_X); });
            if (!record(result, i, latency))
                return false;
        }
        return true;
    }

    // A second tab floods in the background (with `command`) while the first is typed into.
    bool typeBesideAFlood(const QByteArray &command, Result &result)
    {
        TerminalSession *flood = m_workspace.newTab();
        if (!flood || flood == m_typed || !waitForPrompt(flood))
            return failed("the second tab did not open");
        flood->controller()->sendInput(command + '\r');
        if (!spinUntil([&] { return !atPrompt(flood) && viewOf(flood)->pseudoTerminal().foregroundProcessGroup()
                                        != viewOf(flood)->pseudoTerminal().processId(); },
                       10000))
            return failed("the flood did not start");
        pause(1000);
        m_workspace.select(m_typed);
        viewOf(m_typed)->setFocus();
        result.loadBefore = loadAverage();
        const bool typed = typeAtPrompt(result);
        result.loadAfter = loadAverage();
        flood->controller()->sendInput("\x03");
        if (!waitForPrompt(flood))
            return failed("the flood did not stop");
        return typed;
    }

    // The typed tab's own program floods and echoes.
    bool typeIntoAFlood(Result &result)
    {
        FocusableTerminalView *view = viewOf(m_typed);
        if (!clearLine())
            return false;
        m_typed->controller()->sendInput("python3 ~/flood-echo.py\r");
        EchoWatch watch(view);
        const auto shows = [](int keys) {
            const QString echo = QStringLiteral("keys %1 ").arg(keys);
            return [echo](const terminal::TerminalEmulator &emulator, int first, int last) {
                for (int row = first; row <= last && row < emulator.screen().size().rows; ++row)
                    if (rowText(emulator, row).contains(echo))
                        return true;
                return false;
            };
        };
        if (watch.await(shows(0), [] {}) < 0)
            return failed("the flood did not show");
        pause(1000);
        result.loadBefore = loadAverage();
        for (int i = 0; i < m_keys; ++i) {
            pause(nextGap());
            if (!record(result, i, watch.await(shows(i + 1), [&] { press(Qt::Key_X); })))
                return false;
        }
        result.loadAfter = loadAverage();
        press(Qt::Key_Q);
        return waitForPrompt(m_typed) || failed("the flooding program did not end");
    }

    // Output costly to show in the typed tab ("composes", "transmits" or "cat"), `rounds`
    // times: keys typed during it and Ctrl-C after them; for pictures also a key typed the
    // moment the program writing them ends.
    bool typeIntoCostlyOutput(const QByteArray &kind, int rounds, Result &during, Result &after, Result &interrupt)
    {
        const bool cat = kind == "cat";
        during.loadBefore = after.loadBefore = interrupt.loadBefore = loadAverage();
        for (int round = 0; round < rounds; ++round) {
            if (!clearLine() || !typeDuring(kind, during) || !interruptIt(interrupt))
                return false;
            if (!cat && (!clearLine() || !typeAfterPictures(kind, after)))
                return false;
        }
        during.loadAfter = after.loadAfter = interrupt.loadAfter = loadAverage();
        return true;
    }

    // The command writing a case's costly output (the case's name: its kind, maybe followed by
    // the side of its pictures) for `seconds`.
    static QByteArray costlyCommand(const QByteArray &name, int seconds)
    {
        qsizetype digits = name.size();
        while (digits > 0 && std::isdigit(static_cast<unsigned char>(name[digits - 1])))
            --digits;
        const QByteArray kind = name.left(digits);
        const int configured = qEnvironmentVariableIntValue("TIDEWELL_BENCH_COMPOSE_SIDE");
        int side = digits < name.size() ? name.mid(digits).toInt() : 3000;
        if (name == "composes")
            side = configured > 0 ? configured : 1000;
        return "/usr/bin/python3 ~/costly.py " + kind + ' ' + QByteArray::number(seconds) + ' ' + QByteArray::number(side);
    }

private:
    // A painted row that reads `line` (a "keys N" answer).
    static EchoWatch::Shows showsLine(const QString &line)
    {
        return [line](const terminal::TerminalEmulator &emulator, int first, int last) {
            for (int row = first; row <= last && row < emulator.screen().size().rows; ++row)
                if (rowText(emulator, row).trimmed() == line)
                    return true;
            return false;
        };
    }
    // The cursor's row painted, and its text as `matches` wants it.
    static EchoWatch::Shows showsCursorRow(const std::function<bool(const QString &)> &matches)
    {
        return [matches](const terminal::TerminalEmulator &emulator, int first, int last) {
            const int cursor = emulator.screen().cursor().row;
            return cursor >= first && cursor <= last && matches(rowText(emulator, cursor).trimmed());
        };
    }

    // Starts the costly output (without end) and types keys at a person's pace for about five
    // seconds (cat: a second and a half). A program writing pictures answers each key in its
    // output. Under cat the terminal echoes the keys into the output, where a flood of text
    // scrolls them away before any frame could show them: the key is Ctrl-G, echoed as it is,
    // and its echo is seen once it rings the tab's bell.
    bool typeDuring(const QByteArray &kind, Result &during)
    {
        const bool cat = kind == "cat";
        FocusableTerminalView *view = viewOf(m_typed);
        EchoWatch watch(view);
        m_typed->controller()->sendInput(cat ? QByteArray(catCommand) : costlyCommand(kind, 0) + '\r');
        // The program reads keys once it has taken the terminal out of line mode.
        const auto started = [&] {
            const auto modes = view->pseudoTerminal().terminalModes();
            return !atPrompt(m_typed) && (cat || (modes && !modes->canonical));
        };
        if (!spinUntil(started, 10000))
            return failed("the costly output did not start");
        pause(cat ? 200 : 1000);
        QElapsedTimer running;
        running.start();
        for (int key = 1; running.elapsed() < (cat ? 1500 : 5000); ++key) {
            const double latency = cat ? awaitBell(view)
                                       : watch.await(showsLine(QStringLiteral("keys %1").arg(key)),
                                                     [&] { press(Qt::Key_X); }, costlyTimeoutMs);
            if (!record(during, key - 1, latency, costlyTimeoutMs))
                return false;
            pause(cat ? nextGap() / 4 : nextGap());
        }
        return true;
    }

    // Presses Ctrl-G and runs the event loop until the tab's bell rings; milliseconds, or -1.
    double awaitBell(FocusableTerminalView *view)
    {
        const std::function<void()> ring = view->onTerminalBell;
        QEventLoop loop;
        QElapsedTimer clock;
        double rungAt = -1;
        view->onTerminalBell = [&] {
            rungAt = double(clock.nsecsElapsed()) / 1e6;
            loop.quit();
            if (ring)
                ring();
        };
        QTimer::singleShot(costlyTimeoutMs, &loop, &QEventLoop::quit);
        clock.start();
        press(Qt::Key_G, Qt::ControlModifier);
        if (rungAt < 0)
            loop.exec();
        view->onTerminalBell = ring;
        return rungAt;
    }

    // A program writes pictures for 5 s; a key typed the moment it ends is echoed by bash once
    // the tab has shown all it wrote.
    bool typeAfterPictures(const QByteArray &kind, Result &after)
    {
        EchoWatch watch(viewOf(m_typed));
        const QString ended = QDir::homePath() + QStringLiteral("/costly-ended");
        QFile::remove(ended);
        m_typed->controller()->sendInput(costlyCommand(kind, 5) + " ~/costly-ended\r");
        if (!spinUntil([&] { return QFile::exists(ended); }, costlyTimeoutMs))
            return failed("the costly output did not end");
        // The terminal may echo the key before bash's prompt, and bash after it.
        const auto echoed = showsCursorRow([](const QString &row) { return row.endsWith(QLatin1String("$ x")); });
        if (!record(after, 0, watch.await(echoed, [&] { press(Qt::Key_X); }, costlyTimeoutMs), costlyTimeoutMs))
            return false;
        return freshPrompt();
    }

    // Ctrl-C, until bash's prompt is painted where the output ended.
    bool interruptIt(Result &interrupt)
    {
        EchoWatch watch(viewOf(m_typed));
        // Answers to picture commands Ctrl-C cut off may follow the prompt, typed into bash. A
        // command cut off takes the line break before the prompt in with it, and may leave the
        // notice of a picture not shown, or the answer bash echoed, in front of the prompt (and
        // readline takes the answer's escapes as its own keys after it). The program's own
        // lines never hold a "$".
        const auto prompt = showsCursorRow([](const QString &row) { return row.contains(QLatin1Char('$')); });
        const double latency = watch.await(prompt, [&] { press(Qt::Key_C, Qt::ControlModifier); }, costlyTimeoutMs);
        if (!record(interrupt, 0, latency, costlyTimeoutMs))
            return false;
        if (!waitForPrompt(m_typed))
            return failed("no prompt after Ctrl-C");
        return viewOf(m_typed)->emulator().screen().cursor().column == 2 || freshPrompt();
    }

    // Erases what was typed at the prompt and asks for a fresh one, at the start of a line.
    bool freshPrompt()
    {
        press(Qt::Key_U, Qt::ControlModifier);
        press(Qt::Key_Return);
        return spinUntil([&] { return atPrompt(m_typed) && viewOf(m_typed)->emulator().screen().cursor().column == 2; }, 10000)
            || failed("no fresh prompt");
    }

    // Erases what was typed at the prompt (Ctrl-U).
    bool clearLine()
    {
        FocusableTerminalView *view = viewOf(m_typed);
        press(Qt::Key_U, Qt::ControlModifier);
        return spinUntil([&] { return view->emulator().screen().cursor().column == 2; }, 10000)
            || failed("Ctrl-U did not clear the line");
    }

    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(m_window.windowHandle(), key, modifiers);
    }

    bool waitForPrompt(TerminalSession *tab)
    {
        return spinUntil(
            [&] {
                auto *host = static_cast<TerminalHostController *>(tab->controller());
                return host && atPrompt(tab) && !host->isStartupCoverShown();
            },
            30000);
    }

    int nextGap() { return m_gaps.bounded(50, 600); }

    bool record(Result &result, int key, double latency, int timeoutMs = 10000)
    {
        if (latency < 0)
            return failed(qPrintable(
                QStringLiteral("the echo of key %1 was not painted within %2 s").arg(key + 1).arg(timeoutMs / 1000)));
        result.latencies.push_back(latency);
        if (qEnvironmentVariableIsSet("TIDEWELL_BENCH_TRACE"))
            std::printf("key %d: %.2f ms\n", key + 1, latency);
        return true;
    }

    bool failed(const char *why) const
    {
        if (m_typed)
            std::printf("the typed tab shows:\n%s\n", qPrintable(viewOf(m_typed)->visibleText()));
        std::printf("failed: %s\n", why);
        std::fflush(stdout);
        return false;
    }

    static constexpr int costlyTimeoutMs = 300000;
    static constexpr const char *catCommand =
        "stty -echoctl; files=(); for i in {1..64}; do files+=(~/flood.txt); done; cat \"${files[@]}\"\r";

    TerminalWorkspace &m_workspace;
    QMainWindow &m_window;
    int m_keys;
    TerminalSession *m_typed = nullptr;
    QRandomGenerator m_gaps {7};
};

}  // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir home;
    AppBenchmark::useThrowawayHome(home);
    if (!writeFile(home.filePath(QStringLiteral("flood.txt")), floodText())
        || !writeFile(home.filePath(QStringLiteral("flood-echo.py")), floodAndEcho)
        || !writeFile(home.filePath(QStringLiteral("costly.py")), costlyOutput)) {
        std::printf("cannot write the flood files\n");
        return 1;
    }

    QApplication application(argc, argv);
    const int keys = argc > 1 ? std::max(10, QByteArray(argv[1]).toInt()) : 200;
    QByteArrayList cases;
    for (int i = 2; i < argc; ++i)
        cases += QByteArray(argv[i]);
    if (cases.isEmpty())
        cases = {"quiet", "other", "same"};
    const QByteArrayList costly = {"composes", "composes3000", "turns",      "halves",    "shifts",
                                   "turns1000", "halves1000",  "shifts1000", "transmits", "cat"};
    const QByteArrayList plain = {"quiet", "other", "same", "hidden"};
    for (const QByteArray &name : cases)
        if (!plain.contains(name) && !costly.contains(name)) {
            std::printf("usage: bench_app_typing_latency [KEYS [%s|%s]...]\n", plain.join('|').constData(),
                        costly.join('|').constData());
            return 2;
        }
    const int rounds = std::max(1, qEnvironmentVariableIsSet("TIDEWELL_BENCH_ROUNDS")
                                       ? qEnvironmentVariableIntValue("TIDEWELL_BENCH_ROUNDS") : 3);

    UserDefaults &defaults = UserDefaults::standard();
    defaults.setString("app.updateFeedBaseURL", "");
    TidewellApp app(defaults, QString());
    app.showMainWindow();
    app.mainWindow()->resize(1280, 800);
    Bench bench(*app.contentView(), *app.mainWindow(), keys);
    if (!bench.openTypedTab()) {
        std::printf("the first tab's shell did not reach its prompt\n");
        return 1;
    }
    const QScreen *screen = app.mainWindow()->screen();
    const double frame = 1000.0 / (screen ? screen->refreshRate() : 60.0);
    std::printf("one frame: %.2f ms\n", frame);
    for (const QByteArray &name : cases) {
        if (costly.contains(name)) {
            Result during, after, interrupt;
            if (!bench.typeIntoCostlyOutput(name, rounds, during, after, interrupt))
                return 1;
            report(name + " during", during, frame);
            if (!after.latencies.empty())
                report(name + " after", after, frame);
            report(name + " ctrl-c", interrupt, frame);
            continue;
        }
        Result result;
        bool done = false;
        if (name == "quiet") {
            result.loadBefore = loadAverage();
            done = bench.typeAtPrompt(result);
            result.loadAfter = loadAverage();
        } else if (name == "other") {
            done = bench.typeBesideAFlood("while :; do cat ~/flood.txt; done", result);
        } else if (name == "hidden") {
            done = bench.typeBesideAFlood(Bench::costlyCommand("raw", 0), result);
        } else {
            done = bench.typeIntoAFlood(result);
        }
        if (!done)
            return 1;
        report(name, result, frame);
    }
    return 0;
}
