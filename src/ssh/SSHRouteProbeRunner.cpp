#include "ssh/SSHRouteProbeRunner.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>

#include <csignal>
#include <unistd.h>

struct SSHRouteProbeRunner::Run {
    QProcess *process = nullptr;
    // The run's process group (its shell's pid), which outlives the shell while anything the
    // run started still runs.
    qint64 group = 0;
    QTimer *timer = nullptr;
    QByteArray head;
    QByteArray tail;
    bool dropped = false;
    bool timedOut = false;
};

namespace {

// Ends the child and everything it started: the child leads a process group of its own.
void killGroup(QProcess *process)
{
    const qint64 pid = process->processId();
    if (pid > 0)
        ::kill(-pid_t(pid), SIGKILL);
    process->kill();
}

QProcessEnvironment probeEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The tools' messages in English, which is what the result tables read.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    // ssh would otherwise start a graphical passphrase program, as it has no terminal.
    environment.insert(QStringLiteral("SSH_ASKPASS_REQUIRE"), QStringLiteral("never"));
    return environment;
}

}  // namespace

SSHRouteProbeRunner::SSHRouteProbeRunner(QObject *parent)
    : QObject(parent)
{
}

SSHRouteProbeRunner::~SSHRouteProbeRunner() { cancelAll(); }

void SSHRouteProbeRunner::start(int key, const QString &command)
{
    cancel(key);
    auto run = std::make_shared<Run>();
    run->process = new QProcess(this);
    run->timer = new QTimer(this);
    QProcess *process = run->process;
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setProcessEnvironment(probeEnvironment());
    // A new session has no controlling terminal: ssh cannot open /dev/tty to ask for a
    // password or a host key, and the whole group can be killed at once.
    process->setChildProcessModifier([] { ::setsid(); });
    m_runs.insert(key, run);

    connect(process, &QProcess::started, this, [run] { run->group = run->process->processId(); });
    connect(process, &QProcess::readyRead, this, [run] { collect(*run); });
    connect(process, &QProcess::finished, this, [this, key, process] { finish(key, process); });
    connect(process, &QProcess::errorOccurred, this, [this, key, process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            finish(key, process);
    });
    run->timer->setSingleShot(true);
    connect(run->timer, &QTimer::timeout, this, [run] {
        run->timedOut = true;
        killGroup(run->process);
    });
    run->timer->start(m_timeoutMilliseconds);
    process->start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
}

void SSHRouteProbeRunner::collect(Run &run)
{
    const QByteArray data = run.process->readAll();
    const qsizetype room = keptOutputBytes - run.head.size();
    if (room > 0)
        run.head += data.left(room);
    if (data.size() <= room)
        return;
    run.tail += data.mid(std::max<qsizetype>(room, 0));
    // Trimmed in large steps, so a flood is not copied once per read.
    if (run.tail.size() > 2 * keptOutputBytes)
        trimTail(run);
}

void SSHRouteProbeRunner::trimTail(Run &run)
{
    if (run.tail.size() <= keptOutputBytes)
        return;
    run.tail.remove(0, run.tail.size() - keptOutputBytes);
    run.dropped = true;
}

void SSHRouteProbeRunner::finish(int key, QProcess *process)
{
    const auto found = m_runs.find(key);
    if (found == m_runs.end() || found.value()->process != process)
        return;
    const std::shared_ptr<Run> run = found.value();
    m_runs.erase(found);
    // Nothing the run started outlives it, also what ignores the hang-up its end sent.
    if (run->group > 0)
        ::kill(-pid_t(run->group), SIGKILL);
    collect(*run);
    run->timer->stop();
    run->timer->deleteLater();

    SSHRouteProbeRun result;
    result.timedOut = run->timedOut;
    result.failedToStart = process->error() == QProcess::FailedToStart;
    if (!result.timedOut && !result.failedToStart && process->exitStatus() == QProcess::NormalExit)
        result.exitStatus = process->exitCode();
    trimTail(*run);
    QByteArray bytes = run->head;
    if (run->dropped)
        bytes += "\n[...]\n";
    bytes += run->tail;
    result.output = QString::fromUtf8(bytes);
    process->deleteLater();
    emit finished(key, result);
}

void SSHRouteProbeRunner::cancel(int key)
{
    const std::shared_ptr<Run> run = m_runs.take(key);
    if (!run)
        return;
    run->timer->stop();
    run->timer->deleteLater();
    run->process->disconnect(this);
    killGroup(run->process);
    run->process->waitForFinished(1000);
    run->process->deleteLater();
}

void SSHRouteProbeRunner::cancelAll()
{
    const QList<int> keys = m_runs.keys();
    for (const int key : keys)
        cancel(key);
}
