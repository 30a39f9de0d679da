/*
 * Checks that an icon choice reaches both places that show it: the application's window icon and
 * the image file the desktop entry points to. Window icons are compared as rendered pixels, files
 * as bytes. The window icon is shared by the whole process, so the tests that look at it first set
 * a starting icon of their own.
 */
#include "platform/UserDefaults.h"
#include "preferences/AppIconManager.h"
#include "preferences/TerminalPreferences.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

namespace {

// QIcon has no equality operator, so icons are drawn at one fixed size and compared as images.
QImage render(const QIcon &icon) { return icon.pixmap(QSize(48, 48)).toImage(); }

QImage assetImage(AppIconChoice choice) { return render(QIcon(AppIconManager::assetPath(assetName(choice)))); }

TEST(AppIconChoice, EveryChoiceHasItsImageAndTexts)
{
    QStringList raw;
    for (const AppIconChoice choice : allCases<AppIconChoice>()) {
        raw << rawValue(choice);
        const std::optional<QIcon> preview = previewImage(choice);
        ASSERT_TRUE(preview) << assetName(choice).toStdString();
        EXPECT_FALSE(render(*preview).isNull());
        EXPECT_NE(localizedName(choice), "app_icon." + rawValue(choice) + ".name") << "missing string";
    }
    EXPECT_EQ(raw, (QStringList{"defaultTerminal", "cat", "fox", "panda", "owl", "dog"}));
    EXPECT_NE(assetImage(AppIconChoice::fox), assetImage(AppIconChoice::cat)) << "the images differ";
}

TEST(AppIconManager, TheSettingAppliesTheIconAtLoadAndOnEveryChange)
{
    QTemporaryDir folder;
    UserDefaults defaults(folder.filePath("defaults.json"));
    // Must be stored before the preferences are built, because building them is what applies the
    // icon here.
    defaults.setString("app.icon", "panda");

    TerminalPreferences preferences(defaults);
    EXPECT_EQ(render(QGuiApplication::windowIcon()), assetImage(AppIconChoice::panda));

    preferences.setAppIcon(AppIconChoice::fox);
    EXPECT_EQ(defaults.value("app.icon"), "fox");
    EXPECT_EQ(render(QGuiApplication::windowIcon()), assetImage(AppIconChoice::fox));
    EXPECT_EQ(TestFiles::read(AppIconManager::desktopIconPath()),
              TestFiles::read(AppIconManager::assetPath("AppIconFox")))
        << "the desktop entry's icon name resolves to the chosen image";

    // The default goes through the same path, so its image replaces the fox file rather than the
    // file being deleted.
    preferences.setAppIcon(AppIconChoice::defaultTerminal);
    EXPECT_EQ(render(QGuiApplication::windowIcon()), assetImage(AppIconChoice::defaultTerminal));
    EXPECT_EQ(TestFiles::read(AppIconManager::desktopIconPath()),
              TestFiles::read(AppIconManager::assetPath("AppIconDefaultPreview")));
}

TEST(AppIconManager, AMissingAssetChangesNothing)
{
    // Starts from a known icon, so that a wrong change would show.
    AppIconManager::apply(AppIconChoice::owl);
    const QImage before = render(QGuiApplication::windowIcon());
    EXPECT_FALSE(AppIconManager::applyAsset("AppIconRobot"));
    EXPECT_EQ(render(QGuiApplication::windowIcon()), before);
}

}  // namespace
