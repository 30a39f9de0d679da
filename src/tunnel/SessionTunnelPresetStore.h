#pragma once

#include "tunnel/SessionTunnelPreset.h"

#include <QDateTime>
#include <QList>

class UserDefaults;

// The remembered tunnel configurations under the user default "sessionTunnel.presets": a JSON
// array of presets, most recently used first (then the most used), at most 12 once recorded.
// A value that is not an array reads as no presets; presets that do not read are left out, and
// the stored value is kept aside before a recording first replaces it.
namespace SessionTunnelPresetStore {

inline constexpr char defaultsKey[] = "sessionTunnel.presets";
inline constexpr qsizetype maximumPresetCount = 12;

QList<SessionTunnelPreset> load(const UserDefaults &defaults);
// Records a use of the configuration at `usedAt` (whole seconds) and stores the list; returns
// it as stored. An invalid configuration changes nothing and returns the loaded list.
QList<SessionTunnelPreset> record(const SessionTunnelConfiguration &configuration, UserDefaults &defaults,
                                  const QDateTime &usedAt);

// Most recently used first, then the most used; ties keep their order.
void sortForDisplay(QList<SessionTunnelPreset> &presets);

}  // namespace SessionTunnelPresetStore
