/*
 * Reads, stores and deletes short texts in the keyring, or in an in-memory map while one is
 * installed. The three basic operations look for the map first, under its mutex, and turn to the
 * keyring only when there is none; the legacy functions are the same operations with a fixed
 * service. The mutex is released before the keyring is asked, so a slow answer does not hold up
 * other threads at the lock.
 */
#include "platform/TidewellKeychain.h"

#include "platform/AppIdentity.h"
#include "platform/Keychain.h"
#include "platform/StrictUtf8.h"

#include <QHash>

#include <mutex>
#include <optional>

namespace TidewellKeychain {
namespace {

// The in-memory replacement of the keyring, keyed by service, U+001F and account; every use
// holds the mutex, since reads may come from a worker thread.
std::optional<QHash<QString, QString>> &memoryStore()
{
    // An empty optional means the keyring is in use, while an installed but empty map is a store
    // without items.
    static std::optional<QHash<QString, QString>> store;
    return store;
}

std::mutex &memoryStoreMutex()
{
    static std::mutex mutex;
    return mutex;
}

QString memoryKey(const QString &account, const QString &service)
{
    // The separator keeps pairs apart: without it, service "ab" with account "c" and service "a"
    // with account "bc" would share a key.
    return service + QChar(0x1F) + account;
}

}  // namespace

QString legacyCredentialService()
{
    return AppIdentity::bundleIdentifierString() + QStringLiteral(".credentials");
}

QString read(const QString &account, const QString &service, QString *failure)
{
    {
        std::lock_guard lock(memoryStoreMutex());
        if (memoryStore())
            return memoryStore()->value(memoryKey(account, service));
    }
    const Keychain::Result result = Keychain::read(service, account);
    // Only an error of the keyring is reported; a missing item gives "" and leaves `failure`
    // alone.
    if (result.status == Keychain::Status::Error && failure)
        *failure = result.errorText;
    if (!result.ok())
        return {};
    return strictUtf8(result.data).value_or(QString());
}

bool save(const QString &value, const QString &account, const QString &service)
{
    const QString trimmed = value.trimmed();
    if (trimmed.isEmpty()) {
        // These calls come before the lock below is taken, because deleteItem() locks the same
        // mutex, which is not recursive.
        deleteItem(account, service);
        deleteItem(account, legacyCredentialService());
        return true;
    }
    {
        std::lock_guard lock(memoryStoreMutex());
        if (memoryStore()) {
            memoryStore()->insert(memoryKey(account, service), trimmed);
            return true;
        }
    }
    if (!Keychain::write(service, account, trimmed.toUtf8()).ok())
        return false;
    // An item the keyring accepted but hands back differently (or not at all) is a failure.
    return read(account, service) == trimmed;
}

void deleteItem(const QString &account, const QString &service)
{
    {
        std::lock_guard lock(memoryStoreMutex());
        if (memoryStore()) {
            memoryStore()->remove(memoryKey(account, service));
            return;
        }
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
    std::lock_guard lock(memoryStoreMutex());
    // Installing again replaces the map, so items from an earlier installation are gone.
    memoryStore().emplace();
}

void uninstallInMemoryStore()
{
    std::lock_guard lock(memoryStoreMutex());
    memoryStore().reset();
}

}  // namespace TidewellKeychain
