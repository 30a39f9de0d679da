#include "ModalAnswerer.h"
#include "SectionTestWindow.h"
#include "SidebarTestPrinters.h"

#include "platform/L10n.h"
#include "platform/TidewellKeychain.h"
#include "shortcuts/TerminalShortcutStore.h"
#include "shortcuts/views/TerminalShortcutJSONEditorSheet.h"
#include "sidebar/views/SidebarRowButton.h"
#include "sidebar/views/TerminalShortcutRenameSheet.h"
#include "sidebar/views/TerminalShortcutRow.h"
#include "sidebar/views/TerminalShortcutSection.h"

#include "ScopedEnvironmentVariable.h"
#include "TestEnvironment.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

namespace {

using L10n::text;

// Builds a shortcut with the given number of plain steps and, on request, one protected step after
// them. With steps = 3 and a protected step the result has four events.
TerminalShortcut shortcut(const QString &title, qint64 duration, int steps = 1, bool protectedStep = false)
{
    TerminalShortcut made;
    made.id = QUuid::createUuid();
    made.title = title;
    made.createdAt = made.updatedAt = QDateTime::currentDateTimeUtc();
    made.durationMilliseconds = duration;
    for (int i = 0; i < steps; ++i)
        made.events.append(TerminalShortcutEvent(QUuid::createUuid(), 10, QByteArray("ls\r"), false, std::nullopt, {}));
    if (protectedStep) {
        // The same id goes into the event and into the account name derived from it, which ties
        // the step to its keychain entry. The protected event carries no bytes of its own.
        const QUuid step = QUuid::createUuid();
        made.events.append(
            TerminalShortcutEvent(step, 10, {}, true, TerminalShortcut::defaultAccount(made.id, step), {}));
    }
    return made.normalized();
}

QString fakeEditor() { return TestEnvironment::sourcePath(QStringLiteral("tests/shortcuts/fixtures/fake-editor")); }

class TerminalShortcutSectionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Comes before the window is built, so that nothing the workspace does with secrets can
        // reach the desktop's real keychain.
        TidewellKeychain::installInMemoryStore();
        TerminalShortcutStore::setDirectoryOverride(stores.path());
        fixture = std::make_unique<SectionTestWindow>();
        section = new TerminalShortcutSection(fixture->workspace, fixture->sshProfiles, TerminalVisualSkin::seaSalt);
        // Read before the section is shown, so it keeps the section's own starting state whatever
        // showing it does to the expansion.
        startsCollapsed = !section->isExpanded();
        ASSERT_TRUE(fixture->show(section));
    }

    void TearDown() override
    {
        // Taken down in the reverse of the set-up order: the workspace goes before the directory
        // and keychain it was built on are switched back.
        fixture.reset();
        TerminalShortcutStore::setDirectoryOverride(std::nullopt);
        TidewellKeychain::uninstallInMemoryStore();
    }

    // Waits for a row with this title while the event loop runs, and gives null if none turns up
    // within the patience. If titles repeat, the last matching row is returned.
    TerminalShortcutRow *row(const QString &title)
    {
        TerminalShortcutRow *found = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                for (TerminalShortcutRow *candidate : section->rows())
                    if (candidate->shortcut().title == title)
                        found = candidate;
                return found != nullptr;
            },
            SectionTestWindow::patience);
        return found;
    }

    // Read from the workspace, not from the rows, so it reports the stored list without waiting
    // for the section to redraw.
    QStringList titles() const
    {
        QStringList result;
        for (const TerminalShortcut &each : fixture->workspace.shortcuts())
            result.append(each.title);
        return result;
    }

    // Matches on the translated text and gives null when the menu has no such entry.
    static QAction *menuItem(TerminalShortcutRow *row, const char *key)
    {
        for (QAction *action : row->menu()->actions())
            if (action->text() == text(key))
                return action;
        return nullptr;
    }

    QTemporaryDir stores;
    std::unique_ptr<SectionTestWindow> fixture;
    TerminalShortcutSection *section = nullptr;
    bool startsCollapsed = false;
};

TEST_F(TerminalShortcutSectionTest, StartsCollapsedAndShowsTheToolbarAndTheEmptyNote)
{
    EXPECT_TRUE(startsCollapsed);
    EXPECT_TRUE(section->showsEmptyNote());
    EXPECT_TRUE(section->rows().isEmpty());
    EXPECT_EQ(section->recordButton()->toolTip(), text("shortcut.start_recording"));
    EXPECT_EQ(section->editButton()->toolTip(), text("shortcut.edit_json.help"));
    EXPECT_FALSE(section->messageLine()->isVisible());
}

