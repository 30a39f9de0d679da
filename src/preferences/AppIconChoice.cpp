/*
 * Gives each selectable application icon its raw text, asset name, localized texts and preview
 * image. The asset name goes through AppIconManager to become a resource path, while the raw text
 * forms the localization keys.
 */
#include "preferences/AppIconChoice.h"

#include "platform/L10n.h"
#include "preferences/AppIconManager.h"

#include <QFile>

QString rawValue(AppIconChoice choice)
{
    switch (choice) {
    case AppIconChoice::defaultTerminal: return QStringLiteral("defaultTerminal");
    case AppIconChoice::cat: return QStringLiteral("cat");
    case AppIconChoice::fox: return QStringLiteral("fox");
    case AppIconChoice::panda: return QStringLiteral("panda");
    case AppIconChoice::owl: return QStringLiteral("owl");
    case AppIconChoice::dog: return QStringLiteral("dog");
    }
    return {};
}

QString assetName(AppIconChoice choice)
{
    switch (choice) {
    case AppIconChoice::defaultTerminal: return QStringLiteral("AppIconDefaultPreview");
    case AppIconChoice::cat: return QStringLiteral("AppIconCat");
    case AppIconChoice::fox: return QStringLiteral("AppIconFox");
    case AppIconChoice::panda: return QStringLiteral("AppIconPanda");
    case AppIconChoice::owl: return QStringLiteral("AppIconOwl");
    case AppIconChoice::dog: return QStringLiteral("AppIconDog");
    }
    return {};
}

QString localizedName(AppIconChoice choice)
{
    // For fox this gives "app_icon.fox.name", so a raw text and its localization entries must
    // change together.
    const QString key = QStringLiteral("app_icon.") + rawValue(choice) + QStringLiteral(".name");
    return L10n::string(key);
}

QString localizedSummary(AppIconChoice choice)
{
    const QString key = QStringLiteral("app_icon.") + rawValue(choice) + QStringLiteral(".summary");
    return L10n::string(key);
}

std::optional<QIcon> previewImage(AppIconChoice choice)
{
    const QString path = AppIconManager::assetPath(assetName(choice));
    // Checked first because a QIcon made from a path does not report a missing file. For fox the
    // path is ":/app-icons/AppIconFox.svg".
    if (!QFile::exists(path))
        return std::nullopt;
    return QIcon(path);
}

template <>
QList<AppIconChoice> allCases<AppIconChoice>()
{
    // Written out by hand, so a new choice has to be added here as well as to the switches above.
    return {AppIconChoice::defaultTerminal, AppIconChoice::cat, AppIconChoice::fox,
            AppIconChoice::panda,           AppIconChoice::owl, AppIconChoice::dog};
}
