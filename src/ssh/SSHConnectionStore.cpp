#include "ssh/SSHConnectionStore.h"

#include "platform/AppIdentity.h"
#include "platform/LocalizedTextOrder.h"
#include "platform/SerialQueue.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QJsonArray>

#include <algorithm>
#include <limits>
#include <memory>
#include <numeric>
#include <vector>

namespace {

const QString key = QString::fromLatin1(SSHConnectionStore::storageKey);

}  // namespace

SSHConnectionStore::SSHConnectionStore(UserDefaults &defaults, QObject *parent)
    : QObject(parent), m_defaults(defaults)
{
    if (QCoreApplication::instance()
        && QCoreApplication::arguments().contains(QString::fromLatin1(fixtureArgument))) {
        m_fixture = true;
        m_profiles = {fixtureProfile()};
        return;
    }
    m_profiles = loadProfiles(m_defaults, &m_storedValueUnreadable);
}

QList<SSHConnectionProfile> SSHConnectionStore::loadProfiles(const UserDefaults &defaults, bool *unreadable)
{
    const auto markUnreadable = [unreadable] {
        if (unreadable)
            *unreadable = true;
    };
    if (unreadable)
        *unreadable = false;
    const std::optional<QJsonArray> stored = defaults.arrayTextValue(key);
    if (!stored) {
        markUnreadable();
        return {};
    }
    // Element by element, so one unreadable profile does not take the others with it.
    QList<SSHConnectionProfile> profiles;
    for (const QJsonValue element : *stored) {
        const std::optional<SSHConnectionProfile> profile = SSHConnectionProfile::fromJson(element);
        if (!profile) {
            markUnreadable();
            continue;
        }
        const SSHConnectionProfile clean = profile->normalized();
        if (!clean.host.isEmpty())
            profiles.append(clean);
    }
    sortProfiles(profiles);
    return profiles;
}

QList<qsizetype> SSHConnectionStore::displayNameOrder(const QList<SSHConnectionProfile> &profiles,
                                                     std::vector<QCollatorSortKey> *keys)
{
    const QCollator collator = LocalizedTextOrder::collator();
    std::vector<QCollatorSortKey> made;
    made.reserve(size_t(profiles.size()));
    for (const SSHConnectionProfile &profile : profiles)
        made.push_back(LocalizedTextOrder::sortKey(collator, profile.displayName()));
    QList<qsizetype> order(profiles.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&made](qsizetype a, qsizetype b) { return made[size_t(a)].compare(made[size_t(b)]) < 0; });
    if (keys)
        *keys = std::move(made);
    return order;
}

void SSHConnectionStore::sortProfiles(QList<SSHConnectionProfile> &profiles)
{
    QList<SSHConnectionProfile> sorted;
    sorted.reserve(profiles.size());
    for (const qsizetype index : displayNameOrder(profiles))
        sorted.append(profiles.at(index));
    profiles = std::move(sorted);
}

void SSHConnectionStore::upsert(const SSHConnectionProfile &profile)
{
    const SSHConnectionProfile clean = profile.normalized();
    if (clean.host.isEmpty())
        return;
    m_profiles.removeIf([&clean](const SSHConnectionProfile &stored) { return stored.id == clean.id; });
    m_profiles.append(clean);
    sortProfiles(m_profiles);
    ++m_revision;
    persist();
    emit profilesChanged();
}

void SSHConnectionStore::deleteProfile(const QUuid &id)
{
    m_profiles.removeIf([&id](const SSHConnectionProfile &stored) { return stored.id == id; });
    ++m_revision;
    persist();
    emit profilesChanged();
}

void SSHConnectionStore::toggleFavorite(const SSHConnectionProfile &profile)
{
    const SSHConnectionProfile clean = profile.normalized();
    setFavorite(clean.id, !clean.isFavorite);
}

void SSHConnectionStore::setFavorite(const QUuid &id, bool favorite)
{
    update(indexOf(id), [favorite](SSHConnectionProfile &stored) { stored.isFavorite = favorite; });
}

