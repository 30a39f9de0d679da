#include "ssh/SSHConnectionStore.h"

#include "platform/AppIdentity.h"
#include "platform/JsonArrayPieces.h"
#include "platform/LocalizedTextOrder.h"
#include "platform/SerialQueue.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <limits>
#include <memory>
#include <numeric>
#include <utility>
#include <vector>

namespace {

const QString key = QString::fromLatin1(SSHConnectionStore::storageKey);
const QString changesKey = QString::fromLatin1(SSHConnectionStore::changesKey);
// Stored profiles read at a time.
constexpr qsizetype piecesOf = 500;
// Profiles sorted or encoded between two looks at a stop flag.
constexpr qsizetype stopCheckInterval = 1024;

bool stopped(const std::atomic<bool> *stop, qsizetype index)
{
    return stop && index % stopCheckInterval == 0 && *stop;
}

}  // namespace

SSHConnectionStore::SSHConnectionStore(UserDefaults &defaults, Reading reading, QObject *parent)
    : QObject(parent), m_defaults(defaults)
{
    if (QCoreApplication::instance()
        && QCoreApplication::arguments().contains(QString::fromLatin1(fixtureArgument))) {
        m_fixture = true;
        m_profiles = {fixtureProfile()};
        relist();
        return;
    }
    m_keptChanges = m_defaults.value(changesKey).toArray();
    m_changesFromEarlierRuns = m_keptChanges.size();
    if (reading == Reading::atOnce) {
        Load load;
        read(m_defaults.storedValue(key), load);
        take(load);
        m_makingKeptChanges = true;
        makeKeptChanges();
        finishKeptChanges();
        return;
    }
    // Even the text is decoded from the defaults file on the worker, a piece at a time, so a
    // quit meanwhile stops it within moments.
    auto load = std::make_shared<Load>();
    m_load = load;
    loadQueue().async([load, stored = m_defaults.storedValue(key)] { read(stored, *load); }, this, [this, load] {
        if (m_load == load)
            takeLoad();
    });
}

void SSHConnectionStore::whenLoaded(QObject *context, std::function<void()> work)
{
    if (!m_load) {
        work();
        return;
    }
    m_afterLoad.append({QPointer<QObject>(context), std::move(work)});
}

void SSHConnectionStore::takeLoad()
{
    const std::shared_ptr<Load> load = std::exchange(m_load, nullptr);
    take(*load);
    emit profilesChanged();
    // In the order they came; each sees the list as the ones before it left it.
    // The changes an earlier run kept came before any of this run; all of them stay kept until
    // a list written after the last of them is in the defaults.
    m_makingKeptChanges = true;
    makeKeptChanges();
    const QList<AfterLoad> waiting = std::exchange(m_afterLoad, {});
    for (const AfterLoad &work : waiting) {
        if (work.context)
            work.run();
    }
    finishKeptChanges();
}

void SSHConnectionStore::keepChange(const QJsonObject &change)
{
    m_keptChanges.append(change);
    m_defaults.setValue(changesKey, m_keptChanges);
    // On disk before the change returns, so a kill right after it loses nothing either. The
    // file's list is written back as it was read, so this waits for no decoding of it.
    UserDefaults::waitUntilWritten();
}

void SSHConnectionStore::makeKeptChanges()
{
    const qsizetype earlier = std::exchange(m_changesFromEarlierRuns, 0);
    for (qsizetype index = 0; index < earlier; ++index)
        makeChange(m_keptChanges.at(index).toObject());
}

void SSHConnectionStore::makeChange(const QJsonObject &change)
{
    // Written by this store; anything else in an entry is passed over.
    const QString kind = change.value(QLatin1String("change")).toString();
    const QUuid id = QUuid::fromString(change.value(QLatin1String("id")).toString());
    if (kind == QLatin1String("saved")) {
        if (const std::optional<SSHConnectionProfile> saved = SSHConnectionProfile::fromJson(change.value(QLatin1String("profile"))))
            upsert(*saved);
    } else if (kind == QLatin1String("deleted")) {
        deleteProfile(id);
    } else if (kind == QLatin1String("favorite")) {
        setFavorite(id, change.value(QLatin1String("favorite")).toBool());
    } else if (kind == QLatin1String("connected")) {
        const QJsonValue at = change.value(QLatin1String("at"));
        SSHConnectionProfile counted;
        counted.id = id;
        if (at.isDouble())
            recordConnection(counted, QDateTime::fromMSecsSinceEpoch(at.toInteger(), Qt::UTC));
    } else if (kind == QLatin1String("recentCleared")) {
        clearRecent(id);
    } else if (kind == QLatin1String("imported")) {
        QList<SSHConnectionProfile> imported;
        for (const QJsonValue one : change.value(QLatin1String("profiles")).toArray()) {
            if (const std::optional<SSHConnectionProfile> profile = SSHConnectionProfile::fromJson(one))
                imported.append(*profile);
        }
        mergeImportedProfiles(imported);
    }
}

