#include "session/TerminalContextExecutionError.h"

#include "preferences/L10n.h"

QString TerminalContextExecutionError::localizedDescription() const
{
    switch (kind) {
    case Kind::directoryUnavailable:
        return L10n::format(QStringLiteral("learned_command.error.directory_unavailable"), text);
    case Kind::localProfileUnavailable:
        return L10n::format(QStringLiteral("learned_command.error.local_profile_unavailable"), text);
    case Kind::sshProfileUnavailable:
        break;
    }
    return L10n::format(QStringLiteral("learned_command.error.ssh_profile_unavailable"), text);
}
