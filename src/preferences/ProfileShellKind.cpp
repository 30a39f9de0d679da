/*
 * Ties each shell kind to its raw text and builds the title key from that text, so changing a raw
 * value changes both the JSON form and the localization key.
 */
#include "preferences/ProfileShellKind.h"

QString rawValue(ProfileShellKind kind)
{
    switch (kind) {
    case ProfileShellKind::login: return QStringLiteral("login");
    case ProfileShellKind::zsh: return QStringLiteral("zsh");
    case ProfileShellKind::bash: return QStringLiteral("bash");
    case ProfileShellKind::fish: return QStringLiteral("fish");
    case ProfileShellKind::custom: return QStringLiteral("custom");
    }
    return {};
}

QString titleKey(ProfileShellKind kind) { return QStringLiteral("profile.shell.") + rawValue(kind); }

template <>
QList<ProfileShellKind> allCases<ProfileShellKind>()
{
    // A new kind must be added here too, or RawValueLookup::find cannot return it.
    return {ProfileShellKind::login, ProfileShellKind::zsh, ProfileShellKind::bash, ProfileShellKind::fish,
            ProfileShellKind::custom};
}
