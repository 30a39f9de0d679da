#include "ssh/SSHConnectionStore.h"

#include "platform/AppPaths.h"
#include "ssh/OpenSSHConfigImporter.h"

#include <QFileInfo>

namespace {

bool matchesImport(const SSHConnectionProfile &stored, const SSHConnectionProfile &imported)
{
    if (!stored.name.isEmpty() && !imported.name.isEmpty())
        return stored.name.compare(imported.name, Qt::CaseInsensitive) == 0;
    return stored.host.compare(imported.host, Qt::CaseInsensitive) == 0
        && stored.user.compare(imported.user, Qt::CaseInsensitive) == 0 && stored.port == imported.port;
}

// The settings an import brings: everything the configuration says about the connection.
void takeConnectionSettings(SSHConnectionProfile &stored, const SSHConnectionProfile &imported)
{
    if (!imported.name.isEmpty())
        stored.name = imported.name;
    stored.host = imported.host;
    stored.user = imported.user;
    stored.port = imported.port;
    stored.identityFiles = imported.identityFiles;
    stored.jumpHosts = imported.jumpHosts;
    stored.portForwards = imported.portForwards;
    stored.extraOptions = imported.extraOptions;
    stored.keepAliveEnabled = imported.keepAliveEnabled;
    stored.keepAliveIntervalSeconds = imported.keepAliveIntervalSeconds;
    stored.keepAliveCountMax = imported.keepAliveCountMax;
    stored.connectionReuseEnabled = imported.connectionReuseEnabled;
    stored.connectionReusePersistMinutes = imported.connectionReusePersistMinutes;
}

}  // namespace

std::optional<SSHConfigImportSummary> SSHConnectionStore::importDefaultSSHConfig(SSHConfigImportError *error)
{
    const QString path = AppPaths::home() + QStringLiteral("/.ssh/config");
    if (!QFileInfo::exists(path)) {
        if (error)
            *error = SSHConfigImportError{SSHConfigImportError::Kind::missingDefaultConfig, path, QString()};
        return std::nullopt;
    }
    const std::optional<OpenSSHConfigImporter::ImportResult> result = OpenSSHConfigImporter::importProfiles(path, error);
    if (!result)
        return std::nullopt;
    return SSHConfigImportSummary{mergeImportedProfiles(result->profiles), result->skippedMatchBlocks};
}

int SSHConnectionStore::mergeImportedProfiles(const QList<SSHConnectionProfile> &imported)
{
    int count = 0;
    for (const SSHConnectionProfile &profile : imported) {
        const SSHConnectionProfile clean = profile.normalized();
        if (clean.host.isEmpty())
            continue;
        ++count;
        bool updated = false;
        for (SSHConnectionProfile &stored : m_profiles) {
            if (!matchesImport(stored, clean))
                continue;
            takeConnectionSettings(stored, clean);
            stored = stored.normalized();
            updated = true;
        }
        if (!updated)
            m_profiles.append(clean);
    }
    if (count == 0)
        return 0;
    sortProfiles(m_profiles);
    persist();
    emit profilesChanged();
    return count;
}
