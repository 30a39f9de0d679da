#pragma once

#include "preferences/TerminalProfile.h"
#include "ssh/SSHConnectionProfile.h"

#include <QString>

#include <optional>
#include <variant>

// What a tab runs: a local shell (optionally in a start directory and shaped by a local
// profile) or an ssh connection to a saved SSH profile. A plain value, never stored.
class TerminalLaunchConfiguration
{
public:
    struct LocalShell {
        std::optional<QString> startDirectory;
        std::optional<TerminalProfile> profile;
        bool operator==(const LocalShell &) const = default;
    };
    struct Ssh {
        SSHConnectionProfile profile;
        bool operator==(const Ssh &) const = default;
    };

    // A plain local shell: no start directory, no profile.
    TerminalLaunchConfiguration() = default;
    static TerminalLaunchConfiguration localShell(std::optional<QString> startDirectory = std::nullopt,
                                                  std::optional<TerminalProfile> profile = std::nullopt);
    static TerminalLaunchConfiguration ssh(SSHConnectionProfile profile);

    bool isSsh() const { return std::holds_alternative<Ssh>(m_value); }
    // The local shell's values, or null for an ssh launch.
    const LocalShell *local() const { return std::get_if<LocalShell>(&m_value); }
    // The SSH profile as given, or null for a local launch.
    const SSHConnectionProfile *sshProfile() const;

    std::optional<QString> startDirectory() const;
    std::optional<TerminalProfile> profile() const;
    // Taken from the cleaned SSH profile; a local shell is `local` and `inherit`.
    TerminalEnvironmentKind environmentKind() const;
    SSHSafetyConfirmationPolicy safetyPolicy() const;
    // For an ssh launch, the destination, or the jump-host form when the profile has jump
    // hosts; nothing for a local shell.
    std::optional<QString> sshSubtitle() const;

    bool operator==(const TerminalLaunchConfiguration &) const = default;

private:
    std::variant<LocalShell, Ssh> m_value;
};
