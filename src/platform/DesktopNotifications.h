#pragma once

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The desktop's notification service (org.freedesktop.Notifications on the session bus):
// whether one is there, posting and closing notifications, and the user's clicks on them.
// Bodies are shown literally: a server that reads markup in bodies gets them escaped.
class DesktopNotifications : public QObject
{
    Q_OBJECT

public:
    static inline const QString serviceName = QStringLiteral("org.freedesktop.Notifications");
    static inline const QString objectPath = QStringLiteral("/org/freedesktop/Notifications");
    // The action a click on the notification itself invokes.
    static inline const QString defaultAction = QStringLiteral("default");

    explicit DesktopNotifications(QDBusConnection bus = QDBusConnection::sessionBus(), QObject *parent = nullptr);

    // Asks the service for its capabilities (starting it when the bus can); `done` learns on
    // this object's thread whether a service answered.
    void checkAvailability(std::function<void(bool available)> done);
    // Posts a notification with one default action labelled `actionLabel`; `posted` learns the
    // service's id for it, or 0 when it could not be posted. Never blocks.
    void notify(const QString &title, const QString &body, const QString &actionLabel,
                std::function<void(quint32 id)> posted = {});
    void close(quint32 id);

    // Text as a server that reads markup shows it literally.
    static QString escapedForMarkup(const QString &text);

signals:
    // The service came onto the bus or left it (a desktop may start it after the app).
    void serviceChanged();
    // The user chose an action of a notification (a click on it is the default action).
    void actionInvoked(quint32 id, const QString &actionKey);
    // The notification went away; `reason` as the service gives it (1 expired, 2 dismissed,
    // 3 closed by a call, 4 other).
    void notificationClosed(quint32 id, quint32 reason);

private slots:
    void receiveActionInvoked(uint id, const QString &actionKey);
    void receiveNotificationClosed(uint id, uint reason);

private:
    struct PendingPost {
        QString title;
        QString body;
        QString actionLabel;
        std::function<void(quint32)> posted;
    };

    void fetchCapabilities(std::function<void(bool available)> done);
    void send(const PendingPost &post);

    QDBusConnection m_bus;
    QDBusServiceWatcher m_serviceWatcher;
    // What the service said it can do, once asked; a service may be replaced, so every
    // availability check asks again.
    std::optional<QStringList> m_capabilities;
    bool m_fetchingCapabilities = false;
    QList<PendingPost> m_waiting;
};
