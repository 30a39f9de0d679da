/*
 * Runs a real SidebarView over a workspace, with settings and profile stores kept in a temporary
 * folder, and checks what the user would see. The fixture builds the workspace first, then the
 * sidebar on top of it, and shows both in one window, so each test starts with a single tab. Tests
 * change the workspace, the preferences or a store, or send mouse and hover events to the widgets,
 * and then read the resulting state from the other side. Close questions go to a confirmer that
 * shares two fixture variables with the test. Where sections animate or a layout settles late, the
 * test polls before it measures.
 */
#include "app/views/CompactTabRowView.h"
#include "preferences/views/ElidedLabel.h"
#include "app/views/IconButton.h"
#include "app/views/ProfileNewTabMenu.h"
#include "app/views/ShellBadge.h"
#include "app/views/SidebarResizeHandle.h"
#include "app/views/SidebarView.h"
#include "app/views/TabRowView.h"
#include "app/views/TabStatusDot.h"
#include "intelligence/TerminalQuickPathStore.h"
#include "platform/UserDefaults.h"
#include "preferences/TerminalPreferences.h"
#include "preferences/TerminalProfileStore.h"
#include "session/TerminalFileTransferStatus.h"
#include "session/TerminalWorkspace.h"
#include "sidebar/views/FileTransferControls.h"
#include "sidebar/views/FileTransferSection.h"
#include "sidebar/SSHProfileListModel.h"
#include "sidebar/views/SSHProfileListView.h"
#include "sidebar/views/SSHProfileRowDelegate.h"
#include "sidebar/views/SSHProfilesSection.h"
#include "sidebar/views/SidebarSectionHeader.h"
#include "sidebar/views/TerminalProfilesSection.h"
#include "sidebar/views/TerminalQuickPathSection.h"
#include "ssh/SSHConnectionStore.h"
#include "ssh/views/EnvironmentBadge.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QRegion>
#include <QScopeGuard>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QToolTip>

#include <algorithm>

