#include "pty/PseudoTerminal.h"

#include "pty/ChildProcess.h"
#include "pty/PseudoTerminalReader.h"
#include "pty/PseudoTerminalWriter.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace terminal {

namespace {

winsize toWinsize(const PseudoTerminal::WindowSize &size)
{
    const auto clamp = [](int value) { return static_cast<unsigned short>(std::clamp(value, 0, 65535)); };
    winsize result{};
    result.ws_col = clamp(size.columns);
    result.ws_row = clamp(size.rows);
    result.ws_xpixel = clamp(size.pixelWidth);
    result.ws_ypixel = clamp(size.pixelHeight);
    return result;
}

QString systemError(const char *what)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
}

}  // namespace

PseudoTerminal::PseudoTerminal(QObject *parent)
    : QObject(parent)
{
}

PseudoTerminal::~PseudoTerminal()
{
    if (m_child && !m_child->hasExited()) {
        // The child outlives this object by up to the kill delay; whoever owns the
        // application then reaps it, or the child's own destructor kills and reaps it.
        m_child->disconnect(this);
        m_child->terminate();
        if (QCoreApplication *application = QCoreApplication::instance()) {
            ChildProcess *child = m_child.release();
            child->setParent(application);
            connect(child, &ChildProcess::exited, child, &QObject::deleteLater);
        }
    }
    closeTerminal();
}

qint64 PseudoTerminal::processId() const
{
    return m_running ? m_child->pid() : -1;
}

bool PseudoTerminal::start(const ProcessLaunch &launch, const WindowSize &size)
{
    if (m_running) {
        m_errorString = QStringLiteral("a process is already running");
        return false;
    }
    m_windowSize = size;

    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0) {
        m_errorString = systemError("cannot open a pseudo-terminal");
        return false;
    }
    char slavePath[128];
    if (::grantpt(master) < 0 || ::unlockpt(master) < 0 || ::ptsname_r(master, slavePath, sizeof slavePath) != 0
        || ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK) < 0) {
        m_errorString = systemError("cannot prepare the pseudo-terminal");
        ::close(master);
        return false;
    }
    // Requests on the master act on the slave's line discipline. IUTF8 lets canonical-mode
    // editing erase a whole UTF-8 character.
    termios modes{};
    if (::tcgetattr(master, &modes) == 0) {
        modes.c_iflag |= IUTF8;
        ::tcsetattr(master, TCSANOW, &modes);
    }
    const winsize initialSize = toWinsize(size);
    ::ioctl(master, TIOCSWINSZ, &initialSize);

    auto child = std::make_unique<ChildProcess>();
    if (!child->start(launch, QByteArray(slavePath), &m_errorString)) {
        ::close(master);
        return false;
    }

    m_master = master;
    m_child = std::move(child);
    m_running = true;
    m_outputHeld = false;
    m_outputClosed = false;
    m_outputDrained = false;
    m_childExited = false;
    m_exitStatus = {};
    m_errorString.clear();
    connect(m_child.get(), &ChildProcess::exited, this, &PseudoTerminal::childExited);
    m_reader = std::make_unique<PseudoTerminalReader>(
        m_master, maxReadPerTurn,
        [this] { QMetaObject::invokeMethod(this, &PseudoTerminal::deliverOutput, Qt::QueuedConnection); }, m_bypass,
        m_pacing);
    if (m_bypassWanted)
        m_reader->startBypass();
    {
        const std::lock_guard lock(m_readerHandle->mutex);
        m_readerHandle->reader = m_reader.get();
    }
    m_writer = std::make_unique<PseudoTerminalWriter>(m_master, [this] {
        QMetaObject::invokeMethod(this, &PseudoTerminal::reportWritten, Qt::QueuedConnection);
    });
    return true;
}

bool PseudoTerminal::write(const QByteArray &bytes)
{
    if (!m_running || !m_writer)
        return false;
    m_writer->write(bytes);
    return true;
}

