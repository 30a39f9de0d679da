/*
 * Finds the vault's key or makes one, and caches it for the process. `obtain` answers from the
 * cache, else from the keyring when the session bus offers a Secret Service, else from the key
 * file. Both sources accept a stored key of the right length, refuse to make a new one while the
 * vault has entries, and hand out a new key only after it has been stored. The cache does not know
 * which folder its key belongs to, so a change of folder has to be followed by `forget`.
 */
#include "shortcuts/TerminalShortcutVaultKey.h"

#include "platform/AppIdentity.h"
#include "platform/AtomicFile.h"
#include "platform/Keychain.h"
#include "platform/Log.h"
#include "platform/StoredFileContents.h"
#include "shortcuts/TerminalShortcutStore.h"
#include "shortcuts/TerminalShortcutVaultCipher.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace TerminalShortcutVaultKey {
namespace {

const QString secretServiceName = QStringLiteral("org.freedesktop.secrets");

std::optional<QByteArray> &cachedKey()
{
    // Empty until a key has been obtained.
    static std::optional<QByteArray> key;
    return key;
}

// Lets a caller set the reason and return nothing in one statement. `storeInKeyring` uses it for
// the text alone and returns false itself.
std::optional<QByteArray> failure(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return std::nullopt;
}

std::optional<QByteArray> makeKey(QString *error)
{
    std::optional<QByteArray> key = TerminalShortcutVaultCipher::randomBytes(TerminalShortcutVaultCipher::keyBytes);
    if (!key)
        return failure(error, QStringLiteral("the system's random source failed"));
    return key;
}

// The key file's bytes: nothing when it is missing; an error when it exists but cannot be read.
std::optional<QByteArray> readKeyFile(bool *exists, QString *error)
{
    // The key is 32 bytes; a far larger file is no key file of ours and is not read.
    const StoredFileContents contents = StoredFileContents::read(keyFilePath(), 4096);
    *exists = contents.exists;
    // `error` stays untouched for a missing file; the caller tells the two cases apart by
    // `exists`.
    if (!*exists)
        return std::nullopt;
    if (!contents.error.isEmpty())
        return failure(error, QStringLiteral("the key file %1 cannot be read: %2").arg(keyFilePath(), contents.error));
    return contents.bytes;
}

bool writeKeyFile(const QByteArray &key, QString *error)
{
    // The folder comes first because the key is written into it. Its mode is then set in a step of
    // its own, and a failure at any step keeps the key from being written.
    return AtomicFile::ensureFolder(TerminalShortcutStore::effectiveDirectoryPath(), AtomicFile::privateFolderMode, error)
           && QFile::setPermissions(TerminalShortcutStore::effectiveDirectoryPath(), AtomicFile::privateFolderMode)
           && AtomicFile::write(keyFilePath(), key, AtomicFile::privateFileMode, error);
}

std::optional<QByteArray> keyFromFile(qsizetype vaultEntryCount, QString *error)
{
    // One line per process, however often the key is looked up again after `forget`.
    static bool logged = false;
    if (!logged) {
        logged = true;
        Log::line(QStringLiteral("Tidewell protected shortcut vault: no Secret Service on the session bus, "
                                 "so the vault key is kept in %1")
                      .arg(keyFilePath()));
    }
    bool exists = false;
    QString readError;
    const std::optional<QByteArray> stored = readKeyFile(&exists, &readError);
    // An unreadable file may still hold the right key, so the search ends here, even for an empty
    // vault, before a new key could overwrite it.
    if (exists && !stored)
        return failure(error, readError);
    if (stored && stored->size() == TerminalShortcutVaultCipher::keyBytes)
        return stored;
    // A new key could not open entries sealed under the old one. With 3 entries, a 31-byte file is
    // reported and left alone; with none, it is overwritten by a new key. `stored` has a value
    // whenever `exists` is true here, since the other case returned above.
    if (vaultEntryCount > 0) {
        return failure(error, exists ? QStringLiteral("the key file %1 holds %2 bytes instead of 32; the vault's "
                                                      "%3 entries stay sealed until it is restored")
                                           .arg(keyFilePath())
                                           .arg(stored->size())
                                           .arg(vaultEntryCount)
                                     : QStringLiteral("the key file %1 is missing; the vault's %2 entries stay sealed "
                                                      "until it is restored")
                                           .arg(keyFilePath())
                                           .arg(vaultEntryCount));
    }
    std::optional<QByteArray> key = makeKey(error);
    // A key that could not be written is dropped: entries sealed under it would not open after a
    // restart.
    if (key && !writeKeyFile(*key, error))
        return std::nullopt;
    return key;
}

bool storeInKeyring(const QByteArray &key, QString *error)
{
    // Base64 turns the 32 bytes into 44 ASCII characters; `keyFromKeyring` decodes them again.
    const Keychain::Result written = Keychain::write(keyringService(), keyringAccount(), key.toBase64());
    if (!written.ok()) {
        failure(error, QStringLiteral("the keyring did not take the vault key: ") + written.errorText);
        return false;
    }
    // The key counts as stored once the keyring returns the same bytes, because entries are sealed
    // under it from then on.
    const Keychain::Result back = Keychain::read(keyringService(), keyringAccount());
    if (!back.ok() || QByteArray::fromBase64(back.data) != key) {
        failure(error, QStringLiteral("the keyring does not give the vault key back"));
        return false;
    }
    return true;
}

std::optional<QByteArray> keyFromKeyring(qsizetype vaultEntryCount, QString *error)
{
    const Keychain::Result stored = Keychain::read(keyringService(), keyringAccount());
    // An error is not the same as a missing item: going on could put a new key in place of one
    // that merely cannot be reached now.
    if (stored.status == Keychain::Status::Error)
        return failure(error, QStringLiteral("the keyring cannot be read: ") + stored.errorText);
    if (stored.ok()) {
        // Strict decoding rejects stray characters instead of skipping them, and the size check
        // catches a value that was cut short.
        const auto decoded = QByteArray::fromBase64Encoding(stored.data, QByteArray::AbortOnBase64DecodingErrors);
        if (decoded && decoded.decoded.size() == TerminalShortcutVaultCipher::keyBytes)
            return decoded.decoded;
        if (vaultEntryCount > 0)
            return failure(error, QStringLiteral("the vault key in the keyring is damaged; the vault's %1 entries "
                                                 "stay sealed until it is restored")
                                      .arg(vaultEntryCount));
    } else {
        // A key file of a run without a Secret Service moves into the keyring.
        bool exists = false;
        QString ignored;
        const std::optional<QByteArray> fileKey = readKeyFile(&exists, &ignored);
        // The file is removed after the keyring has given the key back, so one stored copy exists
        // throughout. If the keyring refuses, the file stays.
        if (fileKey && fileKey->size() == TerminalShortcutVaultCipher::keyBytes && storeInKeyring(*fileKey, error)) {
            QFile::remove(keyFilePath());
            return fileKey;
        }
        if (vaultEntryCount > 0)
            return failure(error, QStringLiteral("the vault key is missing from the keyring; the vault's %1 entries "
                                                 "stay sealed until it is restored")
                                      .arg(vaultEntryCount));
    }
    // Reached only with an empty vault, where no entry depends on an earlier key.
    std::optional<QByteArray> key = makeKey(error);
    if (key && !storeInKeyring(*key, error))
        return std::nullopt;
    return key;
}

}  // namespace

