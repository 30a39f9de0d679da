#include "ModalAnswerer.h"
#include "SectionTestWindow.h"
#include "SidebarTestPrinters.h"

#include "platform/AppPaths.h"
#include "platform/L10n.h"
#include "sidebar/SSHProfileListModel.h"
#include "sidebar/SSHProfileSidebarActions.h"
#include "sidebar/views/SSHProfileEditorSheet.h"
#include "sidebar/views/SSHProfileGroupHeader.h"
#include "sidebar/views/SSHProfileRow.h"
#include "sidebar/views/SSHProfilesSection.h"
#include "sidebar/views/SidebarRowButton.h"
#include "sidebar/views/SidebarTagChip.h"
#include "session/TerminalTypingRefusal.h"
#include "ssh/OpenSSHConfigImporter.h"
#include "ssh/SSHConfigMaterializer.h"
#include "ssh/views/SSHConfigPreviewSheet.h"
#include "ssh/views/SSHRouteDiagnosticPlanSheet.h"
#include "ssh/views/SSHRouteDiagnosticStepRow.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

namespace {

using L10n::text;

SSHConnectionProfile profile(const QString &name, const QString &group = {}, const QStringList &tags = {})
{
    SSHConnectionProfile made;
    made.name = name;
    made.host = name + QStringLiteral(".example");
    made.user = QStringLiteral("ops");
    made.groupName = group;
    made.tags = tags;
    return made;
}

// Receives the URLs the section asks the desktop to open, instead of a browser.
class URLCatcher : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> opened;

public slots:
    void open(const QUrl &url) { opened.append(url); }
};

class SSHProfilesSectionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QDir(sshFolder()).removeRecursively();
        section = fixture.show(new SSHProfilesSection(fixture.workspace, fixture.sshProfiles, TerminalVisualSkin::seaSalt));
        ASSERT_TRUE(section);
    }

    static QString sshFolder() { return AppPaths::home() + QStringLiteral("/.ssh"); }

    // Waits for an import the button started to report what it did.
    bool importFinished() const
    {
        return QTest::qWaitFor([this] { return section->importButton()->isEnabled() && section->statusText() != text("ssh.import.reading"); },
                               SectionTestWindow::patience * 4);
    }

    SSHProfileRow *row(const QString &name) const
    {
        for (SSHProfileRow *candidate : section->rows())
            if (candidate->profile().name == name)
                return candidate;
        return nullptr;
    }

    QStringList rowNames() const
    {
        QStringList names;
        for (SSHProfileRow *candidate : section->rows())
            names.append(candidate->profile().name);
        return names;
    }

    static QAction *menuItem(QMenu *menu, const QString &title)
    {
        for (QAction *action : menu->actions())
            if (action->text() == title)
                return action;
        return nullptr;
    }

    static QAction *menuItem(SSHProfileRow *row, const char *key) { return menuItem(row->menu(), text(key)); }

    // Rows are rebuilt after each change; wait until the one wanted is there.
    SSHProfileRow *waitForRow(const QString &name)
    {
        return QTest::qWaitFor([&] { return row(name) != nullptr; }, SectionTestWindow::patience) ? row(name) : nullptr;
    }

    SectionTestWindow fixture;
    SSHProfilesSection *section = nullptr;
};

TEST_F(SSHProfilesSectionTest, WithoutProfilesOnlyTheButtonsAndANoteShow)
{
    EXPECT_TRUE(section->showsEmptyNote());
    EXPECT_FALSE(section->searchField()->isVisible());
    EXPECT_TRUE(section->addButton()->isVisible());
    EXPECT_TRUE(section->importButton()->isVisible());
    EXPECT_TRUE(section->statusText().isEmpty());
    fixture.sshProfiles.upsert(profile("web"));
    EXPECT_FALSE(section->showsEmptyNote());
    EXPECT_TRUE(section->searchField()->isVisible());
}

