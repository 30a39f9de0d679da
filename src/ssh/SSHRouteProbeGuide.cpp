/*
 * Builds the localized text of a guide from its command list, in list order.
 */
#include "ssh/SSHRouteProbeGuide.h"

#include "platform/L10n.h"

#include <QStringList>

std::optional<QString> SSHRouteProbeGuide::message() const
{
    // Without this check an empty list would still give the title line.
    if (commands.isEmpty())
        return std::nullopt;
    QStringList lines{L10n::string(QStringLiteral("ssh.route_probe.title"))};
    for (qsizetype index = 0; index < commands.size(); ++index) {
        const SSHRouteProbeCommand &command = commands.at(index);
        // Numbering starts at 1: index 0 is passed as 1.
        lines.append(L10n::format(QStringLiteral("ssh.route_probe.command"), index + 1, command.title, command.command));
    }
    return lines.join(QLatin1Char('\n'));
}
