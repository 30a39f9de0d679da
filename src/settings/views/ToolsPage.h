#pragma once

#include "settings/views/SettingsPage.h"

class QPushButton;
class SymbolLabel;

// The tools page: the command-line and MCP client (whether it is installed, where, a button
// that installs it and ready-to-copy examples), what programs that drive Tidewell from outside
// may do: whether paired clients may send writing requests, pairing and revoking the built-in
// client's token, where the tool folder and its access audit log lie, and whether scripts on
// the session bus may type into tabs.
class ToolsPage : public SettingsPage
{
    Q_OBJECT

public:
    explicit ToolsPage(TerminalPreferences &preferences, QWidget *parent = nullptr);

    bool isClientPaired() const { return m_isClientPaired; }
    // The outcome of the last pair or revoke; empty before the first.
    QString accessMessage() const { return m_accessMessage; }
    // The outcome of the last install or copy of the client's path; empty before the first.
    QString cliInstallMessage() const { return m_cliInstallMessage; }

protected:
    // The client can be installed or removed outside the app: the page reads its state each
    // time it comes into view and each time its window comes forward.
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void pairClient();
    void revokeClient();
    void refreshAccess();
    void installClient();
    void copyClientPath();
    // Whether the client is installed is read afresh each time.
    void refreshInstall();
    void addSubheading(const QString &key, int spaceAbove);

    // Read from the keyring once, when the page is made; afterwards only its own buttons
    // change it.
    bool m_isClientPaired = false;
    QString m_accessMessage;
    SymbolLabel *m_pairingState;
    QPushButton *m_pair;
    QPushButton *m_revoke;
    SettingsLabel *m_message;
    QString m_cliInstallMessage;
    SymbolLabel *m_installState;
    SettingsLabel *m_installMessage;
};
