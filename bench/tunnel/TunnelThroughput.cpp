// Throughput of a session tunnel through the whole application: a tab running bash on a
// pseudo-terminal (offscreen), the real bridge with the helper build or the fallback script,
// and curl downloading and uploading SIZE megabytes (10^6 bytes) through the local port to a
// target on this machine. Prints MB/s of payload for each helper and direction.
//
// usage: bench_tunnel_throughput [MEGABYTES]   (default 100; run it beside
//        bench/tunnel-helper/throughput.py, the helper alone over pipes, as the limit)
#include "host/TerminalHostController.h"
#include "host/views/TerminalHostView.h"
#include "platform/UserDefaults.h"
#include "preferences/TerminalPreferences.h"
#include "session/TerminalSession.h"
#include "tunnel/SessionTunnelBridge.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <memory>

namespace {

// The default of ten minutes is the limit for each curl transfer; a slower one counts as failed.
bool waitFor(const std::function<bool()> &condition, int timeoutMs = 600000)
{
    return QTest::qWaitFor(condition, timeoutMs);
}

// Runs a program while the event loop goes on; the seconds it took, or -1 when it failed.
double timed(const QString &program, const QStringList &arguments)
{
    // The clock starts before the process does, so launching curl and connecting are part of the
    // time, which weighs more on small sizes.
    QProcess process;
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    // Polls the state instead of calling waitForFinished, which would block this thread's event
    // loop while the tunnel under test, living in the same process, has to move the data.
    if (!process.waitForStarted() || !waitFor([&] { return process.state() == QProcess::NotRunning; }))
        return -1;
    // The exit code means something just after a normal exit, so a crash is tested for first.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), process.readAllStandardError().constData());
        return -1;
    }
    return clock.nsecsElapsed() / 1e9;
}

// Binds to port 0 for a port of the system's choice and releases it on return. Call it right
// before the tunnel starts, as nothing reserves the number meanwhile.
quint16 freePort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

}  // namespace

int main(int argc, char **argv)
{
    // Set ahead of QApplication, which reads the platform name while it is constructed. The shells
    // started later inherit the temporary home too.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CACHE_HOME", home.filePath(QStringLiteral("cache")).toUtf8());
    QApplication application(argc, argv);
    const qint64 megabytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : 100;
    // Decimal megabytes, matching the division by 1e6 when the rates are printed.
    const qint64 size = megabytes * 1000 * 1000;

    QTemporaryDir served;
    {
        QFile file(served.filePath(QStringLiteral("payload.bin")));
        file.open(QIODevice::WriteOnly);
        QByteArray block(1 << 20, Qt::Uninitialized);
        quint32 state = 1;
        // Counts in whole blocks of 1 MiB and trims the final write: 100 MB takes 96 blocks, the
        // last of 385280 bytes.
        for (qint64 written = 0; written < size; written += block.size()) {
            // Pseudo-random bytes from a fixed start: alike on each run, and with little for any
            // compression along the way to gain.
            for (char &byte : block)
                byte = static_cast<char>((state = state * 1103515245u + 12345u) >> 24);
            file.write(block.left(std::min<qint64>(block.size(), size - written)));
        }
    }
    QProcess target;
    target.start(QStringLiteral("python3"), {QStringLiteral(TUNNEL_TARGET_SERVER), served.path(), QStringLiteral("0"),
                                             QStringLiteral("0")});
    // The server prints its port as its first line, so output to read also means that the port is
    // known.
    if (!target.waitForReadyRead(30000))
        return 1;
    const quint16 targetPort = static_cast<quint16>(target.readLine().trimmed().toUInt());

    std::printf("%-14s %12s %12s\n", "helper", "download", "upload");
    // Each pass builds its own session, window and tunnel, so the second helper starts in a new
    // shell. The target server, the payload and the temporary home are shared by both.
    for (const bool withBuild : {true, false}) {
        UserDefaults defaults(home.filePath(QStringLiteral("defaults.json")));
        TerminalPreferences preferences(defaults);
        SessionTunnelBridging::Factory bridges = [withBuild](const SessionTunnelConfiguration &configuration,
                                                              const QString &token,
                                                              SessionTunnelBridging::Callbacks callbacks) {
            SessionTunnelBridge::Options options;
            // Answering that there is no build for any platform leaves the bridge with the
            // fallback script.
            if (!withBuild)
                options.bundledHelperArtifact = [](SessionTunnelHelperPlatform) { return std::nullopt; };
            return std::make_unique<SessionTunnelBridge>(configuration, token, std::move(callbacks), options);
        };
        TerminalProfile profile;
        profile.shell = ProfileShellKind::bash;
        // Must outlive the window below, whose child view keeps a plain pointer to it; the order
        // of declaration sees to that.
        auto session = std::make_unique<TerminalSession>(1, TerminalLaunchConfiguration::localShell(std::nullopt, profile),
                                                         TerminalHostController::factory(bridges));
        QWidget window;
        window.resize(900, 600);
        auto *view = new TerminalHostView(session.get(), &preferences, true, &window);
        view->setGeometry(0, 0, 900, 600);
        window.show();
        // Waits for the shell's first context report before asking for a tunnel, and gives up
        // after a minute.
        if (!waitFor([&] { return session->contextReportCount() > 0; }, 60000))
            return 1;
        const quint16 localPort = freePort();
        if (session->startSessionTunnel({QStringLiteral("bench"), QStringLiteral("127.0.0.1"), targetPort, localPort}))
            return 1;
        // The status may be absent, so it is tested before its phase is read. Timing starts once
        // the tunnel is running, which keeps its setup out of the figures.
        if (!waitFor([&] {
                const auto status = session->sessionTunnelStatus();
                return status && status->phase == SessionTunnelPhase::running;
            }, 60000))
            return 1;
        const QString url = QStringLiteral("http://127.0.0.1:%1/").arg(localPort);
        const QString received = served.filePath(QStringLiteral("received.bin"));
        // Runs to the end before the upload starts, so the two directions never share the tunnel.
        const double down = timed(QStringLiteral("curl"), {QStringLiteral("-sS"), QStringLiteral("--fail"), QStringLiteral("-o"),
                                                            received, url + QStringLiteral("payload.bin")});
        // -T sends the payload as the request body; the reply is dropped, so the time is mostly
        // that of the upload.
        const double up = timed(QStringLiteral("curl"), {QStringLiteral("-sS"), QStringLiteral("--fail"), QStringLiteral("-o"),
                                                          QStringLiteral("/dev/null"), QStringLiteral("-T"),
                                                          served.filePath(QStringLiteral("payload.bin")), url + QStringLiteral("up")});
        // A failed transfer, -1, prints as 0.0 and the run goes on to the next helper. As an
        // example, 100 MB in 0.5 s prints 200.0.
        std::printf("%-14s %9.1f MB/s %9.1f MB/s\n", withBuild ? "helper build" : "python script",
                    down > 0 ? size / 1e6 / down : 0.0, up > 0 ? size / 1e6 / up : 0.0);
        // Output to a pipe or file is buffered in full, so this shows the first row before the
        // second pass is over.
        std::fflush(stdout);
        // Stop, wait until the status is gone, then end the shell: the tunnel runs through that
        // session.
        session->stopSessionTunnel();
        waitFor([&] { return !session->sessionTunnelStatus(); }, 30000);
        session->terminate();
        // Removed so that the next pass writes a new file instead of overwriting this one.
        QFile::remove(received);
    }
    // Both passes download from and upload to this one server, so it ends after the loop.
    target.kill();
    target.waitForFinished();
    return 0;
}
