// Tabs whose shell reports no prompt (dash and tcsh, here and through ssh, and a bash whose
// startup file starts fish in its place): nothing on the screen tells whether the shell waits
// at its prompt or a program reads the input, so the app asks before it types for the user,
// and a "no" types nothing.
#include "HostedTab.h"
#include "ShellTab.h"
#include "SafetyQuestionAnswerer.h"
#include "TerminalSelectionDrag.h"
#include "TestFiles.h"

#include "host/TerminalZModemSupport.h"
#include "platform/L10n.h"
#include "session/TerminalTypingRefusal.h"
#include "ssh/ShellQuoting.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace UnreportedPromptTestCases {

// The title of the question (read once the texts are loaded).
QString question() { return L10n::string(QStringLiteral("typing.unknown_prompt.title")); }

struct Shell {
    const char *label;
    const char *name;
    bool ssh;
    // Sets a prompt that shows the folder.
    const char *folderPrompt;
};

void PrintTo(const Shell &shell, std::ostream *out) { *out << shell.label; }

class UnreportedPrompt : public ::testing::TestWithParam<Shell>, public ShellTab
{
protected:
    void SetUp() override
    {
        const Shell &shell = GetParam();
        QString skipped;
        ASSERT_TRUE(open(QString::fromLatin1(shell.name), shell.ssh,
                         [&](const QString &directory) { return localProgram(QString::fromLatin1(shell.name), directory); },
                         &skipped));
        if (!skipped.isEmpty())
            GTEST_SKIP() << skipped.toStdString();
    }

    // Starts a download of `name` from the shell's folder and waits for its end.
    std::optional<TerminalFileTransferStatus> download(const QString &name)
    {
        tab->controller()->beginZModemDownload(name, QDir(local.path()).filePath(name));
        waitFor([&] {
            const auto status = tab->session->fileTransferStatus();
            return status && !status->isInProgress() && !tab->controller()->zmodem()->isProbePending()
                   && !tab->controller()->zmodem()->isTransferActive();
        });
        return tab->session->fileTransferStatus();
    }

    QTemporaryDir local;
};

// `cat` after a prompt look-alike takes nothing the app types for the user: a local tab sees
// `cat` in front and refuses; through ssh the user is asked, and a "no" types nothing. At the
// prompt the user is asked too, also after a `cd` that changed a prompt showing the folder:
// nothing there is refused for good.
TEST_P(UnreportedPrompt, TypingForTheUserAsksFirstAndANoTypesNothing)
{
    const Shell &shell = GetParam();
    if (!QFile::exists(QStringLiteral("/usr/bin/sz")) || !QFile::exists(QStringLiteral("/usr/bin/rz")))
        GTEST_SKIP() << "lrzsz is not installed";
    SafetyQuestionAnswerer answers;
    const QString sink = QDir(folder()).filePath(QStringLiteral("sink.txt"));
    enter(QStringLiteral("printf '$ '; cat > ") + sink);
    ASSERT_TRUE(waitFor([&] { return QFile::exists(sink); })) << screen();
    // A local tab sees the program in front once it runs (the file is made before it starts).
    if (!shell.ssh)
        ASSERT_TRUE(waitFor([&] { return tab->controller()->isRunningForegroundProgram(); })) << screen();
    const QString declined = localizedDescription(TerminalTypingRefusal::declined);
    const QString running = localizedDescription(TerminalTypingRefusal::commandRunning);
    std::optional<TerminalFileTransferStatus> status = download(QStringLiteral("data.bin"));
    ASSERT_TRUE(status) << screen();
    EXPECT_EQ(answers.count(question()), shell.ssh ? 1 : 0) << screen();
    EXPECT_TRUE(status->displayText().contains(shell.ssh ? declined : running)) << status->displayText().toStdString();
    enter(QStringLiteral("by hand"));
    tab->press(Qt::Key_D, Qt::ControlModifier);
    ASSERT_TRUE(waitFor([&] { return TestFiles::read(sink) == "by hand\n"; })) << TestFiles::read(sink).toStdString();
    ASSERT_TRUE(waitForShownPrompt(*tab)) << screen();

    // At the prompt, after a `cd` that changed it: asked, never refused.
    const QString inner = QDir(folder()).filePath(QStringLiteral("inner"));
    ASSERT_TRUE(QDir().mkpath(inner));
    TestFiles::write(QDir(inner).filePath(QStringLiteral("data.bin")), "remote data");
    enter(QString::fromLatin1(shell.folderPrompt));
    enter(QStringLiteral("cd ") + inner);
    ASSERT_TRUE(waitFor([&] { return tab->view()->visibleText().trimmed().endsWith(inner + QStringLiteral(" $")); }))
        << screen();
    status = download(QStringLiteral("data.bin"));
    EXPECT_EQ(answers.count(question()), shell.ssh ? 2 : 1) << screen();
    EXPECT_TRUE(status->displayText().contains(declined)) << status->displayText().toStdString();
    EXPECT_FALSE(tab->view()->bufferText().contains(QStringLiteral("command -v"))) << screen();
    answers.accept = true;
    status = download(QStringLiteral("data.bin"));
    EXPECT_EQ(*status, TerminalFileTransferStatus::completed(TerminalFileTransferKind::download)) << screen();
    EXPECT_EQ(TestFiles::read(QDir(local.path()).filePath(QStringLiteral("data.bin"))), "remote data");
    EXPECT_EQ(TestFiles::read(sink), "by hand\n");
}

