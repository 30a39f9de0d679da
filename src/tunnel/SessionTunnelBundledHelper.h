#pragma once

#include "tunnel/SessionTunnelHelperPlatform.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// The helper builds the application carries: "tidewell-tunnel-<platform>", plain or as a gzip
// copy (".gz"), in a "SessionTunnelHelpers" folder of its resources, beside the SHA256SUMS
// list written when they were built. A build whose bytes do not match that list, or that the
// list does not name, is never offered: the remote loader checks the same sum before it runs it.
namespace SessionTunnelBundledHelper {

inline constexpr char resourceDirectory[] = "SessionTunnelHelpers";
inline constexpr char checksumFile[] = "SHA256SUMS";

struct Artifact {
    QByteArray data;  // the file as stored: the gzip stream when compressed
    bool isGzipCompressed = false;
    QString sha256;  // lower-case hex of the executable (the uncompressed build)

    bool operator==(const Artifact &) const = default;
};

// The folders that may hold "SessionTunnelHelpers": beside the program's folder (a build
// tree) and the installed share/tidewell.
QStringList defaultResourceFolders();

// The compressed build when one is found in any folder, else the uncompressed one; nothing
// when neither is found, readable, non-empty and listed with a matching sum.
std::optional<Artifact> artifact(SessionTunnelHelperPlatform platform,
                                 const QStringList &resourceFolders = defaultResourceFolders());

}  // namespace SessionTunnelBundledHelper
