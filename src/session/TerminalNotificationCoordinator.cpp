/*
 * Turns attention events from tabs into unread badges and desktop notifications, and turns clicks
 * on those back into tab selections. An event is weighed by the policy together with the current
 * settings, then ignored, badged or posted; posting may first have to look for the service, and
 * the cooldown is checked last. Two tables carry state between calls: the time of the last
 * delivery per tab and cooldown key, and the tab behind each posted notification. A workspace and
 * its preferences must be attached before events have an effect.
 */
#include "session/TerminalNotificationCoordinator.h"

#include "platform/DesktopNotifications.h"
#include "platform/L10n.h"
#include "preferences/TerminalPreferences.h"
#include "session/TerminalNotificationPayloadBuilder.h"
#include "session/TerminalNotificationPolicy.h"
#include "session/TerminalWorkspace.h"

#include <QCoreApplication>
#include <QGuiApplication>

namespace {

// Notifications the service never reports closed must not pile up.
constexpr qsizetype maximumRememberedNotifications = 256;

}  // namespace

// Without a given notifier it creates one as its own child, which is destroyed with it. The
// activity probe answers false while there is no application object.
TerminalNotificationCoordinator::TerminalNotificationCoordinator(DesktopNotifications *notifications, QObject *parent)
    : QObject(parent)
    , m_notifications(notifications ? notifications : new DesktopNotifications(QDBusConnection::sessionBus(), this))
    , m_applicationIsActive([] { return qGuiApp && QGuiApplication::applicationState() == Qt::ApplicationActive; })
    , m_now([] { return std::chrono::steady_clock::now(); })
{
    // Fills the label and image before the service has answered, so the getters have content from
    // the start.
    setAuthorizationStatus(AuthorizationStatus::unknown);
    connect(m_notifications, &DesktopNotifications::actionInvoked, this, &TerminalNotificationCoordinator::activate);
    // The entry goes when the notification closes, so a click has to be reported before the
    // closing to find its tab.
    connect(m_notifications, &DesktopNotifications::notificationClosed, this,
            [this](quint32 id, quint32) { m_postedTabs.remove(id); });
    connect(m_notifications, &DesktopNotifications::serviceChanged, this,
            &TerminalNotificationCoordinator::refreshAuthorizationStatus);
    refreshAuthorizationStatus();
}

TerminalNotificationCoordinator::~TerminalNotificationCoordinator() = default;

TerminalNotificationCoordinator &TerminalNotificationCoordinator::shared()
{
    // The application object becomes the parent and deletes the instance, so it must exist at the
    // first call, and the reference must not be used after it is gone.
    static TerminalNotificationCoordinator *instance = new TerminalNotificationCoordinator(nullptr, qApp);
    return *instance;
}

// Sets label, image and request flag together before the one signal, so its receivers see a
// matching set. The signal is sent even when the status is the same as before.
void TerminalNotificationCoordinator::setAuthorizationStatus(AuthorizationStatus status)
{
    switch (status) {
    case AuthorizationStatus::authorized:
        m_authorizationStatusLabel = L10n::string(QStringLiteral("notifications.permission.allowed"));
        // `isAuthorized` compares with this exact name, so both places must change together.
        m_authorizationStatusSystemImage = QStringLiteral("checkmark.circle.fill");
        m_canRequestAuthorization = false;
        break;
    case AuthorizationStatus::notDetermined:
        m_authorizationStatusLabel = L10n::string(QStringLiteral("notifications.permission.not_determined"));
        m_authorizationStatusSystemImage = QStringLiteral("exclamationmark.circle");
        m_canRequestAuthorization = true;
        break;
    case AuthorizationStatus::denied:
        m_authorizationStatusLabel = L10n::string(QStringLiteral("notifications.permission.denied"));
        m_authorizationStatusSystemImage = QStringLiteral("xmark.circle.fill");
        m_canRequestAuthorization = false;
        break;
    case AuthorizationStatus::unknown:
        m_authorizationStatusLabel = L10n::string(QStringLiteral("notifications.permission.unknown"));
        m_authorizationStatusSystemImage = QStringLiteral("questionmark.circle");
        m_canRequestAuthorization = true;
        break;
    }
    emit authorizationStatusChanged();
}

