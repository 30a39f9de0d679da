/*
 * Runs a local transfer tool as a child process and pumps bytes between its pipes and the
 * callbacks. One I/O thread polls the pipes, a wake descriptor and the tool's exit, while other
 * threads change the shared state under the mutex and then wake it. Remote bytes are queued for
 * the tool's input; its output goes out through a callback and pauses until enough of it is
 * acknowledged. Cancelling, idling too long or a broken input pipe leads to SIGTERM, then SIGKILL
 * after a delay. The exit callback comes at most once, after the remaining output, and not at all
 * once destruction has begun.
 */
#include "host/ZModemBridgeProcess.h"

#include "platform/SystemError.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr qsizetype readBlockSize = 65536;
// Without a pidfd (kernels before 5.3) the end is looked for this often.
constexpr int exitPollMilliseconds = 100;

bool setNonBlocking(int fd) { return ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK) == 0; }

// Follows the shell's convention: an exit code is kept as it is, and an end by signal becomes 128
// plus its number, so SIGTERM (15) gives 143 and SIGKILL (9) gives 137.
qint32 shellStatus(int waitStatus)
{
    if (WIFEXITED(waitStatus))
        return WEXITSTATUS(waitStatus);
    if (WIFSIGNALED(waitStatus))
        return 128 + WTERMSIG(waitStatus);
    return -1;
}

}  // namespace

const QByteArray &ZModemBridgeProcess::abortSequence()
{
    // A peer that has just taken a stale answer for its own skips everything up to the next
    // header's pad before it reads headers again, cancels included; the pad in front ends that
    // skip, so the cancels reach its header reader whatever it was doing. One backspace more
    // takes the pad back out of a line editor should the peer have ended already.
    static const QByteArray sequence = QByteArray(1, '*') + QByteArray(8, '\x18') + QByteArray(9, '\x08');
    return sequence;
}

ZModemBridgeProcess::ZModemBridgeProcess(double idleTimeoutSeconds, Callbacks callbacks)
    : m_idleTimeoutSeconds(idleTimeoutSeconds)
    , m_callbacks(std::move(callbacks))
    , m_lastActivity(Clock::now())
{
}

// The bridge is handed out only with its tool running. When the start fails, the I/O thread was
// never created, so no callback is made, and the reason is in `error` if one was passed.
std::unique_ptr<ZModemBridgeProcess> ZModemBridgeProcess::launch(const QString &executable,
                                                                 const QStringList &arguments,
                                                                 const std::optional<QString> &workingDirectory,
                                                                 double idleTimeoutSeconds, Callbacks callbacks,
                                                                 QString *error)
{
    std::unique_ptr<ZModemBridgeProcess> bridge(new ZModemBridgeProcess(idleTimeoutSeconds, std::move(callbacks)));
    if (!bridge->start(executable, arguments, workingDirectory, error))
        return nullptr;
    return bridge;
}

bool ZModemBridgeProcess::start(const QString &executable, const QStringList &arguments,
                                const std::optional<QString> &workingDirectory, QString *error)
{
    int input[2] = {-1, -1};
    int output[2] = {-1, -1};
    int errors[2] = {-1, -1};
    const auto closeAll = [&] {
        for (int *pair : {input, output, errors}) {
            for (int i = 0; i < 2; ++i) {
                if (pair[i] >= 0)
                    ::close(pair[i]);
            }
        }
    };
    // The error number comes in as an argument because the close calls may overwrite errno. The
    // wake descriptor is not closed here; it is a member, which the destructor closes.
    const auto failWith = [&](int number) {
        closeAll();
        if (error)
            *error = systemError(number);
        return false;
    };
    // Close-on-exec keeps these descriptors out of other children the application starts; a stray
    // copy of a write end would hold back the end of file. Evaluation stops at the first failure,
    // leaving later pairs at -1 for closeAll to skip.
    if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0 || ::pipe2(errors, O_CLOEXEC) != 0)
        return failWith(errno);
    m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wakeFd < 0)
        return failWith(errno);

    const QByteArray program = QFile::encodeName(executable);
    QList<QByteArray> words{program};
    for (const QString &argument : arguments)
        words.append(argument.toLocal8Bit());
    // argv points into the buffers of `words`, so the list must stay alive and unchanged until the
    // spawn call has returned.
    std::vector<char *> argv;
    for (QByteArray &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The duplicates made by dup2 do not carry close-on-exec, so only the three standard streams
    // survive into the tool.
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errors[1], STDERR_FILENO);
    QByteArray folder;
    if (workingDirectory) {
        folder = QFile::encodeName(*workingDirectory);
        // Changes the folder in the child only, before the tool is executed; the application's own
        // working directory stays as it is.
        posix_spawn_file_actions_addchdir_np(&actions, folder.constData());
    }
    // The application's signal mask and ignored signals (SIGPIPE) must not reach the tool.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, program.constData(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0)
        return failWith(spawned);

    // The tool's ends are closed on this side, or its exit would never show up as end of file on
    // the output pipes.
    m_pid = pid;
    ::close(input[0]);
    ::close(output[1]);
    ::close(errors[1]);
    m_stdinFd = input[1];
    m_stdoutFd = output[0];
    m_stderrFd = errors[0];
    // All three are non-blocking, so one full or empty pipe cannot hold up the thread that serves
    // the others.
    setNonBlocking(m_stdinFd);
    setNonBlocking(m_stdoutFd);
    setNonBlocking(m_stderrFd);
    // A failure leaves -1 here, which makes run() look for the exit at intervals instead.
    m_pidFd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    m_lastActivity = Clock::now();
    // The thread starts last, when the descriptors and the pid it uses are all set.
    m_thread = std::thread([this] { run(); });
    return true;
}