TEST_F(SSHProfilesSectionTest, TypingInTheSearchNarrowsTheListAndTheClearButtonRestoresIt)
{
    for (const char *name : {"web-eu", "web-us", "db-eu"})
        fixture.sshProfiles.upsert(profile(QString::fromLatin1(name)));
    EXPECT_FALSE(section->clearSearchButton()->isVisible());
    QTest::mouseClick(section->searchField(), Qt::LeftButton);
    SectionTestWindow::type(section->searchField(), QStringLiteral("web eu"));
    EXPECT_EQ(rowNames(), QStringList{"web-eu"}) << "every word must match";
    EXPECT_TRUE(section->clearSearchButton()->isVisible());
    SectionTestWindow::type(section->searchField(), QStringLiteral("x"));
    EXPECT_TRUE(rowNames().isEmpty());
    EXPECT_TRUE(section->showsNoMatchNote());
    EXPECT_TRUE(section->searchField()->isVisible()) << "the search stays while nothing matches";
    QTest::mouseClick(section->clearSearchButton(), Qt::LeftButton);
    EXPECT_TRUE(section->searchField()->text().isEmpty());
    EXPECT_EQ(rowNames().size(), 3);
    EXPECT_FALSE(section->showsNoMatchNote());
}

TEST_F(SSHProfilesSectionTest, TagChipsFilterAndOnlyAllClearsTheFilter)
{
    fixture.sshProfiles.upsert(profile("a", {}, {"Web"}));
    fixture.sshProfiles.upsert(profile("b", {}, {"db", "web"}));
    fixture.sshProfiles.upsert(profile("c"));
    const auto chipTitles = [this] {
        QStringList titles;
        for (SidebarTagChip *chip : section->tagChips())
            titles.append(chip->text() + (chip->isSelected() ? "*" : ""));
        return titles;
    };
    EXPECT_EQ(chipTitles(), (QStringList{text("ssh.tags.all") + "*", "#db", "#Web"}));
    const auto click = [this](int index) {
        QTest::mouseClick(section->tagChips().at(index), Qt::LeftButton);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    click(2);
    EXPECT_EQ(rowNames(), (QStringList{"a", "b"}));
    click(2);
    EXPECT_EQ(chipTitles().at(2), "#Web*") << "the chosen chip stays chosen";
    EXPECT_EQ(rowNames(), (QStringList{"a", "b"}));
    click(1);
    EXPECT_EQ(rowNames(), QStringList{"b"});
    click(0);
    EXPECT_EQ(rowNames().size(), 3);
}

// A tag filter can always be cleared: when the chosen tag leaves its last profile through the
// editor, the filter goes with it and every profile shows again, whether other tags (and so
// the chips) remain or not.
TEST_F(SSHProfilesSectionTest, RemovingTheChosenTagFromItsLastProfileShowsEveryProfileAgain)
{
    const struct {
        const char *name;
        QStringList otherTags;
        QStringList chipsAfter;
    } cases[] = {
        {"another tag remains", {"db"}, {text("ssh.tags.all") + "*", "#db"}},
        {"no tag remains", {}, {}},
    };
    for (const auto &c : cases) {
        const QList<SSHConnectionProfile> stored = fixture.sshProfiles.profiles();
        for (const SSHConnectionProfile &previous : stored)
            fixture.sshProfiles.deleteProfile(previous.id);
        fixture.sshProfiles.upsert(profile("web", {}, {"web"}));
        fixture.sshProfiles.upsert(profile("other", {}, c.otherTags));
        fixture.sshProfiles.upsert(profile("plain"));
        SidebarTagChip *web = nullptr;
        for (SidebarTagChip *chip : section->tagChips())
            if (chip->text() == "#web")
                web = chip;
        ASSERT_NE(web, nullptr) << c.name;
        QTest::mouseClick(web, Qt::LeftButton);
        ASSERT_EQ(rowNames(), QStringList{"web"}) << c.name;

        menuItem(row("web"), "ssh.edit")->trigger();
        ASSERT_TRUE(QTest::qWaitFor([this] { return section->editorSheet() && section->editorSheet()->isVisible(); },
                                    SectionTestWindow::patience));
        SSHProfileEditorSheet *sheet = section->editorSheet();
        QTest::mouseClick(sheet->tagsField(), Qt::LeftButton);
        sheet->tagsField()->selectAll();
        QTest::keyClick(sheet->tagsField(), Qt::Key_Backspace);
        QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([this] { return !section->editorSheet(); }, SectionTestWindow::patience)) << c.name;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        QStringList names = rowNames();
        names.sort();
        EXPECT_EQ(names, (QStringList{"other", "plain", "web"})) << c.name;
        EXPECT_FALSE(section->showsNoMatchNote()) << c.name;
        QStringList chips;
        for (SidebarTagChip *chip : section->tagChips())
            chips.append(chip->text() + (chip->isSelected() ? "*" : ""));
        EXPECT_EQ(chips, c.chipsAfter) << c.name;
        EXPECT_EQ(section->listModel().selectedTag(), std::nullopt) << c.name;
    }
}

