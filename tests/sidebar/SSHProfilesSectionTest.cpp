/*
 * Drives the profiles section in a real window and checks what the user then sees, what the store
 * keeps and what lands in files or on the clipboard. The fixture shows one section on the window's
 * store before each test. Tests change that store or click, type and choose menu entries, then
 * read the section's list model, notes, status line and sheets. Connecting is checked through the
 * workspace's tabs, importing through a configuration tree written below the test's home. Two
 * tests open a window of their own, with the loading queue held, to look at the time before the
 * saved profiles are read.
 */
#include "ModalAnswerer.h"
#include "SSHProfileListClicks.h"
#include "SectionTestWindow.h"
#include "SidebarTestPrinters.h"

#include "platform/AppPaths.h"
#include "platform/SerialQueue.h"
#include "platform/L10n.h"
#include "sidebar/SSHProfileListModel.h"
#include "sidebar/SSHProfileSidebarActions.h"
#include "sidebar/views/SSHProfileEditorSheet.h"
#include "sidebar/views/SSHProfileListView.h"
#include "sidebar/views/SSHProfileRowMenu.h"
#include "sidebar/views/SSHProfilesSection.h"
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
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QSemaphore>
#include <QToolButton>
#include <QToolTip>

#include <atomic>

namespace {

using L10n::text;

// The host is derived from the name, so "web" gives "web.example". Without a group or tags the
// profile is listed as ungrouped and adds no chip.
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

// The names of the profiles the section lists, in its order.
QStringList listedNames(const SSHProfilesSection &section)
{
    QStringList names;
    for (const SSHProfileListModel::Row &row : section.listModel().rows())
        if (row.profile)
            names.append(row.profile->name);
    return names;
}

// Receives the URLs the section asks the desktop to open, instead of a browser.
class URLCatcher : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> opened;

public slots:
    // QDesktopServices calls this slot by its name, "open", so renaming it means changing the
    // string in the setUrlHandler call as well. It takes the URL as its one argument.
    void open(const QUrl &url) { opened.append(url); }
};

// Gives each test a fresh window, store and shown section, with short forms of the list clicks.
// Rows are looked up by profile name at the moment of use, because a change in the store or a
// collapsed group shifts their numbers.
class SSHProfilesSectionTest : public ::testing::Test
{
protected:
    // Clears the ssh folder first, so an import finds just what the test itself writes. The
    // assertion keeps the test body from running on a null section.
    void SetUp() override
    {
        QDir(sshFolder()).removeRecursively();
        section = fixture.show(new SSHProfilesSection(fixture.workspace, fixture.sshProfiles, TerminalVisualSkin::seaSalt));
        ASSERT_TRUE(section);
    }

    // SetUp deletes this folder with all it holds, so AppPaths::home() has to name a home that
    // belongs to the tests.
    static QString sshFolder() { return AppPaths::home() + QStringLiteral("/.ssh"); }

    // Waits for an import the button started to report what it did.
    bool importFinished() const
    {
        // Both signs are needed: the button is enabled again and the status line has moved on from
        // the reading message. On a timeout this returns false, so callers assert it before they
        // look at the result.
        return QTest::qWaitFor([this] { return section->importButton()->isEnabled() && section->statusText() != text("ssh.import.reading"); },
                               SectionTestWindow::patience * 4);
    }

    SSHProfileListView *list() const { return section->listView(); }

    // Gives -1 while the profile has no row, for instance when its group is closed or a filter
    // hides it.
    int row(const QString &name) const { return SSHProfileListClicks::rowOf(*section, name); }

    // The profile must have a row, since the -1 of a missing one is no valid index. The reference
    // comes out of the model's rows, so a test that goes on to change the list copies what it
    // needs first, as the delete test does.
    const SSHConnectionProfile &profileOf(const QString &name) const { return *section->listModel().rows().at(row(name)).profile; }

    QStringList rowNames() const
    {
        QStringList names;
        for (const SSHProfileListModel::Row &shown : section->listModel().rows())
            if (shown.profile)
                names.append(shown.profile->name);
        return names;
    }

    // Headers are the rows without a profile. The numbers hold until the list is rebuilt, so tests
    // ask again after each change.
    QList<int> headerRows() const
    {
        QList<int> headers;
        const QList<SSHProfileListModel::Row> &rows = section->listModel().rows();
        for (int index = 0; index < rows.size(); ++index)
            if (!rows.at(index).profile)
                headers.append(index);
        return headers;
    }

    // Stops at the -1 of a missing row. Such an assertion returns from this helper alone: the
    // failure is recorded, but the calling test goes on.
    void clickRow(int index) const
    {
        ASSERT_GE(index, 0);
        SSHProfileListClicks::clickRow(*section, index);
    }

