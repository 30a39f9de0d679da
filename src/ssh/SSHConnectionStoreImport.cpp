/*
 * Matches imported SSH hosts to the saved profiles, updates or adds them, and puts the merged list
 * in the store. Both routes go through merged(). mergeImportedProfiles() does it all in one call,
 * while beginImport(), mergeImport() and finishImport(), called in that order, let the long middle
 * step run away from the store's members. m_revision ties the two routes together: a list change
 * between beginning and finishing makes the finish fail. Hosts kept while the stored list is read
 * are counted in m_keptImports until their merge is finished.
 */
#include "ssh/SSHConnectionStore.h"

#include "platform/SerialQueue.h"
#include "ssh/OpenSSHConfigImporter.h"

#include <QHash>
#include <QJsonArray>
#include <QSet>

#include <algorithm>
#include <utility>

namespace {

QString folded(const QString &text) { return text.toCaseFolded(); }

// The line breaks keep the three parts apart: host "ab" with user "c" must not give the same key
// as host "a" with user "bc". DB1, root and 22 give "db1\nroot\n22".
QString endpointKey(const SSHConnectionProfile &profile)
{
    return folded(profile.host) + QLatin1Char('\n') + folded(profile.user) + QLatin1Char('\n')
           + QString::number(profile.port);
}

// The saved profiles an imported one may update, found without comparing every pair: by name
// ignoring case when both have one, else by host, user and port.
class ImportMatcher
{
public:
    explicit ImportMatcher(const QList<SSHConnectionProfile> &saved)
    {
        // Each index goes into m_byEndpoint and into exactly one of the other two tables, so
        // joining results from those two never lists a profile twice.
        for (qsizetype index = 0; index < saved.size(); ++index) {
            const SSHConnectionProfile &profile = saved.at(index);
            m_byEndpoint[endpointKey(profile)].append(index);
            if (profile.name.isEmpty())
                m_unnamedByEndpoint[endpointKey(profile)].append(index);
            else
                m_byName[folded(profile.name)].append(index);
        }
    }