TEST_F(SSHProfilesSectionTest, GroupHeadersAppearForTwoGroupsAndCollapseAndExpand)
{
    fixture.sshProfiles.upsert(profile("a", "Ops"));
    fixture.sshProfiles.upsert(profile("b", "Ops"));
    EXPECT_TRUE(section->groupHeaders().isEmpty());
    EXPECT_FALSE(section->expandAllButton()->isVisible());
    EXPECT_FALSE(section->collapseAllButton()->isVisible());

    fixture.sshProfiles.upsert(profile("c"));
    ASSERT_EQ(section->groupHeaders().size(), 2);
    EXPECT_EQ(section->groupHeaders().first()->count(), 2);
    EXPECT_EQ(section->groupHeaders().first()->toolTip(), L10n::format("ssh.group.collapse.help", "Ops"));
    EXPECT_TRUE(section->collapseAllButton()->isVisible());

    QTest::mouseClick(section->groupHeaders().first(), Qt::LeftButton);
    EXPECT_EQ(rowNames(), QStringList{"c"});
    EXPECT_TRUE(section->groupHeaders().first()->isCollapsed());
    EXPECT_EQ(section->groupHeaders().first()->toolTip(), L10n::format("ssh.group.expand.help", "Ops"));
    QTest::mouseClick(section->collapseAllButton(), Qt::LeftButton);
    EXPECT_TRUE(rowNames().isEmpty());
    QTest::mouseClick(section->expandAllButton(), Qt::LeftButton);
    EXPECT_EQ(rowNames().size(), 3);

    // The frame stays open while the list is rebuilt.
    EXPECT_TRUE(section->isExpanded());
}

TEST_F(SSHProfilesSectionTest, ConnectingOpensAnSSHTabAndMovesTheProfileIntoRecent)
{
    fixture.sshProfiles.upsert(profile("plain", "Ops"));
    SSHConnectionProfile starred = profile("starred");
    starred.isFavorite = true;
    starred.lastConnectedAt = QDateTime::currentDateTimeUtc();
    fixture.sshProfiles.upsert(starred);
    EXPECT_EQ(row("starred")->statusSymbol(), "star.fill") << "a favourite shows the star, never the clock";
    EXPECT_TRUE(row("plain")->statusSymbol().isEmpty());

    SSHProfileRow *plain = row("plain");
    const QUuid id = plain->profile().id;
    QTest::mouseClick(plain->connectButton(), Qt::LeftButton);
    ASSERT_EQ(fixture.workspace.tabs().size(), 2);
    TerminalSession *tab = fixture.workspace.tabs().last();
    EXPECT_EQ(fixture.workspace.selectedSession(), tab);
    ASSERT_TRUE(tab->launchConfiguration().sshProfile());
    EXPECT_EQ(tab->launchConfiguration().sshProfile()->id, id);
    for (const SSHConnectionProfile &stored : fixture.sshProfiles.profiles()) {
        if (stored.id == id) {
            EXPECT_EQ(stored.connectionOpenCount, 1);
        }
    }
    ASSERT_TRUE(waitForRow("plain"));
    EXPECT_EQ(row("plain")->statusSymbol(), "clock");
    // The menu's first item does the same.
    menuItem(row("plain"), "ssh.open")->trigger();
    ASSERT_EQ(fixture.workspace.tabs().size(), 3);
    EXPECT_EQ(fixture.workspace.tabs().last()->launchConfiguration().sshProfile()->id, id);
    EXPECT_EQ(section->listModel().groups().at(1).id, QString::fromLatin1(SSHProfileListGroup::recentID));
}