QString keyringService() { return AppIdentity::bundleIdentifierString() + QStringLiteral(".shortcut-vault"); }

QString keyringAccount() { return QStringLiteral("protected-vault-key"); }

QString keyFilePath() { return QDir(TerminalShortcutStore::effectiveDirectoryPath()).filePath(QStringLiteral("protected-vault.key")); }

std::optional<QByteArray> obtain(qsizetype vaultEntryCount, QString *error)
{
    // With a cached key, neither the entry count nor the stored key is looked at again.
    if (cachedKey())
        return cachedKey();
    std::optional<QByteArray> key =
        secretServiceAvailable() ? keyFromKeyring(vaultEntryCount, error) : keyFromFile(vaultEntryCount, error);
    // Failures are not cached, so the next call tries again, for instance once the keyring can be
    // read.
    if (key)
        cachedKey() = key;
    return key;
}

void forget() { cachedKey().reset(); }

bool secretServiceAvailable()
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    QDBusConnectionInterface *interface = bus.interface();
    if (interface->isServiceRegistered(secretServiceName))
        return true;
    // A service that is not running yet but can be started by the bus counts as available. An
    // invalid reply counts as none, which sends `obtain` to the key file.
    const QDBusReply<QStringList> activatable = interface->activatableServiceNames();
    return activatable.isValid() && activatable.value().contains(secretServiceName);
}

}  // namespace TerminalShortcutVaultKey
