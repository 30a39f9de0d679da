/*
 * Shows a real quick path section in a window and checks that its rows, buttons and alert strip
 * follow the workspace's records. Visits enter through the workspace, while clicks and menu
 * actions enter through the widgets, and the results are read back from both sides. Row lists are
 * mostly awaited rather than read at once, so a test polls until the section has caught up. The
 * store has to point at a temporary folder before the window and its workspace are built, and it
 * is released after they are gone. Opening a folder goes through a replaceable function, which by
 * default records the address and returns a result the test chooses.
 */
#include "SectionTestWindow.h"
#include "SidebarTestPrinters.h"

#include "intelligence/TerminalQuickPathStore.h"
#include "platform/L10n.h"
#include "sidebar/views/SidebarAlertStrip.h"
#include "sidebar/views/SidebarRowButton.h"
#include "sidebar/views/TerminalQuickPathRow.h"
#include "sidebar/views/TerminalQuickPathSection.h"

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QDir>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPushButton>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>

namespace {

using L10n::text;

// Receives what QDesktopServices would hand to the file manager.
class FolderReceiver : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> opened;

public slots:
    // QDesktopServices calls this by its name through the meta-object system, so it has to stay a
    // slot named "open" that takes a QUrl.
    void open(const QUrl &url) { opened.append(url); }
};

class TerminalQuickPathSectionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each test's records and blacklist live in a folder of its own.
        TerminalQuickPathStore::setDirectoryOverride(stores.path());
        // Built after the override is set, because starting the workspace already records a folder
        // and that record must land in the temporary store.
        fixture = std::make_unique<SectionTestWindow>();
        // The first tab's folder is recorded when the workspace starts: begin without it.
        for (const TerminalQuickPathRecord &record : fixture->workspace.quickPathRecords())
            fixture->workspace.removeQuickPath(record.path);
        // Created once the loop has emptied the records, so each test begins with the section in
        // its empty state.
        section = fixture->show(new TerminalQuickPathSection(fixture->workspace, TerminalVisualSkin::seaSalt));
        ASSERT_TRUE(section);
        // The success flag is read at the time of each call, so a test can open one folder
        // successfully, flip the flag and see the next attempt fail.
        section->setFolderOpener([this](const QUrl &url) {
            openedFolders.append(url);
            return folderOpenerSucceeds;
        });
    }

    void TearDown() override
    {
        // The window and its workspace go first; lifting the override while they still exist would
        // let them meet the store's usual directory.
        fixture.reset();
        TerminalQuickPathStore::setDirectoryOverride(std::nullopt);
    }

    // Creates the folder if it is absent and returns its path either way. Calling it for a folder
    // that a test has removed brings the folder back, so take the path before removing it.
    QString folder(const QString &name)
    {
        const QString path = directories.filePath(name);
        QDir().mkpath(path);
        return path;
    }

    // Makes the folder, then records the given number of visits. A failed assertion here ends this
    // helper and marks the test as failed, but the calling test continues.
    void visit(const QString &name, int times)
    {
        for (int i = 0; i < times; ++i)
            ASSERT_TRUE(fixture->workspace.touchQuickPath(folder(name)));
    }

    static QStringList names(const QList<TerminalQuickPathRow *> &rows)
    {
        QStringList result;
        for (TerminalQuickPathRow *row : rows)
            result.append(row->record().displayName());
        return result;
    }

    // Finds an entry by its translated text, since that is what the user sees. The result is null
    // when no entry has that text.
    static QAction *menuItem(TerminalQuickPathRow *row, const char *key)
    {
        for (QAction *action : row->menu()->actions())
            if (action->text() == text(key))
                return action;
        return nullptr;
    }

    // Polls both lists until a row with this display name appears, running the event loop
    // meanwhile so the section can update. Gives null once the patience runs out. Should a name be
    // in both lists, the frequent row wins because it is looked at last.
    TerminalQuickPathRow *row(const QString &name)
    {
        TerminalQuickPathRow *found = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                for (TerminalQuickPathRow *candidate : section->recentRows() + section->frequentRows())
                    if (candidate->record().displayName() == name)
                        found = candidate;
                return found != nullptr;
            },
            SectionTestWindow::patience);
        return found;
    }

    // Empty when no alert is set, so tests that need to tell "no alert" from an empty message look
    // at the alert itself.
    QString alertText() const { return section->alertStrip()->alert() ? section->alertStrip()->alert()->message : QString(); }
    std::optional<SidebarAlertTone> alertTone() const
    {
        return section->alertStrip()->alert() ? std::optional(section->alertStrip()->alert()->tone) : std::nullopt;
    }

    // Records and visited folders are kept in separate temporary directories, so removing or
    // adding folders in a test does not touch the store's files.
    QTemporaryDir stores;
    QTemporaryDir directories;
    std::unique_ptr<SectionTestWindow> fixture;
    TerminalQuickPathSection *section = nullptr;
    QList<QUrl> openedFolders;
    bool folderOpenerSucceeds = true;
};

