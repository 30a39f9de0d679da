// A skin chosen in the settings, as the user chooses it (Ctrl+, and a click on the skin's tile),
// reaches every part of the main window at once: what is checked is the colours each part
// paints afterwards.
#include "MainWindowFixture.h"

#include "app/views/SidebarView.h"
#include "app/views/TerminalCommands.h"
#include "preferences/TerminalPreferences.h"
#include "preferences/views/TerminalSkinPalette.h"
#include "settings/SettingsNavigation.h"
#include "settings/SettingsTab.h"
#include "settings/views/SettingsView.h"
#include "settings/views/SettingsWindow.h"
#include "settings/views/SettingsWindowOpener.h"
#include "sidebar/views/FileTransferControls.h"
#include "sidebar/views/FileTransferSection.h"
#include "sidebar/views/SidebarSectionHeader.h"
#include "tunnel/views/SessionTunnelCreateSheet.h"

#include <QToolButton>

namespace {

// Whether the widget, painted now, shows a pixel within `tolerance` of `color` in each channel.
bool paints(QWidget *widget, const QColor &color, int tolerance = 10)
{
    const QImage image = widget->grab().toImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (std::abs(pixel.red() - color.red()) <= tolerance && std::abs(pixel.green() - color.green()) <= tolerance
                && std::abs(pixel.blue() - color.blue()) <= tolerance)
                return true;
        }
    return false;
}

class SkinChangeTest : public MainWindowFixture
{
protected:
    void TearDown() override
    {
        if (SettingsWindowOpener::window())
            SettingsWindowOpener::window()->close();
        MainWindowFixture::TearDown();
    }

    // Ctrl+, then a click on the skin's tile on the appearance page. While a sheet holds the
    // main window, the settings come from the gear button's opener instead.
    void chooseSkin(TerminalVisualSkin skin, bool sheetOpen = false)
    {
        if (sheetOpen)
            SettingsWindowOpener::open(app->preferences());
        else
            press(Qt::Key_Comma, Qt::ControlModifier);
        ASSERT_TRUE(waitFor([] { return SettingsWindowOpener::window() && SettingsWindowOpener::window()->isVisible(); }));
        SettingsView *view = SettingsWindowOpener::window()->view();
        view->navigation().setSelectedTab(SettingsTab::appearance);
        QCoreApplication::processEvents();
        // The appearance page is the skin grid; each tile is named after its skin.
        QWidget *tile = view->currentPage()->findChild<QWidget *>(rawValue(skin));
        ASSERT_NE(tile, nullptr) << rawValue(skin).toStdString();
        QTest::mouseClick(tile, Qt::LeftButton);
        ASSERT_EQ(app->preferences().skin(), skin);
        SettingsWindowOpener::window()->close();
        if (!sheetOpen)
            refocus();
    }
};

TEST_F(SkinChangeTest, TheFileTransferSectionTakesTheNewSkin)
{
    FileTransferSection *section = app->contentView()->sidebar()->fileTransferSection();
    QTest::mouseClick(section->header(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return section->isExpanded() && !section->isAnimating(); }));
    ASSERT_TRUE(section->controls());

    chooseSkin(TerminalVisualSkin::midnight);
    // The header's title in the dark skin's secondary text, not the old skin's.
    EXPECT_TRUE(paints(section->header(), TerminalSkinPalette::secondaryText(TerminalVisualSkin::midnight)));
    EXPECT_FALSE(paints(section->header(), TerminalSkinPalette::secondaryText(TerminalVisualSkin::seaSalt)));
    // The buttons' words in the dark skin's ink, on its control fill.
    QToolButton *upload = section->controls()->uploadButton();
    EXPECT_TRUE(paints(upload, TerminalSkinPalette::text(TerminalVisualSkin::midnight)));
    EXPECT_FALSE(paints(upload, TerminalSkinPalette::text(TerminalVisualSkin::seaSalt)));
}

TEST_F(SkinChangeTest, TheTunnelSheetTakesTheSkinWhenItOpensAndWhileItIsOpen)
{
    chooseSkin(TerminalVisualSkin::ember);
    app->commands()->sessionTunnelAction()->trigger();
    SessionTunnelCreateSheet *sheet = app->contentView()->sessionTunnelSheet();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    const auto panelOf = [](TerminalVisualSkin skin) {
        return TerminalSkinPalette::palette(skin).color(QPalette::Window).name().toStdString();
    };
    EXPECT_EQ(sheet->grab().toImage().pixelColor(2, 2).name().toStdString(), panelOf(TerminalVisualSkin::ember));

    chooseSkin(TerminalVisualSkin::linen, true);
    EXPECT_EQ(sheet->grab().toImage().pixelColor(2, 2).name().toStdString(), panelOf(TerminalVisualSkin::linen));
    sheet->reject();
}

}  // namespace