TEST_F(SSHProfilesSectionTest, TheRowMenuFavouritesAndClearsRecentUse)
{
    SSHConnectionProfile used = profile("used");
    used.lastConnectedAt = QDateTime::currentDateTimeUtc();
    used.connectionOpenCount = 4;
    fixture.sshProfiles.upsert(used);
    SSHProfileRow *current = row("used");
    ASSERT_TRUE(menuItem(current, "ssh.favorite.add"));
    EXPECT_EQ(menuItem(current, "ssh.favorite.add")->toolTip(), text("ssh.favorite.add.help"));
    menuItem(current, "ssh.favorite.add")->trigger();
    EXPECT_TRUE(fixture.sshProfiles.profiles().first().isFavorite);
    current = waitForRow("used");
    EXPECT_FALSE(menuItem(current, "ssh.favorite.add"));
    ASSERT_TRUE(menuItem(current, "ssh.favorite.remove"));

    ASSERT_TRUE(menuItem(current, "ssh.recent.clear"));
    menuItem(current, "ssh.recent.clear")->trigger();
    EXPECT_FALSE(fixture.sshProfiles.profiles().first().lastConnectedAt);
    EXPECT_EQ(fixture.sshProfiles.profiles().first().connectionOpenCount, 0);
    EXPECT_FALSE(menuItem(waitForRow("used"), "ssh.recent.clear")) << "clear recent is offered only after use";
    EXPECT_TRUE(section->statusText().isEmpty()) << "favourite and clear recent report nothing";
}

TEST_F(SSHProfilesSectionTest, CopyActionsFillTheClipboardAndTheStatusLine)
{
    SSHConnectionProfile forwarded = profile("tunnels");
    forwarded.portForwards = {{QUuid::createUuid(), SSHPortForwardKind::local, "", 8443, "127.0.0.1", 443},
                              {QUuid::createUuid(), SSHPortForwardKind::dynamic, "", 1080, "", 0},
                              {QUuid::createUuid(), SSHPortForwardKind::remote, "", 9000, "localhost", 3000}};
    fixture.sshProfiles.upsert(forwarded);
    fixture.sshProfiles.upsert(profile("bare"));
    SSHConnectionProfile remoteOnly = profile("remote-only");
    remoteOnly.portForwards = {{QUuid::createUuid(), SSHPortForwardKind::remote, "", 9000, "localhost", 3000}};
    fixture.sshProfiles.upsert(remoteOnly);
    QClipboard *clipboard = QGuiApplication::clipboard();

    menuItem(row("tunnels"), "ssh.copy_config")->trigger();
    EXPECT_EQ(clipboard->text(), *SSHConfigMaterializer::copyableConfig(forwarded));
    EXPECT_EQ(section->statusText(), L10n::format("ssh.copy_config.copied", "tunnels"));

    const QString configFile = SSHConfigMaterializer::configFilePath(forwarded);
    QFile::remove(configFile);
    menuItem(waitForRow("tunnels"), "ssh.copy_command")->trigger();
    EXPECT_EQ(clipboard->text(), SSHConfigMaterializer::commandLine(forwarded));
    EXPECT_TRUE(QFileInfo::exists(configFile)) << "copying the command writes the file it names";
    EXPECT_EQ(section->statusText(), L10n::format("ssh.copy_command.copied", "tunnels"));

    menuItem(waitForRow("tunnels"), "ssh.copy_port_forwards")->trigger();
    EXPECT_EQ(clipboard->text(), forwarded.portForwardCopyText());
    EXPECT_EQ(section->statusText(), L10n::format("ssh.copy_port_forwards.copied", "tunnels"));

    // The forward addresses: a local forward on 443 opens in the browser over https, a SOCKS
    // address is copied, a remote forward has none.
    QMenu *entries = row("tunnels")->menu()->findChild<QMenu *>(QStringLiteral("portForwardEntries"));
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->actions().size(), 2);
    EXPECT_EQ(entries->actions().at(0)->text(), L10n::format("ssh.open_port_forward_entry", "https://localhost:8443"));
    EXPECT_EQ(entries->actions().at(1)->text(), L10n::format("ssh.copy_port_forward_entry", "socks5://localhost:1080"));
    URLCatcher browser;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &browser, "open");
    entries->actions().at(0)->trigger();
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    EXPECT_EQ(browser.opened, QList<QUrl>{QUrl("https://localhost:8443")});
    EXPECT_EQ(section->statusText(), L10n::format("ssh.open_port_forward_entry.opened", "https://localhost:8443"));
    entries = waitForRow("tunnels")->menu()->findChild<QMenu *>(QStringLiteral("portForwardEntries"));
    entries->actions().at(1)->trigger();
    EXPECT_EQ(clipboard->text(), "socks5://localhost:1080");

    for (const char *name : {"bare", "remote-only"}) {
        SSHProfileRow *other = waitForRow(QString::fromLatin1(name));
        QMenu *none = other->menu()->findChild<QMenu *>(QStringLiteral("portForwardEntries"));
        EXPECT_FALSE(none->menuAction()->isEnabled()) << name;
    }
    EXPECT_FALSE(menuItem(row("bare"), "ssh.copy_port_forwards")->isEnabled());
    EXPECT_TRUE(menuItem(row("remote-only"), "ssh.copy_port_forwards")->isEnabled());

    // Copying forwards of a profile without any changes nothing at all.
    clipboard->setText(QStringLiteral("kept"));
    const QString before = section->statusText();
    section->actions().copyPortForwards(row("bare")->profile());
    EXPECT_EQ(clipboard->text(), "kept");
    EXPECT_EQ(section->statusText(), before);

    // An address that is no URL fails out loud.
    section->actions().openPortForwardEntry(QStringLiteral("http://[::1"));
    EXPECT_EQ(section->statusText(), L10n::format("ssh.open_port_forward_entry.failed", "http://[::1"));
}

