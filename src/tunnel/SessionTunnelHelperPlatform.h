#pragma once

#include "platform/RawValue.h"

#include <QList>
#include <QString>

#include <optional>

// A remote platform for which a helper build may exist; the raw value is the build's file-name
// suffix.
enum class SessionTunnelHelperPlatform { linuxAMD64, linuxARM64, darwinAMD64, darwinARM64 };

QString rawValue(SessionTunnelHelperPlatform platform);

template <>
QList<SessionTunnelHelperPlatform> allCases<SessionTunnelHelperPlatform>();

namespace SessionTunnelHelperPlatforms {

// "tidewell-tunnel-" and the raw value: the uncompressed build's file name.
QString artifactName(SessionTunnelHelperPlatform platform);
// The platform of a probe's "data": the system and machine words joined by "|"; words after
// the second are ignored. Nothing for fewer than two words or an unknown pair.
std::optional<SessionTunnelHelperPlatform> parseProbeData(const QString &data);
// The platform of `uname -s` and `uname -m` words, trimmed and compared in lower case.
std::optional<SessionTunnelHelperPlatform> resolve(const QString &system, const QString &machine);

}  // namespace SessionTunnelHelperPlatforms
