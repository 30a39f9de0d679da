#pragma once

#include "ssh/SSHConfigError.h"
#include "ssh/SSHConnectionProfile.h"

#include <QString>
#include <QUuid>

#include <optional>

// The working copy the SSH profile editor edits: every field of a profile as a text, switch or
// choice. It opens from the cleaned profile and turns back into a profile on demand; the
// profile it came from is never touched. The favourite flag and the connection history have
// no control: an edit carries them over from the profile that was opened, so saving an edit
// does not take a profile out of the favourites or the recent list.
struct SSHProfileEditorForm {
    QUuid id;
    QString name;
    QString groupName;
    QString tagsText;
    QString host;
    QString user;
    QString portText;
    QString identityText;
    QString jumpText;
    QString portForwardText;
    QString optionText;
    QString startupText;
    bool keepAliveEnabled = true;
    QString keepAliveIntervalText;
    QString keepAliveCountText;
    bool connectionReuseEnabled = true;
    QString connectionReusePersistText;
    bool automaticReconnectEnabled = true;
    QString automaticReconnectAttemptsText;
    QString automaticReconnectDelayText;
    bool remoteShellIntegrationEnabled = true;
    TerminalEnvironmentKind environment = TerminalEnvironmentKind::development;
    SSHSafetyConfirmationPolicy safetyPolicy = SSHSafetyConfirmationPolicy::inherit;

    // Carried through unchanged (no control shows them). A hop the jump lines still name keeps
    // its identity and the option lines an import gave it.
    QList<SSHJumpHost> jumpHosts;
    bool isFavorite = false;
    std::optional<QDateTime> lastConnectedAt;
    qint64 connectionOpenCount = 0;

    bool operator==(const SSHProfileEditorForm &) const = default;

    // The form of the cleaned profile.
    static SSHProfileEditorForm fromProfile(const SSHConnectionProfile &profile);
    // The profile the current values describe. Numbers that do not read take their fallbacks;
    // jump host and forward lines that do not read are dropped; nothing is clamped here.
    SSHConnectionProfile editedProfile() const;

    // Save is offered only while the host holds something besides blanks.
    bool canSave() const;
    // Why Save cannot take the numbers as typed: one line for each number field whose text is
    // not a whole number within its range, naming the field, what was typed and the range; or
    // nothing when each fits (an empty field takes the value its placeholder shows). A number
    // is never brought into its range behind the user's back.
    std::optional<QString> numberRefusal() const;
    // Why the edited profile cannot be written into its configuration file (a line break or
    // control character in a host, user, path or listener), or nothing.
    std::optional<SSHConfigError> refusal() const;

    // Chooses the environment; choosing production while the policy inherits makes it ask.
    void setEnvironment(TerminalEnvironmentKind kind);
    // Whether the edited profile's forward text holds something but yields no forward.
    bool forwardTextYieldsNothing() const;
};
