#pragma once

#include "platform/RawValue.h"

// The window glass material. Each case names a platform visual-effect material; on Linux the
// glass is a translucent tint, and the material number is kept for the settings it feeds.
enum class GlassMaterial { underWindow, hudWindow, sidebar, fullScreen, menu };

QString rawValue(GlassMaterial material);
// The visual-effect material number of the case (21, 13, 7, 15, 5).
int visualEffectMaterial(GlassMaterial material);
// The localized name ("glass.material." followed by the raw value).
QString displayName(GlassMaterial material);

template <>
QList<GlassMaterial> allCases<GlassMaterial>();
