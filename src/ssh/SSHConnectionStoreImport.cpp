#include "ssh/SSHConnectionStore.h"

#include "platform/AppPaths.h"
#include "ssh/OpenSSHConfigImporter.h"

#include <QFileInfo>
#include <QSet>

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
    SSHConfigImportSummary summary = mergeImportedProfiles(result->profiles);
    summary.skippedMatchBlocks = result->skippedMatchBlocks;
    return summary;
}

SSHConfigImportSummary SSHConnectionStore::mergeImportedProfiles(const QList<SSHConnectionProfile> &imported)
{
    SSHConfigImportSummary summary;
    // A saved profile takes at most one imported host, so two hosts never end up in one
    // profile and one host never turns several profiles into copies of each other.
    QSet<QUuid> taken;
    for (const SSHConnectionProfile &profile : imported) {
        const SSHConnectionProfile clean = profile.normalized();
        if (clean.host.isEmpty())
            continue;
        ++summary.importedCount;
        QList<qsizetype> matches;
        for (qsizetype index = 0; index < m_profiles.size(); ++index) {
            const SSHConnectionProfile &stored = m_profiles.at(index);
            if (!taken.contains(stored.id) && matchesImport(stored, clean))
                matches.append(index);
        }
        if (matches.isEmpty()) {
            m_profiles.append(clean);
            taken.insert(clean.id);
            continue;
        }
        SSHConnectionProfile &first = m_profiles[matches.first()];
        takeConnectionSettings(first, clean);
        first = first.normalized();
        taken.insert(first.id);
        summary.updatedProfiles.append(first.displayName());
        if (matches.size() > 1)
            summary.ambiguousMatches.append({clean.displayName(), int(matches.size())});
    }
    if (summary.importedCount == 0)
        return summary;
    sortProfiles(m_profiles);
    persist();
    emit profilesChanged();
    return summary;
}