void TerminalNotificationCoordinator::refreshAuthorizationStatus()
{
    // The answer may arrive after the coordinator is destroyed; the guarded pointer then turns the
    // callback into a no-op.
    QPointer<TerminalNotificationCoordinator> self(this);
    m_notifications->checkAvailability([self](bool available) {
        if (self)
            self->setAuthorizationStatus(available ? AuthorizationStatus::authorized : AuthorizationStatus::unknown);
    });
}

void TerminalNotificationCoordinator::attach(TerminalWorkspace *workspace, TerminalPreferences *preferences)
{
    m_workspace = workspace;
    m_preferences = preferences;
    // Without this, selection changes in a previously attached workspace would keep calling the
    // coordinator. On the first attach the connection is empty and the call does nothing.
    disconnect(m_selectionConnection);
    if (workspace) {
        workspace->setAttentionReporter(this);
        m_selectionConnection = connect(workspace, &TerminalWorkspace::selectedIDChanged, this,
                                        &TerminalNotificationCoordinator::clearBadgeOfSelectedTab);
        // The signal tells only of later changes, so the tab selected now is cleared directly.
        // `m_workspace` must already be set, as the method reads it.
        clearBadgeOfSelectedTab();
    }
    refreshAuthorizationStatus();
}

void TerminalNotificationCoordinator::clearBadgeOfSelectedTab()
{
    if (!m_workspace || !m_workspace->selectedID())
        return;
    for (TerminalSession *tab : m_workspace->tabs()) {
        if (tab->id() == *m_workspace->selectedID()) {
            tab->clearUnreadAttention();
            return;
        }
    }
}

void TerminalNotificationCoordinator::reportAttention(TerminalSession &session, const TerminalAttentionEventKind &event)
{
    const QPointer<TerminalWorkspace> workspace = m_workspace;
    const QPointer<TerminalPreferences> preferences = m_preferences;
    // Before `attach`, or once either object is destroyed, the event is dropped without even a
    // badge.
    if (!workspace || !preferences)
        return;
    // Settings are read anew for each event, so a change applies from the next event on. The
    // policy sees only this input and decides; the code below just carries out its decision.
    TerminalNotificationPolicyInput input;
    input.event = event;
    input.appIsActive = m_applicationIsActive();
    // False when no tab is selected, since an empty selection equals no ID.
    input.tabIsSelected = workspace->selectedID() == session.id();
    input.notificationsEnabled = preferences->notificationsEnabled();
    input.showInactiveTabBadges = preferences->showInactiveTabNotificationBadges();
    input.notifyBells = preferences->notifyTerminalBell();
    input.notifyCommandFailures = preferences->notifyCommandFailures();
    input.notifyLongCommandCompletion = preferences->notifyLongCommandCompletion();
    input.notifyProcessExits = preferences->notifyProcessExits();
    input.longCommandThresholdSeconds = preferences->longCommandNotificationThresholdSeconds();
    input.failureMinimumDurationSeconds = preferences->failureNotificationMinimumDurationSeconds();

    const TerminalNotificationDelivery delivery = TerminalNotificationPolicy::delivery(input);
    switch (delivery.kind) {
    case TerminalNotificationDelivery::Kind::none:
        return;
    case TerminalNotificationDelivery::Kind::tabBadge:
        session.markUnreadAttention();
        return;
    case TerminalNotificationDelivery::Kind::systemNotification:
        // The badge stays even when the notification is then held back.
        if (delivery.markTabBadge)
            session.markUnreadAttention();
        post(session, event, *preferences);
        return;
    }
}

bool TerminalNotificationCoordinator::isAuthorized() const
{
    // The status itself is not stored, so it is read back from what `setAuthorizationStatus` left.
    // The flag alone is not enough, because it is false for denied as well.
    return !m_canRequestAuthorization && m_authorizationStatusSystemImage == QLatin1String("checkmark.circle.fill");
}

