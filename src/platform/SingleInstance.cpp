/*
 * Lets a lock file decide which process is the running instance, and uses a local socket only to
 * pass on the request to come forward. acquire() takes the lock before it touches the socket; a
 * process that fails to get it can call activateRunningInstance(), whose message reaches the
 * holder as activationRequested().
 */
#include "platform/SingleInstance.h"

#include "platform/AtomicFile.h"

#include <QLocalServer>
#include <QLocalSocket>

namespace {
constexpr int socketTimeoutMs = 1000;
const QByteArray activateMessage = QByteArrayLiteral("activate\n");
}  // namespace

SingleInstance::SingleInstance(const QString &folder, QObject *parent)
    : QObject(parent), m_folder(folder)
{
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::acquire()
{
    if (!AtomicFile::ensureFolder(m_folder, AtomicFile::privateFolderMode))
        return false;
    m_lock = std::make_unique<QLockFile>(m_folder + QStringLiteral("/instance.lock"));
    m_lock->setStaleLockTime(0);  // A lock is stale only when its process is gone.
    if (!m_lock->tryLock(0)) {
        m_lock.reset();
        return false;
    }
    const QString socketPath = m_folder + QStringLiteral("/instance.socket");
    QLocalServer::removeServer(socketPath);  // We hold the lock: any socket file is left over.
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // The lock alone decides the result: when listening fails this is still the running instance,
    // only without activation requests.
    if (m_server->listen(socketPath)) {
        connect(m_server, &QLocalServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, so all are taken.
            while (QLocalSocket *socket = m_server->nextPendingConnection()) {
                connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                    if (socket->readAll().startsWith(activateMessage.trimmed()))
                        emit activationRequested();
                    socket->disconnectFromServer();
                });
                // The server owns these sockets, and without this they would pile up until it is
                // destroyed.
                connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    return true;
}

bool SingleInstance::activateRunningInstance() const
{
    QLocalSocket socket;
    socket.connectToServer(m_folder + QStringLiteral("/instance.socket"));
    if (!socket.waitForConnected(socketTimeoutMs))
        return false;
    socket.write(activateMessage);
    // No reply is read: true means the message was written in time. The two waits together can
    // block for about two seconds.
    return socket.waitForBytesWritten(socketTimeoutMs);
}
