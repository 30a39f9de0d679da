#pragma once

#include "preferences/AppIconChoice.h"

// Makes an icon choice the running application's icon: the window icon of every window and,
// through the user's own icon theme folder, the icon that the desktop entry's icon name
// ("app.tidewell.Tidewell") resolves to, for desktops that look it up there.
namespace AppIconManager {

// The resource path of a bundled icon asset.
QString assetPath(const QString &assetName);
// The file in the user's icon theme that the desktop entry's icon name resolves to.
QString desktopIconPath();

void apply(AppIconChoice choice);
// Applies the named asset; a missing asset changes nothing and returns false.
bool applyAsset(const QString &assetName);

}  // namespace AppIconManager
