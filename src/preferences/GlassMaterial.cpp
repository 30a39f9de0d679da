/*
 * Maps each glass material to its raw text, its platform material number and its localized name;
 * the name is looked up under a key built from the raw text, so changing that text also moves the
 * localization key.
 */
#include "preferences/GlassMaterial.h"

#include "platform/L10n.h"

QString rawValue(GlassMaterial material)
{
    switch (material) {
    case GlassMaterial::underWindow: return QStringLiteral("underWindow");
    case GlassMaterial::hudWindow: return QStringLiteral("hudWindow");
    case GlassMaterial::sidebar: return QStringLiteral("sidebar");
    case GlassMaterial::fullScreen: return QStringLiteral("fullScreen");
    case GlassMaterial::menu: return QStringLiteral("menu");
    }
    return {};
}

int visualEffectMaterial(GlassMaterial material)
{
    switch (material) {
    case GlassMaterial::underWindow: return 21;
    case GlassMaterial::hudWindow: return 13;
    case GlassMaterial::sidebar: return 7;
    case GlassMaterial::fullScreen: return 15;
    case GlassMaterial::menu: return 5;
    }
    // A value outside the enumeration falls back to the number of underWindow.
    return 21;
}

QString displayName(GlassMaterial material)
{
    const QString key = QStringLiteral("glass.material.") + rawValue(material);
    return L10n::string(key);
}

template <>
QList<GlassMaterial> allCases<GlassMaterial>()
{
    // RawValueLookup::find searches this list, so a case left out could not be found by its text.
    return {GlassMaterial::underWindow, GlassMaterial::hudWindow, GlassMaterial::sidebar, GlassMaterial::fullScreen,
            GlassMaterial::menu};
}