void SSHConnectionStore::forgetKeptChanges()
{
    if (m_keptChanges.isEmpty() || m_makingKeptChanges)
        return;
    // An import kept meanwhile is in the list only once its merge is written.
    QJsonArray pending;
    if (m_keptImports > 0) {
        for (const QJsonValue change : std::as_const(m_keptChanges)) {
            if (change.toObject().value(QLatin1String("change")) == QLatin1String("imported"))
                pending.append(change);
        }
    }
    if (pending.size() == m_keptChanges.size())
        return;
    m_keptChanges = pending;
    if (pending.isEmpty())
        m_defaults.remove(changesKey);
    else
        m_defaults.setValue(changesKey, pending);
}

void SSHConnectionStore::waitUntilLoaded()
{
    if (!m_load)
        return;
    loadQueue().waitUntilIdle();
    takeLoad();
}

void SSHConnectionStore::take(Load &load)
{
    m_profiles = std::move(load.profiles);
    m_records = std::move(load.records);
    m_nameOrder = std::move(load.nameOrder);
    m_storedValueUnreadable = load.unreadable;
    ++m_revision;
}

void SSHConnectionStore::read(const UserDefaults::Stored &stored, Load &load)
{
    // Tens of thousands of profiles take seconds: a store that went away meanwhile (a quit
    // while the window starts) ends the read between its steps rather than wait for it.
    load.profiles = profilesIn(stored, &load.unreadable, &load.abandoned);
    if (load.abandoned)
        return;
    load.records = records(load.profiles, &load.abandoned);
    if (load.abandoned)
        return;
    load.nameOrder = nameOrder(load.profiles, &load.abandoned);
}

SerialQueue &SSHConnectionStore::loadQueue()
{
    return *SerialQueue::named(AppIdentity::bundleIdentifierString() + QStringLiteral(".ssh-profiles.load"));
}

QList<SSHConnectionProfile> SSHConnectionStore::loadProfiles(const UserDefaults &defaults, bool *unreadable)
{
    return profilesIn(defaults.storedValue(key), unreadable);
}

QList<SSHConnectionProfile> SSHConnectionStore::profilesIn(const UserDefaults::Stored &value, bool *unreadable,
                                                          const std::atomic<bool> *abandoned)
{
    const auto markUnreadable = [unreadable] {
        if (unreadable)
            *unreadable = true;
    };
    if (unreadable)
        *unreadable = false;
    if (value.isUndefined())
        return {};
    if (!value.isString()) {
        markUnreadable();
        return {};
    }
    const std::optional<QByteArray> text = value.utf8(abandoned);
    if (!text)
        return {};
    QList<SSHConnectionProfile> profiles;
    // Element by element, so one unreadable profile does not take the others with it.
    const auto take = [&](const QJsonArray &elements) {
        for (const QJsonValue element : elements) {
            const std::optional<SSHConnectionProfile> profile = SSHConnectionProfile::fromJson(element);
            if (!profile) {
                markUnreadable();
                continue;
            }
            const SSHConnectionProfile clean = profile->normalized();
            if (!clean.host.isEmpty())
                profiles.append(clean);
        }
    };
    // A few hundred at a time, so a read that is no longer wanted ends within moments.
    const JsonArrayPieces pieces(*text, piecesOf, abandoned);
    for (qsizetype index = 0; index < pieces.count(); ++index) {
        if (abandoned && *abandoned)
            return {};
        const std::optional<QJsonArray> elements = pieces.elements(index);
        if (elements) {
            take(*elements);
            continue;
        }
        // Not JSON in this piece: the text is read whole, as anything out of the ordinary is.
        profiles.clear();
        if (const QJsonDocument whole = QJsonDocument::fromJson(*text); whole.isArray())
            take(whole.array());
        else
            markUnreadable();
        break;
    }
    sortProfiles(profiles, abandoned);
    if (abandoned && *abandoned)
        return {};
    return profiles;
}

