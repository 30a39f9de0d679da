// What the pages enable and show as the settings and their stores change.
#include "SettingsViewFixture.h"

#include "intelligence/LearnedCommandStore.h"
#include "intelligence/TerminalQuickPathStore.h"
#include "platform/AppNotifications.h"
#include "platform/L10n.h"
#include "preferences/views/TerminalProfileEditorSheet.h"
#include "session/TerminalNotificationCoordinator.h"
#include "settings/views/NotificationsPage.h"
#include "settings/views/ProfileRow.h"
#include "settings/views/ProfilesPage.h"
#include "settings/views/RecommendationBlacklistManagerView.h"
#include "settings/views/SettingsChoicePicker.h"
#include "settings/views/SliderRow.h"
#include "settings/views/SettingsToggle.h"
#include "settings/views/SymbolLabel.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QToolButton>

namespace SettingsPagesTestCases {

using Property = TerminalPreferences::Property;

// The pages use the defaults key of a setting as the object name of its control, so one string
// serves both to look a control up with findChild and to label a failed check in the loops below.
QString key(Property property) { return TerminalPreferences::key(property); }

// Adds to the shared settings fixture the cleanup of the two blacklist files. They are removed
// after each test, whether or not it wrote them, so hidden commands and paths from one test are
// not read by the next.
class SettingsPagesTest : public SettingsViewFixture
{
protected:
    void TearDown() override
    {
        QFile::remove(TerminalQuickPathBlacklistStore::fileURL());
        QFile::remove(LearnedCommandBlacklistStore::fileURL());
        SettingsViewFixture::TearDown();
    }
};

// Both controls are checked as enabled first, so the later dimming can only come from the glass
// switch.
TEST_F(SettingsPagesTest, GlassOffDimsOnlyTheMaterialAndGlassOpacity)
{
    QWidget *page = show(SettingsTab::glass);
    auto *material = page->findChild<SettingsChoicePicker *>(key(Property::glassMaterial));
    auto *glassOpacity = page->findChild<SliderRow *>(key(Property::glassOpacity));
    ASSERT_TRUE(material && glassOpacity);
    EXPECT_TRUE(material->isEnabled() && glassOpacity->isEnabled());
    // The material is changed before glass goes off, through the preferences and not the picker.
    // The checked "menu" segment further down therefore shows that the picker followed the setting
    // and kept showing it once disabled.
    preferences().setGlassMaterial(GlassMaterial::menu);
    preferences().setGlassEnabled(false);
    EXPECT_FALSE(material->isEnabled());
    EXPECT_FALSE(glassOpacity->isEnabled());
    EXPECT_TRUE(material->segment("menu")->isChecked()) << "a dimmed control still shows its value";
    // The other half of the rule: these four sliders stay usable without glass.
    for (const Property property : {Property::windowOpacity, Property::terminalOpacity, Property::tintOpacity, Property::glow})
        EXPECT_TRUE(page->findChild<SliderRow *>(key(property))->isEnabled()) << key(property).toStdString();
}

// The rules editor is enabled only while the confirmation switch is on, but its text survives the
// switch. Changes run both ways: a new setting appears in the editor, and an edit there is stored.
TEST_F(SettingsPagesTest, OwnDangerousRulesFollowTheConfirmationSwitch)
{
    QWidget *page = show(SettingsTab::behavior);
    auto *editor = page->findChild<QPlainTextEdit *>(key(Property::customDangerousCommandRules));
    ASSERT_NE(editor, nullptr);
    preferences().setCustomDangerousCommandRules("terraform destroy");
    EXPECT_EQ(editor->toPlainText(), "terraform destroy");
    auto *confirm = page->findChild<QCheckBox *>(key(Property::confirmDangerousCommands));
    // The click goes 8 pixels from the left at half height, onto the box itself. Without a
    // position QTest clicks the middle of the widget, which in a wide row can lie outside the area
    // a check box reacts to.
    QTest::mouseClick(confirm, Qt::LeftButton, {}, QPoint(8, confirm->height() / 2));
    EXPECT_FALSE(editor->isEnabled());
    EXPECT_EQ(editor->toPlainText(), "terraform destroy");
    QTest::mouseClick(confirm, Qt::LeftButton, {}, QPoint(8, confirm->height() / 2));
    // The keystrokes that follow need an enabled editor, so the test stops here if the second
    // click did not turn the switch back on.
    ASSERT_TRUE(editor->isEnabled());
    editor->setFocus();
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_Backspace);
    EXPECT_EQ(preferences().customDangerousCommandRules(), "") << "clearing stores the empty text";
}

