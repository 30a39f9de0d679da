#pragma once

#include "preferences/TerminalProfile.h"

#include <QByteArray>
#include <QMap>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <optional>

// The environment a tab's process starts with: the application's own, with the terminal's
// identity, a language, the private shell cache and, for a zsh, the integration wrappers.
namespace TerminalLaunchEnvironment {

using Environment = QMap<QString, QString>;

// Built on `inherited` (the application's environment). Without a shell path (an ssh tab)
// nothing shell-specific is added. Integration state inherited from one of our own tabs (the
// application started from inside itself) is dropped, so it cannot leak into the new tab.
Environment build(const QProcessEnvironment &inherited, const std::optional<QString> &shellPath,
                  const QByteArray &nonce);

// The profile's variables (overriding any set before), then its prompt style and custom
// prompt for the startup files. `profile` is already normalized.
void applyProfile(const std::optional<TerminalProfile> &profile, Environment &environment);

// "NAME=value" entries ordered by name.
QStringList list(const Environment &environment);

}  // namespace TerminalLaunchEnvironment
