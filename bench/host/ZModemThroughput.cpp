// Throughput of ZMODEM transfers through a real bash tab, each way, beside the local tools
// talking over two plain pipes (the limit the tab's path is measured against). While the tab
// transfers, a second bash tab echoes what is typed into it: the event loop's longest stall
// and the slowest echo show whether the window stays responsive.
//
// bench_host_zmodem_throughput [megabytes]   (default 300)
#include "host/TerminalHostController.h"
#include "host/views/FocusableTerminalView.h"
#include "host/views/TerminalHostView.h"
#include "platform/UserDefaults.h"
#include "preferences/TerminalPreferences.h"
#include "session/TerminalSession.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

constexpr int patience = 600000;

QByteArray hashOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result().toHex();
}

QByteArray writeRandomFile(const QString &path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    QRandomGenerator generator(7);
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (qint64 left = size; left > 0; left -= block.size()) {
        generator.fillRange(reinterpret_cast<quint32 *>(block.data()), block.size() / 4);
        file.write(block.constData(), std::min<qint64>(left, block.size()));
    }
    file.close();
    return hashOf(path);
}

// A bash tab in a window, as the application shows one.
struct Tab {
    Tab()
        : defaults(folder.filePath(QStringLiteral("defaults.json")))
        , preferences(defaults)
        , session(std::make_unique<TerminalSession>(1, TerminalLaunchConfiguration{}, TerminalHostController::factory()))
    {
        window.resize(720, 480);
        hostView = new TerminalHostView(session.get(), &preferences, true, &window);
        hostView->setGeometry(0, 0, 720, 480);
        window.show();
    }
    TerminalHostController *controller() const { return hostView->controller(); }
    terminal::PseudoTerminal &pty() const { return controller()->terminalView()->pseudoTerminal(); }
    // The shell's line editor has the terminal and its own process group is in front.
    bool waitForPrompt()
    {
        return QTest::qWaitFor(
            [this] {
                const auto modes = pty().terminalModes();
                return controller()->isProcessRunning() && modes && !modes->canonical
                       && pty().foregroundProcessGroup() == pty().processId();
            },
            patience);
    }
    void send(const QString &text) { controller()->terminalView()->send(text.toUtf8()); }

    QTemporaryDir folder;
    UserDefaults defaults;
    TerminalPreferences preferences;
    std::unique_ptr<TerminalSession> session;
    QWidget window;
    TerminalHostView *hostView = nullptr;
};

double megabytesPerSecond(qint64 bytes, qint64 milliseconds)
{
    return milliseconds > 0 ? double(bytes) / 1e6 / (double(milliseconds) / 1000.0) : 0;
}

// sz and rz over two named pipes, nothing else in between.
qint64 pipeMilliseconds(const QString &source, const QString &targetFolder)
{
    QProcess shell;
    shell.setWorkingDirectory(targetFolder);
    const QString script = QStringLiteral("mkfifo a b && { rz -E < a > b 2>/dev/null & } && sz -e -b \"$1\" > a < b 2>/dev/null; "
                                          "wait; rm -f a b");
    QElapsedTimer clock;
    clock.start();
    shell.start(QStringLiteral("/bin/bash"), {QStringLiteral("-c"), script, QStringLiteral("bench"), source});
    shell.waitForFinished(patience);
    return clock.elapsed();
}

struct Responsiveness {
    qint64 longestStallMs = 0;
    qint64 slowestEchoMs = 0;
    int echoes = 0;
};