TEST_F(TerminalQuickPathSectionTest, WithoutRecordsOnlyTheAddRowAndTheNoteShow)
{
    EXPECT_TRUE(section->isExpanded());
    EXPECT_TRUE(section->addButton()->isVisible());
    EXPECT_EQ(section->addButton()->toolTip(), text("quick_path.add.help"));
    EXPECT_TRUE(section->showsEmptyNote());
    EXPECT_FALSE(section->showsRecentHeading());
    EXPECT_FALSE(section->showsFrequentHeading());
    EXPECT_FALSE(section->showMoreButton()->isVisible());
    EXPECT_FALSE(section->alertStrip()->isVisible());
}

// Pins the split between the two lists and the cap of the longer one. Recent folders are taken out
// first, then the rest are ranked by visit count, three at a time until expanded.
TEST_F(TerminalQuickPathSectionTest, RecentThenFrequentAndShowMoreUpToTen)
{
    // Eleven often-visited folders, then three visited once: the three are the recent ones.
    for (int i = 0; i < 11; ++i)
        visit(QStringLiteral("often%1").arg(i, 2, 10, QLatin1Char('0')), 5 + i);
    for (const char *name : {"fresh-a", "fresh-b", "fresh-c"})
        visit(QString::fromLatin1(name), 1);
    ASSERT_TRUE(QTest::qWaitFor([this] { return section->recentRows().size() == 3; }, SectionTestWindow::patience));
    // Sorted before comparing, so the check covers which three folders are recent without
    // depending on the order among visits made in quick succession.
    QStringList recent = names(section->recentRows());
    recent.sort();
    EXPECT_EQ(recent, (QStringList{"fresh-a", "fresh-b", "fresh-c"}));
    // Visit counts run from 5 for often00 to 15 for often10, so the top three are those with 15,
    // 14 and 13 visits.
    EXPECT_EQ(names(section->frequentRows()), (QStringList{"often10", "often09", "often08"}));
    EXPECT_TRUE(section->showsRecentHeading());
    EXPECT_TRUE(section->showsFrequentHeading());
    EXPECT_FALSE(section->showsEmptyNote());
    ASSERT_TRUE(section->showMoreButton()->isVisible());
    EXPECT_EQ(section->showMoreButton()->text(), L10n::format(QStringLiteral("quick_path.show_more"), 10));
    // The first frequent row is often10, made with i = 10 and therefore 5 + 10 = 15 visits.
    EXPECT_EQ(section->frequentRows().first()->findChild<QLabel *>(QStringLiteral("quickPathVisits"))->text(),
              L10n::format(QStringLiteral("quick_path.visit_count"), 15));

    QTest::mouseClick(section->showMoreButton(), Qt::LeftButton);
    // Eleven folders qualify for the frequent list, yet expanding stops at ten.
    ASSERT_TRUE(QTest::qWaitFor([this] { return section->frequentRows().size() == 10; }, SectionTestWindow::patience));
    EXPECT_EQ(section->showMoreButton()->text(), text("quick_path.show_less"));
    QTest::mouseClick(section->showMoreButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([this] { return section->frequentRows().size() == 3; }, SectionTestWindow::patience));
}

TEST_F(TerminalQuickPathSectionTest, ThreeFrequentFoldersOfferNoShowMoreAndARecentFolderIsNotListedTwice)
{
    for (const char *name : {"one", "two", "three"})
        visit(QString::fromLatin1(name), 6);
    ASSERT_TRUE(QTest::qWaitFor([this] { return section->recentRows().size() == 3; }, SectionTestWindow::patience));
    // All three are recent, so none is left for the frequent list.
    EXPECT_TRUE(section->frequentRows().isEmpty());
    // Six visits each do not earn these folders a place in the frequent list as long as they are
    // among the recent three.
    EXPECT_FALSE(section->showsFrequentHeading());
    for (const char *name : {"four", "five", "six"})
        visit(QString::fromLatin1(name), 1);
    // Three newer folders push "one", "two" and "three" out of the recent list and into the
    // frequent one. That gives exactly three, which fits the collapsed list, so there is nothing
    // more to show.
    ASSERT_TRUE(QTest::qWaitFor([this] { return section->frequentRows().size() == 3; }, SectionTestWindow::patience));
    EXPECT_FALSE(section->showMoreButton()->isVisible());
}

