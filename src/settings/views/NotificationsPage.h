#pragma once

#include "settings/views/SettingsPage.h"

class QPushButton;
class SettingsToggle;
class SymbolLabel;
class TerminalNotificationCoordinator;

// The notifications page: the master switch, tab badges, whether the desktop's notification
// service is there (Linux has no per-application permission; the page says where the
// desktop's own notification settings are instead of opening them), which events notify,
// the limits that keep notifications from piling up, and whether they show the command.
class NotificationsPage : public SettingsPage
{
    Q_OBJECT

public:
    NotificationsPage(TerminalPreferences &preferences, TerminalNotificationCoordinator &coordinator,
                      QWidget *parent = nullptr);

    SymbolLabel *permissionStatus() const { return m_status; }
    QPushButton *requestPermissionButton() const { return m_request; }
    SettingsToggle *badgesToggle() const { return m_badges; }

private:
    void refresh();
    SettingsLabel *addHeading(const QString &key);

    TerminalNotificationCoordinator &m_coordinator;
    SymbolLabel *m_status;
    SettingsToggle *m_badges;
    QWidget *m_permissionButtons;
    QPushButton *m_request;
};
