/*
 * Keeps the list of shell profiles in memory and writes all of it to the user defaults as JSON
 * after a change. The constructor loads the list and makes sure it has a default profile, without
 * saving. Each change edits the list, settles the default flag where needed and ends in commit(),
 * which sorts, saves and then signals. Stored data that could not be fully read is set aside
 * before the first save overwrites it.
 */
#include "preferences/TerminalProfileStore.h"

#include "platform/L10n.h"
#include "platform/UserDefaults.h"

#include <QCollator>
#include <QJsonArray>

#include <algorithm>
#include <limits>

namespace {

const QString key = QString::fromLatin1(TerminalProfileStore::storageKey);

}  // namespace

TerminalProfileStore::TerminalProfileStore(UserDefaults &defaults, QObject *parent)
    : QObject(parent), m_defaults(defaults)
{
    // Loading comes first, as the default is chosen from what was read. With nothing stored, the
    // built-in profile gets a new id at each start until some change saves it.
    load();
    ensureDefaultProfile();
}

TerminalProfileStore &TerminalProfileStore::shared()
{
    static TerminalProfileStore store(UserDefaults::standard());
    return store;
}

void TerminalProfileStore::load()
{
    const std::optional<QJsonArray> stored = m_defaults.arrayTextValue(key);
    // A missing array counts as unreadable, and so does a single bad element; the good elements
    // are still used.
    bool everyElementRead = stored.has_value();
    for (const QJsonValue element : stored.value_or(QJsonArray())) {
        if (const std::optional<TerminalProfile> profile = TerminalProfile::fromJson(element))
            m_profiles.append(profile->normalized());
        else
            everyElementRead = false;
    }
    m_storedValueUnreadable = !everyElementRead;
}

void TerminalProfileStore::save()
{
    // This must come before the new array is written, which replaces the old value. Clearing the
    // flag makes it happen once, so later saves do not set aside the store's own output.
    if (m_storedValueUnreadable) {
        m_defaults.keepUnreadableValue(key);
        m_storedValueUnreadable = false;
    }
    QJsonArray array;
    for (const TerminalProfile &profile : std::as_const(m_profiles))
        array.append(profile.normalized().toJson());
    m_defaults.setArrayText(key, array);
}

TerminalProfile TerminalProfileStore::builtInDefaultProfile()
{
    TerminalProfile profile;
    profile.name = L10n::string(QStringLiteral("profile.default.name"));
    profile.isDefault = true;
    return profile;
}

void TerminalProfileStore::ensureDefaultProfile()
{
    if (m_profiles.isEmpty()) {
        m_profiles.append(builtInDefaultProfile());
        return;
    }
    // One flagged profile is enough here; several flagged ones are left alone until applyDefault()
    // runs.
    const bool flagged =
        std::any_of(m_profiles.cbegin(), m_profiles.cend(), [](const TerminalProfile &p) { return p.isDefault; });
    if (!flagged)
        m_profiles.first().isDefault = true;
}

void TerminalProfileStore::applyDefault(std::optional<QUuid> id)
{
    // Leaves one id as the default: the given one, else the first already flagged, else the first
    // in the list. A given id must be in the list, or every flag would be cleared; the callers
    // check or add it beforehand.
    if (m_profiles.isEmpty())
        return;
    QUuid target = m_profiles.first().id;
    if (id) {
        target = *id;
    } else {
        const auto flagged =
            std::find_if(m_profiles.cbegin(), m_profiles.cend(), [](const TerminalProfile &p) { return p.isDefault; });
        if (flagged != m_profiles.cend())
            target = flagged->id;
    }
    for (TerminalProfile &profile : m_profiles)
        profile.isDefault = profile.id == target;
}

void TerminalProfileStore::sortProfiles()
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // The default comes first, then favourites, then lower sort indexes, then names as displayed.
    // A favourite with index 9 thus stands before an ordinary profile with index 1. Full ties keep
    // their order.
    std::stable_sort(m_profiles.begin(), m_profiles.end(),
                     [&collator](const TerminalProfile &a, const TerminalProfile &b) {
                         if (a.isDefault != b.isDefault)
                             return a.isDefault;
                         if (a.isFavorite != b.isFavorite)
                             return a.isFavorite;
                         if (a.sortIndex != b.sortIndex)
                             return a.sortIndex < b.sortIndex;
                         return collator.compare(a.displayName(), b.displayName()) < 0;
                     });
}

void TerminalProfileStore::commit()
{
    // Sorting first makes the stored order match the one in memory, and signalling last lets
    // listeners see the finished list.
    sortProfiles();
    save();
    emit profilesChanged();
}

TerminalProfile TerminalProfileStore::defaultProfile() const
{
    if (m_profiles.isEmpty())
        return builtInDefaultProfile();
    const auto flagged =
        std::find_if(m_profiles.cbegin(), m_profiles.cend(), [](const TerminalProfile &p) { return p.isDefault; });
    return flagged != m_profiles.cend() ? *flagged : m_profiles.first();
}

std::optional<TerminalProfile> TerminalProfileStore::profileWithID(const QUuid &id) const
{
    const auto found =
        std::find_if(m_profiles.cbegin(), m_profiles.cend(), [&id](const TerminalProfile &p) { return p.id == id; });
    if (found == m_profiles.cend())
        return std::nullopt;
    return *found;
}

void TerminalProfileStore::upsertProfile(const TerminalProfile &profile)
{
    TerminalProfile clean = profile.normalized();
    const auto existing = std::find_if(m_profiles.begin(), m_profiles.end(),
                                       [&clean](const TerminalProfile &p) { return p.id == clean.id; });
    if (existing != m_profiles.end()) {
        *existing = clean;
    } else {
        // A new profile's own index is replaced by one past the largest: 0, 4 and 2 give 5.
        // Starting from the first entry rather than 0 keeps this right for negative indexes, so -5
        // and -3 give -2.
        qint64 largest = m_profiles.isEmpty() ? 0 : m_profiles.first().sortIndex;
        for (const TerminalProfile &p : std::as_const(m_profiles))
            largest = std::max(largest, p.sortIndex);
        // At the very top of the range the new profile shares the largest index (and sorts by
        // name) rather than wrapping round to the front.
        clean.sortIndex = largest == std::numeric_limits<qint64>::max() ? largest : largest + 1;
        m_profiles.append(clean);
    }
    // If an update clears the flag of the current default, no flag is left and the first profile
    // in the list takes over.
    applyDefault(clean.isDefault ? std::optional(clean.id) : std::nullopt);
    commit();
}

void TerminalProfileStore::setDefaultProfile(const QUuid &id)
{
    if (!profileWithID(id))
        return;
    applyDefault(id);
    commit();
}

void TerminalProfileStore::deleteProfile(const QUuid &id)
{
    // The default cannot be deleted, which also keeps the last profile in place. Another one must
    // be made the default first.
    if (id == defaultProfile().id)
        return;
    m_profiles.removeIf([&id](const TerminalProfile &p) { return p.id == id; });
    ensureDefaultProfile();
    commit();
}

void TerminalProfileStore::toggleFavorite(const QUuid &id)
{
    const auto found =
        std::find_if(m_profiles.begin(), m_profiles.end(), [&id](const TerminalProfile &p) { return p.id == id; });
    if (found == m_profiles.end())
        return;
    found->isFavorite = !found->isFavorite;
    // The sort inside may move profiles, so `found` may point at a different one afterwards.
    commit();
}
