// The sidebar's file-transfer section over tabs with a recording host: the controls follow the
// selected tab's published transfer status, and the prompts, answered with key and mouse
// events, hand their answers to the workspace.
#include "SessionTestDoubles.h"

#include "platform/L10n.h"
#include "platform/UserDefaults.h"
#include "preferences/TerminalProfileStore.h"
#include "session/TerminalWorkspace.h"
#include "sidebar/views/FileTransferControls.h"
#include "sidebar/views/FileTransferRemotePathAlert.h"
#include "sidebar/views/FileTransferSection.h"
#include "sidebar/SidebarAlertTone.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <map>

namespace FileTransferSectionTestCases {

// Limit in milliseconds for the condition waits below. QTest::qWaitFor returns as soon as its
// condition holds, so the full 15 seconds pass only when an expectation is not met.
constexpr int patience = 15000;

using Kind = TerminalFileTransferKind;
using Status = TerminalFileTransferStatus;
using Progress = TerminalFileTransferProgress;

using L10n::text;

// Joins a workspace, whose tabs get a FakeHost from the factory below, to a section shown in a
// window. Tests push a status into a session and read the widgets, or click the widgets and read
// what arrived in the tab's entry of `hosts`. Member order matters: each member is built after the
// ones it uses, and `window` is destroyed first, taking the section with it while the workspace
// the section refers to still exists.
class FileTransferSectionTest : public ::testing::Test
{
protected:
    // The window has to be on screen, because isVisible() is true for a child only when its
    // ancestors are shown too. The wait at the end lets the expanding animation finish before a
    // test clicks at widget positions. A failed assertion here keeps the test body from running.
    void SetUp() override
    {
        window.resize(320, 700);
        auto *column = new QVBoxLayout(&window);
        section = new FileTransferSection(workspace, TerminalVisualSkin::midnight);
        column->addWidget(section);
        column->addStretch(1);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        section->setExpanded(true);
        ASSERT_TRUE(QTest::qWaitFor([this] { return !section->isAnimating(); }, patience));
    }

    // Opens a tab and marks its host as running. Tests rely on the new tab also becoming the
    // selected one, since controls() then belongs to it.
    TerminalSession *openTab()
    {
        TerminalSession *tab = workspace.newTab();
        // The host is made on first use.
        tab->controller();
        // operator[] adds a null entry when no host was registered for the tab, so the pointer is
        // checked before use.
        if (FakeHost *host = hosts[tab])
            host->running = true;
        return tab;
    }
    // Null while no tab is open, so callers that may run in that state must check it.
    FileTransferControls *controls() const { return section->controls(); }

    // The prompt the controls opened, once it shows.
    template <typename Prompt>
    Prompt *waitForPrompt()
    {
        Prompt *prompt = nullptr;
        const bool shown = QTest::qWaitFor(
            [&] {
                // Looked up afresh at each poll. The cast gives null for a prompt of another type,
                // so a wait for the remote path alert passes over a file panel that is still open.
                prompt = controls() ? qobject_cast<Prompt *>(controls()->openPrompt()) : nullptr;
                return prompt && prompt->isVisible();
            },
            patience);
        // After a timeout `prompt` may still point to a prompt that exists but never became
        // visible, so null is returned instead.
        return shown ? prompt : nullptr;
    }

    // Types into a file panel's name field and confirms with Return.
    static void answerFilePanel(QFileDialog *panel, const QString &text)
    {
        auto *name = panel->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        // A fatal assertion leaves only this helper; the calling test carries on and fails at a
        // later check.
        ASSERT_NE(name, nullptr);
        // Set whole: the panel completes names while they are typed a key at a time.
        name->setText(text);
        QTest::keyClick(name, Qt::Key_Return);
    }

