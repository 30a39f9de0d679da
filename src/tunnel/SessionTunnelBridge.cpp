/*
 * Passes the owner's calls on to a core object that lives on a thread of its own. Most calls are
 * queued there in the order they are made, while start and the destructor wait until the core has
 * done its part. The byte counts and the pause flag are the exception: receive, terminalAccepted
 * and wantsOutput use them straight from the caller's thread, so they rest on atomics in the core.
 */
#include "tunnel/SessionTunnelBridge.h"

#include "platform/AppIdentity.h"
#include "tunnel/SessionTunnelBridgeCore.h"

#include <QThread>

SessionTunnelBridge::SessionTunnelBridge(const SessionTunnelConfiguration &configuration, const QString &token,
                                         Callbacks callbacks)
    : SessionTunnelBridge(configuration, token, std::move(callbacks), Options{})
{
}

SessionTunnelBridge::SessionTunnelBridge(const SessionTunnelConfiguration &configuration, const QString &token,
                                         Callbacks callbacks, Options options)
    : m_thread(std::make_unique<QThread>())
{
    // Filled in before the options move into the core, which takes an empty lookup as "no build"
    // and falls back to the script.
    if (!options.bundledHelperArtifact)
        options.bundledHelperArtifact = [](SessionTunnelHelperPlatform platform) {
            return SessionTunnelBundledHelper::artifact(platform);
        };
    m_thread->setObjectName(QString::fromLatin1(AppIdentity::bundleIdentifier) + QStringLiteral(".session-tunnel"));
    m_core = new SessionTunnelBridgeCore(configuration, token, std::move(callbacks), std::move(options));
    // Moving needs an object without a parent, so nothing owns the core but this class, and the
    // destructor deletes it by hand. Its timers are its children and move along.
    m_core->moveToThread(m_thread.get());
    m_thread->start();
}

SessionTunnelBridge::~SessionTunnelBridge()
{
    // Nothing the tunnel queued may act once its owner let go; the listener and every
    // connection close now, not whenever the queue gets to it.
    m_core->disown();
    SessionTunnelBridgeCore *core = m_core;
    // Sockets and timers must end on their own thread. The wait would deadlock if the bridge were
    // destroyed from that thread.
    QMetaObject::invokeMethod(
        core,
        [core] {
            core->tearDown();
            delete core;
        },
        Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
}

void SessionTunnelBridge::watchForShellPrompt(const QByteArray &mark)
{
    SessionTunnelBridgeCore *core = m_core;
    QMetaObject::invokeMethod(core, [core, mark] { core->watchForShellPrompt(mark); }, Qt::QueuedConnection);
}

void SessionTunnelBridge::start()
{
    // Waits for the listener: the caller learns nothing from it, but nothing is typed into
    // the remote shell before the port is ours.
    SessionTunnelBridgeCore *core = m_core;
    QMetaObject::invokeMethod(core, [core] { core->start(); }, Qt::BlockingQueuedConnection);
}

void SessionTunnelBridge::receive(const QByteArray &bytes)
{
    // Counted before the chunk is queued, so wantsOutput can turn false at once: two unread chunks
    // of 600000 bytes make 1200000, over the limit of 1048576. The core subtracts the same size
    // when it reads the chunk.
    m_core->noteOutputHandedOver(bytes.size());
    SessionTunnelBridgeCore *core = m_core;
    QMetaObject::invokeMethod(core, [core, bytes] { core->receive(bytes); }, Qt::QueuedConnection);
}

void SessionTunnelBridge::stop()
{
    SessionTunnelBridgeCore *core = m_core;
    QMetaObject::invokeMethod(core, [core] { core->stop(); }, Qt::QueuedConnection);
}

void SessionTunnelBridge::terminate(const std::optional<QString> &errorMessage)
{
    SessionTunnelBridgeCore *core = m_core;
    QMetaObject::invokeMethod(core, [core, errorMessage] { core->finish(errorMessage); }, Qt::QueuedConnection);
}

void SessionTunnelBridge::terminalAccepted(qint64 bytes)
{
    const SessionTunnelBridgeCore::TerminalTook took = m_core->takeTerminalBacklog(bytes);
    SessionTunnelBridgeCore *core = m_core;
    // Set only by the call that brings the backlog back under its limit, so the core is not woken
    // for each chunk taken.
    if (took.resumeReads)
        QMetaObject::invokeMethod(core, [core] { core->resumeLocalReads(); }, Qt::QueuedConnection);
    if (took.drained)
        QMetaObject::invokeMethod(core, [core] { core->terminalDrained(); }, Qt::QueuedConnection);
}

bool SessionTunnelBridge::wantsOutput() const { return !m_core->isOutputPaused(); }

SessionTunnelBridging::Factory SessionTunnelBridge::factory()
{
    return [](const SessionTunnelConfiguration &configuration, const QString &token, Callbacks callbacks) {
        return std::make_unique<SessionTunnelBridge>(configuration, token, std::move(callbacks));
    };
}
