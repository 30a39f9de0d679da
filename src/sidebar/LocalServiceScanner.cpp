/*
 * Runs lsof in the background and turns its output into the published list of ports. A refresh
 * marks the scan as running and queues it; the scan fills an outcome that it shares with the
 * completion, and only that completion changes the published state. The scan itself is static and
 * touches no scanner object. It lists the sockets first, because the second run, for working
 * directories, needs the pids found by the first. A failed first run fails the scan, while a
 * failed second run only leaves the directories out.
 */
#include "sidebar/LocalServiceScanner.h"

#include "platform/AppIdentity.h"
#include "platform/L10n.h"
#include "platform/SerialQueue.h"
#include "platform/StrictUtf8.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <atomic>

#include <netdb.h>
#include <netinet/in.h>

namespace {

// Set while the application object goes away: a run of lsof then ends at once.
std::atomic<bool> applicationEnding{false};

// Scans run one after another on one background thread, shared by every scanner, so closing
// the panel while a scan runs never waits for it. A scan still running when the application
// object goes away is ended and waited for then, before main returns: the parsers' own
// tables and Qt's are destroyed after main, and a scan must not run into that.
SerialQueue &scanQueue()
{
    SerialQueue &queue = *SerialQueue::named(AppIdentity::bundleIdentifierString() + QStringLiteral(".local-service-scanner"));
    // The initializer of a function's static runs once, so the routine is registered once however
    // often the queue is asked for.
    static const bool endsWithTheApplication = [] {
        qAddPostRoutine([] {
            // Set before the wait, since the wait would otherwise last until lsof finished or
            // timed out. It is reset afterwards because a run that sees it set is ended at its
            // first unfinished wait, which would also hit scans under a later application object.
            applicationEnding = true;
            scanQueue().waitUntilIdle();
            applicationEnding = false;
        });
        return true;
    }();
    Q_UNUSED(endsWithTheApplication);
    return queue;
}

// The exit status and both outputs are filled only for `exited`, and the start error only for
// `notStarted`. `timedOut` also stands for a run cut short by the ending application.
struct RunResult {
    enum class End { exited, notStarted, timedOut } end = End::exited;
    int exitStatus = 0;
    QByteArray standardOutput;
    QByteArray standardError;
    QString startError;
};

// One run of lsof, without a shell. QProcess drains both pipes while it waits, so a child
// with much output never stalls on a full pipe.
RunResult run(const QString &program, const QStringList &arguments, std::chrono::milliseconds timeout)
{
    RunResult result;
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, arguments, QIODevice::ReadOnly);
    if (!process.waitForStarted(int(timeout.count()))) {
        result.end = RunResult::End::notStarted;
        result.startError = process.errorString();
        return result;
    }
    // Waited for in short steps, to see an ending application in time.
    const QDeadlineTimer deadline(timeout);
    // Each wait is at most 100 ms: with 15000 ms left it is 100, with 40 left it is 40. The lower
    // bound matters because a negative time makes QProcess wait without limit.
    while (!process.waitForFinished(int(std::clamp<qint64>(deadline.remainingTime(), 0, 100)))) {
        if (deadline.hasExpired() || applicationEnding || process.state() == QProcess::NotRunning) {
            process.kill();
            // Gives the killed child up to a second to be reaped before the QProcess is destroyed.
            process.waitForFinished(1000);
            result.end = RunResult::End::timedOut;
            return result;
        }
    }
    result.standardOutput = process.readAllStandardOutput();
    result.standardError = process.readAllStandardError();
    // A crashed lsof has no meaningful exit code; -1 makes it count as nonzero for the callers.
    result.exitStatus = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return result;
}

bool isExecutableFile(const QString &path)
{
    const QFileInfo info(path);
    return !path.isEmpty() && info.isFile() && info.isExecutable();
}

}  // namespace

LocalServiceScanner::LocalServiceScanner(QObject *parent)
    : LocalServiceScanner(QString(), parent)
{
}

LocalServiceScanner::LocalServiceScanner(const QString &lsofProgram, QObject *parent)
    : QObject(parent)
    , m_lsofProgram(lsofProgram)
{
}

