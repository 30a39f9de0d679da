/*
 * Remembers used tunnel configurations as one JSON array in the user defaults. Loading reads and
 * sorts it; recording reads it, updates or adds one preset, sorts, cuts the list to its maximum
 * and writes the whole array back. No list is held between calls, so each starts from the stored
 * value.
 */
#include "tunnel/SessionTunnelPresetStore.h"

#include "platform/UserDefaults.h"

#include <QJsonArray>

#include <algorithm>
#include <limits>

namespace SessionTunnelPresetStore {

namespace {

QString key() { return QString::fromLatin1(defaultsKey); }

// The readable presets, and whether anything stored could not be read.
QList<SessionTunnelPreset> read(const UserDefaults &defaults, bool *unreadable)
{
    QList<SessionTunnelPreset> presets;
    *unreadable = false;
    const QJsonValue value = defaults.value(key());
    // A key never stored is an empty list, not an unreadable one.
    if (value.isUndefined())
        return presets;
    if (!value.isArray()) {
        *unreadable = true;
        return presets;
    }
    for (const QJsonValue element : value.toArray()) {
        if (std::optional<SessionTunnelPreset> preset = SessionTunnelPreset::fromJson(element.toObject());
            element.isObject() && preset)
            presets.append(*preset);
        else
            *unreadable = true;
    }
    return presets;
}

}  // namespace

void sortForDisplay(QList<SessionTunnelPreset> &presets)
{
    // The latest use comes first and equal times go by the higher count; presets equal in both
    // keep their stored order.
    std::stable_sort(presets.begin(), presets.end(), [](const SessionTunnelPreset &a, const SessionTunnelPreset &b) {
        if (a.lastUsedAt != b.lastUsedAt)
            return a.lastUsedAt > b.lastUsedAt;
        return a.useCount > b.useCount;
    });
}

QList<SessionTunnelPreset> load(const UserDefaults &defaults)
{
    bool unreadable = false;
    QList<SessionTunnelPreset> presets = read(defaults, &unreadable);
    sortForDisplay(presets);
    return presets;
}

QList<SessionTunnelPreset> record(const SessionTunnelConfiguration &configuration, UserDefaults &defaults,
                                  const QDateTime &usedAt)
{
    // Matching uses the normalised form, so "[::1]" finds a preset stored as "::1". The name
    // counts as well: the same host and ports under another name make a separate preset.
    const std::optional<SessionTunnelConfiguration> valid = configuration.validated();
    if (!valid)
        return load(defaults);
    bool unreadable = false;
    QList<SessionTunnelPreset> presets = read(defaults, &unreadable);
    sortForDisplay(presets);
    QDateTime when = usedAt.toUTC();
    // The stored date has whole seconds, so 09:26:53.900 is cut to 09:26:53 and the returned list
    // agrees with what is stored.
    when.setTime(QTime(when.time().hour(), when.time().minute(), when.time().second()));
    const auto match = std::find_if(presets.begin(), presets.end(),
                                    [&](const SessionTunnelPreset &preset) { return preset.configuration() == *valid; });
    if (match != presets.end()) {
        match->lastUsedAt = when;
        // The count stays at its maximum, as overflowing a signed integer is undefined.
        if (match->useCount < std::numeric_limits<qint64>::max())
            ++match->useCount;
    } else {
        presets.append({QUuid::createUuid(), valid->name, valid->targetHost, valid->targetPort, valid->localPort, when, 1});
    }
    // Sorting before the cut drops the least recently used presets. With a full list and a usedAt
    // older than all others, that is the preset just added.
    sortForDisplay(presets);
    if (presets.size() > maximumPresetCount)
        presets.resize(maximumPresetCount);
    // Must come before setValue, while the key still holds the old value: the new array contains
    // only the presets that could be read.
    if (unreadable)
        defaults.keepUnreadableValue(key());
    QJsonArray array;
    for (const SessionTunnelPreset &preset : std::as_const(presets))
        array.append(preset.jsonObject());
    defaults.setValue(key(), array);
    return presets;
}

}  // namespace SessionTunnelPresetStore