TEST_F(TerminalShortcutSectionTest, RowsShowTitlesLocksAndStepsWithWholeSeconds)
{
    struct Case {
        const char *title;
        qint64 duration;
        int steps;
        bool locked;
        qint64 seconds;
    };
    // The expected seconds are rounded down with a floor of one: 1999 ms gives 1, 2000 gives 2 and
    // 65432 gives 65, while 999 and even 0 are shown as 1.
    const Case cases[] = {{"quick", 999, 2, false, 1}, {"almost two", 1999, 1, false, 1}, {"two", 2000, 3, true, 2},
                          {"none", 0, 1, false, 1}, {"long", 65432, 1, false, 65}};
    for (const Case &c : cases)
        fixture->workspace.addShortcut(shortcut(QString::fromLatin1(c.title), c.duration, c.steps, c.locked));
    for (const Case &c : cases) {
        TerminalShortcutRow *found = row(QString::fromLatin1(c.title));
        ASSERT_TRUE(found) << c.title;
        // The protected step counts as a step in the tooltip, so the case "two" with three plain
        // steps reads as 4 steps and 2 seconds.
        EXPECT_EQ(found->toolTip(), L10n::format(QStringLiteral("shortcut.tooltip"), qint64(c.steps + (c.locked ? 1 : 0)), c.seconds))
            << c.title;
        EXPECT_EQ(found->showsLock(), c.locked) << c.title;
        EXPECT_EQ(found->playButton()->toolTip(), text("shortcut.play"));
    }
    EXPECT_FALSE(section->showsEmptyNote());
    // Newest first, as the workspace keeps them.
    EXPECT_EQ(section->rows().first()->shortcut().title, titles().first());
}

TEST_F(TerminalShortcutSectionTest, TheRecordButtonFlipsAndPlayIsOffWhileRecording)
{
    fixture->workspace.addShortcut(shortcut(QStringLiteral("saved"), 100));
    ASSERT_TRUE(row(QStringLiteral("saved")));
    QTest::mouseClick(section->recordButton(), Qt::LeftButton);
    ASSERT_TRUE(fixture->workspace.isRecordingShortcut());
    EXPECT_EQ(section->recordButton()->toolTip(), text("shortcut.stop_recording"));
    // Playing is blocked both on the row's button and in its menu while a recording runs; renaming
    // and deleting stay available.
    EXPECT_FALSE(row(QStringLiteral("saved"))->playButton()->isEnabled());
    EXPECT_FALSE(menuItem(row(QStringLiteral("saved")), "shortcut.play")->isEnabled());
    EXPECT_TRUE(menuItem(row(QStringLiteral("saved")), "shortcut.rename")->isEnabled());
    EXPECT_TRUE(menuItem(row(QStringLiteral("saved")), "shortcut.delete")->isEnabled());

    QTest::mouseClick(section->recordButton(), Qt::LeftButton);
    EXPECT_FALSE(fixture->workspace.isRecordingShortcut());
    EXPECT_EQ(section->recordButton()->toolTip(), text("shortcut.start_recording"));
    // Nothing was typed: no shortcut is added.
    EXPECT_EQ(titles(), QStringList{"saved"});
    EXPECT_TRUE(row(QStringLiteral("saved"))->playButton()->isEnabled());
}

TEST_F(TerminalShortcutSectionTest, APlayThatCannotReachItsPlaceSaysWhyInTheMessageLine)
{
    TerminalShortcut elsewhere = shortcut(QStringLiteral("elsewhere"), 100);
    TerminalExecutionContext context;
    // A directory that does not exist makes the shortcut's context unreachable, so playing it
    // fails before a step can be sent.
    context.workingDirectory = QStringLiteral("/nonexistent/tidewell/project");
    elsewhere.executionContext = context;
    fixture->workspace.addShortcut(elsewhere);
    const qsizetype tabs = fixture->workspace.tabs().size();
    QTest::mouseClick(row(QStringLiteral("elsewhere"))->playButton(), Qt::LeftButton);
    ASSERT_TRUE(section->messageLine()->isVisible());
    // Formatting with an empty argument leaves just the fixed opening of the message. The reason
    // that follows it is checked separately through the path.
    EXPECT_TRUE(section->shortcutMessage().startsWith(L10n::format(QStringLiteral("shortcut.context_error"), QString())))
        << section->shortcutMessage().toStdString();
    EXPECT_TRUE(section->shortcutMessage().contains(QStringLiteral("/nonexistent/tidewell/project")));
    // The failed play must not leave a new tab behind.
    EXPECT_EQ(fixture->workspace.tabs().size(), tabs);
}

