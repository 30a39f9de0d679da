// Every control and label of the window can be seen in every skin: the window is started in the
// skin, its parts are opened as a person opens them, and what they show is grabbed; each
// control's or label's most distinct pixel (a check box's box on its own) must reach 3:1
// against the colour it is drawn on, at every scroll position.
#include "MainWindowFixture.h"
#include "SkinContrast.h"
#include "TestPorts.h"

#include "app/views/CommandInspectorView.h"
#include "app/views/SidebarView.h"
#include "preferences/TerminalPreferences.h"
#include "settings/views/SettingsSidebar.h"
#include "settings/views/SettingsTabRow.h"
#include "settings/views/SettingsView.h"
#include "settings/views/SettingsWindow.h"
#include "settings/views/SettingsWindowOpener.h"
#include "sidebar/views/SidebarSection.h"
#include "sidebar/views/SidebarSectionHeader.h"
#include "tunnel/views/SessionTunnelCreateSheet.h"
#include "tunnel/views/SessionTunnelInspectorView.h"

#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include <map>

namespace {

using SkinContrast::Shortfall;

// The controls of `root` that do not stand out, at every scroll position of its scroll areas,
// each counted once at its lowest reading; empty when all do.
std::string shortfallsThroughout(QWidget *root)
{
    std::map<std::string, Shortfall> lowest;
    const auto take = [&] {
        settleLayouts();
        for (const Shortfall &found : SkinContrast::shortfalls(root)) {
            const auto it = lowest.find(found.what);
            if (it == lowest.end() || found.reading.contrast < it->second.reading.contrast)
                lowest[found.what] = found;
        }
    };
    take();
    for (QScrollArea *area : root->findChildren<QScrollArea *>()) {
        if (!area->isVisible())
            continue;
        QScrollBar *bar = area->verticalScrollBar();
        const int step = std::max(1, area->viewport()->height() * 3 / 4);
        while (bar->value() < bar->maximum()) {
            bar->setValue(std::min(bar->value() + step, bar->maximum()));
            take();
        }
        bar->setValue(bar->minimum());
    }
    QList<Shortfall> all;
    for (const auto &[what, found] : lowest)
        all.append(found);
    return SkinContrast::report(all);
}

class SkinContrastTest : public MainWindowFixture, public ::testing::WithParamInterface<TerminalVisualSkin>
{
protected:
    // The window starts in the skin, as it does for a user who chose it before.
    void SetUp() override
    {
        defaults.setString("terminal.skin", rawValue(GetParam()));
        MainWindowFixture::SetUp();
    }
    void TearDown() override
    {
        if (SettingsWindowOpener::window())
            SettingsWindowOpener::window()->close();
        MainWindowFixture::TearDown();
    }
};

TEST_P(SkinContrastTest, TheSidebarAndTheInspector)
{
    ContentView *content = app->contentView();
    SidebarView *sidebar = content->sidebar();
    for (SidebarSection *section : sidebar->findChildren<SidebarSection *>()) {
        if (!section->isExpanded())
            QTest::mouseClick(section->header(), Qt::LeftButton);
        ASSERT_TRUE(waitFor([section] { return section->isExpanded() && !section->isAnimating(); }));
    }
    EXPECT_EQ(shortfallsThroughout(sidebar), "") << "in the sidebar";

    press(Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(waitFor([&] { return content->commandInspector() && content->commandInspector()->isVisible(); }));
    EXPECT_EQ(shortfallsThroughout(content->commandInspector()), "") << "in the inspector";
    QTest::mouseClick(content->commandInspector()->advancedButton(), Qt::LeftButton);
    EXPECT_EQ(shortfallsThroughout(content->commandInspector()), "") << "in the inspector's advanced controls";
}

TEST_P(SkinContrastTest, TheTunnelSheetAndPanel)
{
    ContentView *content = app->contentView();
    ASSERT_TRUE(chooseFromMenu("Tab", "Session Tunnel…"));
    ASSERT_TRUE(waitFor([&] { return content->sessionTunnelSheet() != nullptr; }));
    SessionTunnelCreateSheet *sheet = content->sessionTunnelSheet();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    EXPECT_EQ(shortfallsThroughout(sheet), "") << "in the tunnel sheet";

    auto *localPort = sheet->findChild<QLineEdit *>(QStringLiteral("sessionTunnelLocalPort"));
    localPort->selectAll();
    QTest::keyClicks(localPort, QString::number(TestPorts::forServer()));
    QTest::mouseClick(sheet->findChild<QPushButton *>(QStringLiteral("sessionTunnelStartButton")), Qt::LeftButton);
    TerminalSession *tab = workspace().tabs().first();
    ASSERT_TRUE(waitFor([&] {
        return tab->sessionTunnelStatus() && tab->sessionTunnelStatus()->phase == SessionTunnelPhase::running
               && content->sessionTunnelInspector();
    }));
    EXPECT_EQ(shortfallsThroughout(content->sessionTunnelInspector()), "") << "in the tunnel panel";
    QTest::mouseClick(content->sessionTunnelInspector()->stopButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !tab->sessionTunnelStatus(); }));
}

TEST_P(SkinContrastTest, TheSettingsPages)
{
    press(Qt::Key_Comma, Qt::ControlModifier);
    ASSERT_TRUE(waitFor([] { return SettingsWindowOpener::window() && SettingsWindowOpener::window()->isVisible(); }));
    SettingsWindow *window = SettingsWindowOpener::window();
    SettingsView *view = window->view();
    for (SettingsTabRow *row : view->sidebar()->rows()) {
        QTest::mouseClick(row, Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return view->currentPage() == view->page(row->tab()); }));
        EXPECT_EQ(shortfallsThroughout(window), "") << "on the settings page " << rawValue(row->tab()).toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(AllSkins, SkinContrastTest, ::testing::ValuesIn(allCases<TerminalVisualSkin>()),
                         [](const auto &info) { return rawValue(info.param).toStdString(); });

}  // namespace
