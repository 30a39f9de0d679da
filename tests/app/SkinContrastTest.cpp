// Every control and label of the window can be seen in every skin: the window is started in the
// skin, its parts are opened as a person opens them, and what they show is grabbed; each
// control's or label's most distinct pixel (a check box's box on its own) must reach 3:1
// against the colour it is drawn on, at every scroll position.
#include "MainWindowFixture.h"
#include "LoopbackSSHServer.h"
#include "SkinContrast.h"
#include "TestPorts.h"

#include "app/views/CommandInspectorView.h"
#include "app/views/SidebarView.h"
#include "app/views/TabRowView.h"
#include "app/views/TabStatusDot.h"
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
#include "ssh/views/EnvironmentBadge.h"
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
    // Saved SSH profiles whose rows carry the badge of each environment, the first also a count
    // of findings.
    std::vector<SSHConnectionProfile> profiles;
    for (const TerminalEnvironmentKind environment :
         {TerminalEnvironmentKind::development, TerminalEnvironmentKind::staging, TerminalEnvironmentKind::production}) {
        SSHConnectionProfile profile;
        profile.name = rawValue(environment) + QStringLiteral("-box");
        profile.host = QStringLiteral("10.0.0.5");
        profile.user = QStringLiteral("deploy");
        profile.environment = environment;
        profiles.push_back(profile);
    }
    profiles.front().extraOptions = {QStringLiteral("ForwardAgent yes")};
    SSHConnectionStore &store = app->contentView()->sshStore();
    for (const SSHConnectionProfile &profile : profiles)
        store.upsert(profile);
    const auto forget = qScopeGuard([&] {
        for (const SSHConnectionProfile &profile : profiles)
            store.deleteProfile(profile.id);
    });
    SidebarView *sidebar = app->contentView()->sidebar();
    SSHProfilesSection *section = sidebar->sshSection();
    if (!section->isExpanded())
        QTest::mouseClick(section->header(), Qt::LeftButton);
    SSHProfileListView *list = section->listView();
    const auto rowOf = [list](const SSHConnectionProfile &profile) {
        for (int at = 0; at < list->model()->rowCount(); ++at)
            if (list->model()->index(at, 0).data(SSHProfileListModel::ProfileIDRole).toUuid() == profile.id)
                return list->model()->index(at, 0);
        return QModelIndex();
    };
    ASSERT_TRUE(waitFor([&] {
        return section->isExpanded() && !section->isAnimating()
               && std::all_of(profiles.cbegin(), profiles.cend(), [&](const auto &profile) { return rowOf(profile).isValid(); });
    }));
    settleLayouts();

    // Each row scrolled into sight, as a user scrolls to it.
    QScrollArea *area = nullptr;
    for (QWidget *outer = list->parentWidget(); outer && !area; outer = outer->parentWidget())
        area = qobject_cast<QScrollArea *>(outer);
    ASSERT_NE(area, nullptr);
    QWidget *window = list->window();
    for (const SSHConnectionProfile &profile : profiles) {
        const QModelIndex row = rowOf(profile);
        const QRect shown = list->visualRect(row);
        const QPoint centre = list->viewport()->mapTo(area->widget(), shown.center());
        area->ensureVisible(centre.x(), centre.y(), 0, shown.height());
        settleLayouts();
        const QImage shot = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QPoint offset = list->viewport()->mapTo(window, QPoint(0, 0));
        const SSHProfileRowDelegate::ProfileLayout layout = list->rowDelegate()->profileLayout(list->visualRect(row), row);
        std::vector<std::pair<std::string, QRect>> marks{{"the environment badge of " + profile.name.toStdString(), layout.environment}};
        if (profile.id == profiles.front().id) {
            ASSERT_EQ(layout.badges.size(), 1);
            marks.emplace_back("the findings badge", layout.badges.first().first);
        }
        // Each one's text and symbol, inside the plate's padding (clear of its rounded corners,
        // where the row shows), against the plate.
        for (const auto &[what, place] : marks) {
            const QRect plate = place.translated(offset);
            const SkinContrast::Reading reading = SkinContrast::read(shot, plate, plate.adjusted(4, 2, -4, -2));
            EXPECT_GE(reading.contrast, 3.0) << what << ": " << SkinContrast::hex(reading.ink) << " on "
                                             << SkinContrast::hex(reading.background);
        }
    }

    SidebarAlertStrip *strip = sidebar->quickPathSection()->alertStrip();
    strip->showAlert(QStringLiteral("Check this folder"), SidebarAlertTone::warning);
    ASSERT_TRUE(waitFor([strip] {
        const auto *fade = qobject_cast<QGraphicsOpacityEffect *>(strip->graphicsEffect());
        return strip->isVisible() && (!fade || fade->opacity() == 1.0);
    }));
    EXPECT_EQ(SkinContrast::report(SkinContrast::shortfalls(strip)), "") << "in the warning";
}