TEST_F(TerminalQuickPathSectionTest, AClickOpensATabThereAndAVanishedFolderIsDroppedQuietly)
{
    visit(QStringLiteral("project"), 1);
    visit(QStringLiteral("gone"), 1);
    const qsizetype tabs = fixture->workspace.tabs().size();
    TerminalQuickPathRow *project = row(QStringLiteral("project"));
    ASSERT_TRUE(project);
    QTest::mouseClick(project->openButton(), Qt::LeftButton);
    ASSERT_EQ(fixture->workspace.tabs().size(), tabs + 1);
    EXPECT_EQ(fixture->workspace.selectedSession()->launchConfiguration().startDirectory(), folder(QStringLiteral("project")));

    // The folder disappears while its record and row remain, which is the state the next click has
    // to cope with.
    ASSERT_TRUE(QDir(folder(QStringLiteral("gone"))).removeRecursively());
    TerminalQuickPathRow *gone = row(QStringLiteral("gone"));
    ASSERT_TRUE(gone);
    QTest::mouseClick(gone->openButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([this] { return names(section->recentRows()) == QStringList{"project"}; },
                                SectionTestWindow::patience));
    // Still one more than at the start: the tab came from "project", and clicking the vanished
    // folder opened none.
    EXPECT_EQ(fixture->workspace.tabs().size(), tabs + 1);
    EXPECT_FALSE(section->alertStrip()->alert());
}

TEST_F(TerminalQuickPathSectionTest, OpenFolderShowsTheFolderOrReportsWhatWentWrong)
{
    visit(QStringLiteral("site"), 1);
    menuItem(row(QStringLiteral("site")), "quick_path.open_folder")->trigger();
    ASSERT_EQ(openedFolders, QList<QUrl>{QUrl::fromLocalFile(folder(QStringLiteral("site")))});
    EXPECT_EQ(alertText(), L10n::format(QStringLiteral("quick_path.opened_folder"), QStringLiteral("site")));
    EXPECT_EQ(alertTone(), SidebarAlertTone::success);
    EXPECT_TRUE(section->alertStrip()->isVisible());

    folderOpenerSucceeds = false;
    menuItem(row(QStringLiteral("site")), "quick_path.open_folder")->trigger();
    // The failure message carries the full path, whereas the success message above carries the
    // display name.
    EXPECT_EQ(alertText(), L10n::format(QStringLiteral("quick_path.open_folder.failed"), folder(QStringLiteral("site"))));
    EXPECT_EQ(alertTone(), SidebarAlertTone::error);
    // A failed opening keeps the record, because the folder itself still exists.
    EXPECT_EQ(names(section->recentRows()), QStringList{"site"});

    // The path is stored before the removal, since calling folder() afterwards would create the
    // directory again and defeat the check.
    const QString site = folder(QStringLiteral("site"));
    ASSERT_TRUE(QDir(site).removeRecursively());
    menuItem(row(QStringLiteral("site")), "quick_path.open_folder")->trigger();
    EXPECT_EQ(alertText(), L10n::format(QStringLiteral("quick_path.missing"), site));
    EXPECT_EQ(alertTone(), SidebarAlertTone::warning);
    ASSERT_TRUE(QTest::qWaitFor([this] { return section->showsEmptyNote(); }, SectionTestWindow::patience));
    // Two calls came from the successful and the failed attempt. The missing folder was noticed
    // before the opener was reached, so it adds no third.
    EXPECT_EQ(openedFolders.size(), 2);
}

TEST_F(TerminalQuickPathSectionTest, TheDesktopsOpenerGetsTheFolderAsAFileAddress)
{
    FolderReceiver receiver;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &receiver, "open");
    // Replaces the recording opener with the desktop call, so the address passes through the
    // handler registered above.
    section->setFolderOpener([](const QUrl &url) { return QDesktopServices::openUrl(url); });
    visit(QStringLiteral("docs"), 1);
    menuItem(row(QStringLiteral("docs")), "quick_path.open_folder")->trigger();
    // Handlers are global to the process and this one refers to a local receiver. It is removed
    // before the first assertion that could leave the test early.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    ASSERT_EQ(receiver.opened.size(), 1);
    EXPECT_TRUE(receiver.opened.first().isLocalFile());
    EXPECT_EQ(receiver.opened.first().toLocalFile(), folder(QStringLiteral("docs")));
    EXPECT_EQ(alertTone(), SidebarAlertTone::success);
}