void LocalServiceScanner::refresh()
{
    // The flag is set here and cleared in apply, both on this object's thread, so it needs no
    // lock.
    if (m_isScanning)
        return;
    m_isScanning = true;
    m_errorMessage.clear();
    emit changed();
    // Looked up at each refresh, so an lsof installed in the meantime is found. An empty result is
    // left to the scan, which reports lsof as unavailable.
    const QString program = m_lsofProgram.isEmpty() ? defaultLsofProgram() : m_lsofProgram;
    // Both callbacks share ownership of the outcome, and the work captures no `this`, so a scanner
    // destroyed during the scan is not touched by it.
    auto outcome = std::make_shared<ScanOutcome>();
    scanQueue().async([program, outcome] { *outcome = scan(program); }, this, [this, outcome] { apply(*outcome); });
}

void LocalServiceScanner::apply(const ScanOutcome &outcome)
{
    if (outcome.failure == ScanOutcome::Failure::none) {
        m_ports = outcome.ports;
        m_updatedAt = QDateTime::currentDateTime();
    } else {
        m_errorMessage = errorText(outcome);
    }
    // Cleared before the signal, so a listener that calls refresh in response starts a new scan
    // instead of being turned away.
    m_isScanning = false;
    emit changed();
}

QString LocalServiceScanner::errorText(const ScanOutcome &outcome)
{
    switch (outcome.failure) {
    case ScanOutcome::Failure::none:
        return QString();
    case ScanOutcome::Failure::lsofUnavailable:
        return L10n::string(QStringLiteral("task_panel.error_lsof_unavailable"));
    case ScanOutcome::Failure::timedOut:
        // The 15000 ms limit is shown as 15. It matches the scans started by refresh, which pass
        // no timeout of their own.
        return L10n::format(QStringLiteral("task_panel.error_lsof_timeout"),
                            qint64(std::chrono::duration_cast<std::chrono::seconds>(runTimeout).count()));
    case ScanOutcome::Failure::failed:
        return outcome.failureDescription;
    }
    return QString();
}

QString LocalServiceScanner::defaultLsofProgram()
{
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("lsof"));
    if (!onPath.isEmpty())
        return onPath;
    const QString fallback = QString::fromLatin1(fallbackLsofPath);
    return isExecutableFile(fallback) ? fallback : QString();
}

LocalServiceScanner::ScanOutcome LocalServiceScanner::scan(const QString &lsofProgram, std::chrono::milliseconds timeout)
{
    ScanOutcome outcome;
    if (!isExecutableFile(lsofProgram)) {
        outcome.failure = ScanOutcome::Failure::lsofUnavailable;
        return outcome;
    }
    // The -nP flags keep addresses and ports numeric, which spares name lookups and leaves the
    // digits at the end of the socket name that the parser reads. With -F pcPn each pid, command,
    // protocol and name comes on a line of its own.
    const RunResult listing = run(
        lsofProgram, {QStringLiteral("-nP"), QStringLiteral("-iTCP"), QStringLiteral("-sTCP:LISTEN"), QStringLiteral("-F"), QStringLiteral("pcPn")},
        timeout);
    if (listing.end == RunResult::End::notStarted) {
        outcome.failure = ScanOutcome::Failure::failed;
        outcome.failureDescription = listing.startError;
        return outcome;
    }
    if (listing.end == RunResult::End::timedOut) {
        outcome.failure = ScanOutcome::Failure::timedOut;
        return outcome;
    }
    // A nonzero exit alone is no failure: if anything was printed, it is still parsed. Without
    // output, a message on standard error fails the scan, and silence gives a successful, empty
    // list.
    if (listing.exitStatus != 0 && listing.standardOutput.isEmpty()) {
        // lsof says that nothing listens by ending with 1 and printing nothing at all.
        const QString message = strictUtf8(listing.standardError).value_or(QString()).trimmed();
        if (!message.isEmpty()) {
            outcome.failure = ScanOutcome::Failure::failed;
            outcome.failureDescription = message;
        }
        return outcome;
    }
    outcome.ports = parseListeningPorts(strictUtf8(listing.standardOutput).value_or(QString()));
    QSet<qint32> pids;
    for (const LocalListeningPort &port : std::as_const(outcome.ports))
        pids.insert(port.pid);
    // This run gets the full timeout again, so a whole scan can take longer than one timeout.
    const QHash<qint32, QString> directories = workingDirectories(lsofProgram, pids, timeout);
    for (LocalListeningPort &port : outcome.ports) {
        port.serviceName = serviceName(port.port, port.protocolName);
        const auto directory = directories.constFind(port.pid);
        if (directory != directories.constEnd())
            port.workingDirectory = *directory;
    }
    return outcome;
}