// Runs `start` and waits for the tab's transfer to end, while the second tab echoes.
std::optional<qint64> timedTransfer(Tab &tab, Tab &other, const std::function<void()> &start, Responsiveness &seen)
{
    QElapsedTimer clock;
    QElapsedTimer lastTick;
    lastTick.start();
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        seen.longestStallMs = std::max(seen.longestStallMs, lastTick.restart());
    });
    // Types a marker into the other tab whenever the last one has come back.
    int typed = 0;
    QElapsedTimer echoClock;
    QTimer typist;
    typist.setInterval(50);
    QObject::connect(&typist, &QTimer::timeout, [&] {
        const QString marker = QStringLiteral("m%1").arg(typed);
        if (typed > 0 && !other.controller()->visibleScreenText().contains(QStringLiteral("m%1").arg(typed - 1)))
            return;
        if (typed > 0) {
            seen.slowestEchoMs = std::max(seen.slowestEchoMs, echoClock.elapsed());
            ++seen.echoes;
        }
        other.send(QStringLiteral("\x15") + marker);
        echoClock.start();
        ++typed;
    });
    clock.start();
    ticker.start();
    typist.start();
    start();
    const bool ended = QTest::qWaitFor(
        [&] {
            const auto status = tab.session->fileTransferStatus();
            return status && !status->isInProgress();
        },
        patience);
    const qint64 elapsed = clock.elapsed();
    ticker.stop();
    typist.stop();
    other.send(QStringLiteral("\x15"));
    const auto status = tab.session->fileTransferStatus();
    if (!ended || !status || status->phase != TerminalFileTransferPhase::completed) {
        std::fprintf(stderr, "transfer did not complete: %s\n", status ? qPrintable(status->displayText()) : "none");
        return std::nullopt;
    }
    return elapsed;
}

}  // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const qint64 megabytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : 300;
    const qint64 size = megabytes * 1000 * 1000;

    QTemporaryDir local;
    QTemporaryDir remote;
    QTemporaryDir piped;
    const QString source = QDir(local.path()).filePath(QStringLiteral("source.bin"));
    const QByteArray hash = writeRandomFile(source, size);

    const qint64 pipeMs = pipeMilliseconds(source, piped.path());
    const bool pipeIntact = hashOf(QDir(piped.path()).filePath(QStringLiteral("source.bin"))) == hash;
    std::printf("sz | rz over pipes: %lld MB in %lld ms = %.1f MB/s%s\n", megabytes, pipeMs,
                megabytesPerSecond(size, pipeMs), pipeIntact ? "" : " (FILE DIFFERS)");

    Tab tab;
    Tab other;
    if (!tab.waitForPrompt() || !other.waitForPrompt())
        return 1;
    tab.send(QStringLiteral("cd ") + remote.path() + QStringLiteral("\r"));
    if (!QTest::qWaitFor([&] { return tab.pty().foregroundWorkingDirectory() == remote.path(); }, patience))
        return 1;

    Responsiveness uploadSeen;
    const auto uploadMs = timedTransfer(tab, other, [&] { tab.controller()->beginZModemUpload({source}); }, uploadSeen);
    const QString uploaded = QDir(remote.path()).filePath(QStringLiteral("source.bin"));
    if (uploadMs)
        std::printf("upload through the tab: %.1f MB/s, file %s; event loop stalled at most %lld ms, "
                    "slowest echo in the other tab %lld ms (%d echoes)\n",
                    megabytesPerSecond(size, *uploadMs), hashOf(uploaded) == hash ? "intact" : "DIFFERS",
                    uploadSeen.longestStallMs, uploadSeen.slowestEchoMs, uploadSeen.echoes);

    // The remote rz may still be restoring its terminal (which drops what was typed meanwhile):
    // the download's probe waits for the prompt.
    if (!tab.waitForPrompt())
        return 1;
    const QString downloaded = QDir(local.path()).filePath(QStringLiteral("downloaded.bin"));
    Responsiveness downloadSeen;
    const auto downloadMs = timedTransfer(
        tab, other, [&] { tab.controller()->beginZModemDownload(QStringLiteral("source.bin"), downloaded); },
        downloadSeen);
    if (downloadMs)
        std::printf("download through the tab: %.1f MB/s, file %s; event loop stalled at most %lld ms, "
                    "slowest echo in the other tab %lld ms (%d echoes)\n",
                    megabytesPerSecond(size, *downloadMs), hashOf(downloaded) == hash ? "intact" : "DIFFERS",
                    downloadSeen.longestStallMs, downloadSeen.slowestEchoMs, downloadSeen.echoes);
    return uploadMs && downloadMs ? 0 : 1;
}
