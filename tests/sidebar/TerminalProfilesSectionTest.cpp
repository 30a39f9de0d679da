/*
 * Drives the list of terminal profiles with mouse and key events and menu actions, and checks the
 * rows on screen, the profile store and the bytes of the defaults file against each other. A test
 * typically opens the editor sheet from the add button or a row's menu, fills it in, and saves or
 * cancels. The store then changes, or stays as it was, and the rows follow it. Rows and the sheet
 * may change a little after the event, so the tests wait for the expected count, or for the sheet
 * to go, before they read on.
 */
#include "ModalAnswerer.h"
#include "SectionTestWindow.h"
#include "SidebarTestPrinters.h"

#include "platform/L10n.h"
#include "preferences/views/ElidedLabel.h"
#include "preferences/views/SegmentedControl.h"
#include "preferences/views/TerminalProfileEditorSheet.h"
#include "sidebar/views/SidebarRowButton.h"
#include "sidebar/views/TerminalProfileRow.h"
#include "sidebar/views/TerminalProfilesSection.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

namespace {

using L10n::text;

class TerminalProfilesSectionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        section = fixture.show(new TerminalProfilesSection(fixture.workspace, fixture.profiles, TerminalVisualSkin::seaSalt));
        // An ASSERT that fails in SetUp keeps the test body from running, so the tests can use
        // section without checking it.
        ASSERT_TRUE(section);
    }

    TerminalProfileEditorSheet *openSheet(QAbstractButton *trigger)
    {
        QTest::mouseClick(trigger, Qt::LeftButton);
        // The sheet counts as open when it exists and is visible; null tells the caller that this
        // did not happen in time.
        const bool shown = QTest::qWaitFor(
            [this] { return section->editorSheet() && section->editorSheet()->isVisible(); }, SectionTestWindow::patience);
        return shown ? section->editorSheet() : nullptr;
    }

    QAction *menuItem(TerminalProfileRow *row, const char *key)
    {
        // Actions are found by their translated text. A key that the menu lacks gives null, so
        // callers have to pass the key of an existing item.
        for (QAction *action : row->menu()->actions())
            if (action->text() == text(key))
                return action;
        return nullptr;
    }

    QStringList rowNames() const
    {
        QStringList names;
        for (TerminalProfileRow *row : section->rows())
            names.append(row->profile().displayName());
        return names;
    }

    bool waitForRows(qsizetype count)
    {
        // Returns at once if the number of rows is right already, so where the count does not
        // change it does not prove that the rows were rebuilt.
        return QTest::qWaitFor([&] { return section->rows().size() == count; }, SectionTestWindow::patience);
    }

    SectionTestWindow fixture;
    TerminalProfilesSection *section = nullptr;
};

TEST_F(TerminalProfilesSectionTest, TheBuiltInDefaultProfileCannotBeMadeDefaultOrDeleted)
{
    ASSERT_EQ(section->rows().size(), 1);
    TerminalProfileRow *row = section->rows().first();
    EXPECT_EQ(row->symbolName(), "star.fill");
    // Making the default profile the default would change nothing, and deleting it would leave the
    // list empty, so both items are off while editing stays open.
    EXPECT_FALSE(menuItem(row, "profile.set_default")->isEnabled());
    EXPECT_FALSE(menuItem(row, "profile.delete")->isEnabled());
    EXPECT_TRUE(menuItem(row, "profile.edit")->isEnabled());
}

