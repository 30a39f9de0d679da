// The local service scanner with many listening sockets (500 unless told otherwise), opened by
// listeners.py in a process of its own:
// - the whole scan (both lsof runs, parsing, service names) as the panel's background task
//   runs it, median and worst of several runs;
// - parsing alone, on the real lsof output of those sockets;
// - the main thread while the task panel scans: a 4 ms timer runs throughout, and the longest
//   gap between its ticks is how long the window could not answer (while lsof runs, and
//   while the rows of the result are built).
//
//   bench_local_service_scan [SOCKETS] [RUNS]
//
// Run it with QT_QPA_PLATFORM=offscreen, or on a display (Xvfb).
#include "intelligence/PersistentCommandStatsStore.h"
#include "platform/UserDefaults.h"
#include "preferences/TerminalPreferences.h"
#include "session/TerminalWorkspace.h"
#include "sidebar/LocalServiceScanner.h"
#include "sidebar/views/TaskPortPanelView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int sockets = argc > 1 ? std::atoi(argv[1]) : 500;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 7;
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());

    QProcess fixture;
    fixture.start(QStringLiteral("python3"), {QString::fromUtf8(TIDEWELL_BENCH_LISTENERS), QString::number(sockets)});
    if (!fixture.waitForReadyRead(30000) || !fixture.readAllStandardOutput().startsWith("ready")) {
        std::fprintf(stderr, "the listeners did not start\n");
        return 1;
    }
    const QString lsof = LocalServiceScanner::defaultLsofProgram();
    std::printf("lsof: %s; %d sockets of one process, plus whatever else listens here\n", qPrintable(lsof), sockets);

    // The whole scan, as the background task runs it.
    std::vector<double> scans;
    qsizetype found = 0;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        const LocalServiceScanner::ScanOutcome outcome = LocalServiceScanner::scan(lsof);
        scans.push_back(clock.nsecsElapsed() / 1e6);
        found = outcome.ports.size();
    }
    std::printf("scan (two lsof runs, parse, names): median %.1f ms, worst %.1f ms, %lld ports\n", median(scans),
                *std::max_element(scans.begin(), scans.end()), qlonglong(found));

    // Parsing alone, on the real output.
    QProcess run;
    run.start(lsof, {QStringLiteral("-nP"), QStringLiteral("-iTCP"), QStringLiteral("-sTCP:LISTEN"), QStringLiteral("-F"),
                     QStringLiteral("pcPn")});
    run.waitForFinished(30000);
    const QString output = QString::fromUtf8(run.readAllStandardOutput());
    std::vector<double> parses;
    for (int i = 0; i < 50; ++i) {
        QElapsedTimer clock;
        clock.start();
        const QList<LocalListeningPort> ports = LocalServiceScanner::parseListeningPorts(output);
        parses.push_back(clock.nsecsElapsed() / 1e6);
        found = ports.size();
    }
    std::printf("parse of %lld bytes of field output: median %.3f ms (%lld ports)\n", qlonglong(output.toUtf8().size()),
                median(parses), qlonglong(found));
    std::vector<double> names;
    for (int i = 0; i < 20; ++i) {
        QElapsedTimer clock;
        clock.start();
        for (const LocalListeningPort &port : LocalServiceScanner::parseListeningPorts(output))
            (void)LocalServiceScanner::serviceName(port.port, port.protocolName);
        names.push_back(clock.nsecsElapsed() / 1e6);
    }
    std::printf("parse and service names: median %.3f ms\n", median(names));

    // The panel: how long the event loop is held while it scans and shows the result.
    QTemporaryDir settings;
    UserDefaults defaults(settings.filePath(QStringLiteral("defaults.json")));
    TerminalPreferences preferences(defaults);
    TerminalWorkspace workspace(TerminalSession::HostFactory{}, nullptr, nullptr, false);
    std::vector<double> scanGaps, applyGaps, totals;
    for (int i = 0; i < runs; ++i) {
        TaskPortPanelView panel(workspace, preferences);
        panel.resize(TaskPortPanelView::panelWidth, 900);
        QElapsedTimer clock;
        QElapsedTimer sinceTick;
        double longest = 0;
        QTimer ticker;
        ticker.setInterval(4);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            longest = std::max(longest, sinceTick.nsecsElapsed() / 1e6);
            sinceTick.restart();
        });
        clock.start();
        sinceTick.start();
        ticker.start();
        panel.show();  // coming into view starts the scan
        double scanLongest = 0;
        bool scanning = true;
        QObject::connect(&panel.scanner(), &LocalServiceScanner::changed, [&] {
            if (scanning && !panel.scanner().isScanning()) {
                scanning = false;
                scanLongest = longest;
                longest = 0;
            }
        });
        if (!QTest::qWaitFor([&] { return !scanning && panel.filteredPorts().size() >= sockets; }, 120000)) {
            std::fprintf(stderr, "the panel did not list the ports\n");
            return 1;
        }
        QTest::qWait(50);
        scanGaps.push_back(scanLongest);
        applyGaps.push_back(longest);
        totals.push_back(clock.nsecsElapsed() / 1e6);
    }
    std::printf("panel: scan shown after median %.1f ms; longest event-loop pause while lsof ran: median %.1f ms;"
                " while the %d rows were built: median %.1f ms (worst %.1f ms)\n",
                median(totals), median(scanGaps), sockets, median(applyGaps),
                *std::max_element(applyGaps.begin(), applyGaps.end()));
    fixture.closeWriteChannel();
    fixture.waitForFinished(5000);
    return 0;
}