TEST_F(TerminalShortcutSectionTest, RenamingRefusesABlankNameAndStoresTheWorkspacesCleanTitle)
{
    fixture->workspace.addShortcut(shortcut(QStringLiteral("old name"), 100));
    menuItem(row(QStringLiteral("old name")), "shortcut.rename")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([this] { return section->renameSheet() && section->renameSheet()->isVisible(); },
                                SectionTestWindow::patience));
    TerminalShortcutRenameSheet *sheet = section->renameSheet();
    ASSERT_TRUE(section->renameDraft());
    EXPECT_EQ(section->renameDraft()->title, "old name");
    QLineEdit *field = sheet->titleField();
    EXPECT_EQ(field->text(), "old name");
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    // A name of spaces counts as blank: the save button is off, and Return in the field must not
    // get round it.
    SectionTestWindow::type(field, QStringLiteral("   "));
    EXPECT_FALSE(sheet->saveButton()->isEnabled());
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(titles(), QStringList{"old name"});

    field->selectAll();
    // Two leading spaces and ninety letters test trimming and shortening together. The stored
    // title has 80 letters; had the cut come before the trim, only 78 would remain.
    const QString longName = QStringLiteral("  ") + QString(90, QLatin1Char('n'));
    // The line break at the end acts as Return in the field and submits the sheet, so no click on
    // the save button follows.
    SectionTestWindow::type(field, longName + QLatin1Char('\n'));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !section->renameSheet(); }, SectionTestWindow::patience));
    EXPECT_EQ(titles(), QStringList{QString(80, QLatin1Char('n'))});
    // The draft ends with the sheet, so the next rename starts from the stored title.
    EXPECT_FALSE(section->renameDraft());

    // Escape closes the sheet and changes nothing.
    menuItem(row(QString(80, QLatin1Char('n'))), "shortcut.rename")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([this] { return section->renameSheet() && section->renameSheet()->isVisible(); },
                                SectionTestWindow::patience));
    // Changes the field first, so that Escape has an edit to discard and the unchanged title means
    // something.
    SectionTestWindow::type(section->renameSheet()->titleField(), QStringLiteral("x"));
    QTest::keyClick(section->renameSheet()->titleField(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !section->renameSheet(); }, SectionTestWindow::patience));
    EXPECT_EQ(titles(), QStringList{QString(80, QLatin1Char('n'))});
}

TEST_F(TerminalShortcutSectionTest, DeletingAsksFirst)
{
    fixture->workspace.addShortcut(shortcut(QStringLiteral("keep me"), 100));
    {
        // Has to exist before the menu entry is triggered, since the confirmation is modal and
        // blocks there until it is answered. The inner scope ends this answerer before the next
        // one is made.
        ModalAnswerer answerer({text("action.cancel")});
        menuItem(row(QStringLiteral("keep me")), "shortcut.delete")->trigger();
        ASSERT_EQ(answerer.seen.size(), 1);
        EXPECT_EQ(answerer.seen.first().text, text("shortcut.delete_confirm.title"));
        EXPECT_EQ(answerer.seen.first().informativeText,
                  L10n::format(QStringLiteral("shortcut.delete_confirm.message"), QStringLiteral("keep me")));
    }
    EXPECT_EQ(titles(), QStringList{"keep me"});
    {
        // Return alone answers Cancel.
        ModalKeyAnswerer answerer(Qt::Key_Return);
        menuItem(row(QStringLiteral("keep me")), "shortcut.delete")->trigger();
        ASSERT_EQ(answerer.seen.size(), 1);
    }
    EXPECT_EQ(titles(), QStringList{"keep me"});
    {
        // Of the three answers, this is the one that names the deletion itself, and the first
        // after which the list may change.
        ModalAnswerer answerer({text("shortcut.delete")});
        menuItem(row(QStringLiteral("keep me")), "shortcut.delete")->trigger();
    }
    EXPECT_TRUE(titles().isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([this] { return section->showsEmptyNote(); }, SectionTestWindow::patience));
}