    // In store order.
    QList<qsizetype> candidates(const SSHConnectionProfile &imported) const
    {
        // Without an imported name the endpoint alone decides, so named saved profiles can match
        // too.
        if (imported.name.isEmpty())
            return m_byEndpoint.value(endpointKey(imported));
        // A named import matches a saved profile of another name in no case, even at the same
        // endpoint. The joined list needs sorting because the first match takes the import: with
        // "DB" at 3 and an unnamed profile of the same endpoint at 0, the join gives 3, 0 and the
        // sort puts 0 first.
        QList<qsizetype> found = m_byName.value(folded(imported.name)) + m_unnamedByEndpoint.value(endpointKey(imported));
        std::sort(found.begin(), found.end());
        return found;
    }

private:
    QHash<QString, QList<qsizetype>> m_byName;
    QHash<QString, QList<qsizetype>> m_byEndpoint;
    QHash<QString, QList<qsizetype>> m_unnamedByEndpoint;
};

// The settings an import brings: everything the configuration says about the connection.
void takeConnectionSettings(SSHConnectionProfile &stored, const SSHConnectionProfile &imported)
{
    // An import without a name leaves the user's name for the profile alone. Fields not assigned
    // here, the id among them, stay as stored.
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
    const std::optional<OpenSSHConfigImporter::ImportResult> result =
        OpenSSHConfigImporter::importProfiles(OpenSSHConfigImporter::defaultConfigPath(), error);
    if (!result)
        return std::nullopt;
    SSHConfigImportSummary summary = mergeImportedProfiles(result->profiles);
    // The merge sees only profiles, so the count of skipped blocks has to be carried over from the
    // parser's result.
    summary.skippedMatchBlocks = result->skippedMatchBlocks;
    return summary;
}

void SSHConnectionStore::keepImport(const QList<SSHConnectionProfile> &imported)
{
    // Once the list is read there is nothing to bridge, and the caller's merge is enough.
    if (!m_load)
        return;
    QJsonArray profiles;
    for (const SSHConnectionProfile &profile : imported)
        profiles.append(profile.toJson());
    ++m_keptImports;
    keepChange({{QStringLiteral("change"), QStringLiteral("imported")}, {QStringLiteral("profiles"), profiles}});
}

SSHConfigImportSummary SSHConnectionStore::mergeImportedProfiles(const QList<SSHConnectionProfile> &imported)
{
    // Merging before the read ends would match against an empty list and add every host as new.
    waitUntilLoaded();
    SSHConfigImportSummary summary;
    QList<SSHConnectionProfile> result = merged(m_profiles, imported, &summary);
    // No import had a host, so the list is unchanged and nothing is written or announced.
    if (summary.importedCount == 0)
        return summary;
    m_profiles = std::move(result);
    // The records and the order must fit the new list before announceChange() writes it. The
    // raised revision turns away an import merge that was begun on the old list.
    relist();
    ++m_revision;
    announceChange();
    return summary;
}

SSHConnectionStore::ImportMerge SSHConnectionStore::beginImport()
{
    waitUntilLoaded();
    ImportMerge merge;
    merge.profiles = m_profiles;
    // Compared in finishImport() to tell whether the copied list is still the current one.
    merge.revision = m_revision;
    if (!m_fixture) {
        // The raw value must be set aside before a background write that will replace it is begun.
        keepUnreadableValueBeforeWriting();
        merge.write = m_defaults.beginBackgroundWrite(QString::fromLatin1(storageKey));
    }
    return merge;
}

void SSHConnectionStore::mergeImport(ImportMerge &merge, const QList<SSHConnectionProfile> &imported)
{
    // The summary starts empty so that it counts this merge alone.
    merge.summary = {};
    merge.profiles = merged(std::move(merge.profiles), imported, &merge.summary);
    // The records and the order stay empty here; finishImport() returns before using them when
    // nothing was imported.
    if (merge.summary.importedCount == 0)
        return;
    // Encoding, ordering and writing are done here so that finishImport() has only finished
    // results to swap in.
    merge.records = records(merge.profiles);
    merge.nameOrder = nameOrder(merge.profiles);
    if (merge.write)
        merge.write->write(storedText(merge.records));
}

bool SSHConnectionStore::finishImport(const ImportMerge &merge)
{
    // Checked before anything is touched, so a failed finish leaves the store's list as it was.
    if (merge.revision != m_revision)
        return false;
    // Nothing was written in this case, so there is no write to finish, and the kept import has
    // nothing left to add.
    if (merge.summary.importedCount == 0) {
        forgetKeptImport();
        return true;
    }
    // The defaults must accept the write before the members change, or the store would show a list
    // that is not stored. The sample store has no write and skips this.
    if (merge.write && !m_defaults.finishBackgroundWrite(*merge.write))
        return false;
    // The defaults hold the list with the import now.
    forgetKeptImport();
    // The list replaced may hold tens of thousands of profiles, which take a while to free:
    // the queue frees them.
    loadQueue().async([profiles = std::exchange(m_profiles, merge.profiles),
                       records = std::exchange(m_records, merge.records)] {});
    m_nameOrder = merge.nameOrder;
    ++m_revision;
    emit profilesChanged();
    return true;
}

QList<SSHConnectionProfile> SSHConnectionStore::merged(QList<SSHConnectionProfile> saved,
                                                      const QList<SSHConnectionProfile> &imported,
                                                      SSHConfigImportSummary *summary)
{
    // A saved profile takes at most one imported host, so two hosts never end up in one
    // profile and one host never turns several profiles into copies of each other.
    QSet<QUuid> taken;
    // Profiles added below are taken at once, so only those saved before can match.
    const ImportMatcher matcher(saved);
    // The matcher's indexes stay valid through the loop because profiles are only appended;
    // sorting waits until the end. Its keys are not renewed after an update, which does no harm
    // since updated profiles are in `taken`.
    for (const SSHConnectionProfile &profile : imported) {
        const SSHConnectionProfile clean = profile.normalized();
        if (clean.host.isEmpty())
            continue;
        // Counts every import that has a host, whether it updates a profile or is added.
        ++summary->importedCount;
        QList<qsizetype> matches = matcher.candidates(clean);
        // Two imports named "db" with one saved "db": the first updates it, the second finds it
        // taken and is added as a new profile.
        matches.removeIf([&saved, &taken](qsizetype index) { return taken.contains(saved.at(index).id); });
        if (matches.isEmpty()) {
            saved.append(clean);
            taken.insert(clean.id);
            continue;
        }
        SSHConnectionProfile &first = saved[matches.first()];
        takeConnectionSettings(first, clean);
        first = first.normalized();
        taken.insert(first.id);
        summary->updatedProfiles.append(first.displayName());
        // The number counts the untaken matches, including the one just updated: three matches
        // with one already taken are reported as 2.
        if (matches.size() > 1)
            summary->ambiguousMatches.append({clean.displayName(), int(matches.size())});
    }
    if (summary->importedCount > 0)
        sortProfiles(saved);
    return saved;
}

void SSHConnectionStore::forgetKeptImport()
{
    // An import begun after the list was read kept nothing, and the count must not fall below
    // zero.
    if (m_keptImports == 0)
        return;
    --m_keptImports;
    forgetKeptChanges();
}