namespace {

// A close confirmer that answers as told and counts its questions.
class AnsweringConfirmer : public TerminalTabCloseConfirming
{
public:
    // Both pointers are borrowed and stay in use for as long as the workspace can ask, so they
    // must outlive it. The fixture declares the two variables before the workspace, which means
    // they are destroyed after it.
    explicit AnsweringConfirmer(bool *answer, int *asked)
        : m_answer(answer)
        , m_asked(asked)
    {
    }
    bool confirmClose(TerminalSession &) override
    {
        // Counted before the answer is given, so a refused close counts as a question too.
        ++*m_asked;
        return *m_answer;
    }

private:
    bool *m_answer;
    int *m_asked;
};

// The sidebar over a workspace whose tabs run nothing; its window is shown offscreen.
class SidebarViewTest : public ::testing::Test
{
protected:
    // The order matters: the sidebar takes a reference to the workspace, so the workspace has to
    // exist first. A failed assertion in here keeps the test body from running.
    void SetUp() override
    {
        workspace = std::make_unique<TerminalWorkspace>(
            TerminalSession::HostFactory{}, std::make_unique<AnsweringConfirmer>(&confirmAnswer, &confirmations),
            &profiles, false);
        // Created without a parent; adding it to the window's layout below hands it to the window,
        // which deletes it. The window is declared after the workspace and the stores, so the
        // sidebar is gone before anything it refers to.
        sidebar = new SidebarView(*workspace, sshProfiles, profiles, preferences);
        window.resize(600, 500);
        auto *layout = new QHBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(sidebar);
        // The stretch takes up the rest of the 600 pixels, which leaves the sidebar at its own
        // width.
        layout->addStretch(1);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Drags the resize strip by the given horizontal steps (screen coordinates), one drag.
    void drag(const QList<int> &steps)
    {
        // The events go straight to the handle. The steps are offsets from the point of the press,
        // not from each other, and the list must not be empty because the release uses its last
        // entry.
        SidebarResizeHandle *handle = sidebar->resizeHandle();
        const QPoint grip(5, 100);
        // Fixed once in screen coordinates. The handle moves with the sidebar's edge during the
        // drag, so a start kept in the handle's own coordinates would shift with each step.
        const QPoint start = handle->mapToGlobal(grip);
        QTest::mousePress(handle, Qt::LeftButton, {}, grip);
        for (const int step : steps) {
            // The local position is worked out again for each step, since the handle may have
            // moved since the last one. A move reports no button of its own, only the left one as
            // held.
            QMouseEvent move(QEvent::MouseMove, handle->mapFromGlobal(QPointF(start + QPoint(step, 0))),
                             QPointF(start + QPoint(step, 0)), Qt::NoButton, Qt::LeftButton, {});
            QApplication::sendEvent(handle, &move);
            // The event was handled before sendEvent returned, so this is the width the step just
            // stored. Entries pile up over several drags until a test clears the list.
            widths.append(preferences.sidebarExpandedWidth());
        }
        QTest::mouseRelease(handle, Qt::LeftButton, {}, handle->mapFromGlobal(start + QPoint(steps.last(), 0)));
    }

    // Members are built in this order and destroyed in reverse: the folder comes first because the
    // settings file lies in it, then the settings that the preferences and both stores refer to.
    QTemporaryDir folder;
    UserDefaults defaults{folder.filePath("defaults.json")};
    TerminalPreferences preferences{defaults};
    TerminalProfileStore profiles{defaults};
    SSHConnectionStore sshProfiles{defaults};
    // Read through a pointer at each question, so a test can change the answer halfway through.
    bool confirmAnswer = true;
    int confirmations = 0;
    std::unique_ptr<TerminalWorkspace> workspace;
    QWidget window;
    SidebarView *sidebar = nullptr;
    QList<double> widths;
};

// The width is set through the preferences and read from the widget, then the rail is entered and
// left with the sidebar's own buttons. Going to the rail must not overwrite the stored 300.
TEST_F(SidebarViewTest, CollapsesToARailAndExpandsToTheStoredWidth)
{
    preferences.setSidebarExpandedWidth(300);
    EXPECT_EQ(sidebar->width(), 300);
    EXPECT_TRUE(sidebar->resizeHandle()->isVisible());
    // QRect::right() is left plus width minus one, so a strip flush with a 300 pixel sidebar ends
    // at 299.
    EXPECT_EQ(sidebar->resizeHandle()->geometry().right(), sidebar->width() - 1);

    sidebar->collapseButton()->click();
    EXPECT_FALSE(preferences.showsTabList());
    EXPECT_EQ(sidebar->width(), SidebarView::collapsedWidth);
    EXPECT_FALSE(sidebar->resizeHandle()->isVisible());
    EXPECT_TRUE(sidebar->expandButton()->isVisible());
    // Both kinds of row exist for the tab at the same time; the collapse only changes which of
    // them is visible.
    EXPECT_TRUE(sidebar->compactRows().first()->isVisible());
    EXPECT_FALSE(sidebar->expandedRows().first()->isVisible());

    sidebar->expandButton()->click();
    EXPECT_EQ(sidebar->width(), 300);
    // Both settings are stored: a new settings object reads them back.
    sidebar->collapseButton()->click();
    // It reads through the same UserDefaults object, so this shows that the values reached the
    // settings, not that they were written to disk.
    TerminalPreferences reread(defaults);
    EXPECT_FALSE(reread.showsTabList());
    EXPECT_EQ(reread.sidebarExpandedWidth(), 300);
}

// Each step counts from the width at the press, 300: 500 more is held at 420, 150 less is held at
// 220, then 0 gives 300 and 40 gives 340. Had the steps added up from the last width, the second
// would have given 270.
TEST_F(SidebarViewTest, DraggingTheStripMeasuresFromTheDragStartAndStaysInBounds)
{
    preferences.setSidebarExpandedWidth(300);
    drag({500, -150, 0, 40});
    EXPECT_EQ(widths, (QList<double>{420, 220, 300, 340}));
    EXPECT_EQ(sidebar->width(), 340);
    EXPECT_FALSE(sidebar->resizeHandle()->dragStartWidth());
    // The helper appends, so the first drag's four widths have to go before the second is
    // compared.
    widths.clear();
    drag({-10});
    EXPECT_EQ(widths, QList<double>{330}) << "a second drag starts from the width the first one stored";
}

TEST_F(SidebarViewTest, RowsFollowTheTabsWithNumbersForTheFirstNine)
{
    // Eleven more tabs join the one the workspace starts with, which makes twelve.
    for (int i = 0; i < 11; ++i)
        workspace->newTab();
    ASSERT_EQ(workspace->tabs().size(), 12);
    const QList<TabRowView *> rows = sidebar->expandedRows();
    ASSERT_EQ(rows.size(), 12);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(rows[i]->tab(), workspace->tabs()[i]);
        // Index 8 is the ninth tab and has number 9; index 9 is the first without one.
        EXPECT_EQ(rows[i]->shortcutNumber(), i < 9 ? std::optional<int>(i + 1) : std::nullopt) << i;
        // isVisibleTo asks about the label's own state within the row, whatever happens to the
        // widgets around it.
        EXPECT_EQ(rows[i]->shortcutLabel()->isVisibleTo(rows[i]), i < 9) << i;
    }
    EXPECT_EQ(rows[2]->shortcutLabel()->text(), "Alt+3");
    const QList<CompactTabRowView *> compact = sidebar->compactRows();
    EXPECT_EQ(compact[9]->toolTip(), workspace->tabs()[9]->tabTitle()) << "the tenth tab has no key";
    EXPECT_EQ(compact[0]->toolTip(), workspace->tabs()[0]->tabTitle() + " Alt+1");