// Each bound is set through the preferences and then pushed against with an arrow key. The setting
// is read back rather than the spin box, so a step past the bound that reached the store would
// show.
TEST_F(SettingsPagesTest, SteppersStopAtTheirBounds)
{
    QWidget *page = show(SettingsTab::behavior);
    auto *scrollback = page->findChild<QSpinBox *>(key(Property::scrollbackLines));
    auto *cache = page->findChild<QSpinBox *>(key(Property::imageCacheMegabytes));
    ASSERT_TRUE(scrollback && cache);
    // Nothing has been stored by this test yet, so 3000 is the starting value. The text is
    // compared with the localized format because the spin box shows words around the number.
    EXPECT_EQ(scrollback->text(), L10n::format("settings.scrollback_lines.value", 3000));
    preferences().setScrollbackLines(500);
    scrollback->setFocus();
    QTest::keyClick(scrollback, Qt::Key_Down);
    EXPECT_EQ(preferences().scrollbackLines(), 500);
    preferences().setScrollbackLines(20000);
    QTest::keyClick(scrollback, Qt::Key_Up);
    EXPECT_EQ(preferences().scrollbackLines(), 20000);
    preferences().setImageCacheMegabytes(512);
    cache->setFocus();
    QTest::keyClick(cache, Qt::Key_Up);
    EXPECT_EQ(preferences().imageCacheMegabytes(), 512);
    // Down from 512 gives 480, a step of 32. It also proves that the keys reach this spin box;
    // without it, the unchanged 512 after Up could just mean that the key was lost.
    QTest::keyClick(cache, Qt::Key_Down);
    EXPECT_EQ(preferences().imageCacheMegabytes(), 480);
}

// Turning notifications off disables the badges switch and the permission button, while the choice
// of events, the cooldown and the command text option can still be edited.
TEST_F(SettingsPagesTest, NotificationsOffDimBadgesAndTheServiceButtonOnly)
{
    auto *page = qobject_cast<NotificationsPage *>(show(SettingsTab::notifications));
    ASSERT_NE(page, nullptr);
    TerminalNotificationCoordinator &coordinator = TerminalNotificationCoordinator::shared();
    // The label, symbol and button are compared with what the coordinator reports, not with fixed
    // values, because the authorization state depends on the session the test runs in.
    EXPECT_EQ(page->permissionStatus()->text(), coordinator.authorizationStatusLabel());
    EXPECT_EQ(page->permissionStatus()->symbolName(), coordinator.authorizationStatusSystemImage());
    EXPECT_EQ(page->requestPermissionButton()->isEnabled(), coordinator.canRequestAuthorization());

    preferences().setNotificationsEnabled(false);
    EXPECT_FALSE(page->badgesToggle()->isEnabled());
    // isEnabledTo ignores the state of the page itself, so a false result means the button, or
    // something between it and the page, was disabled.
    EXPECT_FALSE(page->requestPermissionButton()->isEnabledTo(page));
    for (const Property property : {Property::notifyTerminalBell, Property::notifyCommandFailures,
                                    Property::notifyLongCommandCompletion, Property::notifyProcessExits,
                                    Property::includeCommandInNotifications})
        EXPECT_TRUE(page->findChild<QCheckBox *>(key(property))->isEnabled()) << key(property).toStdString();
    EXPECT_TRUE(page->findChild<SliderRow *>(key(Property::notificationCooldownSeconds))->isEnabled());
    // The test never sets this threshold, so the row shows its starting value, 30 seconds.
    EXPECT_EQ(page->findChild<SliderRow *>(key(Property::longCommandNotificationThresholdSeconds))->valueText(), "30s");
}