QList<qsizetype> SSHConnectionStore::displayNameOrder(const QList<SSHConnectionProfile> &profiles,
                                                     std::vector<QCollatorSortKey> *keys, const std::atomic<bool> *stop)
{
    const QCollator collator = LocalizedTextOrder::collator();
    std::vector<QCollatorSortKey> made;
    made.reserve(size_t(profiles.size()));
    for (const SSHConnectionProfile &profile : profiles) {
        if (stopped(stop, qsizetype(made.size())))
            return {};
        made.push_back(LocalizedTextOrder::sortKey(collator, profile.displayName()));
    }
    QList<qsizetype> order(profiles.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&made](qsizetype a, qsizetype b) { return made[size_t(a)].compare(made[size_t(b)]) < 0; });
    if (keys)
        *keys = std::move(made);
    return order;
}

QList<qsizetype> SSHConnectionStore::nameOrder(const QList<SSHConnectionProfile> &profiles, const std::atomic<bool> *stop)
{
    const QCollator collator = LocalizedTextOrder::collator();
    QList<qsizetype> order(profiles.size());
    std::iota(order.begin(), order.end(), 0);
    // The store keeps its list sorted by display name, so one pass over neighbours finds the
    // runs of equal names, far quicker than sorting tens of thousands of keys on every change
    // of the store. A list out of that order is sorted whole.
    QList<std::pair<qsizetype, qsizetype>> sameNames;
    qsizetype runStart = 0;
    for (qsizetype index = 1; index <= profiles.size(); ++index) {
        if (stopped(stop, index))
            return {};
        const int byName = index == profiles.size()
                               ? 1
                               : collator.compare(profiles.at(index - 1).displayName(), profiles.at(index).displayName());
        if (byName == 0)
            continue;
        if (byName > 0 && index < profiles.size()) {
            sameNames.clear();
            break;
        }
        if (index - runStart > 1)
            sameNames.append({runStart, index});
        runStart = index;
    }
    if (runStart < profiles.size()) {
        std::vector<QCollatorSortKey> names;
        order = displayNameOrder(profiles, &names, stop);
        if (stop && *stop)
            return {};
        for (qsizetype start = 0; start < order.size();) {
            qsizetype stop = start + 1;
            while (stop < order.size() && names[size_t(order.at(start))].compare(names[size_t(order.at(stop))]) == 0)
                ++stop;
            if (stop - start > 1)
                sameNames.append({start, stop});
            start = stop;
        }
    }
    // Equal display names are rare: only their runs are ordered further.
    for (const auto &[first, last] : std::as_const(sameNames)) {
        std::sort(order.begin() + first, order.begin() + last, [&](qsizetype a, qsizetype b) {
            return sameNameBefore(collator, profiles.at(a), profiles.at(b));
        });
    }
    return order;
}

bool SSHConnectionStore::sameNameBefore(const QCollator &collator, const SSHConnectionProfile &first,
                                        const SSHConnectionProfile &second)
{
    if (const int byDestination = collator.compare(first.destination(), second.destination()))
        return byDestination < 0;
    const auto idText = [](const SSHConnectionProfile &profile) { return profile.id.toString(QUuid::WithoutBraces).toUpper(); };
    return idText(first) < idText(second);
}

void SSHConnectionStore::sortProfiles(QList<SSHConnectionProfile> &profiles, const std::atomic<bool> *stop)
{
    QList<SSHConnectionProfile> sorted;
    sorted.reserve(profiles.size());
    for (const qsizetype index : displayNameOrder(profiles, nullptr, stop))
        sorted.append(profiles.at(index));
    profiles = std::move(sorted);
}

void SSHConnectionStore::relist()
{
    m_records = records(m_profiles);
    m_nameOrder = nameOrder(m_profiles);
}