SSHConnectionProfile SSHConnectionStore::recordConnection(const SSHConnectionProfile &profile, const QDateTime &date)
{
    const qsizetype index = indexOf(profile.id);
    if (index < 0)
        return profile.normalized();
    update(index, [&date](SSHConnectionProfile &stored) {
        stored.lastConnectedAt = date;
        if (stored.connectionOpenCount < std::numeric_limits<qint64>::max())
            ++stored.connectionOpenCount;
    });
    return m_profiles.at(index);
}

void SSHConnectionStore::clearRecent(const QUuid &id)
{
    update(indexOf(id), [](SSHConnectionProfile &stored) {
        stored.lastConnectedAt.reset();
        stored.connectionOpenCount = 0;
    });
}

SSHConnectionStore::~SSHConnectionStore()
{
    if (!m_writing && !m_writeAgain)
        return;
    // The queue's answer would come to a store that is gone: its write, or a newer one, is
    // made here.
    saveQueue().waitUntilIdle();
    m_defaults.setArrayText(key, encoded(m_profiles));
}

void SSHConnectionStore::persist()
{
    if (m_fixture)
        return;
    keepUnreadableValueBeforeWriting();
    if (m_profiles.size() > backgroundWriteThreshold || m_writing) {
        persistInBackground();
        return;
    }
    m_defaults.setArrayText(key, encoded(m_profiles));
}

void SSHConnectionStore::persistInBackground()
{
    if (m_writing) {
        m_writeAgain = true;
        return;
    }
    m_writing = true;
    auto write = std::make_shared<UserDefaults::BackgroundWrite>(m_defaults.beginBackgroundWrite(key));
    saveQueue().async([write, profiles = m_profiles] { write->write(UserDefaults::arrayText(encoded(profiles))); }, this,
                      [this, write] {
                          m_writing = false;
                          // Another setting was written meanwhile (without this list), or the
                          // list changed again: the list as it now stands is written.
                          const bool taken = m_defaults.finishBackgroundWrite(*write);
                          if (!taken || std::exchange(m_writeAgain, false))
                              persist();
                      });
}

SerialQueue &SSHConnectionStore::saveQueue()
{
    static SerialQueue queue(AppIdentity::bundleIdentifierString() + QStringLiteral(".ssh-profiles.save"));
    return queue;
}

void SSHConnectionStore::keepUnreadableValueBeforeWriting()
{
    if (m_storedValueUnreadable) {
        m_defaults.keepUnreadableValue(key);
        m_storedValueUnreadable = false;
    }
}

QJsonArray SSHConnectionStore::encoded(const QList<SSHConnectionProfile> &profiles)
{
    QJsonArray array;
    for (const SSHConnectionProfile &profile : profiles)
        array.append(profile.normalized().toJson());
    return array;
}

qsizetype SSHConnectionStore::indexOf(const QUuid &id) const
{
    const auto found = std::find_if(m_profiles.cbegin(), m_profiles.cend(),
                                    [&id](const SSHConnectionProfile &stored) { return stored.id == id; });
    return found == m_profiles.cend() ? -1 : found - m_profiles.cbegin();
}

template <typename Change>
void SSHConnectionStore::update(qsizetype index, Change change)
{
    if (index < 0)
        return;
    SSHConnectionProfile profile = m_profiles.at(index).normalized();
    change(profile);
    m_profiles[index] = profile.normalized();
    ++m_revision;
    persist();
    emit profileMarked(index);
    emit profilesChanged();
}

SSHConnectionProfile SSHConnectionStore::fixtureProfile()
{
    SSHConnectionProfile profile;
    profile.id = QUuid(QStringLiteral("5E1A0D2C-6B7F-4C3A-9E8D-1F2A3B4C5D6E"));
    profile.name = QStringLiteral("Fixture Server");
    profile.host = QStringLiteral("fixture.example.invalid");
    profile.user = QStringLiteral("tester");
    profile.groupName = QStringLiteral("Fixtures");
    profile.tags = {QStringLiteral("fixture")};
    return profile;
}