// The store already holds one profile, the default, so the two added here make three rows. Both
// buttons act within the click: the rows are counted right after it, with no dialog to answer and
// no waiting.
TEST_F(SettingsPagesTest, ProfilesPageMakesDefaultAndDeletesAtOnce)
{
    TerminalProfile work;
    work.name = "Work";
    work.shell = ProfileShellKind::zsh;
    work.promptStyle = PromptStyle::git;
    profiles().upsertProfile(work);
    TerminalProfile blank;
    // A name made only of blanks counts as no name, so its row has to show the localized
    // "untitled" text.
    blank.name = "  ";
    profiles().upsertProfile(blank);

    auto *page = qobject_cast<ProfilesPage *>(show(SettingsTab::profiles));
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->rows().size(), 3);
    // The default profile comes first, marked with a star. It can neither be made default again
    // nor be deleted, which keeps at least one profile in the list.
    ProfileRow *first = page->rows()[0];
    EXPECT_EQ(first->symbolName(), "star.fill");
    EXPECT_FALSE(first->setDefaultButton()->isEnabled());
    EXPECT_FALSE(first->deleteButton()->isEnabled());
    EXPECT_EQ(page->rows()[1]->symbolName(), "terminal");
    EXPECT_TRUE(page->rows()[1]->setDefaultButton()->isEnabled());
    EXPECT_TRUE(page->findChild<QLabel *>() != nullptr);
    bool untitledShown = false;
    for (const QLabel *label : page->rows()[2]->findChildren<QLabel *>())
        untitledShown |= label->text() == L10n::string("profile.untitled");
    EXPECT_TRUE(untitledShown);

    QTest::mouseClick(page->rows()[1]->setDefaultButton(), Qt::LeftButton);
    ASSERT_EQ(page->rows().size(), 3);
    EXPECT_EQ(page->rows()[0]->profileID(), work.id) << "the new default moves to the top";
    EXPECT_EQ(page->rows()[0]->symbolName(), "star.fill");

    // The id is read before the click, because the row it comes from is no longer listed
    // afterwards.
    const QUuid blankID = page->rows()[2]->profileID();
    QTest::mouseClick(page->rows()[2]->deleteButton(), Qt::LeftButton);
    ASSERT_EQ(page->rows().size(), 2);
    EXPECT_FALSE(profiles().profileWithID(blankID));
    // A second UserDefaults on the same path reads what was written to the file, so a change held
    // only in memory would fail here.
    UserDefaults reread(path());
    TerminalProfileStore stored(reread);
    EXPECT_EQ(stored.profiles().size(), 2);
    EXPECT_EQ(stored.defaultProfile().id, work.id);
}

