#include "LearnedCommandFixture.h"
#include "TestFiles.h"

#include "platform/Icons.h"
#include "app/CommandPaletteCatalog.h"
#include "app/CommandPaletteModel.h"
#include "app/views/CommandPaletteList.h"
#include "app/views/CommandPaletteView.h"
#include "app/views/IconButton.h"
#include "app/views/LearnedCommandSidebarSection.h"
#include "app/views/SidebarView.h"
#include "app/views/TerminalCommands.h"
#include "platform/L10n.h"
#include "settings/views/SettingsWindow.h"
#include "settings/views/SettingsWindowOpener.h"
#include "sidebar/views/TaskPortPanelView.h"
#include "sidebar/views/SidebarAlertStrip.h"
#include "ssh/SSHConnectionStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTemporaryDir>

namespace {

// While this lives, a shell that starts waits in its startup file (bash, zsh or fish) before
// it reaches its first prompt; the files are put back afterwards. A new tab may otherwise be
// the prepared one, whose shell is often at its prompt already on a busy machine.
class HeldShellStartup
{
public:
    HeldShellStartup()
    {
        const QString hold = m_folder.filePath(QStringLiteral("hold"));
        TestFiles::write(hold, "");
        const QString quoted = QLatin1Char('\'') + hold + QLatin1Char('\'');
        const QString home = QDir::homePath() + QLatin1Char('/');
        const QString posixWait = QStringLiteral("while [ -e %1 ]; do sleep 0.05; done\n").arg(quoted);
        for (const auto &[name, line] : {std::pair{QStringLiteral(".bashrc"), posixWait},
                                         std::pair{QStringLiteral(".zshrc"), posixWait},
                                         std::pair{QStringLiteral(".config/fish/config.fish"),
                                                   QStringLiteral("while test -e %1; sleep 0.05; end\n").arg(quoted)}}) {
            const QString path = home + name;
            m_saved.append({path, QFileInfo::exists(path), TestFiles::read(path)});
            TestFiles::write(path, m_saved.last().bytes + line.toUtf8());
        }
    }
    ~HeldShellStartup()
    {
        for (const Saved &file : std::as_const(m_saved)) {
            if (file.existed)
                TestFiles::write(file.path, file.bytes);
            else
                QFile::remove(file.path);
        }
    }

private:
    struct Saved {
        QString path;
        bool existed = false;
        QByteArray bytes;
    };
    QTemporaryDir m_folder;
    QList<Saved> m_saved;
};

class CommandPaletteViewTest : public LearnedCommandFixture
{
protected:
    ContentView *content() const { return app->contentView(); }
    CommandPaletteView *palette() const { return content()->commandPalette(); }