bool PseudoTerminal::writeReply(const QByteArray &bytes)
{
    return m_running && m_writer && m_writer->writeReply(bytes, maxPendingReplyBytes);
}

qint64 PseudoTerminal::pendingWriteBytes() const { return m_writer ? m_writer->pendingBytes() : 0; }

qint64 PseudoTerminal::pendingReplyBytes() const { return m_writer ? m_writer->pendingReplyBytes() : 0; }

void PseudoTerminal::reportWritten()
{
    if (!m_writer)
        return;  // a report queued before the terminal was closed
    if (const qint64 count = m_writer->takeWritten(); count > 0)
        emit bytesWritten(count);
}

bool PseudoTerminal::emitChunks(const std::deque<QByteArray> &chunks)
{
    const QPointer<PseudoTerminal> guard(this);
    const PseudoTerminalReader *reader = m_reader.get();
    m_delivering = true;
    for (const QByteArray &chunk : chunks) {
        emit dataReceived(chunk);
        // A receiver may end this object, or close and restart the terminal.
        if (!guard)
            return false;
        if (m_reader.get() != reader) {
            m_delivering = false;
            return false;
        }
    }
    m_delivering = false;
    m_reader->handedOn();
    // Everything taken so far has been handed on: the bypass may take over behind it.
    startBypassIfWanted();
    return true;
}

void PseudoTerminal::deliverOutput()
{
    if (!m_reader)
        return;  // a delivery queued before the terminal was closed
    if (m_outputHeld)
        return;  // setOutputHeld(false) calls again
    if (m_delivering) {
        // A receiver runs an event loop of its own: the chunks it is being handed come first.
        QMetaObject::invokeMethod(this, &PseudoTerminal::deliverOutput, Qt::QueuedConnection);
        return;
    }
    const PseudoTerminalReader::Taken taken = m_reader->take(maxReadPerTurn);
    if (!emitChunks(taken.chunks))
        return;
    if (taken.more) {
        QMetaObject::invokeMethod(this, &PseudoTerminal::deliverOutput, Qt::QueuedConnection);
        return;
    }
    if (taken.drained)
        m_outputDrained = true;
    if (taken.closed && !m_outputClosed) {
        m_outputClosed = true;
        if (!m_childExited)
            m_child->reapIfExited();
    }
    finishIfDone();
}

void PseudoTerminal::setOutputHeld(bool held)
{
    if (held == m_outputHeld)
        return;
    m_outputHeld = held;
    if (!held && m_reader)
        QMetaObject::invokeMethod(this, &PseudoTerminal::deliverOutput, Qt::QueuedConnection);
}

void PseudoTerminal::setOutputBypassed(bool on)
{
    if (on == m_bypassWanted)
        return;
    m_bypassWanted = on;
    if (!m_reader)
        return;
    if (!on)
        m_reader->stopBypass();
    else
        // From the event loop: a receiver may be turning it on with a chunk still in its hands.
        QMetaObject::invokeMethod(this, &PseudoTerminal::startBypassIfWanted, Qt::QueuedConnection);
}

void PseudoTerminal::startBypassIfWanted()
{
    if (m_reader && m_bypassWanted && !m_delivering)
        m_reader->startBypass();
}

std::function<void()> PseudoTerminal::outputResumer() const
{
    return [handle = m_readerHandle] {
        const std::lock_guard lock(handle->mutex);
        if (handle->reader)
            handle->reader->resume();
    };
}

void PseudoTerminal::deliverWaitingOutput()
{
    if (!m_reader || m_delivering)
        return;
    m_reader->readNow(maxReadPerTurn);
    // All of it, not a turn's worth: the input that follows must come after every byte of it.
    // (The reader holds at most two turns' worth; a view feeds its engine in slices anyway.)
    for (;;) {
        const PseudoTerminalReader::Taken taken = m_reader->take(maxReadPerTurn);
        if (!emitChunks(taken.chunks))
            return;
        if (taken.drained)
            m_outputDrained = true;
        if (taken.drained || taken.closed) {
            // The end is told from the event loop, never from inside the caller's input.
            QMetaObject::invokeMethod(this, &PseudoTerminal::deliverOutput, Qt::QueuedConnection);
            return;
        }
        if (!taken.more)
            return;
    }
}