TEST_F(TerminalShortcutSectionTest, TheJsonSheetKeepsBadTextAndReplacesTheListWithGoodText)
{
    fixture->workspace.addShortcut(shortcut(QStringLiteral("before"), 100));
    QTest::mouseClick(section->editButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([this] { return section->jsonSheet() && section->jsonSheet()->isVisible(); },
                                SectionTestWindow::patience));
    TerminalShortcutJSONEditorSheet *sheet = section->jsonSheet();
    EXPECT_TRUE(sheet->text().contains(QStringLiteral("\"before\"")));
    auto *editor = sheet->findChild<QPlainTextEdit *>();
    ASSERT_TRUE(editor);
    editor->setFocus();
    editor->selectAll();
    // An unfinished array cannot be parsed. Saving it must leave the sheet open with an error and
    // the stored list as it was.
    SectionTestWindow::type(editor, QStringLiteral("[{\"title\": "));
    sheet->saveJSON();
    EXPECT_TRUE(section->isEditingJSON());
    EXPECT_FALSE(sheet->errorMessage().isEmpty());
    EXPECT_EQ(titles(), QStringList{"before"});

    // Taken from the workspace because the editor now holds the broken text. In this scope the
    // variable hides the translation function of the same name.
    QString text = fixture->workspace.shortcutsJSONText();
    text.replace(QStringLiteral("\"before\""), QStringLiteral("\"after\""));
    // The broken text is cleared before inserting, otherwise the valid JSON would be appended to
    // it and saving would fail again.
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_Backspace);
    editor->insertPlainText(text);
    sheet->saveJSON();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !section->isEditingJSON(); }, SectionTestWindow::patience));
    EXPECT_EQ(titles(), QStringList{"after"});
    EXPECT_TRUE(row(QStringLiteral("after")));

    // Escape closes the sheet without saving.
    QTest::mouseClick(section->editButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([this] { return section->jsonSheet() && section->jsonSheet()->isVisible(); },
                                SectionTestWindow::patience));
    QTest::keyClick(section->jsonSheet(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !section->isEditingJSON(); }, SectionTestWindow::patience));
    EXPECT_EQ(titles(), QStringList{"after"});
}