void TerminalNotificationCoordinator::post(TerminalSession &session, const TerminalAttentionEventKind &event,
                                           TerminalPreferences &preferences)
{
    if (isAuthorized()) {
        deliver(session, event, preferences);
        return;
    }
    // The callback may run after this call has returned, so the objects are held by guarded
    // pointers and the event is copied.
    QPointer<TerminalNotificationCoordinator> self(this);
    QPointer<TerminalSession> tab(&session);
    QPointer<TerminalPreferences> settings(&preferences);
    m_notifications->checkAvailability([self, tab, settings, event](bool available) {
        if (!self)
            return;
        self->setAuthorizationStatus(available ? AuthorizationStatus::authorized : AuthorizationStatus::unknown);
        // When no service answers, the event's notification is dropped, not queued for later.
        if (available && tab && settings)
            self->deliver(*tab, event, *settings);
    });
}

void TerminalNotificationCoordinator::deliver(TerminalSession &session, const TerminalAttentionEventKind &event,
                                              TerminalPreferences &preferences)
{
    const TerminalNotificationPayload payload = TerminalNotificationPayloadBuilder::payload(
        event, session.tabTitle(), preferences.includeCommandInNotifications());
    const QString tabID = session.id().toString(QUuid::WithoutBraces).toUpper();
    // Tab and cooldown key together form the key, so one tab never holds back another, nor one
    // kind of event another with a different cooldown key.
    const QString deliveryKey = tabID + QLatin1Char(':') + payload.cooldownKey;
    // Read once, so that the cooldown check, the stored time and the pruning share one moment.
    const auto now = m_now();
    const auto seconds = [&](std::chrono::steady_clock::time_point then) {
        return std::chrono::duration<double>(now - then).count();
    };

    // Held-back notifications are not recorded: the cooldown runs from the last one shown.
    if (const auto last = m_lastDeliveryDates.constFind(deliveryKey); last != m_lastDeliveryDates.cend()) {
        // With a cooldown of 30 seconds, a repeat after 12 is held back, while one after exactly
        // 30 goes through. A cooldown of 0 holds nothing back.
        if (preferences.notificationCooldownSeconds() > seconds(*last))
            return;
    }
    // Recorded before the service answers, so an attempt that yields no notification starts the
    // cooldown too.
    m_lastDeliveryDates.insert(deliveryKey, now);
    // Entries still within the cooldown survive, so the table can grow past the threshold when
    // many keys are active.
    if (m_lastDeliveryDates.size() >= deliveryKeyPruneThreshold) {
        const double cooldown = preferences.notificationCooldownSeconds();
        m_lastDeliveryDates.removeIf(
            [&](QHash<QString, std::chrono::steady_clock::time_point>::iterator entry) {
                // Drops entries whose age has reached the cooldown, the same boundary at which the
                // check above lets a repeat through. Removing them therefore changes no decision
                // while the setting stays the same.
                return !(seconds(entry.value()) < cooldown);
            });
    }

    QPointer<TerminalNotificationCoordinator> self(this);
    // The callback keeps the tab's ID and not the session, because the tab may be closed while its
    // notification is still shown.
    const QUuid id = session.id();
    m_notifications->notify(payload.title, payload.body, L10n::string(QStringLiteral("notification.action.show_tab")),
                            [self, id](quint32 notificationID) {
                                // An ID of 0 is treated as nothing posted and is not remembered.
                                if (!self || notificationID == 0)
                                    return;
                                // The hash has no order, so the entry that makes room is an
                                // arbitrary one, not the oldest. A click on that notification then
                                // selects nothing.
                                if (self->m_postedTabs.size() >= maximumRememberedNotifications)
                                    self->m_postedTabs.erase(self->m_postedTabs.begin());
                                self->m_postedTabs.insert(notificationID, id);
                            });
}

void TerminalNotificationCoordinator::activate(quint32 notificationID, const QString &actionKey)
{
    if (actionKey != DesktopNotifications::defaultAction)
        return;
    const auto posted = m_postedTabs.constFind(notificationID);
    if (posted == m_postedTabs.cend() || !m_workspace)
        return;
    // Copied out of the table, because selecting the tab runs other code that may change the table
    // and invalidate the iterator.
    const QUuid tabID = *posted;
    for (TerminalSession *tab : m_workspace->tabs()) {
        if (tab->id() == tabID) {
            // Selection comes before the signal, so its receivers already find the tab selected.
            // The loop ends right after, as the tab list may have changed meanwhile; if the tab
            // was closed, nothing matches and the click has no effect.
            m_workspace->select(tab);
            emit tabActivated(tabID);
            return;
        }
    }
}
