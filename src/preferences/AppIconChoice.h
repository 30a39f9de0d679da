#pragma once

#include "platform/RawValue.h"

#include <QIcon>

#include <optional>

// The icon the user picked for the running application.
enum class AppIconChoice { defaultTerminal, cat, fox, panda, owl, dog };

QString rawValue(AppIconChoice choice);
// The bundled image asset of the choice ("AppIconFox").
QString assetName(AppIconChoice choice);
// "app_icon.<raw>.name" and "app_icon.<raw>.summary", localized.
QString localizedName(AppIconChoice choice);
QString localizedSummary(AppIconChoice choice);
// The choice's image, or nothing when its asset is missing.
std::optional<QIcon> previewImage(AppIconChoice choice);

template <>
QList<AppIconChoice> allCases<AppIconChoice>();