// Ends the tool without a report. The stop flag and the kill are set under the lock, the wake
// brings the thread out of poll, and joining it before the descriptors close means none is closed
// while still in use. After the join no callback can come from the I/O thread.
ZModemBridgeProcess::~ZModemBridgeProcess()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
        if (m_pid > 0 && !m_reaped)
            ::kill(static_cast<pid_t>(m_pid), SIGKILL);
    }
    wake();
    if (m_thread.joinable())
        m_thread.join();
    for (int *fd : {&m_stdinFd, &m_stdoutFd, &m_stderrFd, &m_pidFd, &m_wakeFd})
        closeFd(*fd);
}

void ZModemBridgeProcess::closeFd(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    // The -1 marks the descriptor as gone: the poll set leaves it out, and a second close does
    // nothing.
    fd = -1;
}

// Makes poll return so that the loop reads the shared state again. Several wakes before the loop
// gets there add up in the eventfd counter and are taken by one read.
void ZModemBridgeProcess::wake()
{
    if (m_wakeFd >= 0) {
        const quint64 one = 1;
        [[maybe_unused]] const ssize_t written = ::write(m_wakeFd, &one, sizeof one);
    }
}

void ZModemBridgeProcess::signalTool(int signal)
{
    // Under the lock: the I/O thread reaps under it too, so the pid is still ours.
    if (m_pid > 0 && !m_reaped)
        ::kill(static_cast<pid_t>(m_pid), signal);
}

// Queues the bytes and returns at once; the I/O thread does the writing. Bytes that arrive after
// the input was finished, cancelled or broken are dropped.
void ZModemBridgeProcess::writeRemoteBytes(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    {
        const std::lock_guard lock(m_mutex);
        if (!m_acceptingRemoteBytes)
            return;
        m_pendingInput.push_back(bytes);
    }
    wake();
}

// What is already queued still reaches the tool; its input is closed, which it sees as end of
// file, only when the queue has run empty.
void ZModemBridgeProcess::finishRemoteInput()
{
    {
        const std::lock_guard lock(m_mutex);
        m_acceptingRemoteBytes = false;
        m_closeInputWhenDrained = true;
    }
    wake();
}

// The lines are stored in finish() before the exit callback is made, so an exit handler can read
// them.
QStringList ZModemBridgeProcess::toolMessages() const
{
    const std::lock_guard lock(m_mutex);
    return m_toolMessages;
}

void ZModemBridgeProcess::cancel(ZModemBridgeEndReason reason)
{
    {
        const std::lock_guard lock(m_mutex);
        // The first reason stays: a cancel that follows a timeout is still reported as a timeout.
        if (m_endReason == ZModemBridgeEndReason::none)
            m_endReason = reason;
        m_acceptingRemoteBytes = false;
        m_pendingInput.clear();
        m_pendingInputOffset = 0;
    }
    // The remote side is told before the local tool is signalled. This call is made on the
    // caller's thread while other output comes from the I/O thread, so the callback must cope with
    // both. The lock is released first, so the callback may call back into the bridge.
    if (m_callbacks.onOutput)
        m_callbacks.onOutput(abortSequence());
    {
        const std::lock_guard lock(m_mutex);
        // Keeping the first request time means that repeated cancels cannot push back the SIGKILL
        // deadline.
        if (!m_terminateRequestedAt)
            m_terminateRequestedAt = Clock::now();
        signalTool(SIGTERM);
    }
    wake();
}