    // Rows keep their identity by tab when others close.
    TabRowView *third = rows[2];
    // With the second tab gone, the third moves from index 1 past it: the same widget now stands
    // at index 1 and its number drops from 3 to 2. The sidebar is asked for its rows again because
    // the list copied earlier still names the closed tab's row.
    workspace->closeTab(workspace->tabs()[1], true);
    EXPECT_EQ(sidebar->expandedRows()[1], third);
    EXPECT_EQ(sidebar->expandedRows()[1]->shortcutNumber(), 2);
}

// Both tabs are marked unread while the second is selected. The mark belongs to the session and
// the badge to the row, so a selected tab can hold a mark that its row does not show.
TEST_F(SidebarViewTest, AClickSelectsTheTabAndTheUnreadBadgeShowsOnlyOnOtherRows)
{
    workspace->newTab();
    TerminalSession *first = workspace->tabs()[0];
    TerminalSession *second = workspace->tabs()[1];
    ASSERT_EQ(workspace->selectedSession(), second);
    first->markUnreadAttention();
    second->markUnreadAttention();
    const QList<TabRowView *> rows = sidebar->expandedRows();
    EXPECT_TRUE(rows[0]->statusDot()->showsUnreadBadge());
    EXPECT_FALSE(rows[1]->statusDot()->showsUnreadBadge()) << "never on the selected row";
    EXPECT_TRUE(rows[1]->isSelected());

    QTest::mouseClick(rows[0], Qt::LeftButton, {}, QPoint(rows[0]->width() / 2, rows[0]->height() / 2));
    EXPECT_EQ(workspace->selectedSession(), first);
    // Selecting a tab clears its mark, so its badge will not return when another tab is selected
    // later.
    EXPECT_FALSE(first->hasUnreadAttention());
    EXPECT_FALSE(rows[0]->statusDot()->showsUnreadBadge());
    EXPECT_TRUE(rows[0]->isSelected());
    EXPECT_FALSE(rows[1]->isSelected());
    // The second tab's mark was set while it was selected and was only hidden, so it appears as
    // soon as the selection moves away.
    EXPECT_TRUE(rows[1]->statusDot()->showsUnreadBadge());
}

TEST_F(SidebarViewTest, TheDotFadesWhenTheProcessEndsAndTheBadgesFollowTheTab)
{
    TerminalSession *tab = workspace->tabs()[0];
    TabRowView *row = sidebar->expandedRows()[0];
    EXPECT_EQ(row->statusDot()->dotColor(), TerminalSkin::accent(preferences.skin()));
    tab->setState(TerminalSession::State::exitedWith(0));
    EXPECT_NE(row->statusDot()->dotColor(), TerminalSkin::accent(preferences.skin()));
    // The ended process keeps a dot at 55 percent opacity. QColor stores its channels as integers,
    // hence the small tolerance.
    EXPECT_NEAR(row->statusDot()->dotColor().alphaF(), 0.55, 0.01);
    tab->setState(TerminalSession::State::running());
    EXPECT_EQ(row->statusDot()->dotColor(), TerminalSkin::accent(preferences.skin()));

    EXPECT_FALSE(row->environmentBadge()->isVisibleTo(row)) << "a local tab has no environment badge";
    EXPECT_FALSE(row->shellBadge()->isVisibleTo(row));
    // The shell badge stays hidden until the tab has a shell name to show.
    tab->updateShellName(QString("zsh"));
    EXPECT_TRUE(row->shellBadge()->isVisibleTo(row));
    EXPECT_EQ(row->shellBadge()->text(), "zsh");

    SSHConnectionProfile production;
    production.name = "db primary";
    production.host = "db.example.com";
    production.environment = TerminalEnvironmentKind::production;
    // The profile is opened directly and never enters the SSH store, so the badge and the title
    // must come from the tab itself.
    workspace->openTab(production);
    TabRowView *sshRow = sidebar->expandedRows().last();
    EXPECT_TRUE(sshRow->environmentBadge()->isVisibleTo(sshRow));
    EXPECT_EQ(sshRow->environmentBadge()->text(), "PROD");
    // Compares the whole title, whatever part of it the row has room to draw.
    EXPECT_EQ(sshRow->titleLabel()->fullText(), "db primary");

    // One change of the preference has to reach rows that already exist, the SSH tab's as well as
    // the first tab's dot.
    preferences.setSkin(TerminalVisualSkin::ember);
    EXPECT_EQ(sshRow->skin(), TerminalVisualSkin::ember);
    EXPECT_EQ(row->statusDot()->dotColor(), TerminalSkin::accent(TerminalVisualSkin::ember));
}

TEST_F(SidebarViewTest, TheCloseButtonIsThereOnlyUnderThePointerAndClosingAsksFirst)
{
    workspace->newTab();
    TabRowView *row = sidebar->expandedRows()[1];
    EXPECT_FALSE(row->closeButton()->isVisibleTo(row));
    // Hover is simulated with events sent to the row, so the test does not depend on where the
    // real pointer is. Both events live on the stack and sendEvent does not take them over, which
    // is why the enter event can be sent again below.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), row->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(row, &enter);
    EXPECT_TRUE(row->isHovering());
    ASSERT_TRUE(row->closeButton()->isVisibleTo(row));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(row, &leave);
    EXPECT_FALSE(row->closeButton()->isVisibleTo(row));

    // Cancelling the question keeps the tab and its row; the context menu's close item asks
    // the same question.
    confirmAnswer = false;
    QApplication::sendEvent(row, &enter);
    row->closeButton()->click();
    // Asked once and refused: the count rises while both rows stay.
    EXPECT_EQ(confirmations, 1);
    EXPECT_EQ(sidebar->expandedRows().size(), 2);
    confirmAnswer = true;
    // The caller owns the menu it gets. It is never popped up; its entries are read and triggered
    // directly.
    std::unique_ptr<QMenu> menu(row->makeContextMenu());
    ASSERT_EQ(menu->actions().size(), 3);
    EXPECT_EQ(menu->actions().first()->text(), "Detach Tab");
    EXPECT_TRUE(menu->actions().at(1)->isSeparator());
    ASSERT_EQ(menu->actions().last()->text(), "Close Tab");
    menu->actions().last()->trigger();
    // The count runs through the whole test: one question from the button and one from the menu.
    EXPECT_EQ(confirmations, 2);
    EXPECT_EQ(workspace->tabs().size(), 1);
    EXPECT_EQ(sidebar->expandedRows().size(), 1);
}

TEST_F(SidebarViewTest, TheProfileMenuListsTheStoredProfilesWithTheDefaultStarred)
{
    TerminalProfile work;
    work.name = "Work";
    profiles.upsertProfile(work);
    profiles.setDefaultProfile(work.id);
    TerminalProfile scratch;
    // The spaces around the name check that the menu shows the trimmed display name; the entry is
    // looked up as "Scratch" further down.
    scratch.name = "  Scratch  ";
    scratch.promptStyle = PromptStyle::minimal;
    profiles.upsertProfile(scratch);

    QMenu *menu = sidebar->profileMenu()->menu();
    // Qt emits this signal just before a menu pops up. Sending it by hand lets the menu bring its
    // entries up to date without being shown.
    emit menu->aboutToShow();
    QStringList names;
    QList<bool> starred;
    for (QAction *item : menu->actions()) {
        names.append(item->text());
        // The star is the entry's icon, so an entry that has an icon counts as starred.
        starred.append(!item->icon().isNull());
    }
    // Compared with the store's own count, not a fixed number. It must hold before the loop, which
    // uses one index for both lists.
    ASSERT_EQ(names.size(), profiles.profiles().size());
    for (int i = 0; i < names.size(); ++i) {
        EXPECT_EQ(names[i], profiles.profiles()[i].displayName());
        EXPECT_EQ(starred[i], profiles.profiles()[i].isDefault) << names[i].toStdString();
    }

    // Choosing a profile opens a tab that runs it.
    menu->actions()[names.indexOf("Scratch")]->trigger();
    ASSERT_EQ(workspace->tabs().size(), 2);
    EXPECT_EQ(workspace->tabs().last()->launchConfiguration().profile()->id, scratch.id);
    EXPECT_EQ(workspace->selectedSession(), workspace->tabs().last());
}

// The profile sections sit under the full rows only, keep their open state while the sidebar
// goes to the rail and back, and follow the skin.
TEST_F(SidebarViewTest, TheProfileSectionsKeepTheirStateAcrossTheRail)
{
    SidebarSection *sections[] = {sidebar->profilesSection(), sidebar->sshSection()};
    for (SidebarSection *section : sections) {
        ASSERT_TRUE(section);
        EXPECT_TRUE(section->isVisible());
        EXPECT_FALSE(section->isExpanded());
    }
    // Only one of the two sections is opened, so a state that was lost, or swapped between them,
    // would show after the return from the rail.
    QTest::mouseClick(sidebar->sshSection()->header(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sidebar->sshSection()->isAnimating(); }));
    preferences.setShowsTabList(false);
    for (SidebarSection *section : sections)
        EXPECT_FALSE(section->isVisible()) << "the rail shows no sections";
    preferences.setShowsTabList(true);
    EXPECT_TRUE(sidebar->sshSection()->isExpanded());
    EXPECT_FALSE(sidebar->profilesSection()->isExpanded());
    preferences.setSkin(TerminalVisualSkin::midnight);
    for (SidebarSection *section : sections)
        EXPECT_EQ(section->skin(), TerminalVisualSkin::midnight);
}

