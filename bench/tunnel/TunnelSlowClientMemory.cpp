// Memory of the whole application while a session tunnel carries a large download to a client
// that reads slower than the remote end sends: a tab running bash on a pseudo-terminal
// (offscreen), the real bridge with the helper build, and curl with --limit-rate fetching SIZE
// megabytes (10^6 bytes) through the local port from a target on this machine. Prints the
// resident memory before, its peak during the download and whether the file arrived whole.
//
// usage: bench_tunnel_slow_client [MEGABYTES [RATE]]   (default 400 and 20M, curl's rate form)
#include "host/TerminalHostController.h"
#include "host/views/TerminalHostView.h"
#include "platform/UserDefaults.h"
#include "ResidentMemory.h"
#include "preferences/TerminalPreferences.h"
#include "session/TerminalSession.h"
#include "tunnel/SessionTunnelBridge.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

// Keeps the event loop turning while it polls, which the session, the timer and the child
// processes here depend on; a blocking wait would stall them. False means the time ran out.
bool waitFor(const std::function<bool()> &condition, int timeoutMs)
{
    return QTest::qWaitFor(condition, timeoutMs);
}

// Hashes from the open device rather than from a byte array of the whole file, so a large payload
// need not fit in memory. A file that can't be opened gives an empty result.
QByteArray fileSha256(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result().toHex();
}

// Port 0 lets the system choose. The listener closes on return, which frees the port for the
// tunnel to bind; nothing holds it in between, so call this just before the port is needed.
quint16 freePort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

}  // namespace

int main(int argc, char **argv)
{
    // The environment must be in place before QApplication is constructed, as that is when Qt
    // picks its platform plugin. The temporary home keeps the user's own settings out of the run,
    // and child processes inherit it.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CACHE_HOME", home.filePath(QStringLiteral("cache")).toUtf8());
    QApplication application(argc, argv);
    const qint64 megabytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : 400;
    const QString rate = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("20M");
    const qint64 size = megabytes * 1000 * 1000;

    QTemporaryDir served;
    const QString payload = served.filePath(QStringLiteral("payload.bin"));
    {
        // The inner scope closes the file, flushing what is buffered, before the target server
        // starts.
        QFile file(payload);
        file.open(QIODevice::WriteOnly);
        QByteArray block(1 << 20, Qt::Uninitialized);
        quint32 state = 1;
        // `written` advances by whole blocks and the write is trimmed to what remains. For 400 MB
        // that is 382 blocks, the last of 492544 bytes.
        for (qint64 written = 0; written < size; written += block.size()) {
            // The generator's state runs on across blocks, so they don't simply repeat the first
            // one, and the payload is the same on each run.
            for (char &byte : block)
                byte = static_cast<char>((state = state * 1103515245u + 12345u) >> 24);
            file.write(block.left(std::min<qint64>(block.size(), size - written)));
        }
    }
    QProcess target;
    target.start(QStringLiteral("python3"), {QStringLiteral(TUNNEL_TARGET_SERVER), served.path(), QStringLiteral("0"),
                                             QStringLiteral("0")});
    if (!target.waitForReadyRead(30000))
        return 1;
    // The target's first line of output is the port it listens on.
    const quint16 targetPort = static_cast<quint16>(target.readLine().trimmed().toUInt());

    UserDefaults defaults(home.filePath(QStringLiteral("defaults.json")));
    TerminalPreferences preferences(defaults);
    TerminalProfile profile;
    profile.shell = ProfileShellKind::bash;
    // Declared before the window, so it is destroyed after it: the view, a child of the window,
    // holds a plain pointer to the session.
    auto session = std::make_unique<TerminalSession>(1, TerminalLaunchConfiguration::localShell(std::nullopt, profile),
                                                     TerminalHostController::factory(SessionTunnelBridge::factory()));
    QWidget window;
    window.resize(900, 600);
    auto *view = new TerminalHostView(session.get(), &preferences, true, &window);
    view->setGeometry(0, 0, 900, 600);
    window.show();
    // The tunnel is started once the shell in the tab has reported its context at least once.
    if (!waitFor([&] { return session->contextReportCount() > 0; }, 60000))
        return 1;
    const quint16 localPort = freePort();
    // A result that tests true means the start was refused.
    if (session->startSessionTunnel({QStringLiteral("bench"), QStringLiteral("127.0.0.1"), targetPort, localPort}))
        return 1;
    if (!waitFor([&] {
            const auto status = session->sessionTunnelStatus();
            return status && status->phase == SessionTunnelPhase::running;
        }, 60000))
        return 1;

    // Read with the shell, the view and the tunnel already up, so the growth printed is that of
    // the download.
    const qint64 before = residentKilobytes() * 1024;
    qint64 peak = before;
    QTimer sampler;
    // Fires from the event loop on this thread, so `peak` needs no lock, and samples are taken
    // while waitFor runs below.
    QObject::connect(&sampler, &QTimer::timeout, [&] { peak = std::max(peak, residentKilobytes() * 1024); });
    sampler.start(100);
    const QString received = served.filePath(QStringLiteral("received.bin"));
    QProcess curl;
    QElapsedTimer clock;
    clock.start();
    // With --fail an HTTP error becomes a non-zero exit code instead of an error page saved as the
    // file.
    curl.start(QStringLiteral("curl"), {QStringLiteral("-sS"), QStringLiteral("--fail"), QStringLiteral("--limit-rate"), rate,
                                        QStringLiteral("-o"), received,
                                        QStringLiteral("http://127.0.0.1:%1/payload.bin").arg(localPort)});
    // The limit of a day leaves room for large sizes at low rates. The defaults need about 19 s:
    // 400,000,000 bytes at curl's 20M, which is 20,971,520 bytes a second.
    const bool ended = curl.waitForStarted() && waitFor([&] { return curl.state() == QProcess::NotRunning; }, 24 * 3600 * 1000);
    sampler.stop();
    const double seconds = clock.nsecsElapsed() / 1e9;
    const bool whole = ended && curl.exitCode() == 0 && fileSha256(received) == fileSha256(payload);
    std::printf("%lld MB at %s: %.1f s, resident %.1f MB before, %.1f MB at most (+%.1f MB), %s\n",
                static_cast<long long>(megabytes), qPrintable(rate), seconds, before / 1e6, peak / 1e6,
                (peak - before) / 1e6, whole ? "arrived byte-exact" : "did NOT arrive whole");
    // The tunnel is stopped and its status awaited, for up to 30 s, while the session that carries
    // it still lives.
    session->stopSessionTunnel();
    waitFor([&] { return !session->sessionTunnelStatus(); }, 30000);
    session->terminate();
    target.kill();
    target.waitForFinished();
    return whole ? 0 : 1;
}
