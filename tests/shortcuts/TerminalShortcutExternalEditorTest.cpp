/*
 * Checks how text editors are found from desktop entries, how an Exec line becomes an argument
 * list, and how the shortcuts file is handed to an editor. The fixture points the XDG data
 * variables at temporary folders, so a lookup sees the entries that a test writes. The opening
 * tests save a shortcut, open the file with a fake editor script, wait for the callback and then
 * poll the store until the script's new title can be loaded.
 */
#include "platform/TidewellKeychain.h"
#include "shortcuts/TerminalShortcutExternalEditor.h"
#include "shortcuts/TerminalShortcutStore.h"

#include "ScopedEnvironmentVariable.h"
#include "ShortcutTestSupport.h"
#include "TestEnvironment.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTest>

namespace {

QString editorScript() { return TestEnvironment::sourcePath(QStringLiteral("tests/shortcuts/fixtures/fake-editor")); }

// Desktop entries in a user folder and a system folder of their own.
class ExternalEditorTest : public ::testing::Test
{
protected:
    // The fixture's fields are built before SetUp runs, so the folder override and the XDG
    // variables are already in place here.
    void SetUp() override { TidewellKeychain::installInMemoryStore(); }
    void TearDown() override { TidewellKeychain::uninstallInMemoryStore(); }

    // The group header is added here, so body holds just key lines. The file name may contain a
    // subfolder, as in vendor/code.desktop.
    void entry(const QString &folder, const QString &file, const QString &body)
    {
        TestFiles::write(folder + "/applications/" + file, ("[Desktop Entry]\n" + body).toUtf8());
    }
    // The script path is quoted because the source folder may contain spaces. Lines in extra must
    // carry their own line ends.
    QString textEditor(const QString &name, const QString &extra = {})
    {
        return "Type=Application\nName=" + name + "\nMimeType=text/x-c;text/plain;\nExec=\"" + editorScript() + "\" %F\nIcon=accessories-text-editor\n" + extra;
    }

