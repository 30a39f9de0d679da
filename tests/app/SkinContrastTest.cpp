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
#include "sidebar/SSHProfileListModel.h"
#include "sidebar/views/SSHProfileListView.h"
#include "sidebar/views/SSHProfileRowDelegate.h"
#include "sidebar/views/SSHProfilesSection.h"
#include "sidebar/views/SidebarAlertStrip.h"
#include "sidebar/views/SidebarSection.h"
#include "sidebar/views/SidebarSectionHeader.h"
#include "sidebar/views/TerminalQuickPathSection.h"
#include "ssh/SSHConnectionStore.h"
#include "tunnel/views/SessionTunnelCreateSheet.h"
#include "tunnel/views/SessionTunnelInspectorView.h"

#include <QGraphicsOpacityEffect>
#include <QLineEdit>
#include <QScopeGuard>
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
    // A user with a saved SSH profile: the section shows its rows and their controls.
    SSHConnectionProfile profile;
    profile.name = QStringLiteral("build-box");
    profile.host = QStringLiteral("10.0.0.7");
    SSHConnectionStore &store = content->sshStore();
    store.upsert(profile);
    const auto forget = qScopeGuard([&] { store.deleteProfile(profile.id); });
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

// The marks drawn in a colour of their own on a faint tint of it: an SSH row's environment
// badge and its count of findings, and the symbol of a section's warning.
TEST_P(SkinContrastTest, TheSidebarsBadgesAndWarningMarks)
{
    // A saved SSH profile whose row carries an environment badge and a count of findings.
    SSHConnectionProfile profile;
    profile.name = QStringLiteral("dev-box");
    profile.host = QStringLiteral("10.0.0.5");
    profile.user = QStringLiteral("deploy");
    profile.environment = TerminalEnvironmentKind::development;
    profile.extraOptions = {QStringLiteral("ForwardAgent yes")};
    SSHConnectionStore &store = app->contentView()->sshStore();
    store.upsert(profile);
    const auto forget = qScopeGuard([&] { store.deleteProfile(profile.id); });
    SidebarView *sidebar = app->contentView()->sidebar();
    SSHProfilesSection *section = sidebar->sshSection();
    if (!section->isExpanded())
        QTest::mouseClick(section->header(), Qt::LeftButton);
    SSHProfileListView *list = section->listView();
    QModelIndex row;
    ASSERT_TRUE(waitFor([&] {
        for (int at = 0; at < list->model()->rowCount(); ++at)
            if (list->model()->index(at, 0).data(SSHProfileListModel::KindRole).toInt() == int(SSHProfileListModel::RowKind::profile))
                row = list->model()->index(at, 0);
        return section->isExpanded() && !section->isAnimating() && row.isValid();
    }));
    settleLayouts();

    const SSHProfileRowDelegate::ProfileLayout layout = list->rowDelegate()->profileLayout(list->visualRect(row), row);
    ASSERT_EQ(layout.badges.size(), 1);
    QWidget *window = list->window();
    const QImage shot = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QPoint offset = list->viewport()->mapTo(window, QPoint(0, 0));
    const std::vector<std::pair<std::string, QRect>> marks{{"the environment badge", layout.environment},
                                                           {"the findings badge", layout.badges.first().first}};
    for (const auto &[what, place] : marks) {
        const QRegion area(place.translated(offset));
        const SkinContrast::Reading reading = SkinContrast::read(shot, area, area);
        EXPECT_GE(reading.contrast, 3.0) << what << ": " << SkinContrast::hex(reading.ink) << " on "
                                         << SkinContrast::hex(reading.background);
    }

    SidebarAlertStrip *strip = sidebar->quickPathSection()->alertStrip();
    strip->showAlert(QStringLiteral("Check this folder"), SidebarAlertTone::warning);
    ASSERT_TRUE(waitFor([strip] {
        const auto *fade = qobject_cast<QGraphicsOpacityEffect *>(strip->graphicsEffect());
        return strip->isVisible() && (!fade || fade->opacity() == 1.0);
    }));
    EXPECT_EQ(SkinContrast::report(SkinContrast::shortfalls(strip)), "") << "in the warning";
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