ZModemBridgeEndReason ZModemBridgeProcess::endReason() const
{
    const std::lock_guard lock(m_mutex);
    return m_endReason;
}

// Wakes the thread only when the count drops below the limit. If the limit were 100 with 120
// outstanding, acknowledging 10 leaves 110 and wakes nothing; 30 more leaves 80 and reading
// resumes. An acknowledgement also counts as activity, so a slow but moving consumer does not trip
// the watchdog.
void ZModemBridgeProcess::acknowledgeOutput(qint64 bytes)
{
    bool resume = false;
    {
        const std::lock_guard lock(m_mutex);
        const bool paused = m_unacknowledgedOutput >= maxUnacknowledgedOutputBytes;
        m_unacknowledgedOutput = std::max<qint64>(0, m_unacknowledgedOutput - bytes);
        m_lastActivity = Clock::now();
        resume = paused && m_unacknowledgedOutput < maxUnacknowledgedOutputBytes;
    }
    if (resume)
        wake();
}

// Caps how large a file the running tool may write by changing its soft limit from outside. On
// false, errno holds the reason, with ESRCH for a tool that is not running or already reaped.
bool ZModemBridgeProcess::limitFileSize(qint64 bytes)
{
    // Under the lock: the I/O thread reaps under it too, so the pid is still ours.
    const std::lock_guard lock(m_mutex);
    if (m_pid <= 0 || m_reaped) {
        errno = ESRCH;
        return false;
    }
    rlimit current{};
    if (::prlimit(pid_t(m_pid), RLIMIT_FSIZE, nullptr, &current) != 0)
        return false;
    rlimit wanted{rlim_t(std::max<qint64>(0, bytes)), current.rlim_max};
    // The soft limit may not exceed the hard one: asking for 5000 under a hard limit of 1000 sets
    // 1000. The hard limit itself is left as it was.
    if (current.rlim_max != RLIM_INFINITY)
        wanted.rlim_cur = std::min(wanted.rlim_cur, current.rlim_max);
    return ::prlimit(pid_t(m_pid), RLIMIT_FSIZE, &wanted, nullptr) == 0;
}

