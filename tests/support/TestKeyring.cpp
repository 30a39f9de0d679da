/*
 * Drives the keyring daemon in two ways: lock() and unlock() send blocking D-Bus calls, while
 * Suspension signals the daemon's process directly. A call counts as successful when a reply comes
 * back instead of an error message; what the reply to Lock or to the unlocking call holds is not
 * looked at. isRunning() is the check to make first, as it waits for the service name to appear.
 */
#include "TestKeyring.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <signal.h>

namespace {

const QString serviceName = QStringLiteral("org.freedesktop.secrets");
const QString servicePath = QStringLiteral("/org/freedesktop/secrets");
const QString defaultCollection = QStringLiteral("/org/freedesktop/secrets/aliases/default");
// The password with-test-session gives the keyring.
const QByteArray testPassword = QByteArrayLiteral("tidewell-test-keyring");

// A secret as the Secret Service passes it: (session, parameters, value, content type).
struct Secret {
    QDBusObjectPath session;
    QByteArray parameters;
    QByteArray value;
    QString contentType;
};

// The order of the fields is the wire format, the D-Bus structure (oayays), so it must match in
// both operators and in the service.
QDBusArgument &operator<<(QDBusArgument &argument, const Secret &secret)
{
    argument.beginStructure();
    argument << secret.session << secret.parameters << secret.value << secret.contentType;
    argument.endStructure();
    return argument;
}

// Not called directly here, but registering the type with QtDBus needs both operators.
const QDBusArgument &operator>>(const QDBusArgument &argument, Secret &secret)
{
    argument.beginStructure();
    argument >> secret.session >> secret.parameters >> secret.value >> secret.contentType;
    argument.endStructure();
    return argument;
}

// Blocks for at most ten seconds. A timeout, as with a suspended daemon, comes back as an error
// message, so callers need only compare the type.
QDBusMessage callService(const QString &interface, const QString &method, const QVariantList &arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(serviceName, servicePath, interface, method);
    call.setArguments(arguments);
    return QDBusConnection::sessionBus().call(call, QDBus::Block, 10000);
}

}  // namespace

// Stands outside the namespaces because the macro specialises a Qt template.
Q_DECLARE_METATYPE(Secret)

namespace TestKeyring {

bool isRunning()
{
    QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
    // Without a bus connection the name can never appear, so this answers at once instead of
    // waiting out the deadline.
    if (!QDBusConnection::sessionBus().isConnected() || !bus)
        return false;
    QDeadlineTimer deadline(30000);
    while (!bus->isServiceRegistered(serviceName).value()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
    return true;
}

QString serviceForCurrentTest()
{
    const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
    // A test named "SavesPassword" gets "app.tidewell.Tidewell.test.SavesPassword"; outside a
    // running test there is no test info and the name ends in "none".
    return QStringLiteral("app.tidewell.Tidewell.test.") + QString::fromLatin1(info ? info->name() : "none");
}

QByteArray password() { return testPassword; }

bool lock()
{
    const QList<QDBusObjectPath> objects{QDBusObjectPath(defaultCollection)};
    return callService(QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("Lock"),
                       {QVariant::fromValue(objects)})
               .type() == QDBusMessage::ReplyMessage;
}

bool unlock()
{
    // QtDBus can only send a Secret once its type is registered; doing it again on a later call
    // does no harm.
    qDBusRegisterMetaType<Secret>();
    // gnome-keyring's own interface for unlocking with a password; it takes the password
    // through a plain (unencrypted) session, which is fine for a throw-away test keyring.
    const QDBusMessage opened = callService(QStringLiteral("org.freedesktop.Secret.Service"),
                                            QStringLiteral("OpenSession"),
                                            {QStringLiteral("plain"), QVariant::fromValue(QDBusVariant(QString()))});
    // OpenSession answers with two values, the algorithm's output and the session's path; the
    // second one is used below.
    if (opened.type() != QDBusMessage::ReplyMessage || opened.arguments().size() < 2)
        return false;
    // The parameters stay empty because a plain session has no encryption to describe.
    const Secret secret{opened.arguments().at(1).value<QDBusObjectPath>(), {}, testPassword, QStringLiteral("text/plain")};
    return callService(QStringLiteral("org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface"),
                       QStringLiteral("UnlockWithMasterPassword"),
                       {QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/freedesktop/secrets/collection/login"))),
                        QVariant::fromValue(secret)})
               .type() == QDBusMessage::ReplyMessage;
}

Suspension::Suspension()
{
    QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
    // Zero stands for no bus or no owner of the name. The check below matters because kill() takes
    // 0 and negative numbers as whole groups of processes.
    const qint64 pid = bus ? qint64(bus->servicePid(serviceName).value()) : 0;
    if (pid > 0 && ::kill(pid_t(pid), SIGSTOP) == 0)
        m_pid = pid;
}

Suspension::~Suspension()
{
    // Only a process this object stopped is resumed; m_pid stays 0 when the stop did not succeed.
    if (m_pid > 0)
        ::kill(pid_t(m_pid), SIGCONT);
}

}  // namespace TestKeyring