    void openPalette()
    {
        press(Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
        ASSERT_NE(palette(), nullptr) << "Ctrl+Shift+P opens the palette";
        ASSERT_TRUE(waitFor([this] { return palette() && palette()->searchField()->hasFocus(); }));
    }
    bool isOpen() const { return content()->commandPalettePresentation().isPresented && palette(); }
};

TEST_F(CommandPaletteViewTest, TheKeyOpensItAndTheKeysDriveIt)
{
    TerminalSession *tab = workspace().tabs().first();
    const qsizetype blocks = tab->commandBlocks().size();
    openPalette();
    EXPECT_EQ(palette()->selectedIndex(), 0) << "the first row is highlighted";
    EXPECT_EQ(palette()->keyBadge()->text(), "Ctrl+Shift+P");
    const QList<CommandPaletteItem> all = palette()->rows();
    ASSERT_GE(all.size(), 4);
    EXPECT_EQ(all.first().id, "app:new-tab");

    // Typing filters and takes the highlight back to the first row.
    press(Qt::Key_Down);
    EXPECT_EQ(palette()->selectedIndex(), 1);
    type("settings");
    EXPECT_EQ(palette()->selectedIndex(), 0);
    ASSERT_FALSE(palette()->rows().isEmpty());
    EXPECT_EQ(palette()->rows().first().id, "app:settings");
    // Down on the last row stays; so does Up on the first.
    for (int i = 0; i < 5; ++i)
        press(Qt::Key_Down);
    EXPECT_EQ(palette()->selectedIndex(), int(palette()->rows().size()) - 1);
    for (int i = 0; i < 8; ++i)
        press(Qt::Key_Up);
    EXPECT_EQ(palette()->selectedIndex(), 0);

    // Nothing matches: the empty note, and Return and the arrows do nothing; Escape closes.
    palette()->searchField()->setText("zzqqxx");
    EXPECT_TRUE(palette()->rows().isEmpty());
    EXPECT_TRUE(palette()->emptyState()->isVisible());
    EXPECT_FALSE(palette()->list()->isVisible());
    // With the search symbol: the command key's glyph means nothing on Linux keyboards.
    const auto *emptySymbol = palette()->emptyState()->findChild<QLabel *>("emptySymbol");
    ASSERT_NE(emptySymbol, nullptr);
    EXPECT_EQ(emptySymbol->pixmap().toImage(),
              Icons::icon("magnifyingglass", palette()->palette().color(QPalette::PlaceholderText)).pixmap(24, 24).toImage());
    press(Qt::Key_Down);
    press(Qt::Key_Return);
    EXPECT_TRUE(isOpen());
    press(Qt::Key_Escape);
    EXPECT_FALSE(isOpen());
    EXPECT_TRUE(waitFor([&] { return terminalOf(tab)->hasFocus(); })) << "the keys go back to the terminal";
    EXPECT_EQ(tab->commandBlocks().size(), blocks) << "none of the palette's keys reached the shell";

    // The Tab menu opens it as well.
    ASSERT_TRUE(chooseFromMenu("Tab", "Command Palette"));
    EXPECT_TRUE(isOpen());
    EXPECT_TRUE(waitFor([this] { return palette()->isVisible() && palette()->searchField()->hasFocus(); }));
}

TEST_F(CommandPaletteViewTest, ReturnRunsTheChosenRowExactlyOnce)
{
    openPalette();
    type("new tab");
    ASSERT_EQ(palette()->rows().first().id, "app:new-tab");
    press(Qt::Key_Return);
    EXPECT_FALSE(isOpen());
    EXPECT_EQ(workspace().tabs().size(), 2) << "one Return, one tab";
    QTest::qWait(100);
    EXPECT_EQ(workspace().tabs().size(), 2);

    // A click on a row runs it too; the tab row selects its tab.
    openPalette();
    type("tab");
    const QList<CommandPaletteItem> rows = palette()->rows();
    const auto first = std::find_if(rows.begin(), rows.end(),
                                    [](const CommandPaletteItem &row) { return row.id.startsWith("tab:"); });
    ASSERT_NE(first, rows.end());
    const int index = int(first - rows.begin());
    CommandPaletteList *list = palette()->list();
    QTest::mouseMove(list->viewport(), list->rowRect(index).center());
    EXPECT_EQ(palette()->selectedIndex(), index) << "the pointer highlights the row it rests on";
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->rowRect(index).center());
    EXPECT_FALSE(isOpen());
    EXPECT_EQ(workspace().selectedSession()->id(), std::get<CommandPaletteItem::Tab>(first->action).sessionID);
}

TEST_F(CommandPaletteViewTest, HoldingDownScrollsWithThreeRowsOfMargin)
{
    for (int i = 0; i < 12; ++i)
        learn(QStringLiteral("ls -la /tmp/n%1").arg(i));
    openPalette();
    const int count = int(palette()->rows().size());
    ASSERT_GE(count, 16);
    for (int i = 1; i < count; ++i) {
        press(Qt::Key_Down);
        EXPECT_EQ(palette()->selectedIndex(), i);
        const int top = palette()->topIndex();
        if (i >= 4 && i <= count - 4) {
            EXPECT_EQ(top, i - 3) << "three rows stay below the highlight";
        }
        EXPECT_EQ(palette()->list()->topVisibleRow(), top);
    }
    EXPECT_EQ(palette()->topIndex(), count - 7) << "the end of the list is reached";
    // The pointer highlights without scrolling; the next key goes on from there.
    CommandPaletteList *list = palette()->list();
    const int top = palette()->topIndex();
    QTest::mouseMove(list->viewport(), list->rowRect(top + 1).center());
    EXPECT_EQ(palette()->selectedIndex(), top + 1);
    EXPECT_EQ(palette()->topIndex(), top);
    press(Qt::Key_Up);
    EXPECT_EQ(palette()->selectedIndex(), top);
}

TEST_F(CommandPaletteViewTest, ALearnedCommandThatChangesThingsAsksFirst)
{
    const QString project = QDir(folder.path()).filePath("project");
    QDir().mkpath(project);
    learn("touch palette-marker", project);
    learn("ls palette-marker", project);
    const qsizetype tabs = workspace().tabs().size();

    // Cancel: nothing runs and the palette stays.
    openPalette();
    type("touch palette");
    {
        ModalAnswerer answerer({"Cancel"});
        press(Qt::Key_Return);
        ASSERT_EQ(answerer.seen.size(), 1);
        EXPECT_EQ(answerer.seen[0].text, "Run this learned command?");
        EXPECT_TRUE(answerer.seen[0].informativeText.startsWith("“touch palette-marker” may change files or state."));
    }
    EXPECT_TRUE(isOpen());
    EXPECT_EQ(workspace().tabs().size(), tabs);

    // Run: a new tab where it was learned, and the command runs there once.
    refocus();
    palette()->searchField()->setFocus();
    {
        ModalAnswerer answerer({"Run"});
        press(Qt::Key_Return);
        ASSERT_EQ(answerer.seen.size(), 1);
    }
    EXPECT_FALSE(isOpen());
    ASSERT_EQ(workspace().tabs().size(), tabs + 1);
    TerminalSession *ran = workspace().selectedSession();
    ASSERT_TRUE(waitFor([&] { return QFile::exists(QDir(project).filePath("palette-marker")); }));
    ASSERT_TRUE(waitFor([&] { return hasBlock(ran, "touch palette-marker", 0); }));

    // Read-only: at once, without a question.
    refocus();
    openPalette();
    type("ls palette");
    {
        ModalAnswerer answerer({"Run"});
        press(Qt::Key_Return);
        QTest::qWait(50);
        EXPECT_TRUE(answerer.seen.isEmpty());
    }
    EXPECT_FALSE(isOpen());
    EXPECT_EQ(workspace().tabs().size(), tabs + 2);
}

TEST_F(CommandPaletteViewTest, ALearnedCommandThatCannotRunSaysSo)
{
    const QString gone = QDir(folder.path()).filePath("gone");
    QDir().mkpath(gone);
    learn("ls", gone);
    QDir(gone).removeRecursively();
    const qsizetype tabs = workspace().tabs().size();
    openPalette();
    type("ls");
    {
        ModalAnswerer answerer({"OK"});
        press(Qt::Key_Return);
        ASSERT_EQ(answerer.seen.size(), 1);
        EXPECT_EQ(answerer.seen[0].text, "The Command Could Not Run");
        EXPECT_EQ(answerer.seen[0].informativeText, QStringLiteral("The folder “%1” no longer exists.").arg(gone));
    }
    EXPECT_TRUE(isOpen()) << "the palette stays with its query";
    EXPECT_EQ(palette()->searchField()->text(), "ls");
    EXPECT_EQ(workspace().tabs().size(), tabs);
}

// The command waits in its new tab for the shell; when the tab goes first, the window says so
// in the learned-command section (it used to vanish without a word).
TEST_F(CommandPaletteViewTest, ACommandWhoseTabClosesBeforeItRanIsReported)
{
    learn("pwd");
    const HeldShellStartup held;
    openPalette();
    type("pwd");
    press(Qt::Key_Return);
    ASSERT_FALSE(isOpen());
    TerminalSession *waiting = workspace().selectedSession();
    ASSERT_NE(waiting, workspace().tabs().first());
    ASSERT_TRUE(waiting->hasPendingContextAction());
    ASSERT_TRUE(workspace().closeTab(waiting, true));
    SidebarAlertStrip *strip = content()->sidebar()->learnedCommandSection()->alertStrip();
    ASSERT_TRUE(strip->alert());
    EXPECT_EQ(strip->alert()->message, "“pwd” was not run: its tab closed before its shell was ready.");
    EXPECT_EQ(strip->alert()->tone, SidebarAlertTone::error);
    EXPECT_TRUE(strip->isVisible());
}

TEST_F(CommandPaletteViewTest, TheInspectorAndSettingsRowsActAndClose)
{
    openPalette();
    type("settings");
    press(Qt::Key_Return);
    EXPECT_FALSE(isOpen());
    EXPECT_NE(SettingsWindowOpener::window(), nullptr);
    EXPECT_TRUE(SettingsWindowOpener::window()->isVisible());
    SettingsWindowOpener::window()->close();
    refocus();
    // A click on the panel keeps the palette; a click beside it closes it.
    openPalette();
    QTest::mouseClick(palette()->panel(), Qt::LeftButton, {}, QPoint(palette()->panel()->width() - 8, 8));
    EXPECT_TRUE(isOpen());
    QTest::mouseClick(palette(), Qt::LeftButton, {}, QPoint(4, palette()->height() - 4));
    EXPECT_FALSE(isOpen());
}

TEST_F(CommandPaletteViewTest, TheTasksRowOpensAndClosesTheTaskPanel)
{
    for (const bool shown : {true, false}) {
        openPalette();
        type(L10n::string(QStringLiteral("action.show_tasks_ports")));
        press(Qt::Key_Return);
        EXPECT_FALSE(isOpen());
        ASSERT_TRUE(waitFor([&] { return (content()->taskPanel() != nullptr) == shown; })) << shown;
        refocus();
    }
}

TEST_F(CommandPaletteViewTest, TheInspectorAndTasksRowsTakeTurnsAtTheRightEdge)
{
    openPalette();
    type("search commands");
    press(Qt::Key_Return);
    EXPECT_FALSE(isOpen());
    ASSERT_NE(content()->commandInspector(), nullptr) << "the row opens the inspector";
    EXPECT_EQ(content()->rightPanel(), TerminalRightPanel::commandInspector);

    refocus();
    openPalette();
    type("tasks and ports");
    press(Qt::Key_Return);
    EXPECT_FALSE(isOpen());
    ASSERT_NE(content()->taskPanel(), nullptr) << "the row opens the task panel in the inspector's place";
    EXPECT_EQ(content()->rightPanel(), TerminalRightPanel::tasks);
    EXPECT_TRUE(waitFor([this] { return content()->commandInspector() == nullptr; }));

    // The sidebar's buttons switch between them; the shown one's button hides it.
    content()->sidebar()->inspectorButton()->click();
    EXPECT_NE(content()->commandInspector(), nullptr);
    EXPECT_TRUE(waitFor([this] { return content()->taskPanel() == nullptr; }));
    content()->sidebar()->inspectorButton()->click();
    EXPECT_FALSE(content()->rightPanel());
    EXPECT_TRUE(waitFor([this] { return !content()->commandInspector() && !content()->taskPanel(); }));
}

TEST_F(CommandPaletteViewTest, ItsRowsFollowTheProfilesWhetherItIsOpenOrClosed)
{
    SSHConnectionStore &store = content()->sshStore();
    SSHConnectionProfile east;
    SSHConnectionProfile west;
    // The profiles outlive the window in the user's defaults: they go, so a repeat starts alike.
    const auto forget = qScopeGuard([&] {
        store.deleteProfile(east.id);
        store.deleteProfile(west.id);
    });
    const auto sshRows = [this] {
        QStringList titles;
        for (const CommandPaletteItem &row : palette()->rows())
            if (row.id.startsWith("ssh:"))
                titles.append(row.title);
        return titles;
    };
    openPalette();
    type("bastion");
    EXPECT_TRUE(sshRows().isEmpty());
    press(Qt::Key_Escape);
    ASSERT_FALSE(isOpen());

    // Changed while the palette was closed: the next showing has it.
    east.name = "bastion-east";
    // A port nothing listens on: the tab's ssh ends at once.
    east.host = "127.0.0.1";
    east.user = "ops";
    east.port = 1;
    store.upsert(east);
    openPalette();
    type("bastion");
    EXPECT_EQ(sshRows(), QStringList{"bastion-east"});

    // Changed while it is open: the rows follow under the query typed.
    west = east;
    west.id = QUuid::createUuid();
    west.name = "bastion-west";
    west.host = "127.0.0.2";
    store.upsert(west);
    EXPECT_EQ(sshRows(), (QStringList{"bastion-east", "bastion-west"}));
    store.setFavorite(west.id, true);
    EXPECT_EQ(sshRows(), (QStringList{"bastion-west", "bastion-east"})) << "a favourite ranks first";

    // Choosing a profile's row opens its tab and counts the connection.
    const qsizetype tabs = workspace().tabs().size();
    type("-east");
    ASSERT_EQ(sshRows(), QStringList{"bastion-east"});
    press(Qt::Key_Return);
    EXPECT_FALSE(isOpen());
    EXPECT_EQ(workspace().tabs().size(), tabs + 1);
    const auto stored = std::find_if(store.profiles().cbegin(), store.profiles().cend(),
                                     [&](const SSHConnectionProfile &profile) { return profile.id == east.id; });
    ASSERT_NE(stored, store.profiles().cend());
    EXPECT_EQ(stored->connectionOpenCount, 1);
    EXPECT_TRUE(stored->lastConnectedAt.has_value());
}

// Thousands of profiles have their rows made away from the window: the palette opens with what
// is ready and takes the profiles' rows when they come. Typed key by key, and taken back, a
// query keeps exactly the rows the ranking gives for it, though each longer query only looks
// at the rows the one before kept.
TEST_F(CommandPaletteViewTest, ThousandsOfProfilesAreListedAndSearchedAsAFewAre)
{
    SSHConnectionStore &store = content()->sshStore();
    QList<SSHConnectionProfile> imported;
    for (int i = 0; i < CommandPaletteCatalog::backgroundThreshold + 300; ++i) {
        SSHConnectionProfile profile;
        profile.name = QStringLiteral("web-%1").arg(i);
        profile.host = QStringLiteral("10.1.%1.%2").arg(i / 250).arg(i % 250);
        profile.user = i % 3 ? QStringLiteral("deploy") : QStringLiteral("r\u00E9seau");
        imported.append(profile);
    }
    // The profiles outlive the window in the user's defaults: they go, so a repeat starts alike.
    const auto forget = qScopeGuard([&] {
        QList<QUuid> added;
        for (const SSHConnectionProfile &profile : store.profiles())
            if (profile.name.startsWith(QLatin1String("web-")))
                added.append(profile.id);
        for (const QUuid &id : std::as_const(added))
            store.deleteProfile(id);
    });
    openPalette();
    store.mergeImportedProfiles(imported);

    const auto shows = [&](const QString &query) {
        return waitFor([&] {
            return palette()->rows()
                   == CommandPaletteModel::filteredItems(CommandPaletteModel::allItems(workspace(), &store), query);
        });
    };
    EXPECT_TRUE(shows(QString())) << "the profiles' rows arrive in the open palette";
    ASSERT_GT(palette()->rows().size(), imported.size());
    QString typed;
    for (const QChar key : QStringLiteral("web-1 1")) {
        type(key);
        typed += key;
        EXPECT_TRUE(shows(typed)) << qPrintable(typed);
    }
    for (int i = 0; i < 3; ++i) {
        press(Qt::Key_Backspace);
        typed.chop(1);
        EXPECT_TRUE(shows(typed)) << qPrintable(typed);
    }
    // Accents of the profiles' users fold away: "reseau" finds "réseau".
    for (const QChar key : QStringLiteral(" reseau")) {
        type(key);
        typed += key;
        EXPECT_TRUE(shows(typed)) << qPrintable(typed);
    }
    EXPECT_FALSE(palette()->rows().isEmpty());
    press(Qt::Key_Escape);
}

}  // namespace