void ZModemBridgeProcess::run()
{
    pthread_setname_np(pthread_self(), "zmodem io");
    // A write to a tool that has gone fails with EPIPE instead of a signal to the application.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);

    // The watchdog looks every quarter of the idle timeout (at least every 0.25 s), so a
    // silent transfer ends between one and one and a quarter timeouts after its last activity.
    const bool watchdog = m_idleTimeoutSeconds > 0;
    const auto interval = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(std::max(0.25, m_idleTimeoutSeconds / 4)));
    Clock::time_point nextTick = Clock::now() + interval;

    // Rounds up, so that poll does not return just short of the deadline and spin with a timeout
    // of zero; a deadline already past gives 0.
    const auto millisecondsUntil = [](Clock::time_point when) {
        return int(std::max<qint64>(
            0, std::chrono::ceil<std::chrono::milliseconds>(when - Clock::now()).count()));
    };
    for (;;) {
        bool wantInput = false;
        bool unpaced = false;
        bool wantOutput = false;
        std::optional<Clock::time_point> killAt;
        {
            const std::lock_guard lock(m_mutex);
            if (m_stopping)
                break;
            // A pipe is nearly always writable, so the input is watched only while something is
            // queued; otherwise poll would return at once on every pass.
            wantInput = !m_pendingInput.empty() && m_stdinFd >= 0;
            // A tool that is being ended must be able to write its last words.
            unpaced = m_endReason != ZModemBridgeEndReason::none || m_terminateRequestedAt.has_value();
            // Leaving the output out of the poll set is what slows the tool down: its pipe fills
            // and its writes block until acknowledgements bring the count below the limit.
            wantOutput = m_stdoutFd >= 0 && (unpaced || m_unacknowledgedOutput < maxUnacknowledgedOutputBytes);
            // Once the kill is sent the deadline is dropped, as a past one would turn every poll
            // timeout into zero.
            if (m_terminateRequestedAt && !m_killed)
                killAt = *m_terminateRequestedAt + killDelay;
        }
        pollfd fds[5];
        nfds_t count = 0;
        // Closed descriptors are skipped and give a null entry, which the checks after poll allow
        // for. The array has room for all five, so the returned pointers stay valid.
        const auto watch = [&](int fd, short events) -> pollfd * {
            if (fd < 0)
                return nullptr;
            fds[count] = {fd, events, 0};
            return &fds[count++];
        };
        pollfd *wakeEntry = watch(m_wakeFd, POLLIN);
        pollfd *exitEntry = watch(m_pidFd, POLLIN);
        pollfd *inputEntry = wantInput ? watch(m_stdinFd, POLLOUT) : nullptr;
        pollfd *outputEntry = wantOutput ? watch(m_stdoutFd, POLLIN) : nullptr;
        pollfd *errorEntry = watch(m_stderrFd, POLLIN);

        // -1 waits without limit; each deadline below can only shorten the wait.
        int timeout = -1;
        const auto limitTimeout = [&timeout](int milliseconds) {
            timeout = timeout < 0 ? milliseconds : std::min(timeout, milliseconds);
        };
        if (watchdog)
            limitTimeout(millisecondsUntil(nextTick));
        if (killAt)
            limitTimeout(millisecondsUntil(*killAt));
        if (m_pidFd < 0)
            limitTimeout(exitPollMilliseconds);
        const int ready = ::poll(fds, count, timeout);
        // After an interrupted poll the pass goes on: the entries still have zero events, and only
        // the timers and the exit check can act.
        if (ready < 0 && errno != EINTR)
            break;

        if (wakeEntry && (wakeEntry->revents & POLLIN)) {
            quint64 value = 0;
            [[maybe_unused]] const ssize_t read = ::read(m_wakeFd, &value, sizeof value);
        }
        if (inputEntry && inputEntry->revents)
            writeInput();
        {
            // Checked after writeInput(), so input that ran empty in this pass is closed in this
            // pass.
            const std::lock_guard lock(m_mutex);
            if (m_closeInputWhenDrained && m_pendingInput.empty())
                closeFd(m_stdinFd);
        }
        // At end of file the descriptor must be closed, because poll would go on reporting the
        // hang-up and the loop would spin.
        if (outputEntry && outputEntry->revents && !readOutput(unpaced))
            closeFd(m_stdoutFd);
        if (errorEntry && errorEntry->revents && !readErrors())
            closeFd(m_stderrFd);

        const Clock::time_point now = Clock::now();
        if (watchdog && now >= nextTick) {
            nextTick = now + interval;
            checkIdle(now);
        }
        if (killAt && now >= *killAt) {
            const std::lock_guard lock(m_mutex);
            signalTool(SIGKILL);
            m_killed = true;
        }

        if (m_pidFd < 0 || (exitEntry && exitEntry->revents)) {
            int status = 0;
            pid_t reaped = 0;
            {
                // Reaping and setting the flag happen under one lock. Otherwise signalTool() could
                // signal a pid the system has already given to another process.
                const std::lock_guard lock(m_mutex);
                do {
                    reaped = ::waitpid(static_cast<pid_t>(m_pid), &status, WNOHANG);
                } while (reaped < 0 && errno == EINTR);
                // ECHILD: someone else reaped it; it has ended either way.
                if (reaped != 0)
                    m_reaped = true;
            }
            if (reaped != 0) {
                finish(reaped > 0 ? status : 0);
                return;
            }
        }
    }
    // Stopped by the owner: the tool was killed; reap it without reporting anything.
    const std::lock_guard lock(m_mutex);
    if (m_pid > 0 && !m_reaped) {
        int status = 0;
        while (::waitpid(static_cast<pid_t>(m_pid), &status, 0) < 0 && errno == EINTR) {
        }
        m_reaped = true;
    }
}

// Returns false when the pipe has ended or failed and should be closed, true when it stays open.
// The limit is checked before each block, so the unacknowledged count can pass it by almost one
// block.
bool ZModemBridgeProcess::readOutput(bool unpaced)
{
    QByteArray chunk;
    for (;;) {
        {
            const std::lock_guard lock(m_mutex);
            if (m_stopping || (!unpaced && m_unacknowledgedOutput >= maxUnacknowledgedOutputBytes))
                break;
        }
        chunk.resize(readBlockSize);
        const ssize_t count = ::read(m_stdoutFd, chunk.data(), size_t(chunk.size()));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return errno == EAGAIN;
        if (count == 0)
            return false;
        chunk.truncate(count);
        {
            const std::lock_guard lock(m_mutex);
            m_lastActivity = Clock::now();
            // Counted before the callback, so that an acknowledgement made from within it finds
            // the bytes already included.
            m_unacknowledgedOutput += count;
        }
        if (m_callbacks.onOutput)
            m_callbacks.onOutput(chunk);
        // A short read suggests the pipe is empty for now; if more is there, the next poll reports
        // it.
        if (count < readBlockSize)
            break;
    }
    return true;
}

