#include "pty/ChildProcess.h"

#include <QFile>
#include <QSocketNotifier>

#include <vector>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace terminal {

namespace {

constexpr int pollIntervalMs = 100;

// What the child reports through the error pipe when it cannot reach exec.
enum class FailedStep : int { Session, Terminal, ControllingTerminal, Directory, Exec };

struct StartFailure {
    FailedStep step;
    int error;
};

// A NULL-terminated array of C strings that owns its bytes, built before fork because the
// child may only make async-signal-safe calls.
class CStringArray {
public:
    void append(QByteArray text) { m_storage.push_back(std::move(text)); }
    char **data()
    {
        m_pointers.clear();
        for (QByteArray &text : m_storage)
            m_pointers.push_back(text.data());
        m_pointers.push_back(nullptr);
        return m_pointers.data();
    }

private:
    std::vector<QByteArray> m_storage;
    std::vector<char *> m_pointers;
};

// Runs in the forked child: only async-signal-safe calls from here on.
[[noreturn]] void failChild(int pipe, FailedStep step)
{
    const StartFailure failure{step, errno};
    [[maybe_unused]] ssize_t ignored = ::write(pipe, &failure, sizeof failure);
    ::_exit(127);
}

// Descriptors the application opened without O_CLOEXEC (by a library, say) must not reach
// the shell: mark every one above the standard streams close-on-exec.
void closeInheritedDescriptorsOnExec()
{
    if (::syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC) == 0)
        return;
    rlimit limit{};
    const rlim_t last = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
        ? limit.rlim_cur
        : 65536;
    for (rlim_t fd = 3; fd < last; ++fd)
        ::fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
}

// The C library keeps the signals between 32 and SIGRTMIN for itself and refuses to change
// them, yet an "ignored" disposition inherited from whoever started us still survives exec:
// reset those through the kernel directly. (The kernel's record has the same layout on
// x86-64 and arm64.)
void resetLibraryReservedSignals()
{
    struct KernelSignalAction {
        void (*handler)(int);
        unsigned long flags;
        void (*restorer)();
        unsigned long mask;
    };
    for (int signal = 32; signal < SIGRTMIN; ++signal) {
        const KernelSignalAction action{SIG_DFL, 0, nullptr, 0};
        ::syscall(SYS_rt_sigaction, signal, &action, nullptr, sizeof action.mask);
    }
}

[[noreturn]] void runChild(const char *terminalPath, const char *directory, const char *executable,
                           char **argv, char **envp, int errorPipe)
{
    // Handlers and ignored signals of the application (SIGPIPE, SIGCHLD, ...) must not carry
    // over: reset every disposition, then unblock what the parent blocked around fork.
    struct sigaction defaultAction {};
    defaultAction.sa_handler = SIG_DFL;
    sigemptyset(&defaultAction.sa_mask);
    for (int signal = 1; signal < NSIG; ++signal)
        ::sigaction(signal, &defaultAction, nullptr);
    resetLibraryReservedSignals();
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);

    if (::setsid() < 0)
        failChild(errorPipe, FailedStep::Session);
    // Opened without O_NOCTTY by a session leader that has no terminal yet, the slave would
    // become the controlling terminal anyway; TIOCSCTTY says so explicitly.
    const int terminal = ::open(terminalPath, O_RDWR);
    if (terminal < 0)
        failChild(errorPipe, FailedStep::Terminal);
    if (::ioctl(terminal, TIOCSCTTY, 0) < 0)
        failChild(errorPipe, FailedStep::ControllingTerminal);
    for (int stream = 0; stream <= 2; ++stream)
        ::dup2(terminal, stream);
    if (terminal > 2)
        ::close(terminal);
    if (directory[0] != '\0' && ::chdir(directory) < 0)
        failChild(errorPipe, FailedStep::Directory);
    closeInheritedDescriptorsOnExec();
    ::execve(executable, argv, envp);
    failChild(errorPipe, FailedStep::Exec);
}

QString describeFailure(const StartFailure &failure, const ProcessLaunch &launch)
{
    const QString reason = QString::fromLocal8Bit(std::strerror(failure.error));
    switch (failure.step) {
    case FailedStep::Session:
        return QStringLiteral("cannot start a new session: %1").arg(reason);
    case FailedStep::Terminal:
    case FailedStep::ControllingTerminal:
        return QStringLiteral("cannot attach the terminal: %1").arg(reason);
    case FailedStep::Directory:
        return QStringLiteral("cannot change to %1: %2").arg(launch.workingDirectory, reason);
    case FailedStep::Exec:
        break;
    }
    return QStringLiteral("cannot run %1: %2").arg(launch.executable, reason);
}

ProcessExitStatus decodeWaitStatus(int status)
{
    ProcessExitStatus result;
    if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
    return result;
}

}  // namespace