// An open SSH tab's row carries its profile's environment badge in the environment's colour on
// a faint tint of it, and a tab that rang its bell while another was chosen a red mark on its
// status dot: each must read on what it is drawn on, on the chosen row and on the others.
TEST_P(SkinContrastTest, TheTabRowsEnvironmentBadgesAndBellMark)
{
    LoopbackSSHServers servers;
    const quint16 port = servers.start();
    ASSERT_NE(port, 0) << servers.problem().toStdString();
    SSHConnectionStore &store = app->contentView()->sshStore();
    SidebarView *sidebar = app->contentView()->sidebar();
    SSHProfilesSection *section = sidebar->sshSection();
    if (!section->isExpanded())
        QTest::mouseClick(section->header(), Qt::LeftButton);
    SSHProfileListView *list = section->listView();
    std::vector<QUuid> saved;
    const auto forget = qScopeGuard([&] {
        for (const QUuid &id : saved)
            store.deleteProfile(id);
    });
    const auto rowOf = [sidebar](const TerminalSession *tab) -> TabRowView * {
        for (TabRowView *row : sidebar->expandedRows())
            if (row->tab() == tab)
                return row;
        return nullptr;
    };
    const auto choose = [&](TerminalSession *tab) {
        TabRowView *row = rowOf(tab);
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() / 2, row->height() / 2));
        return waitFor([&] { return workspace().selectedSession() == tab && row->isSelected(); });
    };

    // A profile of each environment, opened as a user opens it: a click on its row.
    std::vector<TerminalSession *> tabs;
    for (const TerminalEnvironmentKind environment :
         {TerminalEnvironmentKind::development, TerminalEnvironmentKind::staging, TerminalEnvironmentKind::production}) {
        SSHConnectionProfile profile = servers.profile(port);
        profile.name = rawValue(environment) + QStringLiteral("-box");
        profile.environment = environment;
        store.upsert(profile);
        saved.push_back(profile.id);
        QModelIndex row;
        ASSERT_TRUE(waitFor([&] {
            for (int at = 0; at < list->model()->rowCount(); ++at)
                if (list->model()->index(at, 0).data(SSHProfileListModel::ProfileIDRole).toUuid() == profile.id)
                    row = list->model()->index(at, 0);
            return section->isExpanded() && !section->isAnimating() && row.isValid();
        }));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(row).topLeft() + QPoint(30, 10));
        ASSERT_TRUE(waitFor([&] { return workspace().tabs().size() == qsizetype(tabs.size()) + 2; }));
        TerminalSession *tab = workspace().tabs().last();
        ASSERT_TRUE(waitFor([tab] { return tab->shellName().has_value(); })) << screenOf(tab).toStdString();
        tabs.push_back(tab);
    }

    QWidget *window = sidebar->window();
    const auto shoot = [window] {
        settleLayouts();
        return window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    };
    for (TerminalSession *chosen : tabs) {
        ASSERT_TRUE(choose(chosen));
        const QImage shot = shoot();
        for (TerminalSession *tab : tabs) {
            const EnvironmentBadge *badge = rowOf(tab)->environmentBadge();
            ASSERT_TRUE(badge->isVisible());
            // Its text, inside the plate's padding, against the plate.
            const QRect place(badge->mapTo(window, QPoint(0, 0)), badge->size());
            const SkinContrast::Reading reading = SkinContrast::read(shot, place, place.adjusted(4, 2, -4, -2));
            EXPECT_GE(reading.contrast, 3.0) << badge->text().toStdString()
                                             << (tab == chosen ? " on the chosen row: " : " on another row: ")
                                             << SkinContrast::hex(reading.ink) << " on "
                                             << SkinContrast::hex(reading.background);
        }
    }

    // The chosen tab waits for a file, then rings; by then another tab is chosen.
    TerminalSession *ringing = tabs.back();
    const QString go = servers.folder() + QStringLiteral("/ring");
    const QString command = QStringLiteral("while [ ! -e %1 ]; do sleep 0.1; done; printf '\\a'").arg(go);
    ASSERT_TRUE(waitFor([&] { return terminalOf(ringing)->hasFocus(); }));
    type(command);
    press(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] {
        const QList<TerminalCommandBlock> blocks = ringing->commandBlocks();
        return std::any_of(blocks.cbegin(), blocks.cend(), [&](const auto &block) { return block.command == command; });
    })) << screenOf(ringing).toStdString();
    ASSERT_TRUE(choose(tabs.front()));
    TabStatusDot *dot = rowOf(ringing)->statusDot();
    const QRect place(dot->mapTo(window, QPoint(0, 0)), dot->size());
    const QImage quiet = shoot();
    ASSERT_TRUE(QFile(go).open(QIODevice::WriteOnly));
    ASSERT_TRUE(waitFor([dot] { return dot->showsUnreadBadge(); }));
    const QImage rung = shoot();
    // The mark is what the bell drew on the row beside the dot (where it overlaps the dot, the
    // dot's own colour would be read).
    const QRgb ground = SkinContrast::read(quiet, place, place).background;
    QRegion mark;
    for (int y = place.top(); y <= place.bottom(); ++y)
        for (int x = place.left(); x <= place.right(); ++x)
            if ((quiet.pixel(x, y) | 0xff000000u) == ground && rung.pixel(x, y) != quiet.pixel(x, y))
                mark += QRect(x, y, 1, 1);
    ASSERT_FALSE(mark.isEmpty());
    const SkinContrast::Reading reading = SkinContrast::read(rung, place, mark);
    EXPECT_GE(reading.contrast, 3.0) << "the bell mark: " << SkinContrast::hex(reading.ink) << " on "
                                     << SkinContrast::hex(reading.background);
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