TEST_F(TerminalQuickPathSectionTest, RemoveTellsAndBlacklistHidesForGoodWithoutANotice)
{
    visit(QStringLiteral("alpha"), 1);
    visit(QStringLiteral("beta"), 1);
    menuItem(row(QStringLiteral("alpha")), "quick_path.remove")->trigger();
    EXPECT_EQ(alertText(), L10n::format(QStringLiteral("quick_path.removed"), QStringLiteral("alpha")));
    EXPECT_EQ(alertTone(), SidebarAlertTone::info);
    ASSERT_TRUE(QTest::qWaitFor([this] { return names(section->recentRows()) == QStringList{"beta"}; },
                                SectionTestWindow::patience));

    // The notice from removing "alpha" is still showing. Comparing against it afterwards proves
    // that blacklisting neither replaces nor clears it.
    const QString shown = alertText();
    menuItem(row(QStringLiteral("beta")), "quick_path.blacklist")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([this] { return section->showsEmptyNote(); }, SectionTestWindow::patience));
    EXPECT_EQ(alertText(), shown);
    EXPECT_TRUE(fixture->workspace.blacklistedQuickPaths().contains(folder(QStringLiteral("beta"))));
    // Visited again, it stays hidden.
    visit(QStringLiteral("beta"), 6);
    EXPECT_TRUE(section->recentRows().isEmpty());
    EXPECT_TRUE(section->frequentRows().isEmpty());
}

TEST_F(TerminalQuickPathSectionTest, AddingThroughTheFolderDialogRecordsAVisit)
{
    const QString chosen = folder(QStringLiteral("chosen"));
    // Two earlier visits make the effect of the dialog measurable: adding the folder has to raise
    // the count from 2 to 3.
    visit(QStringLiteral("chosen"), 2);
    bool answered = false;
    // The click on the add button does not return until the modal dialog closes, so the answer is
    // queued beforehand and runs inside the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        (void)QTest::qWaitFor([] { return qobject_cast<QFileDialog *>(QApplication::activeModalWidget()); }, 10000);
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        EXPECT_EQ(dialog->windowTitle(), text("quick_path.add.panel_title"));
        EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
        // Pick the folder in its parent, then press the dialog's confirm button.
        dialog->setDirectory(QFileInfo(chosen).path());
        dialog->selectFile(QStringLiteral("chosen"));
        auto *buttons = dialog->findChild<QDialogButtonBox *>();
        QPushButton *confirm = buttons ? qobject_cast<QPushButton *>(buttons->button(QDialogButtonBox::Open)) : nullptr;
        if (!confirm) {
            // Closes the dialog so the blocked click can return; the assertion on the flag then
            // reports the failure.
            dialog->reject();
            return;
        }
        EXPECT_EQ(confirm->text(), text("quick_path.add"));
        answered = true;
        QTest::mouseClick(confirm, Qt::LeftButton);
    });
    QTest::mouseClick(section->addButton(), Qt::LeftButton);
    ASSERT_TRUE(answered);
    EXPECT_EQ(alertText(), L10n::format(QStringLiteral("quick_path.added"), QStringLiteral("chosen")));
    EXPECT_EQ(alertTone(), SidebarAlertTone::success);
    EXPECT_EQ(fixture->workspace.recentQuickPathRecords().first().visitCount, 3);

    // Cancelling adds nothing and says nothing.
    QTimer::singleShot(0, [] {
        (void)QTest::qWaitFor([] { return qobject_cast<QFileDialog *>(QApplication::activeModalWidget()); }, 10000);
        if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget()))
            QTest::keyClick(dialog, Qt::Key_Escape);
    });
    // A planted alert lets the test tell an untouched strip from one that was cleared or
    // overwritten by the cancelled dialog.
    section->alertStrip()->showAlert(QStringLiteral("before"), SidebarAlertTone::info);
    QTest::mouseClick(section->addButton(), Qt::LeftButton);
    EXPECT_EQ(alertText(), "before");
    EXPECT_EQ(fixture->workspace.recentQuickPathRecords().first().visitCount, 3);
}

TEST_F(TerminalQuickPathSectionTest, AddingAPathThatIsNoFolderWarns)
{
    const QString file = directories.filePath(QStringLiteral("notes.txt"));
    QFile(file).open(QIODevice::WriteOnly);
    // Called directly because the dialog is in directory mode, while this case needs the path of
    // an ordinary file.
    section->addDirectory(file);
    EXPECT_EQ(alertText(), text("quick_path.add.failed"));
    EXPECT_EQ(alertTone(), SidebarAlertTone::warning);
    EXPECT_TRUE(fixture->workspace.quickPathRecords().isEmpty());
}

}  // namespace

#include "TerminalQuickPathSectionTest.moc"