// Thirty profiles whose names and hosts differ only in their last characters, at the sidebar's
// default width: every row reads differently, the end that tells them apart kept, in the texts
// drawn and in the pixels, and the help of a name or a destination shows it whole.
TEST_F(SidebarViewTest, SSHRowsThatDifferOnlyAtTheEndReadDifferentlyAtTheDefaultWidth)
{
    ASSERT_EQ(preferences.sidebarExpandedWidth(), TerminalPreferences::defaultSidebarExpandedWidth);
    for (int i = 1; i <= 30; ++i) {
        SSHConnectionProfile profile;
        // The number is padded to two digits, giving endings 01 to 30, while the hosts end in
        // plain 1 to 30. Everything before that is the same in each row.
        profile.name = QStringLiteral("production-host-eu-west-%1").arg(i, 2, 10, QLatin1Char('0'));
        profile.host = QStringLiteral("10.200.100.%1").arg(i);
        profile.user = QStringLiteral("deploy");
        sshProfiles.upsert(profile);
    }
    SSHProfilesSection *section = sidebar->sshSection();
    QTest::mouseClick(section->header(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return section->isExpanded() && !section->isAnimating(); }));
    SSHProfileListView *list = section->listView();
    ASSERT_EQ(list->model()->rowCount(), 30);
    // One picture serves all thirty rows, so each row has to lie within the viewport. A copy from
    // outside the picture comes back blank, and two blank crops of one size would count as equal.
    const QImage picture = list->viewport()->grab().toImage();
    QSet<QString> names;
    QSet<QString> destinations;
    QList<QImage> nameCrops;
    QList<QImage> destinationCrops;
    for (int row = 0; row < 30; ++row) {
        const SSHConnectionProfile &profile = *section->listModel().rows().at(row).profile;
        const QStringList shown = list->shownTexts(row);
        ASSERT_EQ(shown.size(), 3);
        EXPECT_TRUE(shown.at(0).endsWith(profile.name.right(2))) << shown.at(0).toStdString();
        EXPECT_TRUE(shown.at(1).endsWith(profile.host.section(QLatin1Char('.'), -1))) << shown.at(1).toStdString();
        names.insert(shown.at(0));
        destinations.insert(shown.at(1));

        const QModelIndex index = list->model()->index(row, 0);
        const SSHProfileRowDelegate::ProfileLayout layout = list->rowDelegate()->profileLayout(list->rowRect(row), index);
        // The layout is in logical pixels and the picture in device pixels. At a ratio of 2, a
        // rectangle at (10, 20) sized 100 by 16 is cut at (20, 40) sized 200 by 32.
        const qreal ratio = picture.devicePixelRatio();
        const auto crop = [&](const QRect &rect) {
            return picture.copy(QRect((QPointF(rect.topLeft()) * ratio).toPoint(), (QSizeF(rect.size()) * ratio).toSize()));
        };
        for (const QImage &earlier : std::as_const(nameCrops))
            EXPECT_NE(crop(layout.name), earlier) << "row " << row << " draws a name drawn before";
        for (const QImage &earlier : std::as_const(destinationCrops))
            EXPECT_NE(crop(layout.destination), earlier) << "row " << row << " draws a destination drawn before";
        // Added only after the comparisons, or each row would be compared with itself and fail.
        nameCrops.append(crop(layout.name));
        destinationCrops.append(crop(layout.destination));

        // Rows 0, 10 and 20 stand for the rest in the help check.
        if (row % 10 == 0) {
            for (const auto &[place, whole] : {std::pair{layout.name, profile.name}, std::pair{layout.destination, profile.destination()}}) {
                QHelpEvent help(QEvent::ToolTip, place.center(), list->viewport()->mapToGlobal(place.center()));
                // Item views receive help events through their viewport, so the event goes there,
                // with a position in the viewport's coordinates.
                QCoreApplication::sendEvent(list->viewport(), &help);
                EXPECT_TRUE(QToolTip::isVisible());
                EXPECT_EQ(QToolTip::text(), whole);
            }
        }
    }
    // A set drops repeats, so thirty entries mean that no two rows show the same text.
    EXPECT_EQ(names.size(), 30);
    EXPECT_EQ(destinations.size(), 30);
}