void SSHConnectionStore::upsert(const SSHConnectionProfile &profile)
{
    const SSHConnectionProfile clean = profile.normalized();
    if (clean.host.isEmpty())
        return;
    if (m_load) {
        keepChange({{QStringLiteral("change"), QStringLiteral("saved")}, {QStringLiteral("profile"), clean.toJson()}});
        whenLoaded(this, [this, clean] { upsert(clean); });
        return;
    }
    removeProfiles(clean.id);
    // The profile goes in its place in both orders, as sorting them anew would put it, without
    // comparing tens of thousands of names on every save: after the profiles of an equal
    // display name, and in name order by its destination and identifier among those.
    const QCollator collator = LocalizedTextOrder::collator();
    const QString name = clean.displayName();
    const qsizetype index =
        std::upper_bound(m_profiles.cbegin(), m_profiles.cend(), name,
                         [&collator](const QString &text, const SSHConnectionProfile &stored) {
                             return collator.compare(text, stored.displayName()) < 0;
                         })
        - m_profiles.cbegin();
    m_profiles.insert(index, clean);
    m_records.insert(index, record(clean));
    for (qsizetype &position : m_nameOrder) {
        if (position >= index)
            ++position;
    }
    const auto listedBefore = [this, &collator](qsizetype position, const SSHConnectionProfile &profile) {
        const SSHConnectionProfile &listed = m_profiles.at(position);
        if (const int byName = collator.compare(listed.displayName(), profile.displayName()))
            return byName < 0;
        return sameNameBefore(collator, listed, profile);
    };
    m_nameOrder.insert(std::lower_bound(m_nameOrder.cbegin(), m_nameOrder.cend(), clean, listedBefore) - m_nameOrder.cbegin(),
                       index);
    ++m_revision;
    announceChange();
    emit profileSaved(clean.id);
}

void SSHConnectionStore::deleteProfile(const QUuid &id)
{
    if (m_load) {
        keepChange({{QStringLiteral("change"), QStringLiteral("deleted")}, {QStringLiteral("id"), id.toString(QUuid::WithoutBraces)}});
        whenLoaded(this, [this, id] { deleteProfile(id); });
        return;
    }
    removeProfiles(id);
    ++m_revision;
    announceChange();
    emit profileSaved(id);
}

void SSHConnectionStore::toggleFavorite(const SSHConnectionProfile &profile)
{
    const SSHConnectionProfile clean = profile.normalized();
    setFavorite(clean.id, !clean.isFavorite);
}

void SSHConnectionStore::removeProfiles(const QUuid &id)
{
    for (qsizetype index = m_profiles.size() - 1; index >= 0; --index) {
        if (m_profiles.at(index).id != id)
            continue;
        m_profiles.removeAt(index);
        m_records.removeAt(index);
        // The others keep their order.
        m_nameOrder.removeOne(index);
        for (qsizetype &position : m_nameOrder) {
            if (position > index)
                --position;
        }
    }
}

void SSHConnectionStore::setFavorite(const QUuid &id, bool favorite)
{
    if (m_load) {
        keepChange({{QStringLiteral("change"), QStringLiteral("favorite")},
                    {QStringLiteral("id"), id.toString(QUuid::WithoutBraces)},
                    {QStringLiteral("favorite"), favorite}});
        whenLoaded(this, [this, id, favorite] { setFavorite(id, favorite); });
        return;
    }
    update(indexOf(id), [favorite](SSHConnectionProfile &stored) { stored.isFavorite = favorite; });
}

SSHConnectionProfile SSHConnectionStore::recordConnection(const SSHConnectionProfile &profile, const QDateTime &date)
{
    if (m_load) {
        // Counted once the list is read; the profile opens as it was given.
        keepChange({{QStringLiteral("change"), QStringLiteral("connected")},
                    {QStringLiteral("id"), profile.id.toString(QUuid::WithoutBraces)},
                    {QStringLiteral("at"), date.toMSecsSinceEpoch()}});
        whenLoaded(this, [this, profile, date] { recordConnection(profile, date); });
        return profile.normalized();
    }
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
    if (m_load) {
        keepChange({{QStringLiteral("change"), QStringLiteral("recentCleared")}, {QStringLiteral("id"), id.toString(QUuid::WithoutBraces)}});
        whenLoaded(this, [this, id] { clearRecent(id); });
        return;
    }
    update(indexOf(id), [](SSHConnectionProfile &stored) {
        stored.lastConnectedAt.reset();
        stored.connectionOpenCount = 0;
    });
}