TEST_F(SSHProfilesSectionTest, DeletingAsksAndRemovesTheProfileAndItsConfigurationFile)
{
    fixture.sshProfiles.upsert(profile("doomed"));
    fixture.sshProfiles.upsert(profile("kept"));
    const SSHConnectionProfile doomed = row("doomed")->profile();
    ASSERT_TRUE(SSHConfigMaterializer::launchDescriptor(doomed));
    const QString configFile = SSHConfigMaterializer::configFilePath(doomed);
    ASSERT_TRUE(QFileInfo::exists(configFile));
    {
        ModalAnswerer answers({text("action.cancel")});
        menuItem(row("doomed"), "ssh.delete")->trigger();
        ASSERT_EQ(answers.seen.size(), 1);
        EXPECT_EQ(answers.seen.first().text, L10n::format("ssh.delete.confirm.title", "doomed"));
    }
    EXPECT_EQ(fixture.sshProfiles.profiles().size(), 2);
    EXPECT_TRUE(QFileInfo::exists(configFile));
    {
        // Return alone answers Cancel.
        ModalKeyAnswerer answers(Qt::Key_Return);
        menuItem(waitForRow("doomed"), "ssh.delete")->trigger();
        ASSERT_EQ(answers.seen.size(), 1);
    }
    EXPECT_EQ(fixture.sshProfiles.profiles().size(), 2);
    EXPECT_TRUE(QFileInfo::exists(configFile));
    {
        ModalAnswerer answers({text("ssh.delete")});
        menuItem(waitForRow("doomed"), "ssh.delete")->trigger();
    }
    ASSERT_EQ(fixture.sshProfiles.profiles().size(), 1);
    EXPECT_EQ(fixture.sshProfiles.profiles().first().name, "kept");
    EXPECT_FALSE(QFileInfo::exists(configFile));
}