// Goes through the sheet four times: a cancelled new profile, a saved one, an edit dropped with
// Escape and an edit that is saved. The store may change only on the two saves.
TEST_F(SettingsPagesTest, ProfilesAreAddedAndEditedInTheEditorSheetOnlyWhenSaved)
{
    auto *page = qobject_cast<ProfilesPage *>(show(SettingsTab::profiles));
    ASSERT_NE(page, nullptr);
    // Later counts are relative to this one, so the test doesn't depend on how many profiles the
    // fixture starts with.
    const qsizetype before = profiles().profiles().size();

    QTest::mouseClick(page->addButton(), Qt::LeftButton);
    TerminalProfileEditorSheet *sheet = page->editorSheet();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    EXPECT_TRUE(page->editingProfile()->name.isEmpty());
    EXPECT_FALSE(sheet->saveButton()->isEnabled()) << "no name yet";
    QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
    // The sheet goes away through the event loop, not within the click. Waiting until the page has
    // no sheet makes sure the next editorSheet() returns the new one and not the one being closed.
    EXPECT_TRUE(QTest::qWaitFor([page] { return page->editorSheet() == nullptr; }));
    EXPECT_EQ(profiles().profiles().size(), before) << "a cancelled new profile leaves nothing";

    QTest::mouseClick(page->addButton(), Qt::LeftButton);
    sheet = page->editorSheet();
    ASSERT_NE(sheet, nullptr);
    sheet->nameField()->setFocus();
    QTest::keyClicks(sheet->nameField(), "Servers");
    QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([page] { return page->editorSheet() == nullptr; }));
    ASSERT_EQ(profiles().profiles().size(), before + 1);
    // Held as a copy, so its id and name stay as they were when added while the stored profile is
    // edited below.
    const TerminalProfile added = profiles().profiles().last();
    EXPECT_EQ(added.name, "Servers");
    EXPECT_FALSE(added.isDefault);
    EXPECT_EQ(page->rows().size(), before + 1);

    ProfileRow *row = page->rows().last();
    QTest::mouseClick(row->editButton(), Qt::LeftButton);
    sheet = page->editorSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->nameField()->text(), "Servers");
    // The existing name is selected so that typing replaces it; otherwise the letters would be
    // added to "Servers".
    sheet->nameField()->selectAll();
    QTest::keyClicks(sheet->nameField(), "Hosts");
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([page] { return page->editorSheet() == nullptr; }));
    EXPECT_EQ(profiles().profileWithID(added.id)->name, "Servers") << "Escape cancels the sheet";
    EXPECT_TRUE(view().isVisible()) << "and leaves the settings window open";

    QTest::mouseClick(page->rows().last()->editButton(), Qt::LeftButton);
    sheet = page->editorSheet();
    ASSERT_NE(sheet, nullptr);
    sheet->nameField()->selectAll();
    QTest::keyClicks(sheet->nameField(), "Hosts");
    QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([page] { return page->editorSheet() == nullptr; }));
    EXPECT_EQ(profiles().profileWithID(added.id)->name, "Hosts") << "saved under the same id";
    EXPECT_EQ(profiles().profiles().size(), before + 1);
    UserDefaults reread(path());
    EXPECT_EQ(TerminalProfileStore(reread).profileWithID(added.id)->name, "Hosts");
}

// The manager lists what the two blacklist stores hold at the moment it comes on screen, and its
// row buttons write the removal back to the store.
TEST_F(SettingsPagesTest, HiddenRecommendationsAreReadWhenShownAndRemovedByTheirButton)
{
    // Saved before the page is shown, since showing it is what reads the stores. The order differs
    // from the expected list: "Deploy" is shown before "rm -rf build".
    ASSERT_TRUE(LearnedCommandBlacklistStore::save({"rm -rf build", "Deploy"}));
    QWidget *page = show(SettingsTab::behavior);
    auto *manager = page->findChild<RecommendationBlacklistManagerView *>();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->shownCommands(), (QStringList{"Deploy", "rm -rf build"}));
    EXPECT_TRUE(manager->shownPaths().isEmpty());

    // The spy starts after the save above, so it counts only what the button press posts.
    QSignalSpy posted(&AppNotifications::shared(), &AppNotifications::posted);
    // Each row carries its command as the object name.
    QWidget *row = manager->findChild<QWidget *>("rm -rf build");
    ASSERT_NE(row, nullptr);
    QTest::mouseClick(row->findChild<QToolButton *>(), Qt::LeftButton);
    EXPECT_EQ(manager->shownCommands(), QStringList{"Deploy"});
    EXPECT_EQ(LearnedCommandBlacklistStore::load(), QSet<QString>{"Deploy"});
    ASSERT_EQ(posted.count(), 1);
    EXPECT_EQ(posted.first().first().toString(), AppNotifications::recommendationBlacklistChanged);

    // This save goes past the manager, which is on screen and doesn't have to notice it. Leaving
    // for another tab and returning triggers the new read. The same manager pointer is used
    // afterwards, so it is the existing view that refreshes.
    ASSERT_TRUE(TerminalQuickPathBlacklistStore::save({"/srv/hidden"}));
    show(SettingsTab::tools);
    show(SettingsTab::behavior);
    EXPECT_EQ(manager->shownPaths(), QStringList{"/srv/hidden"}) << "coming on screen reads the stores again";
}

}  // namespace SettingsPagesTestCases
