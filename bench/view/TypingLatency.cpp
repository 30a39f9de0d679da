// Typing latency of the terminal view with a local bash: from a key event to the frame that
// shows its echo, measured in this process. Run it under Xvfb (or a real display) so frames
// go through the window system:
//
//   xvfb-run -a bench_view_typing_latency [KEYS]      (default 400)
//
// Prints the median, the 99th percentile and the worst latency, and the display's frame time.
#include "view/LocalProcessTerminalView.h"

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

    LocalProcessTerminalView view;
    view.resize(900, 500);
    view.show();
    view.setFocus();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TERM"), QStringLiteral("xterm-256color"));
    environment.insert(QStringLiteral("PS1"), QStringLiteral("$ "));
    if (!view.startProcess(QStringLiteral("/bin/bash"), {QStringLiteral("--norc"), QStringLiteral("--noprofile")},
                           environment.toStringList(), QStringLiteral("bash"))) {
        std::fprintf(stderr, "cannot start bash: %s\n", qPrintable(view.processError()));
        return 1;
    }
    const auto cursorColumn = [&] { return view.emulator().screen().cursor().column; };
    if (!waitForFrame(view, [&] { return cursorColumn() == 2 && view.visibleText().startsWith(QLatin1Char('$')); }, 10000)) {
        std::fprintf(stderr, "no prompt\n");
        return 1;
    }

    std::vector<double> latencies;
    QElapsedTimer clock;
    for (int i = 0; i < keys; ++i) {
        if (cursorColumn() > 60) {  // start a fresh line now and then (Ctrl-U erases it)
            press(view, Qt::Key_U, QStringLiteral("\x15"), Qt::ControlModifier);
            waitForFrame(view, [&] { return cursorColumn() == 2; }, 5000);
        }
        const int expected = cursorColumn() + 1;
        // Let the previous frame's timer run out, as between a typist's keys.
        QEventLoop pause;
        QTimer::singleShot(20, &pause, &QEventLoop::quit);
        pause.exec();
        clock.start();
        press(view, Qt::Key_X, QStringLiteral("x"));
        if (!waitForFrame(view, [&] { return cursorColumn() >= expected; }, 5000)) {
            std::fprintf(stderr, "echo %d did not arrive\n", i);
            return 1;
        }
        latencies.push_back(clock.nsecsElapsed() / 1e6);
    }
    std::sort(latencies.begin(), latencies.end());
    const auto at = [&](double q) { return latencies[std::min(latencies.size() - 1, std::size_t(q * latencies.size()))]; };
    const double refresh = view.screen() ? view.screen()->refreshRate() : 60.0;
    std::printf("typing latency over %zu keys: median %.2f ms, p99 %.2f ms, worst %.2f ms (one frame: %.2f ms)\n",
                latencies.size(), at(0.5), at(0.99), latencies.back(), 1000.0 / refresh);
    view.terminate();
    return 0;
}