QHash<qint32, QString> LocalServiceScanner::workingDirectories(const QString &lsofProgram, const QSet<qint32> &pids,
                                                               std::chrono::milliseconds timeout)
{
    // Without pids there is nothing to put after -p, so lsof is not started.
    if (pids.isEmpty() || !isExecutableFile(lsofProgram))
        return {};
    QList<qint32> ordered(pids.begin(), pids.end());
    // A QSet has no fixed order; sorting makes the argument the same for the same pids, so 812 and
    // 45 give "45,812".
    std::sort(ordered.begin(), ordered.end());
    QStringList list;
    for (const qint32 pid : std::as_const(ordered))
        list.append(QString::number(pid));
    // The -a flag joins the conditions with "and". Without it lsof would list the working
    // directory of every process plus all open files of these pids.
    const RunResult result = run(lsofProgram,
                                 {QStringLiteral("-nP"), QStringLiteral("-a"), QStringLiteral("-d"), QStringLiteral("cwd"),
                                  QStringLiteral("-F"), QStringLiteral("pn"), QStringLiteral("-p"), list.join(QLatin1Char(','))},
                                 timeout);
    if (result.end != RunResult::End::exited || result.exitStatus != 0)
        return {};
    return parseWorkingDirectories(strictUtf8(result.standardOutput).value_or(QString()));
}

const QHash<qint64, QString> &LocalServiceScanner::knownServiceNames()
{
    // Consulted before the services database, so 8000 is "http-alt" whatever the machine's own
    // database calls it.
    static const QHash<qint64, QString> names{
        {20, QStringLiteral("ftp-data")},         {21, QStringLiteral("ftp")},
        {22, QStringLiteral("ssh")},              {25, QStringLiteral("smtp")},
        {53, QStringLiteral("dns")},              {80, QStringLiteral("http")},
        {110, QStringLiteral("pop3")},            {143, QStringLiteral("imap")},
        {443, QStringLiteral("https")},           {465, QStringLiteral("smtps")},
        {587, QStringLiteral("smtp-submission")}, {993, QStringLiteral("imaps")},
        {995, QStringLiteral("pop3s")},           {3000, QStringLiteral("node-dev")},
        {3306, QStringLiteral("mysql")},          {5000, QStringLiteral("dev-server")},
        {5432, QStringLiteral("postgres")},       {5672, QStringLiteral("amqp")},
        {5900, QStringLiteral("vnc")},            {6379, QStringLiteral("redis")},
        {8000, QStringLiteral("http-alt")},       {8080, QStringLiteral("http-alt")},
        {8443, QStringLiteral("https-alt")},      {9000, QStringLiteral("app-server")},
        {9200, QStringLiteral("elasticsearch")},  {11211, QStringLiteral("memcached")},
        {27017, QStringLiteral("mongodb")},       {24678, QStringLiteral("vite-hmr")},
        {5173, QStringLiteral("vite")},           {5174, QStringLiteral("vite")},
    };
    return names;
}

std::optional<QString> LocalServiceScanner::serviceName(qint64 port, const QString &protocolName)
{
    const auto known = knownServiceNames().constFind(port);
    if (known != knownServiceNames().constEnd())
        return *known;
    // Checked before the narrowing to 16 bits below, where 65558 would wrap to 22.
    if (port < 0 || port > 65535)
        return std::nullopt;
    // The reentrant lookup: scans of several scanners may ask at once.
    servent entry {};
    servent *found = nullptr;
    char buffer[4096];
    // The services database writes protocols in lower case, so "TCP" has to be asked for as "tcp".
    const QByteArray protocol = protocolName.toLower().toLatin1();
    // The lookup expects the port in network byte order. A zero return can still mean that no
    // entry exists, which shows only in the null result.
    if (getservbyport_r(htons(quint16(port)), protocol.constData(), &entry, buffer, sizeof buffer, &found) != 0 || !found
        || !found->s_name)
        return std::nullopt;
    // The entry's strings lie in the local buffer, so the name is copied out before returning.
    return QString::fromLocal8Bit(found->s_name);
}
