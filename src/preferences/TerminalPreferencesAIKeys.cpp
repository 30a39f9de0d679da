// The AI provider's display name and its API key in the keyring.
#include "preferences/TerminalPreferences.h"

#include "platform/AppIdentity.h"
#include "platform/TidewellKeychain.h"

QString TerminalPreferences::aiProviderDisplayName() const
{
    const QString customName = aiCustomProviderName().trimmed();
    if (aiProvider() == AIProviderKind::custom && !customName.isEmpty())
        return customName;
    return localizedName(aiProvider());
}

QString TerminalPreferences::aiCredentialService()
{
    return AppIdentity::bundleIdentifierString() + QStringLiteral(".ai-credentials");
}

QString TerminalPreferences::aiCredentialAccount(AIProviderKind provider)
{
    return QStringLiteral("ai-provider/") + rawValue(provider) + QStringLiteral("/api-key");
}

QString TerminalPreferences::aiAPIKey() const
{
    const QString account = aiCredentialAccount(aiProvider());
    const QString current = TidewellKeychain::read(account, aiCredentialService());
    if (!current.isEmpty())
        return current;
    const QString legacy = TidewellKeychain::readLegacyCredential(account);
    if (legacy.isEmpty())
        return {};
    // The legacy item goes only once the current one holds the key; until then the next read
    // tries again.
    if (TidewellKeychain::save(legacy, account, aiCredentialService()))
        TidewellKeychain::deleteLegacyCredential(account);
    return legacy;
}

bool TerminalPreferences::hasAIAPIKey() const { return !aiAPIKey().isEmpty(); }

bool TerminalPreferences::saveAIAPIKey(const QString &key)
{
    // A blank key deletes the legacy item too, so a cleared key cannot come back from it.
    const bool saved = TidewellKeychain::save(key, aiCredentialAccount(aiProvider()), aiCredentialService());
    emit willChange();
    emit aiAPIKeyChanged();
    return saved && hasAIAPIKey();
}

void TerminalPreferences::deleteAIAPIKey()
{
    const QString account = aiCredentialAccount(aiProvider());
    TidewellKeychain::deleteItem(account, aiCredentialService());
    TidewellKeychain::deleteLegacyCredential(account);
    emit willChange();
    emit aiAPIKeyChanged();
}