TEST_F(TerminalProfilesSectionTest, AProfileMadeThroughTheSheetIsStoredAndOpensATab)
{
    const QByteArray before = fixture.defaultsFile();
    TerminalProfileEditorSheet *sheet = openSheet(section->addButton());
    ASSERT_TRUE(sheet);
    EXPECT_FALSE(sheet->saveButton()->isEnabled());
    EXPECT_TRUE(sheet->makeDefaultBox()->isEnabled());
    EXPECT_FALSE(sheet->makeDefaultBox()->isChecked());
    // The prompt's help names the option that keeps the shell's own prompt as the picker does.
    const QString keepsPrompt = sheet->promptPicker()->itemText(sheet->promptPicker()->findData(int(PromptStyle::system)));
    QStringList promptHelp;
    for (const QLabel *label : sheet->findChildren<QLabel *>())
        if (label->text().contains(QStringLiteral("keeps the shell's own prompt")))
            promptHelp.append(label->text());
    ASSERT_EQ(promptHelp.size(), 1);
    EXPECT_TRUE(promptHelp.first().contains(keepsPrompt)) << promptHelp.first().toStdString() << " / " << keepsPrompt.toStdString();

    SectionTestWindow::type(sheet->nameField(), QStringLiteral("   "));
    EXPECT_FALSE(sheet->saveButton()->isEnabled()) << "a name of blanks cannot be saved";
    SectionTestWindow::type(sheet->nameField(), QStringLiteral("Rust work  "));
    EXPECT_TRUE(sheet->saveButton()->isEnabled());

    // The custom path shows only with the custom shell, and what was typed there stays.
    EXPECT_FALSE(sheet->showsCustomShellPath());
    // Segment 4 is the custom shell and segment 1 is zsh. The path typed in between is hidden by
    // the second choice but still saved, as customShellPath shows at the end.
    QTest::mouseClick(sheet->shellPicker()->segment(4), Qt::LeftButton);
    EXPECT_TRUE(sheet->showsCustomShellPath());
    SectionTestWindow::type(sheet->customShellPathField(), QStringLiteral("/usr/bin/nu"));
    QTest::mouseClick(sheet->shellPicker()->segment(1), Qt::LeftButton);
    EXPECT_FALSE(sheet->showsCustomShellPath());

    sheet->promptPicker()->setFocus();
    // Three steps down lead from the prompt style the sheet starts with to git.
    QTest::keyClick(sheet->promptPicker(), Qt::Key_Down);
    QTest::keyClick(sheet->promptPicker(), Qt::Key_Down);
    QTest::keyClick(sheet->promptPicker(), Qt::Key_Down);
    EXPECT_EQ(sheet->form().promptStyle, PromptStyle::git);
    EXPECT_FALSE(sheet->showsCustomPrompt());

    sheet->environmentEditor()->setFocus();
    // One variable per line. The line without an equals sign is dropped. In "  EDITOR = vim  " the
    // outer blanks and the one after the name go, but the blank behind the equals sign belongs to
    // the value, which is saved as " vim".
    SectionTestWindow::type(sheet->environmentEditor(), QStringLiteral("RUST_LOG=debug\nnoequals\n  EDITOR = vim  \n"));
    sheet->startupEditor()->setFocus();
    // Blank lines are dropped and each command is trimmed, so two commands remain.
    SectionTestWindow::type(sheet->startupEditor(), QStringLiteral("ls\n\n  date  \n"));
    sheet->workingDirectoryField()->setFocus();
    SectionTestWindow::type(sheet->workingDirectoryField(), QStringLiteral("~/src"));
    EXPECT_EQ(fixture.defaultsFile(), before) << "nothing reaches the disk before Save";

    // Return in a single-line field saves.
    QTest::keyClick(sheet->workingDirectoryField(), Qt::Key_Return);
    // The edit is over as soon as Return is handled, while the sheet itself may take longer to go
    // away.
    EXPECT_FALSE(section->editingProfile());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !section->editorSheet(); }, SectionTestWindow::patience));

    ASSERT_EQ(fixture.profiles.profiles().size(), 2);
    const TerminalProfile saved = fixture.profiles.profiles().last();
    EXPECT_EQ(saved.name, "Rust work");
    EXPECT_EQ(saved.shell, ProfileShellKind::zsh);
    EXPECT_EQ(saved.customShellPath, "/usr/bin/nu");
    EXPECT_EQ(saved.promptStyle, PromptStyle::git);
    EXPECT_EQ(saved.environment, (QMap<QString, QString>{{"RUST_LOG", "debug"}, {"EDITOR", " vim"}}));
    EXPECT_EQ(saved.startupCommands, (QStringList{"ls", "date"}));
    EXPECT_EQ(saved.workingDirectory, "~/src");
    EXPECT_FALSE(saved.isDefault);
    // The store wrote it: a store opened afresh on the same file sees it.
    UserDefaults reread(fixture.folder.filePath(QStringLiteral("defaults.json")));
    TerminalProfileStore reopened(reread);
    EXPECT_EQ(reopened.profiles(), fixture.profiles.profiles());

    ASSERT_TRUE(waitForRows(2));
    TerminalProfileRow *row = section->rows().last();
    EXPECT_EQ(row->subtitle(), L10n::string(titleKey(ProfileShellKind::zsh)) + QStringLiteral(" \u00B7 ")
                                   + L10n::string(titleKey(PromptStyle::git)));
    // A click on the empty space of the row opens a tab with the profile.
    QTest::mouseClick(row->openButton(), Qt::LeftButton, {},
                      QPoint(row->openButton()->width() - 3, row->openButton()->height() / 2));
    ASSERT_EQ(fixture.workspace.tabs().size(), 2);
    TerminalSession *tab = fixture.workspace.tabs().last();
    EXPECT_EQ(fixture.workspace.selectedSession(), tab);
    ASSERT_TRUE(tab->launchConfiguration().profile());
    EXPECT_EQ(tab->launchConfiguration().profile()->id, saved.id);
}

