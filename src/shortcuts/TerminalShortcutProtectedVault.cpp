/*
 * Keeps protected input as sealed base64 text in one JSON file, which is read afresh for each
 * operation; nothing is held in memory between calls except the cache a playback passes in.
 * Changes go through update, which loads the whole vault, edits it and writes it back, so a load
 * that fails ends the operation before anything is written. Reading goes the other way: find the
 * entry, decode it, obtain the key, open the box. Playback enters at resolveProtectedBytes, the
 * store's save at writeBytes and sweepUnreferenced, and both sides must name an account in the
 * same way.
 */
#include "shortcuts/TerminalShortcutProtectedVault.h"

#include "intelligence/StoreFile.h"
#include "platform/AtomicFile.h"
#include "platform/Log.h"
#include "platform/TidewellKeychain.h"
#include "shortcuts/TerminalShortcutStore.h"
#include "shortcuts/TerminalShortcutVaultCipher.h"
#include "shortcuts/TerminalShortcutVaultKey.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>

namespace TerminalShortcutProtectedVault {
namespace {

const QString product = QStringLiteral("Tidewell");
const QString subject = QStringLiteral("protected shortcut");

// The vault file's content.
struct Payload {
    // Account to base64 text of the sealed box; the bytes stay sealed while the payload is loaded.
    QHash<QString, QString> entries;
    // Carried through from the file to the next save, so editing entries does not change it.
    qint64 version = 1;
};

std::optional<Payload> loadPayload(QString *error)
{
    const StoredFileContents contents = StoredFileContents::read(filePath(), StoreFile::maximumFileBytes);
    // A missing file counts as an empty vault, which lets the first write create it.
    if (!contents.exists)
        return Payload{};
    if (!contents.error.isEmpty()) {
        *error = QStringLiteral("%1 cannot be read: %2; it is left as it is").arg(filePath(), contents.error);
        return std::nullopt;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(contents.bytes, &parseError);
    const QJsonObject object = document.object();
    const QJsonValue entries = object.value(QStringLiteral("entries"));
    const QJsonValue version = object.value(QStringLiteral("version"));
    // The two defaults differ, so they agree only when the number is a whole one: 2 gives 2 and 2
    // and is accepted, 1.5 gives 0 and 1 and is refused.
    if (parseError.error != QJsonParseError::NoError || !document.isObject() || !entries.isObject()
        || !version.isDouble() || version.toInteger(0) != version.toInteger(1)) {
        *error = QStringLiteral("%1 is not a vault file (it needs \"entries\" and \"version\"); it is left as it is")
                     .arg(filePath());
        return std::nullopt;
    }
    Payload payload;
    payload.version = version.toInteger();
    const QJsonObject members = entries.toObject();
    for (auto it = members.begin(); it != members.end(); ++it) {
        // One bad entry refuses the whole vault: skipping it would drop it from the file at the
        // next save.
        if (!it.value().isString()) {
            *error = QStringLiteral("%1 holds an entry that is not text; it is left as it is").arg(filePath());
            return std::nullopt;
        }
        payload.entries.insert(it.key(), it.value().toString());
    }
    return payload;
}

bool savePayload(const Payload &payload, QString *error)
{
    const QString folder = TerminalShortcutStore::effectiveDirectoryPath();
    if (!AtomicFile::ensureFolder(folder, AtomicFile::privateFolderMode, error))
        return false;
    // Runs on every save, so a folder that was already there is given the private mode too.
    QFile::setPermissions(folder, AtomicFile::privateFolderMode);
    QJsonObject entries;
    for (auto it = payload.entries.begin(); it != payload.entries.end(); ++it)
        entries.insert(it.key(), it.value());
    QJsonObject object;
    object.insert(QStringLiteral("entries"), entries);
    object.insert(QStringLiteral("version"), payload.version);
    return AtomicFile::write(filePath(), QJsonDocument(object).toJson(QJsonDocument::Indented), AtomicFile::privateFileMode,
                             error);
}

// Loads the vault, lets `change` edit it, and saves it when `change` says so; true when it
// was saved. A failure is logged after `failureText`.
bool update(const std::function<bool(Payload &, QString *)> &change, const QString &failureText)
{
    QString error;
    std::optional<Payload> payload = loadPayload(&error);
    // The order matters: the change sees only a vault that loaded, and the file is written only
    // after the change returned true. A change that returns false without setting an error means
    // there was nothing to do, and nothing is logged.
    if (payload && change(*payload, &error) && savePayload(*payload, &error))
        return true;
    if (!error.isEmpty())
        Log::line(failureText + error);
    return false;
}

const QString saveFailed = QStringLiteral("Tidewell protected shortcut save failed: ");
const QString deleteFailed = QStringLiteral("Tidewell protected shortcut delete failed: ");

// Each account is a separate load and save, so one failure does not stop the rest. The keychain
// item goes as well; if it stayed, resolveProtectedBytes would find it and copy the deleted value
// back into the vault.
void removeAccounts(const QStringList &accounts)
{
    for (const QString &account : accounts) {
        if (isVaultAccount(account)) {
            update([&](Payload &payload, QString *) { payload.entries.remove(account); return true; }, deleteFailed);
            TidewellKeychain::deleteLegacyCredential(account);
        }
    }
}

}  // namespace

// Follows the store's directory override, so the vault moves together with the shortcuts file.
QString filePath() { return QDir(TerminalShortcutStore::effectiveDirectoryPath()).filePath(QStringLiteral("protected-vault.json")); }

bool isVaultAccount(const QString &account)
{
    // The bare namespace is no account; at least one character must follow it.
    return account.startsWith(TerminalShortcutEvent::accountNamespace) && account.size() > TerminalShortcutEvent::accountNamespace.size();
}

Lookup readBytes(const QString &account)
{
    Lookup lookup;
    if (!isVaultAccount(account))
        return lookup;
    // Logs the reason and marks the lookup failed, which callers must tell apart from a lookup
    // that merely found nothing.
    const auto fail = [&](const QString &error) {
        lookup.failed = true;
        lookup.error = error;
        Log::loadFailed(product, subject, error);
        return lookup;
    };
    QString error;
    const std::optional<Payload> payload = loadPayload(&error);
    if (!payload)
        return fail(error);
    const auto member = payload->entries.constFind(account);
    // No entry is not a failure: the lookup returns without bytes, and resolveProtectedBytes goes
    // on to the keychain.
    if (member == payload->entries.constEnd())
        return lookup;
    // Strict decoding, because by default Qt skips characters that are not base64 and the cipher
    // would then get altered bytes.
    const auto box = QByteArray::fromBase64Encoding(member->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!box)
        return fail(QStringLiteral("the entry of %1 is not base64 text").arg(account));
    const std::optional<QByteArray> key = TerminalShortcutVaultKey::obtain(payload->entries.size(), &error);
    if (!key)
        return fail(error);
    // The account's UTF-8 bytes are passed here exactly as in writeBytes; the two calls have to
    // stay alike.
    const std::optional<QByteArray> plain = TerminalShortcutVaultCipher::open(box.decoded, *key, account.toUtf8(), &error);
    if (!plain)
        return fail(QStringLiteral("the entry of %1: %2").arg(account, error));
    lookup.bytes = plain;
    return lookup;
}

bool writeBytes(const QByteArray &bytes, const QString &account)
{
    if (!isVaultAccount(account))
        return false;
    if (bytes.isEmpty()) {
        removeEntry(account);
        return true;
    }
    return update(
        [&](Payload &payload, QString *error) {
            // A missing key or a failed seal returns false before the payload is touched, so the
            // file keeps its former entry.
            const std::optional<QByteArray> key = TerminalShortcutVaultKey::obtain(payload.entries.size(), error);
            if (!key)
                return false;
            const std::optional<QByteArray> box = TerminalShortcutVaultCipher::seal(bytes, *key, account.toUtf8(), error);
            if (!box)
                return false;
            // Replaces an earlier entry of the same account.
            payload.entries.insert(account, QString::fromLatin1(box->toBase64()));
            return true;
        },
        saveFailed);
}

// Takes out the vault entry only. A legacy keychain item stays and can still be found;
// deleteStoredInput clears both.
void removeEntry(const QString &account)
{
    if (isVaultAccount(account))
        update([&](Payload &payload, QString *) { payload.entries.remove(account); return true; }, deleteFailed);
}

Resolution resolveProtectedBytes(const TerminalShortcut &shortcut, const TerminalShortcutEvent &event,
                                 QHash<QString, QByteArray> &cache)
{
    Resolution resolution;
    if (!event.requiresEchoOff) {
        resolution.bytes = event.bytes;
        return resolution;
    }
    // Bytes still in memory come before any stored value, so a step that has just been recorded
    // plays what was typed.
    if (!event.transientProtectedBytes.isEmpty()) {
        resolution.bytes = event.transientProtectedBytes;
        return resolution;
    }
    const QString account = shortcut.accountOf(event);
    // Steps that share an account are opened once per playback. Only values that were found go
    // into the cache, so a failure is tried again at the next such step.
    if (const auto cached = cache.constFind(account); cached != cache.constEnd()) {
        resolution.bytes = *cached;
        return resolution;
    }
    const Lookup lookup = readBytes(account);
    // Stops here instead of asking the keychain: an entry that cannot be read may be newer than
    // the legacy item, and the older value would be typed in its place.
    if (lookup.failed) {
        resolution.error = lookup.error;
        return resolution;
    }
    if (lookup.bytes) {
        cache.insert(account, *lookup.bytes);
        resolution.bytes = lookup.bytes;
        return resolution;
    }
    // Earlier releases kept protected input in the keychain, as base64 text; it moves into
    // the vault on first use and the keychain item stays.
    const QString legacy = TidewellKeychain::readLegacyCredential(account);
    const auto decoded = QByteArray::fromBase64Encoding(legacy.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // No item, text that is not base64 and text that decodes to nothing all count as having no
    // value.
    if (legacy.isEmpty() || !decoded || decoded.decoded.isEmpty()) {
        resolution.error = QStringLiteral("no value is stored for %1").arg(account);
        return resolution;
    }
    // The bytes are known not to be empty here, which matters because writeBytes treats empty
    // bytes as a removal. Playback uses them whether or not the copy was saved.
    writeBytes(decoded.decoded, account);
    cache.insert(account, decoded.decoded);
    resolution.bytes = decoded.decoded;
    return resolution;
}

QStringList protectedInputAccounts(const QList<TerminalShortcut> &shortcuts)
{
    QStringList accounts;
    for (const TerminalShortcut &shortcut : shortcuts) {
        for (const TerminalShortcutEvent &event : shortcut.events) {
            if (event.requiresEchoOff)
                accounts.append(shortcut.accountOf(event));
        }
    }
    return accounts;
}

void deleteProtectedInputs(const TerminalShortcut &shortcut) { removeAccounts(protectedInputAccounts({shortcut})); }

void deleteRemovedProtectedInputs(const QList<TerminalShortcut> &previous, const QList<TerminalShortcut> &next)
{
    const QStringList kept = protectedInputAccounts(next);
    const QSet<QString> keptSet(kept.cbegin(), kept.cend());
    QStringList removed;
    // An account still used by any macro in the next list is kept, even when the step that had it
    // is gone. With a, b before and b, c after, only a is removed.
    for (const QString &account : protectedInputAccounts(previous)) {
        if (!keptSet.contains(account))
            removed.append(account);
    }
    removeAccounts(removed);
}

void sweepUnreferenced(const QSet<QString> &referenced)
{
    if (!QFile::exists(filePath()))
        return;
    update(
        [&](Payload &payload, QString *) {
            const qsizetype before = payload.entries.size();
            payload.entries.removeIf([&](const auto &entry) { return !referenced.contains(entry.key()); });
            // False when nothing was removed, so a sweep without effect neither rewrites the vault
            // nor logs a line.
            return payload.entries.size() != before;
        },
        deleteFailed);
}

bool storeProtectedText(const QString &text, const QString &account, bool appendReturn)
{
    if (!isVaultAccount(account))
        return false;
    // Tested before the CR is added, so an empty text clears the input even when a return was
    // asked for, rather than storing a lone CR.
    if (text.isEmpty()) {
        deleteStoredInput(account);
        return true;
    }
    QByteArray bytes = text.toUtf8();
    if (appendReturn)
        bytes.append('\r');
    writeBytes(bytes, account);
    return true;
}

void deleteStoredInput(const QString &account) { removeAccounts({account}); }

bool hasStoredInput(const QString &account)
{
    if (!isVaultAccount(account))
        return false;
    QString error;
    const std::optional<Payload> payload = loadPayload(&error);
    // The entry counts by its presence; it is not opened and no key is needed. When the vault
    // cannot be loaded, the keychain alone decides.
    if (payload && payload->entries.contains(account))
        return true;
    return !TidewellKeychain::readLegacyCredential(account).isEmpty();
}

}  // namespace TerminalShortcutProtectedVault