// At the sidebar's narrowest, with recent folders deep in long names and an upload of a file in
// one of them under way, the transfer controls, Cancel among them, lie wholly inside the sidebar's
// visible area at their full size and are painted there, not cut off at its right edge.
TEST_F(SidebarViewTest, TheTransferControlsStayInsideTheSidebarWithALongPath)
{
    QTemporaryDir stores;
    // The override is static and would outlast this test. The guard below resets it even when an
    // assertion returns early, and runs before the temporary folder is removed because it is
    // declared after it.
    TerminalQuickPathStore::setDirectoryOverride(stores.path());
    const auto restoreStore = qScopeGuard([] { TerminalQuickPathStore::setDirectoryOverride(std::nullopt); });
    // The lower bound that a drag is held to as well.
    preferences.setSidebarExpandedWidth(220);
    QString deep = folder.filePath(QStringLiteral("customer-archive-2026-with-every-nightly-build"));
    QStringList recent;
    for (const QString &name : {QStringLiteral("release-bundles-with-debug-symbols-and-sources"),
                                QStringLiteral("artifacts-kept-for-the-long-term-support-branch"),
                                QStringLiteral("a-folder-name-nobody-would-ever-want-to-type-again")}) {
        // Each folder is made inside the one before, so the last path recorded is the deepest and
        // longest.
        deep += QLatin1Char('/') + name;
        ASSERT_TRUE(QDir().mkpath(deep));
        ASSERT_TRUE(workspace->touchQuickPath(deep));
        recent.append(deep);
    }
    TerminalQuickPathSection *paths = sidebar->quickPathSection();
    // A click on the header toggles the section, so one that is already open must be left alone.
    if (!paths->isExpanded())
        QTest::mouseClick(paths->header(), Qt::LeftButton);
    FileTransferSection *section = sidebar->fileTransferSection();
    QTest::mouseClick(section->header(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return paths->isExpanded() && !paths->isAnimating() && section->isExpanded() && !section->isAnimating();
    }));
    ASSERT_TRUE(paths->showsRecentHeading());

    TerminalSession *tab = workspace->selectedSession();
    ASSERT_TRUE(tab);
    // The uploaded file sits in the deepest folder, which gives the detail line the longest path
    // of the three to fit.
    tab->setFileTransferStatus(TerminalFileTransferStatus::transferring(
        TerminalFileTransferKind::upload,
        TerminalFileTransferProgress(0.42, recent.last() + QStringLiteral("/release-bundle-2026-12-16.tar.gz"), {})));
    FileTransferControls *controls = section->controls();
    ASSERT_TRUE(controls);
    ASSERT_TRUE(QTest::qWaitFor([&] { return controls->cancelButton()->isVisible(); }));

    // Scrolled down to the controls, as a user would, once the list has settled.
    auto *scroll = sidebar->findChild<QScrollArea *>();
    const QWidget *visible = scroll->viewport();
    const auto area = [visible](const QWidget *widget) { return QRect(widget->mapTo(visible, QPoint()), widget->size()); };
    // Shown whole: inside the visible area, cut by no parent, and a button as wide as its title
    // and icon need (squeezed, its title would end in an ellipsis).
    const auto whole = [&](const QWidget *widget) {
        // The visible region is what remains after all parents have clipped the widget, so it
        // equals the full rectangle only if nothing is cut off. The last condition applies to
        // buttons alone; the two text lines may be narrower than their hint.
        return widget->isVisible() && visible->rect().contains(area(widget))
               && widget->visibleRegion() == QRegion(widget->rect())
               && (!qobject_cast<const QToolButton *>(widget) || widget->width() >= widget->sizeHint().width());
    };
    const QWidget *shown[] = {controls->uploadButton(), controls->downloadButton(), controls->cancelButton(),
                              controls->statusLine(), controls->detailLine()};
    // What the sidebar paints at both ends of Cancel, and at the start of Upload (the same fill).
    QToolButton *cancel = controls->cancelButton();
    // Maps a point at the button's mid height into the sidebar's picture, scaled to device pixels.
    // A point outside the picture gives an invalid colour, which differs from any painted one.
    const auto paintedAt = [&](const QImage &painted, const QWidget *button, int x) {
        const QPoint point = button->mapTo(sidebar, QPoint(x, button->height() / 2)) * painted.devicePixelRatio();
        return painted.rect().contains(point) ? painted.pixelColor(point) : QColor();
    };
    QColor fill, cancelStart, cancelEnd;
    // The scroll and the picture are redone on each try, since the content's height can still
    // change and move the controls.
    const bool settled = QTest::qWaitFor([&] {
        scroll->ensureWidgetVisible(controls, 0, 0);
        const QImage painted = sidebar->grab().toImage();
        fill = paintedAt(painted, controls->uploadButton(), 2);
        cancelStart = paintedAt(painted, cancel, 2);
        // The last column is width minus 1, so width minus 3 lies two pixels in from the right
        // edge, matching the 2 used on the left.
        cancelEnd = paintedAt(painted, cancel, cancel->width() - 3);
        // The check on the widgets is needed beside the colours: three invalid colours would equal
        // each other.
        return std::all_of(std::begin(shown), std::end(shown), whole) && cancelStart == fill && cancelEnd == fill;
    });
    // Checked again one by one after the wait, so that a failure names the widget and its place.
    // The wait itself does not stop the test when it runs out.
    for (const QWidget *widget : shown)
        EXPECT_TRUE(whole(widget)) << widget->objectName().toStdString() << " lies at x " << area(widget).left()
                                   << " to " << area(widget).right() << ", y " << area(widget).top() << " to "
                                   << area(widget).bottom() << " of a visible area " << visible->width() << " by "
                                   << visible->height() << ", shown " << widget->visibleRegion().boundingRect().width()
                                   << " by " << widget->visibleRegion().boundingRect().height() << ", needs "
                                   << widget->sizeHint().width() << " wide";
    EXPECT_TRUE(settled) << "the button fill " << fill.name().toStdString() << ", painted at Cancel's start "
                         << cancelStart.name().toStdString() << " and end " << cancelEnd.name().toStdString();
}

}  // namespace
