/*
 * Reads, writes and deletes text items in the keyring by service and account. While the in-memory
 * store is installed, `read`, `save` and `deleteItem` use it alone and leave the keyring
 * untouched; the legacy functions go through these three and so follow it too. A missing item, a
 * failed read and bytes that `strictUtf8` refuses all come back as an empty string.
 */
#include "shortcuts/TidewellKeychain.h"

#include "platform/AppIdentity.h"
#include "platform/Keychain.h"
#include "platform/StrictUtf8.h"

#include <QHash>

#include <optional>

namespace TidewellKeychain {
namespace {

// The in-memory replacement of the keyring, keyed by service, U+001F and account.
std::optional<QHash<QString, QString>> &memoryStore()
{
    // No value means the real keyring is used; an empty hash is an installed store without items.
    static std::optional<QHash<QString, QString>> store;
    return store;
}

QString memoryKey(const QString &account, const QString &service)
{
    // The separator keeps pairs apart: "ab" with "c" and "a" with "bc" would otherwise share the
    // key "abc".
    return service + QChar(0x1F) + account;
}

}  // namespace

QString legacyCredentialService()
{
    return AppIdentity::bundleIdentifierString() + QStringLiteral(".credentials");
}

QString read(const QString &account, const QString &service)
{
    if (memoryStore())
        return memoryStore()->value(memoryKey(account, service));
    const Keychain::Result result = Keychain::read(service, account);
    if (!result.ok())
        return {};
    return strictUtf8(result.data).value_or(QString());
}

bool save(const QString &value, const QString &account, const QString &service)
{
    const QString trimmed = value.trimmed();
    // A blank value deletes the item, under the legacy service as well, so that no older copy
    // outlives the cleared one.
    if (trimmed.isEmpty()) {
        deleteItem(account, service);
        deleteItem(account, legacyCredentialService());
        return true;
    }
    if (memoryStore()) {
        memoryStore()->insert(memoryKey(account, service), trimmed);
        return true;
    }
    if (!Keychain::write(service, account, trimmed.toUtf8()).ok())
        return false;
    // An item the keyring accepted but hands back differently (or not at all) is a failure.
    return read(account, service) == trimmed;
}

void deleteItem(const QString &account, const QString &service)
{
    if (memoryStore()) {
        memoryStore()->remove(memoryKey(account, service));
        return;
    }
    Keychain::remove(service, account);
}

QString readLegacyCredential(const QString &account)
{
    return read(account, legacyCredentialService());
}

bool saveLegacyCredential(const QString &value, const QString &account)
{
    return save(value, account, legacyCredentialService());
}

void deleteLegacyCredential(const QString &account)
{
    deleteItem(account, legacyCredentialService());
}

void installInMemoryStore()
{
    // Installing again replaces the store with an empty one.
    memoryStore().emplace();
}

void uninstallInMemoryStore()
{
    memoryStore().reset();
}

}  // namespace TidewellKeychain