    // The help the list shows where the pointer rests.
    QString helpAt(const QPoint &point) const
    {
        // Sends the tooltip event straight to the viewport, so no hover delay has to pass, and the
        // text can be read as soon as the event is handled. The point is in viewport coordinates,
        // as row rectangles are. Empty when no tip shows.
        QHelpEvent help(QEvent::ToolTip, point, list()->viewport()->mapToGlobal(point));
        QCoreApplication::sendEvent(list()->viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    }

    static QAction *menuItem(QMenu *menu, const QString &title) { return SSHProfileListClicks::entry(menu, title); }
    QMenu *openMenu(const QString &name) const { return SSHProfileListClicks::openMenu(*section, name, SectionTestWindow::patience); }
    static void closeMenu(QMenu *menu) { SSHProfileListClicks::close(menu); }
    // Fails when the row, its menu or the entry never came up, naming the profile and the key. As
    // in clickRow, the test itself continues after such a failure.
    void choose(const QString &name, const char *key) const
    {
        ASSERT_TRUE(SSHProfileListClicks::choose(*section, name, key, SectionTestWindow::patience)) << name.toStdString() << " " << key;
    }

    SectionTestWindow fixture;
    SSHProfilesSection *section = nullptr;
};

// The same section is looked at before and after the store gains a profile, so the note and the
// search field must follow the store without the section being made again.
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

// The window reads its saved profiles on a worker: until they are read the section says so,
// not that there are none, and it lists them once they are.
TEST_F(SSHProfilesSectionTest, SavedProfilesStillBeingReadAreAnnouncedAndListedOnceRead)
{
    // A window apart from the fixture's. Its own store writes the two profiles, and the store
    // called `reading` then loads them from the same defaults.
    SectionTestWindow starting;
    for (const char *name : {"web", "db"})
        starting.sshProfiles.upsert(profile(QString::fromLatin1(name)));
    // This task is queued ahead of the read and waits on the semaphore, so the saved profiles stay
    // unread until the test lets go. That makes the state in between last long enough to be looked
    // at.
    QSemaphore held;
    SSHConnectionStore::loadQueue().async([&held] { held.acquire(); });
    // A failure below still lets the queue go on.
    auto letGo = qScopeGuard([&held] { held.release(); });
    SSHConnectionStore reading(starting.defaults, SSHConnectionStore::Reading::onWorker);
    SSHProfilesSection *shown = starting.show(new SSHProfilesSection(starting.workspace, reading, TerminalVisualSkin::seaSalt));
    ASSERT_TRUE(shown);
    // Searches the section's labels for one that is both visible and has this text, since a label
    // may exist with its text set and still be hidden.
    const auto noteShown = [shown](const QString &note) {
        const QList<QLabel *> labels = shown->findChildren<QLabel *>();
        return std::any_of(labels.cbegin(), labels.cend(),
                           [&note](const QLabel *label) { return label->isVisible() && label->text() == note; });
    };
    const auto listed = [shown] { return listedNames(*shown); };
    EXPECT_TRUE(noteShown(text("ssh.reading")));
    EXPECT_FALSE(noteShown(text("ssh.empty")));
    // The model has no rows yet, but an empty list during the read must not count as having no
    // profiles.
    EXPECT_FALSE(shown->showsEmptyNote());
    EXPECT_TRUE(listed().isEmpty());

    // The guard is there for an early return. It is dismissed before the release by hand, so the
    // semaphore is released once.
    letGo.dismiss();
    held.release();
    // The profiles were saved as web, db and are listed by name, so the expected order also shows
    // that the list was really built from what was read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return listed() == QStringList{"db", "web"}; }, SectionTestWindow::patience))
        << listed().join(' ').toStdString();
    EXPECT_FALSE(noteShown(text("ssh.reading")));
    EXPECT_FALSE(shown->showsEmptyNote());
    EXPECT_TRUE(shown->searchField()->isVisible());
}

// A profile added while the saved ones are still read, and the window closed before the read
// ends (a quit while the window starts): the window does not wait for the read, and the next
// one lists the saved profiles and the added one.
TEST_F(SSHProfilesSectionTest, AProfileAddedWhileTheListIsReadIsListedAfterTheWindowClosedFirst)
{
    SectionTestWindow starting;
    for (const char *name : {"web", "db"})
        starting.sshProfiles.upsert(profile(QString::fromLatin1(name)));
    // Held until the window is gone; a window that waits for the read gives up waiting only
    // after a long while, and the read has run by then.
    QSemaphore held;
    // Written on the worker and read by the test's thread, hence atomic.
    std::atomic<bool> readRan = false;
    SSHConnectionStore::loadQueue().async([&held, &readRan] {
        // Waits 30 seconds at most. If closing the window did wait for the read, the queue would
        // go on by itself after that time, readRan would be true, and the test would fail with its
        // message and not hang.
        held.tryAcquire(1, 30000);
        readRan = true;
    });
    auto letGo = qScopeGuard([&held] { held.release(); });
    {
        // The store lives in this inner scope so that it too is gone before readRan is checked.
        // The section built on it is deleted by hand first, while the store still exists.
        SSHConnectionStore reading(starting.defaults, SSHConnectionStore::Reading::onWorker);
        SSHProfilesSection *shown = starting.show(new SSHProfilesSection(starting.workspace, reading, TerminalVisualSkin::seaSalt));
        ASSERT_TRUE(shown);
        QTest::mouseClick(shown->addButton(), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([shown] { return shown->editorSheet() && shown->editorSheet()->isVisible(); },
                                    SectionTestWindow::patience));
        SSHProfileEditorSheet *sheet = shown->editorSheet();
        QTest::mouseClick(sheet->nameField(), Qt::LeftButton);
        SectionTestWindow::type(sheet->nameField(), QStringLiteral("added"));
        QTest::mouseClick(sheet->hostField(), Qt::LeftButton);
        SectionTestWindow::type(sheet->hostField(), QStringLiteral("added.example"));
        QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([shown] { return !shown->editorSheet(); }, SectionTestWindow::patience));
        // Shows that the profile was saved while the read was still held; otherwise the test would
        // cover an ordinary addition.
        EXPECT_TRUE(reading.isLoading());
        delete shown;
    }
    // Has to come before the release, after which the task may set the flag at any moment.
    EXPECT_FALSE(readRan) << "the window waited for the read to end";
    letGo.dismiss();
    held.release();
    // The held task refers to locals of this test, and the next store must not start among
    // leftovers of the first read, so the queue is run empty here.
    SSHConnectionStore::loadQueue().waitUntilIdle();

