#pragma once

#include <QString>

// The application's one path to the user's keyring for short UTF-8 texts (AI provider keys,
// automation access tokens, protected input of earlier releases): one item per service and
// account. Synchronous, never throws, logs nothing; callers see only the text or a truth
// value. Safe from any thread; each call blocks its thread until the keyring answers.
//
//   TidewellKeychain::save("  sk-123\n", "ai-provider/openAI/api-key", service)  -> true
//   TidewellKeychain::read("ai-provider/openAI/api-key", service)                -> "sk-123"
//
// Values are trimmed of white space and line breaks at both ends before they are stored.
namespace TidewellKeychain {

// The fixed service under which earlier releases kept AI keys and protected input. Its items
// are only read and deleted by the application, never written, except by tests.
QString legacyCredentialService();

// The stored text; "" when there is no item, it holds no data, its data is not valid UTF-8,
// or the keyring cannot be reached. `failure`, when given, gets why the keyring could not be
// asked (and stays untouched when it answered, item or not).
QString read(const QString &account, const QString &service, QString *failure = nullptr);

// Stores the trimmed value and reports whether the item now reads back as exactly that text.
// The keyring replaces an item in place, so a failed save leaves the previous value as it
// was; nothing is deleted before the new value is stored. A value that is blank once trimmed
// deletes the item, and the legacy item of the same account as well (so a cleared key
// cannot come back from the legacy service), and reports true.
bool save(const QString &value, const QString &account, const QString &service);

// Deletes the item; a missing item is no error.
void deleteItem(const QString &account, const QString &service);

QString readLegacyCredential(const QString &account);
bool saveLegacyCredential(const QString &value, const QString &account);
void deleteLegacyCredential(const QString &account);

// Test support for every subsystem: while installed, the operations above work on a
// process-wide in-memory dictionary instead of the keyring (same trimming; saves succeed).
// Installing starts with an empty dictionary; uninstalling drops it.
void installInMemoryStore();
void uninstallInMemoryStore();

}  // namespace TidewellKeychain