TEST_F(SSHProfilesSectionTest, ImportAsksThenMergesARealConfigurationTreeAndReportsWhatItDid)
{
    // No configuration at all.
    {
        ModalAnswerer answers({text("ssh.import")});
        QTest::mouseClick(section->importButton(), Qt::LeftButton);
        ASSERT_EQ(answers.seen.size(), 1);
        // The question is the alert's text in full; the title bar, which cuts long titles
        // short, names the application.
        EXPECT_EQ(answers.seen.first().text, text("ssh.import.confirm.title"));
        EXPECT_EQ(answers.seen.first().windowTitle, "Tidewell");
    }
    ASSERT_TRUE(importFinished());
    EXPECT_EQ(section->statusText(), L10n::format("ssh.import.failed", text("ssh.import.error.missing_config")));

    SSHConnectionProfile saved = profile("web");
    saved.isFavorite = true;
    saved.tags = {QStringLiteral("edge")};
    fixture.sshProfiles.upsert(saved);
    SSHConnectionProfile twin = profile("Web");
    twin.host = QStringLiteral("twin.example");
    fixture.sshProfiles.upsert(twin);
    TestFiles::write(sshFolder() + "/config", "Include conf.d/*.conf\n"
                                              "Host web\n  HostName web.internal\n  User deploy\n  Port 2200\n"
                                              "Match host *.internal\n  User nobody\n");
    TestFiles::write(sshFolder() + "/conf.d/10-db.conf", "Host db db-replica\n  HostName db.internal\n"
                                                         "  ProxyJump bastion\n  LocalForward 5432 localhost:5432\n");
    TestFiles::write(sshFolder() + "/conf.d/20-bastion.conf", "Host bastion\n  HostName bastion.example\n  User ops\n");

    // Cancelled: nothing changes.
    const QByteArray before = fixture.defaultsFile();
    {
        ModalAnswerer answers({text("action.cancel")});
        QTest::mouseClick(section->importButton(), Qt::LeftButton);
    }
    EXPECT_EQ(fixture.defaultsFile(), before);

    {
        ModalAnswerer answers({text("ssh.import")});
        QTest::mouseClick(section->importButton(), Qt::LeftButton);
    }
    ASSERT_TRUE(importFinished());
    QStringList names;
    for (const SSHConnectionProfile &stored : fixture.sshProfiles.profiles())
        names.append(stored.name);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (QStringList{"Web", "bastion", "db", "db-replica", "web"}));
    const QString status = section->statusText();
    EXPECT_TRUE(status.startsWith(L10n::format("ssh.import.success", 4))) << status.toStdString();
    EXPECT_TRUE(status.contains(L10n::format("ssh.import.ambiguous_match", "web", 2))) << status.toStdString();
    EXPECT_TRUE(status.contains(L10n::format("ssh.import.skipped_match_blocks", 1))) << status.toStdString();

    // The first "web" took the host and kept what only the app knows; its twin is untouched.
    for (const SSHConnectionProfile &stored : fixture.sshProfiles.profiles()) {
        if (stored.id == saved.id) {
            EXPECT_EQ(stored.host, "web.internal");
            EXPECT_EQ(stored.port, 2200);
            EXPECT_TRUE(stored.isFavorite);
            EXPECT_EQ(stored.tags, saved.tags);
        } else if (stored.id == twin.id) {
            EXPECT_EQ(stored.host, "twin.example");
        } else if (stored.name == QLatin1String("db")) {
            ASSERT_EQ(stored.jumpHosts.size(), 1);
            EXPECT_EQ(stored.jumpHosts.first().host, "bastion.example");
            EXPECT_EQ(stored.portForwards.size(), 1);
        }
    }
    ASSERT_TRUE(waitForRow("db-replica"));
    EXPECT_EQ(waitForRow("db")->routeSymbol(), "point.3.connected.trianglepath.dotted");
}

TEST_F(SSHProfilesSectionTest, ImportReadsAwayFromTheWindowAndRefusesAConfigurationTooLargeToRead)
{
    QByteArray config = "Host *.internal\n  User ops\n";
    for (int i = 0; i < 500; ++i)
        config += "Host h" + QByteArray::number(i) + "\n  HostName h" + QByteArray::number(i) + ".internal\n";
    TestFiles::write(sshFolder() + "/config", config);
    {
        ModalAnswerer answers({text("ssh.import")});
        QTest::mouseClick(section->importButton(), Qt::LeftButton);
    }
    // The click came back before the file was read: the window answers meanwhile, and a
    // second import cannot start.
    EXPECT_EQ(section->statusText(), text("ssh.import.reading"));
    EXPECT_FALSE(section->importButton()->isEnabled());
    ASSERT_TRUE(importFinished());
    EXPECT_TRUE(section->statusText().startsWith(L10n::format("ssh.import.success", 500))) << section->statusText().toStdString();
    EXPECT_EQ(fixture.sshProfiles.profiles().size(), 500);

    // 300 MB (sparse, so it takes no room): refused unread, and nothing changes.
    const QByteArray before = fixture.defaultsFile();
    {
        QFile file(sshFolder() + "/config");
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.resize(300LL * 1024 * 1024));
    }
    {
        ModalAnswerer answers({text("ssh.import")});
        QTest::mouseClick(section->importButton(), Qt::LeftButton);
    }
    ASSERT_TRUE(importFinished());
    EXPECT_EQ(section->statusText(),
              L10n::format("ssh.import.failed",
                           L10n::format("ssh.import.error.too_large",
                                        L10n::format("ssh.import.limit.bytes", OpenSSHConfigImporter::maximumConfigurationBytes))));
    EXPECT_EQ(fixture.defaultsFile(), before);
}

