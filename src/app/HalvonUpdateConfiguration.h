#pragma once

#include <QString>
#include <QUrl>

// Where the update feed lives: the base address of the maker's update service (a setting),
// a fixed path and three query items naming the application, the platform and the channel.
namespace HalvonUpdateConfiguration {

inline constexpr char appID[] = "orvex";
inline constexpr char platform[] = "linux";
inline constexpr char channel[] = "stable";
inline constexpr char feedPath[] = "/api/v1/public/app-updates/appcast.xml";

// Whether a base address may serve the feed: https, or plain http to this computer only
// (loopback), so a feed can never be swapped on the way.
bool isAcceptableBase(const QUrl &base);

// The feed address for a base address: its scheme, host and port with the feed path (any
// path of the base is replaced) and "?app_id=orvex&platform=linux&channel=stable". Empty
// when the base is empty, does not parse or is not acceptable.
QUrl feedURL(const QString &baseAddress);

}  // namespace HalvonUpdateConfiguration
