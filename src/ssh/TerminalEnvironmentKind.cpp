/*
 * Maps each environment kind to its raw value and builds the localization keys from that value, so
 * changing a raw value also changes the keys that localizedName and shortName look up.
 */
#include "ssh/TerminalEnvironmentKind.h"

#include "platform/L10n.h"

QString rawValue(TerminalEnvironmentKind kind)
{
    switch (kind) {
    case TerminalEnvironmentKind::local: return QStringLiteral("local");
    case TerminalEnvironmentKind::development: return QStringLiteral("development");
    case TerminalEnvironmentKind::staging: return QStringLiteral("staging");
    case TerminalEnvironmentKind::production: return QStringLiteral("production");
    }
    // Reached only by a value outside the enumerators, such as one cast from a number.
    return {};
}

QString localizedName(TerminalEnvironmentKind kind)
{
    const QString key = QStringLiteral("environment.") + rawValue(kind) + QStringLiteral(".name");
    return L10n::string(key);
}

QString shortName(TerminalEnvironmentKind kind)
{
    const QString key = QStringLiteral("environment.") + rawValue(kind) + QStringLiteral(".short");
    return L10n::string(key);
}

template <>
QList<TerminalEnvironmentKind> allCases<TerminalEnvironmentKind>()
{
    // Written by hand in the order of declaration: a new kind must be added here too.
    return {TerminalEnvironmentKind::local, TerminalEnvironmentKind::development, TerminalEnvironmentKind::staging,
            TerminalEnvironmentKind::production};
}