SSHConnectionStore::~SSHConnectionStore()
{
    // The changes made meanwhile are kept in the defaults already.
    if (m_load)
        m_load->abandoned = true;
    if (!m_writing)
        return;
    // The queue's answer would come to a store that is gone: the write is taken here, and the
    // list written again only when it changed meanwhile (or another setting was written).
    saveQueue().waitUntilIdle();
    if (!m_defaults.finishBackgroundWrite(*m_write) || m_writeAgain)
        m_defaults.setString(key, storedText(m_records));
    forgetKeptChanges();
}

void SSHConnectionStore::persist()
{
    if (m_fixture)
        return;
    // Written before the stored list was read, the list would replace it with nothing.
    if (m_load) {
        whenLoaded(this, [this] { persist(); });
        return;
    }
    keepUnreadableValueBeforeWriting();
    if (m_profiles.size() > backgroundWriteThreshold || m_writing) {
        persistInBackground();
        return;
    }
    m_defaults.setString(key, storedText(m_records));
    forgetKeptChanges();
}

void SSHConnectionStore::persistInBackground()
{
    if (m_writing) {
        m_writeAgain = true;
        return;
    }
    m_writing = true;
    m_write = std::make_shared<UserDefaults::BackgroundWrite>(m_defaults.beginBackgroundWrite(key));
    saveQueue().async([write = m_write, records = m_records] { write->write(storedText(records)); }, this,
                      [this, write = m_write] {
                          m_writing = false;
                          m_write.reset();
                          // Another setting was written meanwhile (without this list), or the
                          // list changed again: the list as it now stands is written.
                          const bool taken = m_defaults.finishBackgroundWrite(*write);
                          if (!taken || std::exchange(m_writeAgain, false))
                              persist();
                          else
                              forgetKeptChanges();
                      });
}

SerialQueue &SSHConnectionStore::saveQueue()
{
    return *SerialQueue::named(AppIdentity::bundleIdentifierString() + QStringLiteral(".ssh-profiles.save"));
}

void SSHConnectionStore::keepUnreadableValueBeforeWriting()
{
    if (m_storedValueUnreadable) {
        m_defaults.keepUnreadableValue(key);
        m_storedValueUnreadable = false;
    }
}

QByteArray SSHConnectionStore::record(const SSHConnectionProfile &profile)
{
    return QJsonDocument(profile.normalized().toJson()).toJson(QJsonDocument::Compact);
}

QList<QByteArray> SSHConnectionStore::records(const QList<SSHConnectionProfile> &profiles, const std::atomic<bool> *stop)
{
    QList<QByteArray> made;
    made.reserve(profiles.size());
    for (const SSHConnectionProfile &profile : profiles) {
        if (stopped(stop, made.size()))
            return {};
        made.append(record(profile));
    }
    return made;
}

QString SSHConnectionStore::storedText(const QList<QByteArray> &records)
{
    // The compact text of the array the records are the elements of.
    qsizetype length = 2 + std::max<qsizetype>(0, records.size() - 1);
    for (const QByteArray &one : records)
        length += one.size();
    QByteArray text;
    text.reserve(length);
    text += '[';
    for (qsizetype index = 0; index < records.size(); ++index) {
        if (index > 0)
            text += ',';
        text += records.at(index);
    }
    text += ']';
    return QString::fromUtf8(text);
}

std::optional<SSHConnectionProfile> SSHConnectionStore::storedProfile(const QUuid &id) const
{
    const qsizetype index = indexOf(id);
    return index < 0 ? std::nullopt : std::optional<SSHConnectionProfile>(m_profiles.at(index));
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
    m_records[index] = record(m_profiles.at(index));
    ++m_revision;
    announceChange(index);
}

void SSHConnectionStore::announceChange(qsizetype marked)
{
    // The changes kept while the list was read are made in one pass: the list is written and
    // shown anew once, after the last of them, not once for each (a thousand stars would each
    // lay out every row again).
    if (m_makingKeptChanges) {
        m_keptChangesMade = true;
        return;
    }
    persist();
    if (marked >= 0)
        emit profileMarked(marked);
    emit profilesChanged();
}

void SSHConnectionStore::finishKeptChanges()
{
    m_makingKeptChanges = false;
    if (std::exchange(m_keptChangesMade, false)) {
        persist();
        emit profilesChanged();
    } else if (!m_keptChanges.isEmpty() && !m_writing) {
        persist();
    }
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