    // A third store on the same defaults stands for the next start of the application. Finding
    // "added" between the two saved names proves that neither the late read nor the early close
    // lost anything.
    SSHConnectionStore next(starting.defaults, SSHConnectionStore::Reading::onWorker);
    SSHProfilesSection *shown = starting.show(new SSHProfilesSection(starting.workspace, next, TerminalVisualSkin::seaSalt));
    ASSERT_TRUE(shown);
    const auto listed = [shown] { return listedNames(*shown); };
    EXPECT_TRUE(QTest::qWaitFor([&] { return listed() == QStringList{"added", "db", "web"}; }, SectionTestWindow::patience))
        << listed().join(' ').toStdString();
}

// "web eu" leaves web-eu alone: web-us lacks "eu" and db-eu lacks "web". The added x turns the
// second word into "eux", which none of the three contains.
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

// The chips are All, then the tags sorted without case: 0 is All, 1 is #db, 2 is #Web. "Web" and
// "web" are one tag, so chip 2 lists both a and b, while chip 1 lists b.
TEST_F(SSHProfilesSectionTest, TagChipsFilterAndOnlyAllClearsTheFilter)
{
    fixture.sshProfiles.upsert(profile("a", {}, {"Web"}));
    fixture.sshProfiles.upsert(profile("b", {}, {"db", "web"}));
    fixture.sshProfiles.upsert(profile("c"));
    // A star after the title marks the chosen chip. The chips are fetched from the section on each
    // call and not kept, because a click or a change of tags may replace them.
    const auto chipTitles = [this] {
        QStringList titles;
        for (SidebarTagChip *chip : section->tagChips())
            titles.append(chip->text() + (chip->isSelected() ? "*" : ""));
        return titles;
    };
    EXPECT_EQ(chipTitles(), (QStringList{text("ssh.tags.all") + "*", "#db", "#Web"}));
    const auto click = [this](int index) {
        QTest::mouseClick(section->tagChips().at(index), Qt::LeftButton);
        // Carries out pending deleteLater calls, so a widget the click discarded is gone before
        // the chips are read again.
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
    // The second profile's tags decide the case. With "db" left, the chips remain and All must be
    // the chosen one; with nothing left, no chip remains that could clear the filter. The name
    // labels the failures.
    const struct {
        const char *name;
        QStringList otherTags;
        QStringList chipsAfter;
    } cases[] = {
        {"another tag remains", {"db"}, {text("ssh.tags.all") + "*", "#db"}},
        {"no tag remains", {}, {}},
    };
    for (const auto &c : cases) {
        // A copy of the list, since each deletion changes the store that is being emptied. Both
        // cases run in the same section, so the second starts after the first one's filter has
        // been used.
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
        // Makes sure the filter is really on before the tag goes, or the final list of three would
        // prove nothing.
        ASSERT_EQ(rowNames(), QStringList{"web"}) << c.name;

        choose("web", "ssh.edit");
        ASSERT_TRUE(QTest::qWaitFor([this] { return section->editorSheet() && section->editorSheet()->isVisible(); },
                                    SectionTestWindow::patience));
        SSHProfileEditorSheet *sheet = section->editorSheet();
        QTest::mouseClick(sheet->tagsField(), Qt::LeftButton);
        // Selecting all and pressing Backspace empties the field through key input, as a user
        // would, so the editor's own handling of edits takes part.
        sheet->tagsField()->selectAll();
        QTest::keyClick(sheet->tagsField(), Qt::Key_Backspace);
        QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([this] { return !section->editorSheet(); }, SectionTestWindow::patience)) << c.name;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        // Sorted, because this test is about which profiles show and not about their order.
        QStringList names = rowNames();
        names.sort();
        EXPECT_EQ(names, (QStringList{"other", "plain", "web"})) << c.name;
        EXPECT_FALSE(section->showsNoMatchNote()) << c.name;
        QStringList chips;
        for (SidebarTagChip *chip : section->tagChips())
            chips.append(chip->text() + (chip->isSelected() ? "*" : ""));
        EXPECT_EQ(chips, c.chipsAfter) << c.name;
        // The model's filter itself must be gone: a tag still set there without a chip could not
        // be taken off from the window.
        EXPECT_EQ(section->listModel().selectedTag(), std::nullopt) << c.name;
    }
}