TEST_F(TerminalProfilesSectionTest, CancelAndEscapeLeaveTheDiskAsItWas)
{
    const QByteArray before = fixture.defaultsFile();
    TerminalProfileEditorSheet *sheet = openSheet(section->addButton());
    ASSERT_TRUE(sheet);
    SectionTestWindow::type(sheet->nameField(), QStringLiteral("Throwaway"));
    QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !section->editorSheet(); }, SectionTestWindow::patience));

    // The second round leaves with Escape instead of the button; the file must still match the
    // bytes read before either.
    sheet = openSheet(section->addButton());
    ASSERT_TRUE(sheet);
    SectionTestWindow::type(sheet->nameField(), QStringLiteral("Also thrown away"));
    QTest::keyClick(sheet->nameField(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !section->editorSheet(); }, SectionTestWindow::patience));
    EXPECT_EQ(fixture.profiles.profiles().size(), 1);
    EXPECT_EQ(fixture.defaultsFile(), before);
}

TEST_F(TerminalProfilesSectionTest, EditingReplacesTheProfileAndMakeDefaultMovesTheStar)
{
    for (const char *name : {"Beta", "Alpha"}) {
        TerminalProfile profile;
        profile.name = QString::fromLatin1(name);
        fixture.profiles.upsertProfile(profile);
    }
    ASSERT_TRUE(waitForRows(3));
    const QStringList before = rowNames();
    TerminalProfileRow *third = section->rows().at(2);
    // The id is kept because the order changes below, and a row found by position may then show
    // another profile.
    const QUuid id = third->profile().id;

    menuItem(third, "profile.set_default")->trigger();
    ASSERT_TRUE(waitForRows(3));
    // The default profile is listed first, so the new default moves from the third place to the
    // top.
    EXPECT_EQ(section->rows().first()->profile().id, id);
    EXPECT_EQ(section->rows().first()->symbolName(), "star.fill");
    EXPECT_EQ(section->rows().at(1)->symbolName(), "terminal");

    menuItem(section->rows().at(1), "profile.edit")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return section->editorSheet() != nullptr; }, SectionTestWindow::patience));
    TerminalProfileEditorSheet *sheet = section->editorSheet();
    // The sheet keeps the id of the profile it edits, so saving replaces that entry instead of
    // adding one; the count stays at 3.
    const QUuid editedID = sheet->form().id;
    sheet->nameField()->selectAll();
    SectionTestWindow::type(sheet->nameField(), QStringLiteral("Renamed"));
    // A check box reacts on its indicator and label, not over its full width, so the click goes
    // near the left edge rather than the middle.
    QTest::mouseClick(sheet->makeDefaultBox(), Qt::LeftButton, {}, QPoint(8, sheet->makeDefaultBox()->height() / 2));
    QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !section->editorSheet(); }, SectionTestWindow::patience));
    ASSERT_TRUE(waitForRows(3));
    EXPECT_EQ(fixture.profiles.profileWithID(editedID)->name, "Renamed");
    EXPECT_EQ(fixture.profiles.defaultProfile().id, editedID) << "the check box moved the default";
    EXPECT_EQ(section->rows().first()->profile().id, editedID);
    EXPECT_NE(rowNames(), before);
}

TEST_F(TerminalProfilesSectionTest, DeletingAsksFirstAndKeepsTheProfileWhenCancelled)
{
    TerminalProfile profile;
    profile.name = QStringLiteral("Doomed");
    fixture.profiles.upsertProfile(profile);
    ASSERT_TRUE(waitForRows(2));
    {
        // The answerer has to exist before the item is triggered, because the dialog has been
        // answered by the time trigger() comes back. Its block ends its life before the next one
        // is set up.
        ModalAnswerer answers({text("action.cancel")});
        menuItem(section->rows().last(), "profile.delete")->trigger();
        ASSERT_EQ(answers.seen.size(), 1);
        EXPECT_EQ(answers.seen.first().text, L10n::format("profile.delete.confirm.title", "Doomed"));
    }
    EXPECT_EQ(fixture.profiles.profiles().size(), 2);
    {
        // Return alone answers Cancel.
        ModalKeyAnswerer answers(Qt::Key_Return);
        // Return presses the dialog's default button, which is Cancel, so a hasty key press does
        // not delete.
        menuItem(section->rows().last(), "profile.delete")->trigger();
        ASSERT_EQ(answers.seen.size(), 1);
    }
    EXPECT_EQ(fixture.profiles.profiles().size(), 2);
    {
        // The button carries the same text as the menu item, and of the three answers this is the
        // one that removes the profile.
        ModalAnswerer answers({text("profile.delete")});
        menuItem(section->rows().last(), "profile.delete")->trigger();
        ASSERT_EQ(answers.seen.size(), 1);
    }
    EXPECT_EQ(fixture.profiles.profiles().size(), 1);
    ASSERT_TRUE(waitForRows(1));
}

}  // namespace
