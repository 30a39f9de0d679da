#pragma once

#include "shortcuts/TerminalShortcut.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// Protected shortcut input (typed while the terminal did not echo: passwords) sealed with
// AES-256-GCM in "protected-vault.json" beside the shortcuts file, one entry per vault
// account, under the key of TerminalShortcutVaultKey. Only accounts in the
// "terminal-shortcut/" namespace are read or written. No operation throws; failures are
// logged in one line that never holds a secret ("Tidewell protected shortcut load failed:
// ..."). A failed read never removes anything, and a vault file that cannot be read is never
// written over. Synchronous; main thread only.
namespace TerminalShortcutProtectedVault {

QString filePath();
bool isVaultAccount(const QString &account);

// What a read found: the bytes, nothing (no entry), or a failure and why.
struct Lookup {
    std::optional<QByteArray> bytes;
    bool failed = false;
    QString error;
};

Lookup readBytes(const QString &account);
// Seals the bytes under the account (empty bytes remove its entry); false when it failed.
bool writeBytes(const QByteArray &bytes, const QString &account);
void removeEntry(const QString &account);

// What to type for a step during a playback: an ordinary step's bytes; a protected step's
// bytes from memory, the playback's cache, the vault, or a keychain item of earlier releases
// (copied into the vault). `error` says why nothing could be had.
struct Resolution {
    std::optional<QByteArray> bytes;
    QString error;
};
Resolution resolveProtectedBytes(const TerminalShortcut &shortcut, const TerminalShortcutEvent &event,
                                 QHash<QString, QByteArray> &cache);

// The accounts of every protected step, in list and step order (repeats kept).
QStringList protectedInputAccounts(const QList<TerminalShortcut> &shortcuts);
// Removes the vault entries and legacy keychain items of the shortcut's protected steps.
void deleteProtectedInputs(const TerminalShortcut &shortcut);
// Removes those of accounts that `previous` has and `next` no longer has.
void deleteRemovedProtectedInputs(const QList<TerminalShortcut> &previous, const QList<TerminalShortcut> &next);
// Removes every entry whose account is not in `referenced`.
void sweepUnreferenced(const QSet<QString> &referenced);

// The JSON editor's password panel. Storing writes the text's UTF-8 bytes (a CR added when
// asked); an empty text clears the input. False for an account outside the namespace.
bool storeProtectedText(const QString &text, const QString &account, bool appendReturn);
void deleteStoredInput(const QString &account);
// The vault has an entry for the account, or a legacy keychain item holds text for it.
bool hasStoredInput(const QString &account);

}  // namespace TerminalShortcutProtectedVault