// a and b share Ops, which alone needs neither header nor the two buttons. The ungrouped c makes a
// second group, and both headers appear, Ops first.
TEST_F(SSHProfilesSectionTest, GroupHeadersAppearForTwoGroupsAndCollapseAndExpand)
{
    fixture.sshProfiles.upsert(profile("a", "Ops"));
    fixture.sshProfiles.upsert(profile("b", "Ops"));
    EXPECT_TRUE(headerRows().isEmpty());
    EXPECT_FALSE(section->expandAllButton()->isVisible());
    EXPECT_FALSE(section->collapseAllButton()->isVisible());

    fixture.sshProfiles.upsert(profile("c"));
    ASSERT_EQ(headerRows().size(), 2);
    // Looks up the first header again on each call and returns a copy of its row, since a collapse
    // rebuilds the rows.
    const auto firstHeader = [this] { return section->listModel().rows().at(headerRows().first()); };
    EXPECT_EQ(firstHeader().groupSize, 2);
    EXPECT_EQ(helpAt(list()->rowRect(headerRows().first()).center()), L10n::format("ssh.group.collapse.help", "Ops"));
    EXPECT_TRUE(section->collapseAllButton()->isVisible());

    // A click on a header closes its group and opens no tab: a and b disappear, c stays. The help
    // text then offers the opposite action.
    clickRow(headerRows().first());
    EXPECT_EQ(rowNames(), QStringList{"c"});
    EXPECT_TRUE(firstHeader().groupCollapsed);
    EXPECT_EQ(helpAt(list()->rowRect(headerRows().first()).center()), L10n::format("ssh.group.expand.help", "Ops"));
    // Closes the ungrouped group as well, with Ops already closed, so no profile row is left.
    QTest::mouseClick(section->collapseAllButton(), Qt::LeftButton);
    EXPECT_TRUE(rowNames().isEmpty());
    QTest::mouseClick(section->expandAllButton(), Qt::LeftButton);
    EXPECT_EQ(rowNames().size(), 3);

    // The frame stays open while the list is rebuilt.
    EXPECT_TRUE(section->isExpanded());
}

// The list from the keyboard: Tab reaches it, the arrows move between headers and profiles,
// Space opens or closes a group, Return opens a profile, the menu key shows the row's menu; a
// click on a row leaves the keys where they were.
TEST_F(SSHProfilesSectionTest, TheListWorksFromTheKeyboard)
{
    fixture.sshProfiles.upsert(profile("a", "Ops"));
    fixture.sshProfiles.upsert(profile("b", "Ops"));
    fixture.sshProfiles.upsert(profile("c"));
    // Puts the focus in the search field, so that the later check can tell whether a click on a
    // row took it away.
    QTest::mouseClick(section->searchField(), Qt::LeftButton);
    ASSERT_TRUE(section->searchField()->hasFocus());
    // A right click shows the row's menu (the window system follows the click with this event).
    const QPoint onC = list()->rowRect(row("c")).center();
    QTest::mouseClick(list()->viewport(), Qt::RightButton, {}, onC);
    // QTest's mouse click sends no context menu event, so it is sent by hand, with the position
    // both in the viewport and on the screen.
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, onC, list()->viewport()->mapToGlobal(onC), {});
    QCoreApplication::sendEvent(list()->viewport(), &rightClick);
    ASSERT_TRUE(QTest::qWaitFor([this] { return section->rowMenu() && section->rowMenu()->isVisible(); }));
    EXPECT_EQ(static_cast<SSHProfileRowMenu *>(section->rowMenu())->profile().name, "c");
    closeMenu(section->rowMenu());
    clickRow(row("c"));
    // The window begins with one tab, so connecting c makes two. It also moves c into recent,
    // which gives the five rows the key presses below count on.
    ASSERT_EQ(fixture.workspace.tabs().size(), 2);
    EXPECT_FALSE(list()->hasFocus()) << "a click leaves the keys where they were";

    list()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(list()->hasFocus());
    // Starts on the recent header, so two steps down pass c and reach the Ops header, row 2.
    list()->setCurrentIndex(list()->model()->index(0, 0));
    // The rows: [recent], c, [Ops], a, b.
    ASSERT_EQ(section->listModel().rows().size(), 5);
    QTest::keyClick(list(), Qt::Key_Down);
    QTest::keyClick(list(), Qt::Key_Down);
    ASSERT_EQ(list()->currentIndex().row(), headerRows().at(1));
    QTest::keyClick(list(), Qt::Key_Space);
    EXPECT_EQ(rowNames(), QStringList{"c"}) << "Space closes the group";
    EXPECT_EQ(list()->currentIndex().row(), headerRows().at(1)) << "the keys stay on the header";
    // On a header Return opens and closes the group as Space does; on a profile it connects, as
    // the next presses show.
    QTest::keyClick(list(), Qt::Key_Return);
    EXPECT_EQ(rowNames(), (QStringList{"c", "a", "b"}));
    QTest::keyClick(list(), Qt::Key_Down);
    QTest::keyClick(list(), Qt::Key_Return);
    ASSERT_EQ(fixture.workspace.tabs().size(), 3);
    EXPECT_EQ(fixture.workspace.tabs().last()->launchConfiguration().sshProfile()->name, "a");

    // Looked up afresh, because connecting a has moved it into recent and changed the row numbers.
    list()->setCurrentIndex(list()->model()->index(row("b"), 0));
    QTest::keyClick(list(), Qt::Key_Menu);
    ASSERT_TRUE(QTest::qWaitFor([this] { return section->rowMenu() && section->rowMenu()->isVisible(); }));
    EXPECT_EQ(static_cast<SSHProfileRowMenu *>(section->rowMenu())->profile().name, "b");
    closeMenu(section->rowMenu());
}

