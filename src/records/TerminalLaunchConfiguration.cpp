/*
 * Holds either a local shell or an ssh connection in one variant and answers questions about it.
 * Accessors for the other kind give null, nothing or a neutral value instead of failing, so
 * callers may ask without checking the kind first.
 */
#include "records/TerminalLaunchConfiguration.h"

#include "platform/L10n.h"

TerminalLaunchConfiguration TerminalLaunchConfiguration::localShell(std::optional<QString> startDirectory,
                                                                    std::optional<TerminalProfile> profile)
{
    TerminalLaunchConfiguration configuration;
    configuration.m_value = LocalShell{std::move(startDirectory), std::move(profile)};
    return configuration;
}

TerminalLaunchConfiguration TerminalLaunchConfiguration::ssh(SSHConnectionProfile profile)
{
    TerminalLaunchConfiguration configuration;
    configuration.m_value = Ssh{std::move(profile)};
    return configuration;
}

const SSHConnectionProfile *TerminalLaunchConfiguration::sshProfile() const
{
    // The pointer refers into this object, so it must not outlive the configuration or a
    // reassignment of it.
    const Ssh *value = std::get_if<Ssh>(&m_value);
    return value ? &value->profile : nullptr;
}

std::optional<QString> TerminalLaunchConfiguration::startDirectory() const
{
    return local() ? local()->startDirectory : std::nullopt;
}

std::optional<TerminalProfile> TerminalLaunchConfiguration::profile() const
{
    return local() ? local()->profile : std::nullopt;
}

TerminalEnvironmentKind TerminalLaunchConfiguration::environmentKind() const
{
    // The `isSsh` test guards the dereference, as `sshProfile` is null for a local shell.
    return isSsh() ? sshProfile()->normalized().environment : TerminalEnvironmentKind::local;
}

SSHSafetyConfirmationPolicy TerminalLaunchConfiguration::safetyPolicy() const
{
    return isSsh() ? sshProfile()->normalized().safetyPolicy : SSHSafetyConfirmationPolicy::inherit;
}

std::optional<QString> TerminalLaunchConfiguration::sshSubtitle() const
{
    if (!isSsh())
        return std::nullopt;
    const SSHConnectionProfile profile = sshProfile()->normalized();
    // Counted after normalizing, so the number shown is that of the cleaned jump hosts.
    if (profile.jumpHosts.isEmpty())
        return profile.destination();
    return L10n::format(QStringLiteral("ssh.tab.subtitle_with_jumps"), profile.destination(),
                        profile.jumpHosts.size());
}
