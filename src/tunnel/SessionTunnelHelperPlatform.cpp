/*
 * Translates a remote machine's system and machine words into a helper platform, and a platform
 * into the name of its build. Probe data goes through the same matching as separate words, and the
 * file name is built on the raw value. A new platform has to be added to the raw values, the list
 * of cases and the matching alike.
 */
#include "tunnel/SessionTunnelHelperPlatform.h"

QString rawValue(SessionTunnelHelperPlatform platform)
{
    switch (platform) {
    case SessionTunnelHelperPlatform::linuxAMD64: return QStringLiteral("linux-amd64");
    case SessionTunnelHelperPlatform::linuxARM64: return QStringLiteral("linux-arm64");
    case SessionTunnelHelperPlatform::darwinAMD64: return QStringLiteral("darwin-amd64");
    case SessionTunnelHelperPlatform::darwinARM64: return QStringLiteral("darwin-arm64");
    }
    return {};
}

template <>
QList<SessionTunnelHelperPlatform> allCases<SessionTunnelHelperPlatform>()
{
    return {SessionTunnelHelperPlatform::linuxAMD64, SessionTunnelHelperPlatform::linuxARM64,
            SessionTunnelHelperPlatform::darwinAMD64, SessionTunnelHelperPlatform::darwinARM64};
}

namespace SessionTunnelHelperPlatforms {

QString artifactName(SessionTunnelHelperPlatform platform)
{
    return QStringLiteral("tidewell-tunnel-") + rawValue(platform);
}

std::optional<SessionTunnelHelperPlatform> parseProbeData(const QString &data)
{
    const QStringList words = data.split(u'|');
    // "Linux|x86_64|extra" gives linuxAMD64. Empty words count too, so "|x86_64" passes here and
    // is refused by resolve.
    if (words.size() < 2)
        return std::nullopt;
    return resolve(words.at(0), words.at(1));
}

std::optional<SessionTunnelHelperPlatform> resolve(const QString &system, const QString &machine)
{
    const QString os = system.trimmed().toLower();
    const QString arch = machine.trimmed().toLower();
    // Linux usually says "aarch64" where macOS says "arm64"; both spellings are accepted for
    // either system.
    const bool amd64 = arch == QLatin1String("x86_64") || arch == QLatin1String("amd64");
    const bool arm64 = arch == QLatin1String("aarch64") || arch == QLatin1String("arm64");
    if (os == QLatin1String("linux") && amd64)
        return SessionTunnelHelperPlatform::linuxAMD64;
    if (os == QLatin1String("linux") && arm64)
        return SessionTunnelHelperPlatform::linuxARM64;
    if (os == QLatin1String("darwin") && amd64)
        return SessionTunnelHelperPlatform::darwinAMD64;
    if (os == QLatin1String("darwin") && arm64)
        return SessionTunnelHelperPlatform::darwinARM64;
    return std::nullopt;
}

}  // namespace SessionTunnelHelperPlatforms