// A click on the row and the first menu entry lead to the same result: a new tab that is launched
// with this profile. The use is also recorded in the store, which gives the row its clock.
TEST_F(SSHProfilesSectionTest, ConnectingOpensAnSSHTabAndMovesTheProfileIntoRecent)
{
    fixture.sshProfiles.upsert(profile("plain", "Ops"));
    SSHConnectionProfile starred = profile("starred");
    starred.isFavorite = true;
    // A favourite that was also used just now, so both the star and the clock could apply, and the
    // star has to win.
    starred.lastConnectedAt = QDateTime::currentDateTimeUtc();
    fixture.sshProfiles.upsert(starred);
    const auto statusSymbol = [this](const char *name) { return SSHProfileListModel::statusSymbol(profileOf(name)); };
    EXPECT_EQ(statusSymbol("starred"), "star.fill") << "a favourite shows the star, never the clock";
    EXPECT_TRUE(statusSymbol("plain").isEmpty());

    // Taken before the click, since connecting rebuilds the rows. From here on the profile is
    // recognised by its identifier.
    const QUuid id = profileOf("plain").id;
    clickRow(row("plain"));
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
    EXPECT_EQ(statusSymbol("plain"), "clock");
    // The menu's first item does the same.
    choose("plain", "ssh.open");
    ASSERT_EQ(fixture.workspace.tabs().size(), 3);
    EXPECT_EQ(fixture.workspace.tabs().last()->launchConfiguration().sshProfile()->id, id);
    // Place 0 belongs to the favourites, where starred is. Ops has lost its one profile to recent
    // and is no longer among the groups in front of it.
    EXPECT_EQ(section->listModel().groups().at(1).id, QString::fromLatin1(SSHProfileListGroup::recentID));
}

// The menu is opened anew after each change, as its entries depend on the profile's state: adding
// to favourites gives way to removing, and clearing recent use vanishes once there is none.
TEST_F(SSHProfilesSectionTest, TheRowMenuFavouritesAndClearsRecentUse)
{
    SSHConnectionProfile used = profile("used");
    used.lastConnectedAt = QDateTime::currentDateTimeUtc();
    used.connectionOpenCount = 4;
    fixture.sshProfiles.upsert(used);
    QMenu *current = openMenu("used");
    ASSERT_TRUE(current);
    ASSERT_TRUE(menuItem(current, text("ssh.favorite.add")));
    EXPECT_EQ(menuItem(current, text("ssh.favorite.add"))->toolTip(), text("ssh.favorite.add.help"));
    closeMenu(current);
    choose("used", "ssh.favorite.add");
    EXPECT_TRUE(fixture.sshProfiles.profiles().first().isFavorite);
    current = openMenu("used");
    ASSERT_TRUE(current);
    EXPECT_FALSE(menuItem(current, text("ssh.favorite.add")));
    EXPECT_TRUE(menuItem(current, text("ssh.favorite.remove")));
    EXPECT_TRUE(menuItem(current, text("ssh.recent.clear")));
    closeMenu(current);

    choose("used", "ssh.recent.clear");
    // Clearing resets both traces of use, the time and the count, here from 4 to 0.
    EXPECT_FALSE(fixture.sshProfiles.profiles().first().lastConnectedAt);
    EXPECT_EQ(fixture.sshProfiles.profiles().first().connectionOpenCount, 0);
    current = openMenu("used");
    ASSERT_TRUE(current);
    EXPECT_FALSE(menuItem(current, text("ssh.recent.clear"))) << "clear recent is offered only after use";
    closeMenu(current);
    EXPECT_TRUE(section->statusText().isEmpty()) << "favourite and clear recent report nothing";
}

