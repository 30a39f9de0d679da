#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The 32-byte key of the protected-input vault. It lives in the Secret Service under a
// service of its own; only where no Secret Service exists does it live in the file
// "protected-vault.key" (0600) beside the vault, and that is logged. A key is made only
// while the vault holds no entry: a key that is missing or damaged while entries exist is
// an error, never replaced, so the entries stay and can be opened once the key is back.
// The key is cached for the process. Main thread only.
namespace TerminalShortcutVaultKey {

QString keyringService();
QString keyringAccount();
QString keyFilePath();

// The key; made when missing and `vaultEntryCount` is 0. Nothing (and why) otherwise.
std::optional<QByteArray> obtain(qsizetype vaultEntryCount, QString *error);
// Drops the cached key (the folder changed, or for tests).
void forget();
// Whether a Secret Service answers (or can be started) on the session bus.
bool secretServiceAvailable();

}  // namespace TerminalShortcutVaultKey