// Desktop editors and the default application, with a fake xdg-open first on PATH.
class ShortcutFileOpeningTest : public TerminalShortcutSectionTest
{
protected:
    // The environment variables are members, so they are already in force when the base set-up
    // builds the window. The script is added afterwards and needs to be there only when something
    // is opened.
    void SetUp() override
    {
        TerminalShortcutSectionTest::SetUp();
        // The script logs its first argument, copies that file as it is at that moment, and exits
        // with XDG_OPEN_STATUS or 0 if that is unset. Just the two numbered markers are filled in
        // here.
        TestFiles::write(tools.filePath(QStringLiteral("xdg-open")),
                         QStringLiteral("#!/bin/bash\nprintf '%s\\n' \"$1\" > '%1'\ncp \"$1\" '%2'\nexit ${XDG_OPEN_STATUS:-0}\n")
                             .arg(root.filePath(QStringLiteral("xdg-open.log")), root.filePath(QStringLiteral("seen.json")))
                             .toUtf8());
        // Without the execute permission the script could not be started as a program found on
        // PATH.
        QFile::setPermissions(tools.filePath(QStringLiteral("xdg-open")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // Registers a program as an application for plain text under the private data directory. The
    // name serves both as file name and as the label shown in the menu; the %F stays in the entry
    // for the launcher to fill in.
    void editorEntry(const QString &name, const QString &program)
    {
        TestFiles::write(root.filePath(QStringLiteral("data/applications/%1.desktop").arg(name)),
                         QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nMimeType=text/plain;\nExec=\"%2\" %F\n"
                                        "Icon=accessories-text-editor\n")
                             .arg(name, program)
                             .toUtf8());
    }

    bool waitForMessage(const QString &message)
    {
        return QTest::qWaitFor([&] { return section->shortcutMessage() == message; }, SectionTestWindow::patience);
    }

    // Both directories are declared before the variables below because their paths are used to
    // initialise them; members are constructed in the order of declaration.
    QTemporaryDir root;
    QTemporaryDir tools;
    // The private directory comes first, so the script hides a real xdg-open, while the old
    // entries keep bash and cp within reach.
    ScopedEnvironmentVariable path{"PATH", (tools.path() + QStringLiteral(":") + qgetenv("PATH")).toUtf8()};
    ScopedEnvironmentVariable dataHome{"XDG_DATA_HOME", root.filePath(QStringLiteral("data")).toUtf8()};
    // Points at a folder that these tests do not create, which keeps editors installed on the
    // machine out of the menu.
    ScopedEnvironmentVariable dataDirs{"XDG_DATA_DIRS", root.filePath(QStringLiteral("none")).toUtf8()};
    ScopedEnvironmentVariable log{"FAKE_EDITOR_LOG", root.filePath(QStringLiteral("editor.log")).toUtf8()};
};

TEST_F(ShortcutFileOpeningTest, TheDefaultApplicationGetsTheFileWrittenFirst)
{
    fixture->workspace.addShortcut(shortcut(QStringLiteral("written"), 100));
    QMenu *menu = section->makeOpenWithMenu(section);
    ASSERT_EQ(menu->actions().size(), 1) << "no editor is installed";
    EXPECT_EQ(menu->actions().first()->text(), text("shortcut.open_external.default"));
    menu->actions().first()->trigger();
    const QString application = text("shortcut.open_external.default_app");
    // Shown as soon as the entry is triggered; the final result arrives later and therefore has to
    // be awaited.
    EXPECT_EQ(section->shortcutMessage(), L10n::format(QStringLiteral("shortcut.open_external.opening"), application));
    ASSERT_TRUE(waitForMessage(L10n::format(QStringLiteral("shortcut.open_external.opened"), application)))
        << section->shortcutMessage().toStdString();
    EXPECT_EQ(QString::fromUtf8(TestFiles::read(root.filePath(QStringLiteral("xdg-open.log")))).trimmed(),
              TerminalShortcutStore::filePath());
    // The copy was taken when the script ran. Finding the title in it proves the shortcuts had
    // been written to disk before the application was called.
    EXPECT_TRUE(TestFiles::read(root.filePath(QStringLiteral("seen.json"))).contains("\"written\""));

    // Makes the script exit with 4 on the next call. Any earlier success message must then give
    // way to the failure text.
    ScopedEnvironmentVariable failing{"XDG_OPEN_STATUS", "4"};
    menu->actions().first()->trigger();
    ASSERT_TRUE(waitForMessage(L10n::format(QStringLiteral("shortcut.open_external.failed"), application)));
}

TEST_F(ShortcutFileOpeningTest, AnInstalledEditorIsOfferedAndOneRemovedMeanwhileFails)
{
    // A copy is used because the test deletes this editor later, and the fixture in the source
    // tree must stay.
    const QString gone = root.filePath(QStringLiteral("gone-editor"));
    QFile::copy(fakeEditor(), gone);
    QFile::setPermissions(gone, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    editorEntry(QStringLiteral("Fake Editor"), fakeEditor());
    editorEntry(QStringLiteral("Gone Editor"), gone);
    fixture->workspace.addShortcut(shortcut(QStringLiteral("edited"), 100));
    QMenu *menu = section->makeOpenWithMenu(section);
    QStringList items;
    for (QAction *action : menu->actions())
        items.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    // These positions matter below: 0 is the default application, 1 the separator, 2 the working
    // editor and 3 the one that will be removed.
    EXPECT_EQ(items, (QStringList{text("shortcut.open_external.default"), "-",
                                  L10n::format(QStringLiteral("shortcut.open_external.with"), QStringLiteral("Fake Editor")),
                                  L10n::format(QStringLiteral("shortcut.open_external.with"), QStringLiteral("Gone Editor"))}));

    menu->actions().at(2)->trigger();
    ASSERT_TRUE(waitForMessage(L10n::format(QStringLiteral("shortcut.open_external.opened"), QStringLiteral("Fake Editor"))));
    // The editor creates its log before it writes the path into it: wait for the path itself.
    EXPECT_TRUE(QTest::qWaitFor(
        [this] {
            return TestFiles::read(root.filePath(QStringLiteral("editor.log"))).contains(TerminalShortcutStore::filePath().toUtf8());
        },
        SectionTestWindow::patience));

    // Removed after the menu was built, so its entry is still offered and the failure shows up
    // when it is launched.
    QFile::remove(gone);
    menu->actions().at(3)->trigger();
    ASSERT_TRUE(waitForMessage(L10n::format(QStringLiteral("shortcut.open_external.failed"), QStringLiteral("Gone Editor"))));
}

}  // namespace

namespace {

TEST_F(TerminalShortcutSectionTest, TheWorkspacesNoticesAndPlaybackStopsReachTheMessageLine)
{
    // One more than the list holds: of 25 shortcuts 24 remain, and the workspace raises a notice
    // about it.
    for (int i = 0; i < 25; ++i)
        fixture->workspace.addShortcut(shortcut(QStringLiteral("macro %1").arg(i), 100));
    ASSERT_FALSE(fixture->workspace.shortcutNotice().isEmpty());
    EXPECT_EQ(section->shortcutMessage(), fixture->workspace.shortcutNotice());
    EXPECT_TRUE(section->messageLine()->isVisible());
    EXPECT_EQ(section->rows().size(), 24);

    // Emits the workspace's signal directly, which tests the link to the message line without
    // playing a shortcut. The new text replaces the notice from above.
    emit fixture->workspace.shortcutPlaybackFailed(QStringLiteral("Shortcut stopped: the tab's process has ended."));
    EXPECT_EQ(section->shortcutMessage(), "Shortcut stopped: the tab's process has ended.");
}

}  // namespace