// Goes through the copy entries on a profile with three kinds of forward, then through profiles
// with none or just a remote one, and at last through an address that cannot be opened. The status
// line is compared each time, as it tells the user what happened.
TEST_F(SSHProfilesSectionTest, CopyActionsFillTheClipboardAndTheStatusLine)
{
    SSHConnectionProfile forwarded = profile("tunnels");
    // One forward of each kind: a local one from 8443 to port 443, a dynamic one on 1080, which
    // has no target and so an empty host and 0, and a remote one on 9000.
    forwarded.portForwards = {{QUuid::createUuid(), SSHPortForwardKind::local, "", 8443, "127.0.0.1", 443},
                              {QUuid::createUuid(), SSHPortForwardKind::dynamic, "", 1080, "", 0},
                              {QUuid::createUuid(), SSHPortForwardKind::remote, "", 9000, "localhost", 3000}};
    fixture.sshProfiles.upsert(forwarded);
    fixture.sshProfiles.upsert(profile("bare"));
    SSHConnectionProfile remoteOnly = profile("remote-only");
    remoteOnly.portForwards = {{QUuid::createUuid(), SSHPortForwardKind::remote, "", 9000, "localhost", 3000}};
    fixture.sshProfiles.upsert(remoteOnly);
    QClipboard *clipboard = QGuiApplication::clipboard();

    choose("tunnels", "ssh.copy_config");
    EXPECT_EQ(clipboard->text(), *SSHConfigMaterializer::copyableConfig(forwarded));
    EXPECT_EQ(section->statusText(), L10n::format("ssh.copy_config.copied", "tunnels"));

    const QString configFile = SSHConfigMaterializer::configFilePath(forwarded);
    // Removed beforehand, so that finding the file afterwards can be put down to the copied
    // command, which refers to it.
    QFile::remove(configFile);
    choose("tunnels", "ssh.copy_command");
    EXPECT_EQ(clipboard->text(), SSHConfigMaterializer::commandLine(forwarded));
    EXPECT_TRUE(QFileInfo::exists(configFile)) << "copying the command writes the file it names";
    EXPECT_EQ(section->statusText(), L10n::format("ssh.copy_command.copied", "tunnels"));

    choose("tunnels", "ssh.copy_port_forwards");
    EXPECT_EQ(clipboard->text(), forwarded.portForwardCopyText());
    EXPECT_EQ(section->statusText(), L10n::format("ssh.copy_port_forwards.copied", "tunnels"));

    // The forward addresses: a local forward on 443 opens in the browser over https, a SOCKS
    // address is copied, a remote forward has none.
    QMenu *menu = openMenu("tunnels");
    ASSERT_TRUE(menu);
    // The submenu is found by its object name, which stays the same in each language, unlike its
    // title.
    QMenu *entries = menu->findChild<QMenu *>(QStringLiteral("portForwardEntries"));
    ASSERT_TRUE(entries);
    // Three forwards give two entries. The local one becomes https because its target port is 443,
    // but the address carries the listening port, 8443.
    ASSERT_EQ(entries->actions().size(), 2);
    EXPECT_EQ(entries->actions().at(0)->text(), L10n::format("ssh.open_port_forward_entry", "https://localhost:8443"));
    EXPECT_EQ(entries->actions().at(1)->text(), L10n::format("ssh.copy_port_forward_entry", "socks5://localhost:1080"));
    URLCatcher browser;
    // Takes https links for the length of the trigger alone. The handler is removed again before
    // `browser` goes out of scope, or later links would be sent to an object that no longer
    // exists.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &browser, "open");
    entries->actions().at(0)->trigger();
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    closeMenu(menu);
    EXPECT_EQ(browser.opened, QList<QUrl>{QUrl("https://localhost:8443")});
    EXPECT_EQ(section->statusText(), L10n::format("ssh.open_port_forward_entry.opened", "https://localhost:8443"));
    // The menu was closed after the first entry, so both it and its submenu are fetched again
    // before the second.
    menu = openMenu("tunnels");
    ASSERT_TRUE(menu);
    entries = menu->findChild<QMenu *>(QStringLiteral("portForwardEntries"));
    entries->actions().at(1)->trigger();
    closeMenu(menu);
    EXPECT_EQ(clipboard->text(), "socks5://localhost:1080");

    for (const char *name : {"bare", "remote-only"}) {
        menu = openMenu(QString::fromLatin1(name));
        ASSERT_TRUE(menu) << name;
        QMenu *none = menu->findChild<QMenu *>(QStringLiteral("portForwardEntries"));
        // With no address to offer the submenu is disabled, not left out. The remote-only profile
        // still has a forward to copy, so the copy entry is enabled there and disabled for bare.
        EXPECT_FALSE(none->menuAction()->isEnabled()) << name;
        EXPECT_EQ(menuItem(menu, text("ssh.copy_port_forwards"))->isEnabled(), QLatin1String(name) == "remote-only") << name;
        closeMenu(menu);
    }

    // Copying forwards of a profile without any changes nothing at all.
    clipboard->setText(QStringLiteral("kept"));
    const QString before = section->statusText();
    // Called on the actions object because the menu's entry is disabled for this profile. Neither
    // the clipboard nor the status line may change.
    section->actions().copyPortForwards(profileOf("bare"));
    EXPECT_EQ(clipboard->text(), "kept");
    EXPECT_EQ(section->statusText(), before);

    // An address that is no URL fails out loud.
    section->actions().openPortForwardEntry(QStringLiteral("http://[::1"));
    EXPECT_EQ(section->statusText(), L10n::format("ssh.open_port_forward_entry.failed", "http://[::1"));
}

