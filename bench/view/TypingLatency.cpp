// Typing latency of the terminal view: from a key event to the frame that shows its echo,
// measured in this process. Run it under Xvfb (or a real display) so frames go through the
// window system:
//
//   xvfb-run -a bench_view_typing_latency [KEYS [MODE]]      (default 400 keys, quiet)
//
// MODE quiet: a local bash echoes the keys. other: the same, while a second view (a tab in
// the background) floods with output. same: the typed view itself floods (a program writes
// text without pause and answers each key by setting the window title, which is how its
// echo is seen however fast the text scrolls).
// Prints the median, the 99th percentile and the worst latency, and the display's frame time.
#include "view/LocalProcessTerminalView.h"
#include "view/TerminalViewDelegate.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QProcessEnvironment>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace terminal;

namespace {

// Runs the event loop until `done` holds after a frame, or the timeout passes.
bool waitForFrame(TerminalView &view, const std::function<bool()> &done, int timeoutMs)
{
    if (done())
        return true;
    QEventLoop loop;
    bool met = false;
    const auto connection = QObject::connect(&view, &TerminalView::framePainted, &loop, [&] {
        if (done()) {
            met = true;
            loop.quit();
        }
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    QObject::disconnect(connection);
    return met;
}

// Sees the title the flooding program sets for each key.
class TitleWatch : public TerminalViewDelegate {
public:
    void titleChanged(TerminalView *, const QString &text) override { title = text; }
    QString title;
};

// Writes lines of text in small pieces without pause, and after each piece sets the title to
// the keys read so far, so a key is answered within one piece.
const char *const floodAndAnswer = R"(
import os, sys, termios, tty, select
tty.setraw(0)
line = b"flooding the terminal with plain text while keys are typed 0123456789\r\n" * 50
keys = 0
while True:
    os.write(1, line)
    while select.select([0], [], [], 0)[0]:
        keys += len(os.read(0, 64))
        os.write(1, b"]2;keys %d" % keys)
)";

void press(TerminalView &view, Qt::Key key, const QString &text, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent down(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(&view, &down);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(&view, &up);
}

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int keys = argc > 1 ? std::max(10, QByteArray(argv[1]).toInt()) : 400;
    const QByteArray mode = argc > 2 ? QByteArray(argv[2]) : QByteArray("quiet");
    if (mode != "quiet" && mode != "other" && mode != "same") {
        std::fprintf(stderr, "usage: bench_view_typing_latency [KEYS [quiet|other|same]]\n");
        return 2;
    }

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TERM"), QStringLiteral("xterm-256color"));
    environment.insert(QStringLiteral("PS1"), QStringLiteral("$ "));
    const QStringList bash = {QStringLiteral("--norc"), QStringLiteral("--noprofile")};

    // The background tab: built and running, never shown, as a tab behind another.
    LocalProcessTerminalView background;
    if (mode == "other"
        && !background.startProcess(QStringLiteral("/bin/bash"),
                                    bash + QStringList {QStringLiteral("-c"), QStringLiteral("while :; do seq 1 1000000; done")},
                                    environment.toStringList(), QStringLiteral("bash"))) {
        std::fprintf(stderr, "cannot start the flood: %s\n", qPrintable(background.processError()));
        return 1;
    }

    LocalProcessTerminalView view;
    TitleWatch watch;
    view.setDelegate(&watch);
    view.resize(900, 500);
    view.show();
    view.setFocus();
    const bool started = mode == "same"
        ? view.startProcess(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(floodAndAnswer)},
                            environment.toStringList())
        : view.startProcess(QStringLiteral("/bin/bash"), bash, environment.toStringList(), QStringLiteral("bash"));
    if (!started) {
        std::fprintf(stderr, "cannot start: %s\n", qPrintable(view.processError()));
        return 1;
    }
    const auto cursorColumn = [&] { return view.emulator().screen().cursor().column; };
    const auto ready = [&] {
        return mode == "same" ? view.visibleText().contains(QLatin1String("flooding"))
                              : cursorColumn() == 2 && view.visibleText().startsWith(QLatin1Char('$'));
    };
    if (!waitForFrame(view, ready, 10000)) {
        std::fprintf(stderr, "no prompt\n");
        return 1;
    }

    std::vector<double> latencies;
    QElapsedTimer clock;
    for (int i = 0; i < keys; ++i) {
        if (mode != "same" && cursorColumn() > 60) {  // start a fresh line now and then (Ctrl-U erases it)
            press(view, Qt::Key_U, QStringLiteral("\x15"), Qt::ControlModifier);
            waitForFrame(view, [&] { return cursorColumn() == 2; }, 5000);
        }
        const int expected = cursorColumn() + 1;
        const QString answer = QStringLiteral("keys %1").arg(i + 1);
        // Let the previous frame's timer run out, as between a typist's keys.
        QEventLoop pause;
        QTimer::singleShot(20, &pause, &QEventLoop::quit);
        pause.exec();
        clock.start();
        press(view, Qt::Key_X, QStringLiteral("x"));
        const auto echoed = [&] { return mode == "same" ? watch.title == answer : cursorColumn() >= expected; };
        if (!waitForFrame(view, echoed, 5000)) {
            std::fprintf(stderr, "echo %d did not arrive\n", i);
            return 1;
        }
        latencies.push_back(clock.nsecsElapsed() / 1e6);
    }
    std::sort(latencies.begin(), latencies.end());
    const auto at = [&](double q) { return latencies[std::min(latencies.size() - 1, std::size_t(q * latencies.size()))]; };
    const double refresh = view.screen() ? view.screen()->refreshRate() : 60.0;
    std::printf("typing latency (%s) over %zu keys: median %.2f ms, p99 %.2f ms, worst %.2f ms (one frame: %.2f ms)\n",
                mode.constData(), latencies.size(), at(0.5), at(0.99), latencies.back(), 1000.0 / refresh);
    view.terminate();
    background.terminate();
    return 0;
}