INSTANTIATE_TEST_SUITE_P(
    Shells, UnreportedPrompt,
    ::testing::Values(Shell{"dash", "dash", false, "PS1='$PWD $ '"}, Shell{"tcsh", "tcsh", false, "set prompt='%/ $ '"},
                      Shell{"sshDash", "dash", true, "PS1='$PWD $ '"}, Shell{"sshTcsh", "tcsh", true, "set prompt='%/ $ '"}),
    [](const auto &info) { return std::string(info.param.label); });

// A bash whose startup file starts fish in its place: the tab is not named bash (only a shell
// that reported is named), and a path written in POSIX quoting, which fish reads otherwise, is
// not typed by the Path menu as it stands. A bash that reports is named by its report.
TEST(ShellStartedByAStartupFile, IsNotNamedAfterTheLaunchAndGetsNoPosixQuoting)
{
    if (QStandardPaths::findExecutable(QStringLiteral("fish")).isEmpty())
        GTEST_SKIP() << "fish is not installed";
    QTemporaryDir work;
    const QString touched = QDir(work.path()).filePath(QStringLiteral("PWN"));
    const QString path = QDir(work.path()).filePath(QStringLiteral("'\\'';touch ") + touched + QStringLiteral(";#'"));
    {
        HomeFile bashrc(QStringLiteral(".bashrc"), "exec fish\n");
        HostedTab tab(localShell(QStringLiteral("bash")), QSize(1600, 480));
        ASSERT_TRUE(waitFor([&] { return tab.pty().foregroundProcessName() == QLatin1String("fish"); }));
        ASSERT_TRUE(waitForShownPrompt(tab)) << tab.view()->visibleText().toStdString();
        EXPECT_EQ(tab.session->shellName(), std::nullopt);
        EXPECT_EQ(tab.session->promptShellSyntax(), ShellSyntax::unknown);

        const QString shown = QDir(work.path()).filePath(QStringLiteral("shown.txt"));
        TestFiles::write(shown, path.toUtf8() + '\n');
        tab.type(QStringLiteral("clear; cat ") + shown);
        tab.press(Qt::Key_Return);
        ASSERT_TRUE(waitFor([&] { return tab.view()->visibleText().startsWith(path + QLatin1Char('\n')); }))
            << tab.view()->visibleText().toStdString();
        dragAcrossFirstRow(tab, path);
        std::unique_ptr<QMenu> menu(tab.view()->makeContextMenu());
        QAction *list = findMenuAction(menu.get(), L10n::string(QStringLiteral("terminal.context.type_ls_path")));
        SafetyQuestionAnswerer answers;
        answers.accept = true;
        if (list) {
            // What the user would get from it: the line typed, and run.
            list->trigger();
            tab.press(Qt::Key_Return);
            tab.type(QStringLiteral("echo ran-$status"));
            tab.press(Qt::Key_Return);
            waitFor([&] { return tab.view()->visibleText().contains(QStringLiteral("\nran-")); });
        }
        EXPECT_EQ(list, nullptr);
        EXPECT_NE(findMenuAction(menu.get(), L10n::string(QStringLiteral("terminal.context.path_shell_unknown"))), nullptr);
        EXPECT_FALSE(QFile::exists(touched));
    }
    HostedTab plain(localShell(QStringLiteral("bash")));
    ASSERT_TRUE(waitFor([&] { return plain.session->shellName() == QStringLiteral("bash"); }));
    EXPECT_EQ(plain.session->promptShellSyntax(), ShellSyntax::posixAnsiC);
}

}  // namespace UnreportedPromptTestCases