// Cancel, then Return alone, must leave both the profile and its file in place; the delete answer
// removes the two together and leaves the other profile.
TEST_F(SSHProfilesSectionTest, DeletingAsksAndRemovesTheProfileAndItsConfigurationFile)
{
    fixture.sshProfiles.upsert(profile("doomed"));
    fixture.sshProfiles.upsert(profile("kept"));
    // A copy, because it is still needed for the file's path after the profile and its row are
    // gone.
    const SSHConnectionProfile doomed = profileOf("doomed");
    // Asking for the launch descriptor writes the configuration file, so there is one whose
    // removal can be seen.
    ASSERT_TRUE(SSHConfigMaterializer::launchDescriptor(doomed));
    const QString configFile = SSHConfigMaterializer::configFilePath(doomed);
    ASSERT_TRUE(QFileInfo::exists(configFile));
    {
        // Has to exist before the entry is chosen: the question is asked and answered within that
        // call, which is why the recorded dialogs can be read right after it.
        ModalAnswerer answers({text("action.cancel")});
        choose("doomed", "ssh.delete");
        ASSERT_EQ(answers.seen.size(), 1);
        EXPECT_EQ(answers.seen.first().text, L10n::format("ssh.delete.confirm.title", "doomed"));
    }
    EXPECT_EQ(fixture.sshProfiles.profiles().size(), 2);
    EXPECT_TRUE(QFileInfo::exists(configFile));
    {
        // Return alone answers Cancel.
        ModalKeyAnswerer answers(Qt::Key_Return);
        choose("doomed", "ssh.delete");
        ASSERT_EQ(answers.seen.size(), 1);
    }
    EXPECT_EQ(fixture.sshProfiles.profiles().size(), 2);
    EXPECT_TRUE(QFileInfo::exists(configFile));
    {
        ModalAnswerer answers({text("ssh.delete")});
        choose("doomed", "ssh.delete");
    }
    ASSERT_EQ(fixture.sshProfiles.profiles().size(), 1);
    EXPECT_EQ(fixture.sshProfiles.profiles().first().name, "kept");
    EXPECT_FALSE(QFileInfo::exists(configFile));
}

// Runs the import three times: without a configuration, cancelled, and confirmed over a tree of
// three files that meets two profiles already saved. The last run checks the merged profiles as
// well as the report.
TEST_F(SSHProfilesSectionTest, ImportAsksThenMergesARealConfigurationTreeAndReportsWhatItDid)
{
    // No configuration at all.
    {
        // The question comes first even when there is nothing to import; the missing file is
        // reported after the user agreed.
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
    // Its name differs from "web" in case alone, so the imported host "web" fits two saved
    // profiles. That is the ambiguous match, with a count of 2, in the report below.
    SSHConnectionProfile twin = profile("Web");
    twin.host = QStringLiteral("twin.example");
    fixture.sshProfiles.upsert(twin);
    // The Include is relative and is looked up below the ssh folder. The Match block becomes no
    // profile and is counted as skipped; its user must not reach the others.
    TestFiles::write(sshFolder() + "/config", "Include conf.d/*.conf\n"
                                              "Host web\n  HostName web.internal\n  User deploy\n  Port 2200\n"
                                              "Match host *.internal\n  User nobody\n");
    // Two names on one Host line make two profiles, db and db-replica.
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
    // Two were saved and three are new, as "web" merged into a saved one. The sort goes by
    // character code, hence the capital first.
    EXPECT_EQ(names, (QStringList{"Web", "bastion", "db", "db-replica", "web"}));
    const QString status = section->statusText();
    // Four hosts were imported: web, db, db-replica and bastion. The merged one counts with the
    // new ones.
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
            // "ProxyJump bastion" is resolved to that host's real address, although bastion is
            // described in a file read after the one for db.
            ASSERT_EQ(stored.jumpHosts.size(), 1);
            EXPECT_EQ(stored.jumpHosts.first().host, "bastion.example");
            EXPECT_EQ(stored.portForwards.size(), 1);
        }
    }
    ASSERT_GE(row("db-replica"), 0);
    EXPECT_EQ(SSHProfileListModel::routeSymbol(profileOf("db")), "point.3.connected.trianglepath.dotted");
}

