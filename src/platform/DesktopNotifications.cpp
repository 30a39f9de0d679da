/*
 * Talks to the notification service through asynchronous D-Bus calls and relays its signals as Qt
 * signals. The first notify needs the server's capabilities to know whether to escape the body, so
 * posts wait in m_waiting until fetchCapabilities gets its reply and passes them to send. Once
 * m_capabilities holds a list, later posts go out directly, and checkAvailability refreshes that
 * list. Callbacks run from the event loop of this object's thread and are dropped if the object is
 * destroyed first.
 */
#include "platform/DesktopNotifications.h"

#include "platform/AppIdentity.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace {

const QString interfaceName = QStringLiteral("org.freedesktop.Notifications");

}  // namespace

DesktopNotifications::DesktopNotifications(QDBusConnection bus, QObject *parent)
    : QObject(parent)
    , m_bus(std::move(bus))
    , m_serviceWatcher(serviceName, m_bus,
                       QDBusServiceWatcher::WatchForRegistration | QDBusServiceWatcher::WatchForUnregistration)
{
    // Arrival and departure share one signal without arguments, so a listener that needs to know
    // which it was has to call checkAvailability.
    connect(&m_serviceWatcher, &QDBusServiceWatcher::serviceRegistered, this, &DesktopNotifications::serviceChanged);
    connect(&m_serviceWatcher, &QDBusServiceWatcher::serviceUnregistered, this, &DesktopNotifications::serviceChanged);
    // Naming the service (not "any sender") makes the bus deliver only what its current owner
    // sends, so no other program on the bus can fake a click.
    m_bus.connect(serviceName, objectPath, interfaceName, QStringLiteral("ActionInvoked"), this,
                  SLOT(receiveActionInvoked(uint, QString)));
    m_bus.connect(serviceName, objectPath, interfaceName, QStringLiteral("NotificationClosed"), this,
                  SLOT(receiveNotificationClosed(uint, uint)));
}

void DesktopNotifications::checkAvailability(std::function<void(bool)> done)
{
    fetchCapabilities(std::move(done));
}

void DesktopNotifications::fetchCapabilities(std::function<void(bool)> done)
{
    m_fetchingCapabilities = true;
    const QDBusMessage call =
        QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName, QStringLiteral("GetCapabilities"));
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, done = std::move(done)] {
        watcher->deleteLater();
        const QDBusPendingReply<QStringList> reply = *watcher;
        const bool available = !reply.isError();
        // An error stores an empty list rather than no value. Posts that waited are therefore
        // still sent, unescaped, and report 0 if sending fails as well.
        m_capabilities = available ? reply.value() : QStringList();
        m_fetchingCapabilities = false;
        // m_capabilities must be set before this point because send reads it. The waiting list is
        // emptied first, so no post can be sent twice.
        const QList<PendingPost> waiting = std::exchange(m_waiting, {});
        for (const PendingPost &post : waiting)
            send(post);
        if (done)
            done(available);
    });
}

void DesktopNotifications::notify(const QString &title, const QString &body, const QString &actionLabel,
                                  std::function<void(quint32)> posted)
{
    PendingPost post{title, body, actionLabel, std::move(posted)};
    if (m_capabilities) {
        send(post);
        return;
    }
    // Whether the body must be escaped depends on the server: ask first, then post.
    m_waiting.append(std::move(post));
    // One request serves all the posts that pile up before its reply.
    if (!m_fetchingCapabilities)
        fetchCapabilities({});
}

void DesktopNotifications::send(const PendingPost &post)
{
    // Only the body is escaped; the title goes out as given.
    const bool markup = m_capabilities && m_capabilities->contains(QStringLiteral("body-markup"));
    const QString body = markup ? escapedForMarkup(post.body) : post.body;
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), AppIdentity::bundleIdentifierString());
    QDBusMessage call = QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName, QStringLiteral("Notify"));
    // The argument types must match the D-Bus signature, hence the explicit quint32 and qint32. An
    // id of 0 asks for a new notification instead of replacing one, actions are listed as key and
    // label pairs, and -1 leaves the display time to the server.
    call << QString::fromLatin1(AppIdentity::productName) << quint32(0) << QString() << post.title << body
         << QStringList{defaultAction, post.actionLabel} << hints << qint32(-1);
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [watcher, posted = post.posted] {
        watcher->deleteLater();
        const QDBusPendingReply<uint> reply = *watcher;
        // 0 stands for failure here, so callers must not keep it as an id to close later.
        if (posted)
            posted(reply.isError() ? 0 : reply.value());
    });
}

void DesktopNotifications::close(quint32 id)
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName, QStringLiteral("CloseNotification"));
    call << id;
    // The reply is ignored, so a failed close goes unnoticed here.
    m_bus.asyncCall(call);
}

QString DesktopNotifications::escapedForMarkup(const QString &text)
{
    // Outside tags quotes mean nothing, and some servers' parsers do not know &apos;.
    QString escaped;
    escaped.reserve(text.size());
    // Each input character is looked at once, so the ampersand of an inserted entity is not
    // escaped again. Text that already contains &lt; becomes &amp;lt; and is shown as it was
    // typed.
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': escaped += QStringLiteral("&amp;"); break;
        case '<': escaped += QStringLiteral("&lt;"); break;
        case '>': escaped += QStringLiteral("&gt;"); break;
        default: escaped += c;
        }
    }
    return escaped;
}

// The id is passed on without checking that it was posted from here, so listeners must compare it
// with the one their `posted` callback received.
void DesktopNotifications::receiveActionInvoked(uint id, const QString &actionKey) { emit actionInvoked(id, actionKey); }

void DesktopNotifications::receiveNotificationClosed(uint id, uint reason) { emit notificationClosed(id, reason); }