    QTemporaryDir folder;
    UserDefaults defaults{folder.filePath(QStringLiteral("defaults.json"))};
    TerminalProfileStore profiles{defaults};
    // Filled by the workspace's factory and therefore declared before it. The pointers do not own
    // the hosts, and closing a tab does not remove its entry.
    std::map<TerminalSession *, FakeHost *> hosts;
    // The raw pointer is noted before ownership of the host passes to the caller through the
    // returned unique_ptr.
    TerminalWorkspace workspace{[this](TerminalSession &session) {
                                    auto host = std::make_unique<FakeHost>(session);
                                    hosts[&session] = host.get();
                                    return host;
                                },
                                nullptr, &profiles, false};
    QWidget window;
    // Owned by `window`, which becomes its parent when the layout takes it in.
    FileTransferSection *section = nullptr;
};

// The assertion inside the closing loop also ends it: a tab that refused to close would otherwise
// keep the loop running forever.
TEST_F(FileTransferSectionTest, WithoutATabOnlySaysSo)
{
    // The workspace opens its first tab at once: all are closed.
    while (!workspace.tabs().isEmpty())
        ASSERT_TRUE(workspace.closeTab(workspace.tabs().first(), true));
    EXPECT_TRUE(section->noTabNote()->isVisible());
    EXPECT_EQ(section->noTabNote()->text(), text("file_transfer.no_tab"));
    EXPECT_EQ(controls(), nullptr);
    openTab();
    ASSERT_NE(controls(), nullptr);
    EXPECT_FALSE(section->noTabNote()->isVisible());
}

TEST_F(FileTransferSectionTest, FollowsTheSelectedTabsStatus)
{
    TerminalSession *first = openTab();
    ASSERT_NE(controls(), nullptr);
    EXPECT_TRUE(controls()->uploadButton()->isEnabled());
    EXPECT_TRUE(controls()->downloadButton()->isEnabled());
    EXPECT_FALSE(controls()->cancelButton()->isVisible());
    EXPECT_FALSE(controls()->statusLine()->isVisible());

    // The checks after each status change do not wait, so the controls must have updated by the
    // time this call returns.
    first->setFileTransferStatus(Status::checking(Kind::download));
    EXPECT_FALSE(controls()->uploadButton()->isEnabled());
    EXPECT_FALSE(controls()->downloadButton()->isEnabled());
    EXPECT_TRUE(controls()->cancelButton()->isVisible());
    EXPECT_EQ(controls()->statusLine()->text(), text("file_transfer.download.checking"));
    // No figure yet: a busy bar and no detail.
    EXPECT_TRUE(controls()->progressBar()->isVisible());
    EXPECT_EQ(controls()->progressBar()->maximum(), 0);
    EXPECT_FALSE(controls()->detailLine()->isVisible());

    first->setFileTransferStatus(
        Status::transferring(Kind::download, Progress(0.456, QStringLiteral("big file.bin"), QStringLiteral("x"))));
    EXPECT_EQ(controls()->statusLine()->text(), text("file_transfer.download.running"));
    // Tells a bar with a real range from the busy one, whose maximum is 0.
    EXPECT_GT(controls()->progressBar()->maximum(), 0);
    // Integer arithmetic cuts off the remainder: a maximum of 1000 would expect 456, a maximum of
    // 100 would expect 45. The detail text rounds instead and says 46.
    EXPECT_EQ(controls()->progressBar()->value(), controls()->progressBar()->maximum() * 456 / 1000);
    EXPECT_EQ(controls()->detailLine()->text(),
              L10n::format(QStringLiteral("file_transfer.progress.with_percent"), "big file.bin", 46));

    // The cancel button reaches the tab's host.
    QTest::mouseClick(controls()->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(hosts[first]->transferCancels, 1);

    first->setFileTransferStatus(Status::failed(Kind::download, QStringLiteral("The remote sz command was not found.")));
    EXPECT_TRUE(controls()->uploadButton()->isEnabled());
    EXPECT_FALSE(controls()->cancelButton()->isVisible());
    EXPECT_FALSE(controls()->progressBar()->isVisible());
    EXPECT_FALSE(controls()->detailLine()->isVisible());
    EXPECT_EQ(controls()->statusLine()->text(), QStringLiteral("The remote sz command was not found."));
    EXPECT_EQ(controls()->statusLine()->palette().color(QPalette::WindowText),
              SidebarAlertTones::color(SidebarAlertTone::error));

    // Another tab: its own (absent) status.
    TerminalSession *second = openTab();
    ASSERT_EQ(controls()->tab(), second);
    EXPECT_FALSE(controls()->statusLine()->isVisible());
    // The status belongs to the session, so the first tab's failure is shown again after the
    // selection has been elsewhere.
    workspace.setSelectedID(first->id());
    ASSERT_EQ(controls()->tab(), first);
    EXPECT_EQ(controls()->statusLine()->text(), QStringLiteral("The remote sz command was not found."));
}

TEST(FileTransferControlsDetail, ShowsTheFileWithItsRoundedPercentage)
{
    // The percentage rounds to the nearest whole number, and an exact half goes up: 0.125 is 12.5
    // percent and reads 13. Without a fraction the file name stands alone, even if a detail is
    // present. Without a name the detail is shown with no percentage added, and with neither the
    // text is empty.
    const struct {
        Progress progress;
        QString text;
    } cases[] = {
        {Progress(0.456, QStringLiteral("a.bin"), {}), L10n::format(QStringLiteral("file_transfer.progress.with_percent"), "a.bin", 46)},
        {Progress(0.454, QStringLiteral("a.bin"), {}), L10n::format(QStringLiteral("file_transfer.progress.with_percent"), "a.bin", 45)},
        {Progress(0.125, QStringLiteral("a.bin"), {}), L10n::format(QStringLiteral("file_transfer.progress.with_percent"), "a.bin", 13)},
        {Progress(std::nullopt, QStringLiteral("a.bin"), QStringLiteral("detail")), QStringLiteral("a.bin")},
        {Progress(0.5, std::nullopt, QStringLiteral("Bytes Sent: 5/10")), QStringLiteral("Bytes Sent: 5/10")},
        {Progress(0.5, std::nullopt, std::nullopt), QString()},
    };
    for (const auto &row : cases)
        EXPECT_EQ(FileTransferControls::detailText(row.progress), row.text) << row.text.toStdString();
}

TEST_F(FileTransferSectionTest, TheUploadPanelHandsEveryChosenFileOn)
{
    TerminalSession *tab = openTab();
    const QString first = folder.filePath(QStringLiteral("one file.txt"));
    const QString second = folder.filePath(QStringLiteral("two.txt"));
    // The files must exist, because a panel in ExistingFiles mode does not accept names it cannot
    // find.
    for (const QString &path : {first, second}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // Dismissed: nothing starts.
    QTest::mouseClick(controls()->uploadButton(), Qt::LeftButton);
    QFileDialog *panel = waitForPrompt<QFileDialog>();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->windowTitle(), text("file_transfer.upload.panel_title"));
    EXPECT_EQ(panel->fileMode(), QFileDialog::ExistingFiles);
    QTest::keyClick(panel, Qt::Key_Escape);
    // Waiting for the prompt to go gives a wrongly started upload time to show up, and leaves the
    // controls free for the next click.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controls()->openPrompt(); }, patience));
    EXPECT_TRUE(hosts[tab]->uploads.isEmpty());

    QTest::mouseClick(controls()->uploadButton(), Qt::LeftButton);
    panel = waitForPrompt<QFileDialog>();
    ASSERT_NE(panel, nullptr);
    panel->setDirectory(folder.path());
    // QFileDialog reads several names from one field when each is quoted, which also keeps the
    // space in the first name. They are resolved against the directory set just before.
    answerFilePanel(panel, QStringLiteral("\"one file.txt\" \"two.txt\""));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !hosts[tab]->uploads.isEmpty(); }, patience));
    // The outer list has one entry per request and the inner one its files: both files must arrive
    // in a single upload, in the order typed.
    EXPECT_EQ(hosts[tab]->uploads, (QList<QStringList>{{first, second}}));
}