TEST_F(SSHProfilesSectionTest, TheRowMenuOpensTheConfigurationPreviewAndTheRouteDiagnosisOfItsProfile)
{
    const SSHConnectionProfile web = profile("web");
    fixture.sshProfiles.upsert(web);
    SSHProfileRow *current = waitForRow("web");
    ASSERT_TRUE(current);
    // In the menu's order: the preview after the copy actions, the diagnosis before delete.
    QStringList order;
    for (QAction *action : current->menu()->actions())
        order.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    const qsizetype copyCommand = order.indexOf(text("ssh.copy_command"));
    EXPECT_EQ(order.value(copyCommand + 1), text("ssh.config_preview.open"));
    EXPECT_EQ(order.mid(order.size() - 3), QStringList({text("ssh.diagnostic_plan.open"), "-", text("ssh.delete")}));
    EXPECT_EQ(menuItem(current, "ssh.config_preview.open")->toolTip(), text("ssh.config_preview.open.help"));
    EXPECT_EQ(menuItem(current, "ssh.diagnostic_plan.open")->toolTip(), text("ssh.diagnostic_plan.open.help"));

    menuItem(current, "ssh.config_preview.open")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([this] { return section->configPreviewSheet() && section->configPreviewSheet()->isVisible(); },
                                SectionTestWindow::patience));
    EXPECT_EQ(section->configPreviewProfile()->id, web.id);
    QTest::mouseClick(section->configPreviewSheet()->closeButton(), Qt::LeftButton);
    EXPECT_FALSE(section->configPreviewSheet());
    EXPECT_FALSE(section->configPreviewProfile());

    menuItem(waitForRow("web"), "ssh.diagnostic_plan.open")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([this] { return section->diagnosticPlanSheet() && section->diagnosticPlanSheet()->isVisible(); },
                                SectionTestWindow::patience));
    SSHRouteDiagnosticPlanSheet *sheet = section->diagnosticPlanSheet();
    EXPECT_EQ(section->diagnosticProfile()->id, web.id);
    // One diagnosis at a time.
    section->showRouteDiagnostics(profile("other"));
    EXPECT_EQ(section->diagnosticPlanSheet(), sheet);
    EXPECT_EQ(section->diagnosticProfile()->id, web.id);
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_FALSE(section->diagnosticPlanSheet());
}

// Text typed on the user's behalf never carries characters the shell's line editor would act
// on or nobody would see: a host with a zero-width space is refused at the stage button.
TEST_F(SSHProfilesSectionTest, AStagedCommandWithAnInvisibleCharacterIsRefused)
{
    SSHConnectionProfile hidden = profile("hidden");
    hidden.host = QStringLiteral("db\u200B1.example");
    fixture.sshProfiles.upsert(hidden);
    ASSERT_TRUE(waitForRow("hidden"));
    ASSERT_TRUE(fixture.workspace.selectedSession());
    section->showRouteDiagnostics(hidden);
    SSHRouteDiagnosticPlanSheet *sheet = section->diagnosticPlanSheet();
    ASSERT_TRUE(sheet);
    SSHRouteDiagnosticStepRow *lookup = sheet->rows().at(0);
    ASSERT_TRUE(lookup->stageButton()->isEnabled());
    QTest::mouseClick(lookup->stageButton(), Qt::LeftButton);
    EXPECT_EQ(sheet->messageLabel()->text(), L10n::format(QStringLiteral("ssh.diagnostic_plan.stage.refused"),
                                                          localizedDescription(TerminalTypingRefusal::unsafeText)));
    QTest::mouseClick(sheet->closeButton(), Qt::LeftButton);
}

}  // namespace

#include "SSHProfilesSectionTest.moc"
