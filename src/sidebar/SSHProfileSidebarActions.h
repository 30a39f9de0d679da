#pragma once

#include "ssh/SSHConfigError.h"
#include "ssh/SSHConnectionProfile.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class SSHConnectionStore;
class SerialQueue;
class TerminalSession;
class TerminalWorkspace;

// What the SSH profiles section does for the user, apart from drawing: connecting, the row
// menu's copy and open actions, importing the OpenSSH configuration, saving an edited profile
// and deleting one. Each action that reports something writes the section's one status line
// (`message`); nothing here asks questions (the section asks before deleting or importing).
class SSHProfileSidebarActions : public QObject
{
    Q_OBJECT

public:
    SSHProfileSidebarActions(SSHConnectionStore &store, TerminalWorkspace &workspace, QObject *parent = nullptr);

    QString message() const { return m_message; }

    // Counts a connection and opens a new ssh tab for the stored profile (selected).
    TerminalSession *connectProfile(const SSHConnectionProfile &profile);
    void toggleFavorite(const SSHConnectionProfile &profile);
    void clearRecent(const SSHConnectionProfile &profile);
    // Removes the profile and its generated configuration file.
    void deleteProfile(const SSHConnectionProfile &profile);

    void copyConfig(const SSHConnectionProfile &profile);
    // Writes the profile's configuration file, then copies the ssh command that uses it.
    void copyCommand(const SSHConnectionProfile &profile);
    // Nothing at all for a profile without forwards.
    void copyPortForwards(const SSHConnectionProfile &profile);
    void openPortForwardEntry(const QString &urlString);
    void copyPortForwardEntry(const QString &urlString);

    // Reads ~/.ssh/config with its includes and merges its hosts into the store, all off the
    // main thread; the message says it is reading meanwhile. Ignored while an import runs.
    void importDefaultConfig();
    bool isImporting() const { return m_importing; }
    // Where imports read (tests wait for it to be idle).
    static SerialQueue &importQueue();

    // Stores an edited profile and writes its configuration file. A profile holding a value
    // that cannot go into a configuration file is refused: nothing is stored or written, and
    // the reason comes back for the editor to show.
    std::optional<SSHConfigError> saveEditedProfile(const SSHConnectionProfile &profile);

signals:
    void messageChanged();
    // An action failed in a way the user should hear (the section beeps).
    void failed();

private:
    struct ImportRun;
    // Merges the hosts read into the store's list as it now stands.
    void mergeRead(const std::shared_ptr<ImportRun> &run);
    void finishImport(const std::shared_ptr<ImportRun> &run);
    void setMessage(const QString &message);
    static void copyText(const QString &text);

    QPointer<SSHConnectionStore> m_store;
    QPointer<TerminalWorkspace> m_workspace;
    QString m_message;
    bool m_importing = false;
};
