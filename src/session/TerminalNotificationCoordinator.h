#pragma once

#include "session/TerminalAttentionReporting.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <chrono>
#include <functional>

class DesktopNotifications;
class TerminalPreferences;
class TerminalSession;
class TerminalWorkspace;

// The application's one receiver of the tabs' attention events: it weighs each event with
// the notification policy, marks tabs with the unread badge, and posts desktop notifications
// through the session bus's notification service, holding back a repeat of the same kind
// from the same tab within the cooldown. A click on a notification selects its tab. It also
// publishes whether a notification service is there, for the settings window.
class TerminalNotificationCoordinator : public QObject, public TerminalAttentionReporting
{
    Q_OBJECT
    Q_INTERFACES(TerminalAttentionReporting)

public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // The permission states as the settings window shows them. Desktops have no per-program
    // permission: notifications are allowed when a notification service answers.
    enum class AuthorizationStatus { unknown, notDetermined, denied, authorized };

    // Past this many remembered delivery keys, those older than the cooldown are dropped.
    static constexpr qsizetype deliveryKeyPruneThreshold = 65;

    // Uses `notifications` when given (it must outlive the coordinator), else its own
    // connection to the session bus.
    explicit TerminalNotificationCoordinator(DesktopNotifications *notifications = nullptr, QObject *parent = nullptr);
    ~TerminalNotificationCoordinator() override;

    // The one instance of the application, made on first use and ended with it.
    static TerminalNotificationCoordinator &shared();

    QString authorizationStatusLabel() const { return m_authorizationStatusLabel; }
    QString authorizationStatusSystemImage() const { return m_authorizationStatusSystemImage; }
    bool canRequestAuthorization() const { return m_canRequestAuthorization; }

    // Becomes the workspace's attention reporter, clears the badge of whichever tab gets
    // selected (the current one at once), and checks for a notification service. Both are
    // held weakly; attaching again replaces them and keeps the cooldowns.
    void attach(TerminalWorkspace *workspace, TerminalPreferences *preferences);
    void reportAttention(TerminalSession &session, const TerminalAttentionEventKind &event) override;
    // Checks again whether a notification service answers, and publishes the outcome.
    void refreshAuthorizationStatus();
    // There is nothing to ask the user: asking means looking for the service again (the
    // bus starts one that is installed but not running).
    void requestAuthorization() { refreshAuthorizationStatus(); }

    // For tests: whether the application counts as active, and the clock of the cooldowns.
    void setApplicationActiveProbe(std::function<bool()> probe) { m_applicationIsActive = std::move(probe); }
    void setClock(Clock clock) { m_now = std::move(clock); }
    qsizetype deliveryKeyCount() const { return m_lastDeliveryDates.size(); }

signals:
    void authorizationStatusChanged();
    // The user clicked the notification of this tab, which is selected now; the main window
    // brings itself to the front.
    void tabActivated(const QUuid &tabID);

private:
    void setAuthorizationStatus(AuthorizationStatus status);
    // Posts when the service is known to be there; otherwise looks for it first, since it may
    // have started after the last look.
    void post(TerminalSession &session, const TerminalAttentionEventKind &event, TerminalPreferences &preferences);
    void deliver(TerminalSession &session, const TerminalAttentionEventKind &event, TerminalPreferences &preferences);
    bool isAuthorized() const;
    void clearBadgeOfSelectedTab();
    void activate(quint32 notificationID, const QString &actionKey);

    DesktopNotifications *m_notifications = nullptr;
    QString m_authorizationStatusLabel;
    QString m_authorizationStatusSystemImage;
    bool m_canRequestAuthorization = true;
    QPointer<TerminalWorkspace> m_workspace;
    QPointer<TerminalPreferences> m_preferences;
    QMetaObject::Connection m_selectionConnection;
    QHash<QString, std::chrono::steady_clock::time_point> m_lastDeliveryDates;
    // The tab of each notification still on screen, by the service's id for it.
    QHash<quint32, QUuid> m_postedTabs;
    std::function<bool()> m_applicationIsActive;
    Clock m_now;
};