    // The root must stay the first field: the paths and variables below are computed from it, and
    // fields are initialized in the order they are declared.
    QTemporaryDir root;
    QString user = root.filePath("user"), system = root.filePath("system");
    ScopedEnvironmentVariable dataHome{"XDG_DATA_HOME", user.toUtf8()};
    ScopedEnvironmentVariable dataDirs{"XDG_DATA_DIRS", system.toUtf8()};
    ScopedEnvironmentVariable log{"FAKE_EDITOR_LOG", root.filePath("editor.log").toUtf8()};
    ShortcutFolder folder;
};

// Three of the entries survive. The others drop out for one reason each: a terminal program,
// NoDisplay, no text type, a TryExec or Exec program that does not exist, and an entry hidden by
// the user.
TEST_F(ExternalEditorTest, ListsInstalledTextEditorsOfTheDesktopByName)
{
    entry(system, "zed.desktop", textEditor("Zed"));
    entry(system, "vendor/code.desktop", textEditor("Visual Studio Code"));
    entry(system, "bbedit.desktop", textEditor("bbedit"));
    entry(system, "vim.desktop", textEditor("Vim", "Terminal=true\n"));
    entry(system, "hidden.desktop", textEditor("Hidden", "NoDisplay=true\n"));
    entry(system, "viewer.desktop", "Type=Application\nName=Viewer\nMimeType=image/png;\nExec=" + editorScript() + "\n");
    entry(system, "gone.desktop", textEditor("Gone", "TryExec=/nonexistent/editor\n"));
    entry(system, "missing.desktop", "Type=Application\nName=Missing\nMimeType=text/plain;\nExec=/nonexistent/editor %f\n");
    entry(system, "removed.desktop", textEditor("Removed"));
    // The user folder wins over the system folders for the same file name, so Hidden=true here
    // removes the system entry too.
    entry(user, "removed.desktop", textEditor("Removed", "Hidden=true\n"));

    QStringList names;
    for (const TerminalShortcutExternalEditor &editor : TerminalShortcutExternalEditor::installedEditors())
        names.append(editor.name);
    // The order ignores case: a plain byte comparison would put "bbedit" last, since lowercase
    // letters come after uppercase ones.
    EXPECT_EQ(names, (QStringList{"bbedit", "Visual Studio Code", "Zed"}));
    const auto editors = TerminalShortcutExternalEditor::installedEditors();
    // A subfolder becomes part of the ID, with the slash turned into a dash.
    EXPECT_EQ(editors.at(1).desktopEntryID, "vendor-code.desktop");
    EXPECT_EQ(editors.at(1).systemImage, "accessories-text-editor");
}

TEST_F(ExternalEditorTest, FillsTheFieldCodesOfTheExecLine)
{
    // %U gives an encoded file URL, while %f and %F give the plain path as one argument despite
    // its space. %i expands to two arguments, %c to the name and %k to the entry's path. %d is
    // dropped and %% becomes one percent sign. The "edit %i %c %k" line has no file code, so the
    // path is appended at its end.
    const std::pair<QString, QStringList> cases[] = {
        {"gedit %U", {"gedit", "file:///tmp/a%20b.json"}},
        {"kate -b %f", {"kate", "-b", "/tmp/a b.json"}},
        {"\"/opt/My Editor/run\" --new-window %F", {"/opt/My Editor/run", "--new-window", "/tmp/a b.json"}},
        {"edit %i %c %k", {"edit", "--icon", "icon", "Ed", "/apps/ed.desktop", "/tmp/a b.json"}},
        {"edit --rate=100%% %d %f", {"edit", "--rate=100%", "/tmp/a b.json"}},
        {"edit \"quoted \\\"arg\\\"\" %f", {"edit", "quoted \"arg\"", "/tmp/a b.json"}},
    };
    for (const auto &[exec, expected] : cases) {
        const TerminalShortcutExternalEditor editor{"Ed", "ed.desktop", "/apps/ed.desktop", exec, "icon"};
        EXPECT_EQ(editor.commandLine("/tmp/a b.json"), expected) << exec.toStdString();
    }
    // An unclosed quote gives no command line at all, not the arguments read so far.
    const TerminalShortcutExternalEditor broken{"Ed", "ed.desktop", "/apps/ed.desktop", "edit \"unclosed %f", {}};
    EXPECT_FALSE(broken.commandLine("/tmp/x"));
}

// The file goes out to an editor, the editor changes it, and the change is what loads.
TEST_F(ExternalEditorTest, AnEditorOpensTheFileAndItsChangeIsRead)
{
    ASSERT_TRUE(TerminalShortcutStore::save({plainShortcut("before", QDateTime::currentDateTimeUtc())}));
    // The script is a separate process that reads the new title from its environment, so the
    // variable has to be set before the editor is opened.
    ScopedEnvironmentVariable title("FAKE_EDITOR_TITLE", "changed in the editor");
    entry(system, "fake.desktop", textEditor("Fake Editor"));
    const auto editors = TerminalShortcutExternalEditor::installedEditors();
    ASSERT_EQ(editors.size(), 1);

    QObject context;
    std::optional<bool> opened;
    TerminalShortcutExternalEditor::open(TerminalShortcutStore::filePath(), editors.first(), &context,
                                         [&](bool result) { opened = result; });
    // The callback runs from the event loop after open() has returned, so whatever it captures by
    // reference has to outlive the call.
    EXPECT_FALSE(opened) << "reported later, not during the call";
    // qWaitFor keeps the event loop running, which lets the callback arrive. The 60000 ms are an
    // upper bound, and the wait ends as soon as the condition holds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened.has_value(); }, 60000));
    EXPECT_TRUE(*opened);
    // A successful open does not prove that the script has already rewritten the file, so the
    // change is polled for separately.
    ASSERT_TRUE(QTest::qWaitFor([&] { return TerminalShortcutStore::load().shortcuts.value(0).title == "changed in the editor"; }, 60000));
    EXPECT_EQ(TestFiles::read(root.filePath("editor.log")).trimmed(), TerminalShortcutStore::filePath().toUtf8());

    // An editor that is gone since the menu was drawn opens nothing.
    TerminalShortcutExternalEditor vanished = editors.first();
    vanished.exec = "/nonexistent/editor %f";
    // Without the reset the next wait would end at once on the earlier result.
    opened.reset();
    TerminalShortcutExternalEditor::open(TerminalShortcutStore::filePath(), vanished, &context, [&](bool result) { opened = result; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened.has_value(); }, 60000));
    EXPECT_FALSE(*opened);
}

TEST_F(ExternalEditorTest, TheDefaultApplicationIsWhatXdgOpenChooses)
{
    ASSERT_TRUE(TerminalShortcutStore::save({plainShortcut("before", QDateTime::currentDateTimeUtc())}));
    ScopedEnvironmentVariable title("FAKE_EDITOR_TITLE", "changed by the default application");
    // User defaults are read from mimeapps.list under this folder, so the choice does not depend
    // on the settings of whoever runs the test.
    ScopedEnvironmentVariable configHome("XDG_CONFIG_HOME", root.filePath("config").toUtf8());
    // xdg-open asks the desktop only when a display is named; the fake editor needs none.
    ScopedEnvironmentVariable display("DISPLAY", ":0");
    // xdg-mime reads Exec lines without quotes.
    entry(system, "fake.desktop", "Type=Application\nName=Fake\nMimeType=text/plain;\nExec=" + editorScript() + " %F\n");
    // Both types name the fake editor, because a JSON file may be detected as either of them.
    TestFiles::write(root.filePath("config/mimeapps.list"),
                     "[Default Applications]\napplication/json=fake.desktop\ntext/plain=fake.desktop\n");

    QObject context;
    std::optional<bool> opened;
    // Passing no editor selects the default application.
    TerminalShortcutExternalEditor::open(TerminalShortcutStore::filePath(), std::nullopt, &context,
                                         [&](bool result) { opened = result; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened.has_value(); }, 60000));
    EXPECT_TRUE(*opened);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return TerminalShortcutStore::load().shortcuts.value(0).title == "changed by the default application"; }, 60000));

    opened.reset();
    // A file that does not exist is reported as false through the same callback.
    TerminalShortcutExternalEditor::open(root.filePath("no-such-file.json"), std::nullopt, &context,
                                         [&](bool result) { opened = result; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened.has_value(); }, 60000));
    EXPECT_FALSE(*opened);
}

}  // namespace