void PseudoTerminal::childExited(const ProcessExitStatus &status)
{
    m_childExited = true;
    m_exitStatus = status;
    // The child's last output may still wait in the terminal: deliver it before the end. A
    // descendant that keeps the terminal open does not hold the end back once the terminal
    // has nothing more to read.
    if (m_outputClosed)
        finishIfDone();
    else
        m_reader->requestDrain();
}

void PseudoTerminal::finishIfDone()
{
    if (m_running && m_childExited && (m_outputClosed || m_outputDrained))
        finish();
}

void PseudoTerminal::finish()
{
    m_running = false;
    const qint64 unreported = closeTerminal();
    // Whoever paces its input by what the terminal took hears of all of it before the end.
    const QPointer<PseudoTerminal> guard(this);
    if (unreported > 0)
        emit bytesWritten(unreported);
    if (guard)
        emit finished(m_exitStatus);
}

qint64 PseudoTerminal::closeTerminal()
{
    // Both threads end before the descriptor is closed, so neither touches it (or a descriptor
    // that reuses its number) afterwards; input still waiting has no reader any more.
    {
        const std::lock_guard lock(m_readerHandle->mutex);
        m_readerHandle->reader = nullptr;
    }
    m_reader.reset();
    qint64 unreported = 0;
    if (m_writer) {
        m_writer->stop();
        unreported = m_writer->takeWritten();
        m_writer.reset();
    }
    if (m_master >= 0) {
        ::close(m_master);
        m_master = -1;
    }
    return unreported;
}

bool PseudoTerminal::setWindowSize(const WindowSize &size)
{
    m_windowSize = size;
    if (m_master < 0)
        return true;
    const winsize value = toWinsize(size);
    return ::ioctl(m_master, TIOCSWINSZ, &value) == 0;
}

std::optional<PseudoTerminal::TerminalModes> PseudoTerminal::terminalModes() const
{
    termios modes{};
    if (m_master < 0 || ::tcgetattr(m_master, &modes) != 0)
        return std::nullopt;
    const auto enabled = [&modes](std::initializer_list<int> indexes) {
        QByteArray characters;
        for (const int index : indexes) {
            if (modes.c_cc[index] != _POSIX_VDISABLE)
                characters += char(modes.c_cc[index]);
        }
        return characters;
    };
    return TerminalModes{(modes.c_lflag & ICANON) != 0, (modes.c_lflag & ECHO) != 0, enabled({VEOF, VEOL, VEOL2}),
                         (modes.c_lflag & ISIG) != 0 ? enabled({VINTR, VQUIT, VSUSP}) : QByteArray()};
}

qint64 PseudoTerminal::foregroundProcessGroup() const
{
    if (m_master < 0)
        return -1;
    const pid_t group = ::tcgetpgrp(m_master);
    return group > 0 ? group : -1;
}

QString PseudoTerminal::foregroundProcessName() const
{
    const qint64 group = foregroundProcessGroup();
    if (group < 0)
        return {};
    QFile comm(QStringLiteral("/proc/%1/comm").arg(group));
    if (!comm.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(comm.readAll()).trimmed();
}

QString PseudoTerminal::foregroundWorkingDirectory() const
{
    const qint64 group = foregroundProcessGroup();
    if (group < 0)
        return {};
    return QFile::symLinkTarget(QStringLiteral("/proc/%1/cwd").arg(group));
}

void PseudoTerminal::terminate()
{
    if (m_running && !m_childExited)
        m_child->terminate();
}

}  // namespace terminal