TEST_F(SSHProfilesSectionTest, ImportReadsAwayFromTheWindowAndRefusesAConfigurationTooLargeToRead)
{
    // The pattern "*.internal" names no single host and makes no profile, so the 500 plain entries
    // give exactly 500.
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
        // Opened for reading and writing, which keeps the text already there, and then stretched
        // to 314,572,800 bytes.
        QFile file(sshFolder() + "/config");
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.resize(300LL * 1024 * 1024));
    }
    {
        ModalAnswerer answers({text("ssh.import")});
        QTest::mouseClick(section->importButton(), Qt::LeftButton);
    }
    ASSERT_TRUE(importFinished());
    // The limit in the message is taken from the importer's own constant, so changing the limit
    // does not break this check as long as it stays below the size of the file.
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
    QMenu *current = openMenu("web");
    ASSERT_TRUE(current);
    // In the menu's order: the preview after the copy actions, the diagnosis before delete.
    QStringList order;
    // A separator is written as "-", so the last three items can be compared in one go and the
    // line that sets delete apart is checked too.
    for (QAction *action : current->actions())
        order.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    const qsizetype copyCommand = order.indexOf(text("ssh.copy_command"));
    // value() gives an empty string past the end, so a missing entry fails this comparison and
    // does not stop the program.
    EXPECT_EQ(order.value(copyCommand + 1), text("ssh.config_preview.open"));
    EXPECT_EQ(order.mid(order.size() - 3), QStringList({text("ssh.diagnostic_plan.open"), "-", text("ssh.delete")}));
    EXPECT_EQ(menuItem(current, text("ssh.config_preview.open"))->toolTip(), text("ssh.config_preview.open.help"));
    EXPECT_EQ(menuItem(current, text("ssh.diagnostic_plan.open"))->toolTip(), text("ssh.diagnostic_plan.open.help"));
    closeMenu(current);

    choose("web", "ssh.config_preview.open");
    ASSERT_TRUE(QTest::qWaitFor([this] { return section->configPreviewSheet() && section->configPreviewSheet()->isVisible(); },
                                SectionTestWindow::patience));
    EXPECT_EQ(section->configPreviewProfile()->id, web.id);
    // The sheet and the profile it belongs to are dropped during the click itself, as the two
    // checks after it do not wait.
    QTest::mouseClick(section->configPreviewSheet()->closeButton(), Qt::LeftButton);
    EXPECT_FALSE(section->configPreviewSheet());
    EXPECT_FALSE(section->configPreviewProfile());

    choose("web", "ssh.diagnostic_plan.open");
    ASSERT_TRUE(QTest::qWaitFor([this] { return section->diagnosticPlanSheet() && section->diagnosticPlanSheet()->isVisible(); },
                                SectionTestWindow::patience));
    SSHRouteDiagnosticPlanSheet *sheet = section->diagnosticPlanSheet();
    EXPECT_EQ(section->diagnosticProfile()->id, web.id);
    // One diagnosis at a time.
    section->showRouteDiagnostics(profile("other"));
    EXPECT_EQ(section->diagnosticPlanSheet(), sheet);
    EXPECT_EQ(section->diagnosticProfile()->id, web.id);
    // Escape closes the diagnosis just as the button closed the preview, again without waiting.
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_FALSE(section->diagnosticPlanSheet());
}

// Text typed on the user's behalf never carries characters the shell's line editor would act
// on or nobody would see: a host with a zero-width space is refused at the stage button.
TEST_F(SSHProfilesSectionTest, AStagedCommandWithAnInvisibleCharacterIsRefused)
{
    SSHConnectionProfile hidden = profile("hidden");
    // U+200B has no width, so the host looks like "db1.example" on the screen while holding one
    // character more.
    hidden.host = QStringLiteral("db\u200B1.example");
    fixture.sshProfiles.upsert(hidden);
    ASSERT_GE(row("hidden"), 0);
    // There is a terminal that could take the command, so the refusal below cannot come from the
    // lack of one.
    ASSERT_TRUE(fixture.workspace.selectedSession());
    section->showRouteDiagnostics(hidden);
    SSHRouteDiagnosticPlanSheet *sheet = section->diagnosticPlanSheet();
    ASSERT_TRUE(sheet);
    SSHRouteDiagnosticStepRow *lookup = sheet->rows().at(0);
    // The step is offered like others and the text is examined on the click. An enabled button
    // therefore does not mean that the command will be accepted.
    ASSERT_TRUE(lookup->stageButton()->isEnabled());
    // Nothing is waited for: the refusal and its reason, unsafe text, stand in the sheet's message
    // as soon as the click returns, and the sheet stays open to show them.
    QTest::mouseClick(lookup->stageButton(), Qt::LeftButton);
    EXPECT_EQ(sheet->messageLabel()->text(), L10n::format(QStringLiteral("ssh.diagnostic_plan.stage.refused"),
                                                          localizedDescription(TerminalTypingRefusal::unsafeText)));
    QTest::mouseClick(sheet->closeButton(), Qt::LeftButton);
}

}  // namespace

#include "SSHProfilesSectionTest.moc"