ChildProcess::ChildProcess(QObject *parent)
    : QObject(parent)
{
    m_pollTimer.setInterval(pollIntervalMs);
    connect(&m_pollTimer, &QTimer::timeout, this, &ChildProcess::reapIfExited);
    m_killTimer.setSingleShot(true);
    m_killTimer.setInterval(killDelayMs);
    connect(&m_killTimer, &QTimer::timeout, this, [this] { killGroup(SIGKILL); });
}

ChildProcess::~ChildProcess()
{
    if (m_pid > 0 && !m_exited) {
        // The group hears the hang-up (again, after terminate()), and only our own child is
        // killed: a process that ignores the hang-up on purpose (the route of a connection
        // shared beyond the tab, which ends once nothing uses it) goes on as when a tab closes.
        killGroup(SIGHUP);
        ::kill(static_cast<pid_t>(m_pid), SIGKILL);
        int status = 0;
        while (::waitpid(static_cast<pid_t>(m_pid), &status, 0) < 0 && errno == EINTR) {
        }
    }
    stopWatching();
}

bool ChildProcess::start(const ProcessLaunch &launch, const QByteArray &terminalPath, QString *error)
{
    const QByteArray executable = QFile::encodeName(launch.executable);
    const QByteArray directory = QFile::encodeName(launch.workingDirectory);
    CStringArray argv;
    argv.append(launch.execName.isEmpty() ? executable : launch.execName.toUtf8());
    for (const QString &argument : launch.arguments)
        argv.append(argument.toUtf8());
    CStringArray envp;
    for (const QString &entry : launch.environment)
        envp.append(entry.toUtf8());
    char **argvData = argv.data();
    char **envpData = envp.data();

    // The child reports a failure before exec through this pipe; a successful exec closes it.
    int errorPipe[2];
    if (::pipe2(errorPipe, O_CLOEXEC) < 0) {
        *error = QStringLiteral("cannot create a pipe: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }

    // Block every signal across fork so that no handler of the application runs in the child
    // before the child has reset the dispositions.
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &previous);
    const pid_t pid = ::fork();
    if (pid == 0)
        runChild(terminalPath.constData(), directory.constData(), executable.constData(), argvData,
                 envpData, errorPipe[1]);
    const int forkError = errno;
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    ::close(errorPipe[1]);

    if (pid < 0) {
        ::close(errorPipe[0]);
        *error = QStringLiteral("cannot start a process: %1").arg(QString::fromLocal8Bit(std::strerror(forkError)));
        return false;
    }

    StartFailure failure{};
    ssize_t got;
    do {
        got = ::read(errorPipe[0], &failure, sizeof failure);
    } while (got < 0 && errno == EINTR);
    ::close(errorPipe[0]);
    if (got == static_cast<ssize_t>(sizeof failure)) {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        *error = describeFailure(failure, launch);
        return false;
    }

    m_pid = pid;
    m_exited = false;
    watchForExit();
    return true;
}

void ChildProcess::watchForExit()
{
    m_pidfd = static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(m_pid), 0));
    if (m_pidfd >= 0) {
        m_pidfdNotifier = std::make_unique<QSocketNotifier>(m_pidfd, QSocketNotifier::Read);
        connect(m_pidfdNotifier.get(), &QSocketNotifier::activated, this, &ChildProcess::reapIfExited);
    } else {
        // Kernels before 5.3, or a sandbox that refuses pidfds.
        m_pollTimer.start();
    }
}

void ChildProcess::stopWatching()
{
    m_pollTimer.stop();
    m_killTimer.stop();
    m_pidfdNotifier.reset();
    if (m_pidfd >= 0) {
        ::close(m_pidfd);
        m_pidfd = -1;
    }
}

void ChildProcess::reapIfExited()
{
    if (m_pid <= 0 || m_exited)
        return;
    int status = 0;
    pid_t result;
    do {
        result = ::waitpid(static_cast<pid_t>(m_pid), &status, WNOHANG);
    } while (result < 0 && errno == EINTR);
    if (result == 0)
        return;
    // ECHILD: someone else reaped our child (SIGCHLD set to SIG_IGN, or a waitpid(-1)
    // elsewhere); it has ended, with a status nobody can learn any more.
    const ProcessExitStatus exitStatus = result == m_pid ? decodeWaitStatus(status) : ProcessExitStatus{};
    m_exited = true;
    stopWatching();
    emit exited(exitStatus);
}

void ChildProcess::terminate()
{
    if (m_pid <= 0 || m_exited || m_killTimer.isActive())
        return;
    killGroup(SIGHUP);
    m_killTimer.start();
}

void ChildProcess::killGroup(int signal)
{
    // The child leads its own session, so its process group id is its pid (a session leader
    // cannot move to another group).
    ::kill(-static_cast<pid_t>(m_pid), signal);
}

}  // namespace terminal
