#include "platform/Keychain.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QLibrary>
#include <QSemaphore>
#include <QThread>

#include <qt6keychain/keychain.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <memory>
#include <mutex>

namespace Keychain {
namespace {

// The one thread on which every keyring job is created, runs and finishes. qtkeychain
// serialises its jobs through an executor that lives on the thread of the first job, and the
// Secret Service backend delivers its answers to the thread that asked, so keeping all jobs
// here means the waiting caller's thread is never needed to finish a job.
class WorkerThread
{
public:
    // An object living on the worker thread, for queued calls; null without an application.
    static QObject *anchor()
    {
        std::lock_guard lock(s_mutex);
        if (!QCoreApplication::instance())
            return nullptr;
        if (!s_thread) {
            s_thread = new QThread;
            s_thread->setObjectName(QStringLiteral("Keychain"));
            s_anchor = new QObject;
            s_anchor->moveToThread(s_thread);
            QObject::connect(s_thread, &QThread::finished, s_anchor, &QObject::deleteLater);
            s_thread->start();
            qAddPostRoutine(&WorkerThread::stop);
        }
        return s_anchor;
    }

private:
    static void stop()
    {
        std::lock_guard lock(s_mutex);
        if (!s_thread)
            return;
        s_thread->quit();
        // A job that never came back keeps the thread busy; it is left to the process's end.
        if (s_thread->wait(2000))
            delete s_thread;
        s_thread = nullptr;
        s_anchor = nullptr;
    }

    static inline std::mutex s_mutex;
    static inline QThread *s_thread = nullptr;
    static inline QObject *s_anchor = nullptr;
};

QString errorKind(QKeychain::Error error)
{
    switch (error) {
    case QKeychain::NoError: return QStringLiteral("no error");
    case QKeychain::EntryNotFound: return QStringLiteral("not found");
    case QKeychain::CouldNotDeleteEntry: return QStringLiteral("could not delete");
    case QKeychain::AccessDeniedByUser: return QStringLiteral("access denied by the user");
    case QKeychain::AccessDenied: return QStringLiteral("access denied");
    case QKeychain::NoBackendAvailable: return QStringLiteral("no keyring available");
    case QKeychain::NotImplemented: return QStringLiteral("not implemented");
    case QKeychain::OtherError: break;
    }
    return QStringLiteral("keyring error");
}

Result failure(const QString &text)
{
    Result result;
    result.status = Status::Error;
    result.errorText = text;
    return result;
}

// A Secret Service that will not unlock its default collection answers lookups as if the
// item did not exist. Asking the collection itself tells a locked keyring from a missing item.
bool defaultCollectionIsLocked()
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets/aliases/default"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call << QStringLiteral("org.freedesktop.Secret.Collection") << QStringLiteral("Locked");
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    return reply.arguments().constFirst().value<QDBusVariant>().variant().toBool();
}

// The keyring library keeps its connection to the Secret Service (and the session it opened
// there) for the life of the process. A Secret Service that was restarted does not know that
// session, so every call through it fails until the connection is made afresh; dropping it
// makes the next call connect again. On the keyring thread, between jobs.
void forgetSecretServiceConnection()
{
    QLibrary library(QStringLiteral("secret-1"), 0);
    if (!library.load())
        return;
    using Disconnect = void (*)();
    if (const auto disconnect = reinterpret_cast<Disconnect>(library.resolve("secret_service_disconnect")))
        disconnect();
}

// A failure that asking once more, on a fresh connection, may mend: not a locked keyring, a
// refusal by the user or a keyring that did not answer at all.
bool mayMendByReconnecting(const Result &result, QKeychain::Error error)
{
    return result.status == Status::Error && (error == QKeychain::OtherError || error == QKeychain::NoBackendAvailable);
}

enum class Operation { Read, Write, Remove };

// What a job hands back to the waiting caller. Shared, because a caller that gave up
// waiting must not take the result away from a job that finishes late.
struct Pending {
    QSemaphore done;
    Result result;
};

Result attempt(QObject *anchor, Operation operation, const QString &service, const QString &account,
               const QByteArray &data, std::chrono::milliseconds timeout, bool reconnect, bool *mayMend)
{
    auto pending = std::make_shared<Pending>();
    auto mendable = std::make_shared<std::atomic<bool>>(false);
    QMetaObject::invokeMethod(anchor, [pending, mendable, operation, service, account, data, reconnect] {
        if (reconnect)
            forgetSecretServiceConnection();
        QKeychain::Job *job = nullptr;
        switch (operation) {
        case Operation::Read: job = new QKeychain::ReadPasswordJob(service); break;
        case Operation::Write: {
            auto *write = new QKeychain::WritePasswordJob(service);
            // Always binary: qtkeychain files text and binary data as separate items, so one
            // form for every write keeps one item per service and account.
            write->setBinaryData(data);
            job = write;
            break;
        }
        case Operation::Remove: job = new QKeychain::DeletePasswordJob(service); break;
        }
        job->setInsecureFallback(false);
        job->setAutoDelete(true);
        job->setKey(account);
        QObject::connect(job, &QKeychain::Job::finished, job, [pending, mendable, operation](QKeychain::Job *finished) {
            Result &result = pending->result;
            const QKeychain::Error error = finished->error();
            if (error == QKeychain::NoError) {
                result.status = Status::Ok;
                if (operation == Operation::Read)
                    result.data = static_cast<QKeychain::ReadPasswordJob *>(finished)->binaryData();
            } else if (error == QKeychain::EntryNotFound && operation == Operation::Remove) {
                result.status = Status::Ok;
            } else if (error == QKeychain::EntryNotFound && operation == Operation::Read) {
                if (defaultCollectionIsLocked()) {
                    result.status = Status::Error;
                    result.errorText = QStringLiteral("the keyring is locked");
                } else {
                    result.status = Status::NotFound;
                }
            } else {
                result.status = Status::Error;
                result.errorText = errorKind(error) + QStringLiteral(": ") + finished->errorString();
            }
            *mendable = mayMendByReconnecting(result, error);
            pending->done.release();
        });
        job->start();
    });

    const auto milliseconds = static_cast<int>(std::min<qint64>(timeout.count(), std::numeric_limits<int>::max()));
    if (!pending->done.tryAcquire(1, milliseconds))
        return failure(QStringLiteral("the keyring did not answer in time"));
    *mayMend = mendable->load();
    return pending->result;
}

Result run(Operation operation, const QString &service, const QString &account, const QByteArray &data,
           std::chrono::milliseconds timeout)
{
    QObject *anchor = WorkerThread::anchor();
    if (!anchor)
        return failure(QStringLiteral("no application object"));
    if (QThread::currentThread() == anchor->thread())
        return failure(QStringLiteral("called from the keyring thread"));
    // A keyring that came back after a restart answers the second time, on a new connection.
    bool mayMend = false;
    const Result first = attempt(anchor, operation, service, account, data, timeout, false, &mayMend);
    if (!mayMend)
        return first;
    return attempt(anchor, operation, service, account, data, timeout, true, &mayMend);
}

}  // namespace

Result read(const QString &service, const QString &account, std::chrono::milliseconds timeout)
{
    return run(Operation::Read, service, account, {}, timeout);
}

Result write(const QString &service, const QString &account, const QByteArray &data, std::chrono::milliseconds timeout)
{
    return run(Operation::Write, service, account, data, timeout);
}

Result remove(const QString &service, const QString &account, std::chrono::milliseconds timeout)
{
    return run(Operation::Remove, service, account, {}, timeout);
}

}  // namespace Keychain