TEST_F(FileTransferSectionTest, TheDownloadAsksWhereThenWhat)
{
    TerminalSession *tab = openTab();
    const QString destination = folder.filePath(QStringLiteral("saved.bin"));

    // The save panel proposes the default name; cancelling it asks nothing more.
    QTest::mouseClick(controls()->downloadButton(), Qt::LeftButton);
    QFileDialog *panel = waitForPrompt<QFileDialog>();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->windowTitle(), text("file_transfer.download.save_title"));
    EXPECT_EQ(panel->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(panel->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->text(),
              text("file_transfer.download.default_filename"));
    QTest::keyClick(panel, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controls()->openPrompt(); }, patience));

    // The host's list of downloads is not cleared between rows, so the rows that start nothing
    // must come before the one that does. Blank input counts as no path even when confirmed, and
    // Escape discards a usable one. In the last row the outer spaces are trimmed, while the inner
    // space and the tilde are passed on unchanged.
    const struct {
        QString typed;
        bool save;
        std::optional<QString> remotePath;
    } answers[] = {
        {QStringLiteral("   "), true, std::nullopt},
        {QStringLiteral("logs/app.log"), false, std::nullopt},
        {QStringLiteral("  ~/dir/report final.txt "), true, QStringLiteral("~/dir/report final.txt")},
    };
    for (const auto &answer : answers) {
        QTest::mouseClick(controls()->downloadButton(), Qt::LeftButton);
        panel = waitForPrompt<QFileDialog>();
        ASSERT_NE(panel, nullptr);
        // The test creates no file under this name, so the save panel has no reason to ask about
        // overwriting before it closes.
        answerFilePanel(panel, destination);
        auto *alert = waitForPrompt<FileTransferRemotePathAlert>();
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->pathField()->placeholderText(), text("file_transfer.download.placeholder"));
        EXPECT_EQ(alert->pathField()->size(), QSize(360, 24));
        alert->pathField()->setFocus();
        QTest::keyClicks(alert->pathField(), answer.typed);
        QTest::keyClick(alert->pathField(), answer.save ? Qt::Key_Return : Qt::Key_Escape);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !controls()->openPrompt(); }, patience));
        if (answer.remotePath)
            EXPECT_EQ(hosts[tab]->downloads, (QList<QStringList>{{*answer.remotePath, destination}}));
        else
            EXPECT_TRUE(hosts[tab]->downloads.isEmpty()) << answer.typed.toStdString();
    }
}

// A tab whose process has ended starts nothing, though the prompts still run.
TEST_F(FileTransferSectionTest, AnEndedTabStartsNothing)
{
    // openTab() marks the host as running and only the session's state is changed afterwards, so
    // it is that state which must stop the transfers. The workspace is called directly, without
    // going through the prompts.
    TerminalSession *tab = openTab();
    tab->setState(TerminalSession::State::exitedWith(0));
    workspace.uploadFiles({QStringLiteral("/etc/hostname")});
    workspace.downloadFile(QStringLiteral("x"), folder.filePath(QStringLiteral("x")));
    EXPECT_TRUE(hosts[tab]->uploads.isEmpty());
    EXPECT_TRUE(hosts[tab]->downloads.isEmpty());
    // Cancel goes through whatever the state.
    workspace.cancelFileTransfer();
    EXPECT_EQ(hosts[tab]->transferCancels, 1);
}

}  // namespace FileTransferSectionTestCases
