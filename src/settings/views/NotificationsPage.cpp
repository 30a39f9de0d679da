/*
 * Builds the notification settings and keeps their upper part in step with the notification
 * service. The toggles and sliders are handed the preferences and a property each, while the
 * status line and the request button depend on the coordinator. refresh() joins the two sources:
 * it runs once at the end of construction, when the authorization status changes and when the
 * master switch is flipped.
 */
#include "settings/views/NotificationsPage.h"

#include "platform/Icons.h"
#include "platform/L10n.h"
#include "preferences/TerminalPreferences.h"
#include "session/TerminalNotificationCoordinator.h"
#include "settings/views/SettingsToggle.h"
#include "settings/views/SliderRow.h"
#include "settings/views/SymbolLabel.h"

#include <QHBoxLayout>
#include <QPushButton>

using Property = TerminalPreferences::Property;

NotificationsPage::NotificationsPage(TerminalPreferences &preferences, TerminalNotificationCoordinator &coordinator,
                                     QWidget *parent)
    : SettingsPage(preferences, 12, parent)
    , m_coordinator(coordinator)
    , m_status(new SymbolLabel(QString(), QString(), TextStyle::caption, preferences, SettingsLabel::Tone::secondary,
                               QFont::Medium))
    , m_permissionButtons(new QWidget)
    , m_request(new QPushButton(Icons::icon(QStringLiteral("bell.badge")),
                                L10n::string(QStringLiteral("settings.notifications.request_permission"))))
{
    // Adds a toggle to the page and returns it, so that a caller may keep the pointer; here only
    // the badges toggle is kept, for refresh() to enable and disable.
    const auto toggle = [&](const char *key, Property property) {
        return add(new SettingsToggle(L10n::string(QString::fromLatin1(key)), preferences, property));
    };
    // The values are already in seconds, hence the factor 1: a value of 10 reads "10s".
    const auto seconds = [&](const char *key, Property property, double minimum, double maximum) {
        add(new SliderRow(L10n::string(QString::fromLatin1(key)), preferences, property, minimum, maximum,
                          QStringLiteral("%.0fs"), 1));
    };

    auto *header = new QHBoxLayout;
    header->addWidget(new SettingsLabel(L10n::string(QStringLiteral("settings.notifications")), TextStyle::headline, preferences));
    header->addStretch(1);
    header->addWidget(m_status);
    column()->addLayout(header);
    addHelp(QStringLiteral("settings.notifications.summary"));
    toggle(L10n::key("settings.notifications.enabled"), Property::notificationsEnabled);
    m_badges = toggle(L10n::key("settings.notifications.inactive_tab_badges"), Property::showInactiveTabNotificationBadges);

    // The button sits in a container of its own, so the master switch can disable the container
    // while the authorization status governs the button.
    auto *buttons = new QHBoxLayout(m_permissionButtons);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(10);
    // Inside a dialog a push button is an auto-default one, which Enter could press; this turns
    // that off.
    m_request->setAutoDefault(false);
    buttons->addWidget(m_request);
    buttons->addStretch(1);
    add(m_permissionButtons);
    addHelp(QStringLiteral("settings.notifications.system_settings_linux"));

    addDivider(2);
    addHeading(QStringLiteral("settings.notifications.events"));
    toggle(L10n::key("settings.notifications.terminal_bell"), Property::notifyTerminalBell);
    toggle(L10n::key("settings.notifications.command_failures"), Property::notifyCommandFailures);
    toggle(L10n::key("settings.notifications.long_command_completion"), Property::notifyLongCommandCompletion);
    toggle(L10n::key("settings.notifications.process_exits"), Property::notifyProcessExits);
    addDivider(2);
    addHeading(QStringLiteral("settings.notifications.fatigue_controls"));
    seconds(L10n::key("settings.notifications.long_command_threshold"), Property::longCommandNotificationThresholdSeconds, 10, 180);
    // This limit and the cooldown may go down to 0, unlike the long command threshold, whose
    // slider stops at 10 seconds.
    seconds(L10n::key("settings.notifications.failure_min_duration"), Property::failureNotificationMinimumDurationSeconds, 0, 60);
    seconds(L10n::key("settings.notifications.cooldown"), Property::notificationCooldownSeconds, 0, 120);
    toggle(L10n::key("settings.notifications.include_command"), Property::includeCommandInNotifications);
    addHelp(QStringLiteral("settings.notifications.privacy_note"));

    // The click only passes the request on. The page changes when the coordinator signals a new
    // status, so a late answer is handled like a quick one.
    connect(m_request, &QPushButton::clicked, &m_coordinator, &TerminalNotificationCoordinator::requestAuthorization);
    connect(&m_coordinator, &TerminalNotificationCoordinator::authorizationStatusChanged, this, &NotificationsPage::refresh);
    connect(&preferences, &TerminalPreferences::notificationsEnabledChanged, this, &NotificationsPage::refresh);
    // The first refresh must come after m_badges is assigned, since the initializer list does not
    // set it and refresh() uses it.
    refresh();
}

SettingsLabel *NotificationsPage::addHeading(const QString &key)
{
    return add(new SettingsLabel(L10n::string(key), TextStyle::subheadline, preferences(), SettingsLabel::Tone::primary,
                                 QFont::DemiBold));
}

// Reads everything again instead of taking arguments, so both signals can share it. It leaves the
// event toggles and the limits alone, whatever the master switch says.
void NotificationsPage::refresh()
{
    const bool canRequest = m_coordinator.canRequestAuthorization();
    // The accent tone stands for a state in which nothing can be requested, the secondary tone for
    // one in which a request is still possible.
    m_status->set(m_coordinator.authorizationStatusSystemImage(), m_coordinator.authorizationStatusLabel(),
                  canRequest ? SettingsLabel::Tone::secondary : SettingsLabel::Tone::accent);
    const bool enabled = preferences().notificationsEnabled();
    m_badges->setEnabled(enabled);
    m_permissionButtons->setEnabled(enabled);
    // Enabling the button is not enough for it to take clicks: while its container is disabled it
    // stays disabled too, and it comes back when the container is enabled.
    m_request->setEnabled(canRequest);
}
