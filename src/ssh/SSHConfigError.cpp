/*
 * Picks the localized message for the kind of failure and puts the detail into it.
 */
#include "ssh/SSHConfigError.h"

#include "platform/L10n.h"

QString SSHConfigError::localizedDescription() const
{
    switch (kind) {
    case Kind::fileSystem:
        return L10n::format(QStringLiteral("ssh.error.config_write_failed"), detail);
    case Kind::controlSocketDirectoryNotOwned:
        return L10n::format(QStringLiteral("ssh.error.control_socket_not_owned"), detail);
    case Kind::unsafeValue:
        return L10n::format(QStringLiteral("ssh.error.unsafe_config_value"), detail);
    }
    // Reached only by a value outside the enumeration.
    return detail;
}