// Reads until the pipe is empty, with the same return values as readOutput(). Progress text is not
// paced by acknowledgements but counts as activity for the watchdog.
bool ZModemBridgeProcess::readErrors()
{
    char block[4096];
    for (;;) {
        const ssize_t count = ::read(m_stderrFd, block, sizeof block);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return errno == EAGAIN;
        if (count == 0)
            return false;
        {
            const std::lock_guard lock(m_mutex);
            m_lastActivity = Clock::now();
        }
        if (const auto progress = m_progressParser.consume(QByteArray(block, count)); progress && m_callbacks.onProgress)
            m_callbacks.onProgress(*progress);
    }
}

// Writes queued chunks until the queue is empty or the pipe is full. The lock is held across each
// write because cancel() may clear the queue from another thread; the write does not block, so the
// hold is short.
bool ZModemBridgeProcess::writeInput()
{
    for (;;) {
        const std::lock_guard lock(m_mutex);
        if (m_pendingInput.empty() || m_stdinFd < 0)
            return true;
        const QByteArray &front = m_pendingInput.front();
        const ssize_t count = ::write(m_stdinFd, front.constData() + m_pendingInputOffset,
                                      size_t(front.size() - m_pendingInputOffset));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0 && errno == EAGAIN)
            return true;
        if (count < 0) {
            // The tool no longer reads: nothing more is passed on, and it is asked to end.
            m_acceptingRemoteBytes = false;
            m_pendingInput.clear();
            m_pendingInputOffset = 0;
            closeFd(m_stdinFd);
            // No end reason is set, so the exit is reported as the tool's own unless a cancel or
            // timeout is recorded.
            if (!m_terminateRequestedAt)
                m_terminateRequestedAt = Clock::now();
            signalTool(SIGTERM);
            return false;
        }
        m_lastActivity = Clock::now();
        // A partly written chunk stays at the front: if 4 of 10 bytes were taken, the next write
        // starts at offset 4 with the remaining 6.
        m_pendingInputOffset += count;
        if (m_pendingInputOffset == front.size()) {
            m_pendingInput.pop_front();
            m_pendingInputOffset = 0;
        }
    }
}

// Ends a silent transfer in the same order as cancel(): record the reason, drop queued input, send
// the abort sequence without the lock, then signal. A transfer already cancelled or timed out is
// left alone.
void ZModemBridgeProcess::checkIdle(Clock::time_point now)
{
    {
        const std::lock_guard lock(m_mutex);
        if (m_didFinish || m_endReason != ZModemBridgeEndReason::none
            || now - m_lastActivity < std::chrono::duration<double>(m_idleTimeoutSeconds))
            return;
        m_endReason = ZModemBridgeEndReason::timedOut;
        m_acceptingRemoteBytes = false;
        m_pendingInput.clear();
        m_pendingInputOffset = 0;
    }
    if (m_callbacks.onOutput)
        m_callbacks.onOutput(abortSequence());
    const std::lock_guard lock(m_mutex);
    if (!m_terminateRequestedAt)
        m_terminateRequestedAt = now;
    signalTool(SIGTERM);
}

// Runs on the I/O thread once the tool has been reaped. The pipes are drained without waiting for
// end of file, as a process started by the tool could still hold them open.
void ZModemBridgeProcess::finish(int waitStatus)
{
    {
        const std::lock_guard lock(m_mutex);
        m_acceptingRemoteBytes = false;
        m_pendingInput.clear();
        closeFd(m_stdinFd);
    }
    // What the tool wrote before it ended comes before the end report, and so do its last words.
    if (m_stdoutFd >= 0)
        readOutput(true);
    if (m_stderrFd >= 0)
        readErrors();
    {
        const std::lock_guard lock(m_mutex);
        m_toolMessages = m_progressParser.messageLines();
    }
    ZModemBridgeEndReason reason;
    {
        const std::lock_guard lock(m_mutex);
        // An owner that is destroying the bridge gets no exit report.
        if (m_didFinish || m_stopping)
            return;
        m_didFinish = true;
        reason = m_endReason;
    }
    // Called without the lock, so the handler can ask for endReason() or toolMessages().
    if (m_callbacks.onExit)
        m_callbacks.onExit(shellStatus(waitStatus), reason);
}
