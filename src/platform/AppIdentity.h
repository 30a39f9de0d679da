#pragma once

#include <QString>

// The application's identity: the bundle identifier from which keychain services, queue
// labels and the D-Bus name are built, and the product words used in folder names and logs.
namespace AppIdentity {

inline constexpr char bundleIdentifier[] = "app.tidewell.Tidewell";
inline constexpr char productName[] = "Tidewell";

// Folder words of the stores that do not live under the product name.
inline constexpr char toolProductWord[] = "Orvex";
inline constexpr char diagnosticsProductWord[] = "Fernwick";

inline QString bundleIdentifierString() { return QString::fromLatin1(bundleIdentifier); }

}  // namespace AppIdentity
