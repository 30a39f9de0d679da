// Hostile folder and file names through every line the application types into a shell for the
// user, in bash, zsh and fish tabs and in a login shell reached through ssh, on real pseudo-terminals:
// no byte of a name runs a command of its own, and each typed line does what it was meant to.
#include "HostedTab.h"
#include "LoopbackSSHServer.h"
#include "SafetyQuestionAnswerer.h"
#include "TerminalSelectionDrag.h"
#include "TestFiles.h"

#include "host/TerminalZModemSupport.h"
#include "platform/L10n.h"
#include "ssh/ShellQuoting.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMenu>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <unistd.h>

namespace TypedForTheUserTestCases {

const QString marker = QStringLiteral("PWNED");

// Each would run `touch PWNED` if one of its bytes ended the quoting in one shell or another:
// fish reads \' and \\ inside single quotes as escapes, a backslash may stand before the
// closing quote, command substitutions, and sudo's login shell expands "$name".
const QStringList hostileNames{
    QStringLiteral("x\\';touch PWNED;#"),
    QStringLiteral("q'\\'';touch PWNED;'"),
    QStringLiteral("$(touch PWNED)"),
    QStringLiteral("`touch PWNED`"),
    QStringLiteral("b\\"),
    QStringLiteral("d$IFS;touch PWNED;#\\\\"),
    QStringLiteral("e\"; touch PWNED; \""),
};

class TypedForTheUser : public ::testing::TestWithParam<const char *>
{
protected:
    void SetUp() override
    {
        shell = QString::fromLatin1(GetParam());
        ASSERT_FALSE(QStandardPaths::findExecutable(shell).isEmpty()) << GetParam();
        ASSERT_TRUE(work.isValid());
        for (const QString &name : hostileNames)
            ASSERT_TRUE(QDir(work.path()).mkdir(name)) << name.toStdString();
        ASSERT_FALSE(QFile::exists(QDir::home().filePath(marker)));
        ASSERT_FALSE(QFile::exists(QStringLiteral("/root/") + marker));
        if (shell == QLatin1String("ssh")) {
            // The login shell of the user running the tests, with the integration ssh starts.
            ASSERT_TRUE(QFile::exists(QStringLiteral("/usr/sbin/sshd")));
            const quint16 port = servers.start();
            ASSERT_NE(port, 0) << servers.problem().toStdString();
            tab = std::make_unique<HostedTab>(TerminalLaunchConfiguration::ssh(servers.profile(port)), QSize(1000, 480));
            ASSERT_TRUE(waitFor([&] { return tab->prompts() > 0 && !tab->controller()->isTypingStartupText(); }))
                << screen();
        } else {
            tab = std::make_unique<HostedTab>(localShell(shell), QSize(1000, 480));
            ASSERT_TRUE(tab->waitForPrompt()) << screen();
        }
        ASSERT_TRUE(typeLine(QStringLiteral("cd ") + work.path()));
        ASSERT_TRUE(waitFor([&] { return tab->session->currentDirectory() == work.path(); })) << screen();
    }

    void TearDown() override
    {
        // A name that ran a command left the marker in the folder the shell was in: one of the
        // work folders, or the home of the login shell that sudo started.
        QDirIterator found(work.path(), {marker}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        EXPECT_FALSE(found.hasNext()) << found.next().toStdString();
        EXPECT_FALSE(QFile::exists(QDir::home().filePath(marker)));
        EXPECT_FALSE(QFile::exists(QStringLiteral("/root/") + marker));
        QFile::remove(QStringLiteral("/root/") + marker);
    }

    std::string screen() const { return tab ? tab->view()->bufferText().right(3000).toStdString() : std::string(); }

    // Types the line and Return as the user would, and waits for the shell's next prompt
    // report.
    bool typeLine(const QString &line)
    {
        const int before = tab->prompts();
        tab->type(line);
        tab->press(Qt::Key_Return);
        return waitFor([&] { return tab->prompts() > before; });
    }

    QString landed() const { return QDir(work.path()).filePath(QStringLiteral("landed")); }

    // The folder `pwd` wrote into the landing file, once it is there; the file is removed.
    QString takeLanding()
    {
        QString text;
        waitFor([&] {
            QFile file(landed());
            if (!file.open(QIODevice::ReadOnly))
                return false;
            text = QString::fromUtf8(file.readAll());
            return text.endsWith(QLatin1Char('\n'));
        });
        QFile::remove(landed());
        return text.chopped(text.isEmpty() ? 0 : 1);
    }

    // Shows the text alone on the first row of a cleared screen and selects it with a drag.
    void select(const QString &text)
    {
        const QString shown = QDir(work.path()).filePath(QStringLiteral("shown.txt"));
        TestFiles::write(shown, text.toUtf8() + '\n');
        ASSERT_TRUE(typeLine(QStringLiteral("clear; cat ") + shown)) << screen();
        ASSERT_TRUE(waitFor([&] { return tab->view()->visibleText().startsWith(text + QLatin1Char('\n')); })) << screen();
        dragAcrossFirstRow(*tab, text);
    }

    // Makes the shell's reports name another user, as a shell of that user's would.
    void reportAnotherUser()
    {
        if (shell == QLatin1String("fish"))
            ASSERT_TRUE(typeLine(QStringLiteral(
                "set -g _tidewell_context_tail (string replace -r '^,[^,]*' ,616c696365 -- $_tidewell_context_tail)")));
        else
            ASSERT_TRUE(typeLine(QStringLiteral("_tidewell_context_tail=\",616c696365,${_tidewell_context_tail#,*,}\"")));
        ASSERT_TRUE(waitFor([&] { return tab->session->executionContext().user == QStringLiteral("alice"); })) << screen();
    }

    QString shell;
    QTemporaryDir work;
    LoopbackSSHServers servers;
    std::unique_ptr<HostedTab> tab;
};

// A learned command run "where it was learned": the tab changes into the remembered folder,
// then runs the command there.
TEST_P(TypedForTheUser, ALearnedCommandRunsInItsHostileFolder)
{
    for (const QString &name : hostileNames) {
        const QString folder = QDir(work.path()).filePath(name);
        TerminalExecutionContext context = tab->session->executionContext();
        context.workingDirectory = folder;
        ASSERT_TRUE(tab->session->runCommandInContext(QStringLiteral("pwd > ") + landed(), context));
        EXPECT_EQ(takeLanding(), folder) << screen();
    }
}

// A learned command of another user is typed inside one `sudo -iu … sh -lc '…'` line; sudo
// hands its command to the target's login shell, which expands "$name" on its own.
TEST_P(TypedForTheUser, AUserSwitchLineRunsInItsHostileFolder)
{
    if (geteuid() != 0 || QStandardPaths::findExecutable(QStringLiteral("sudo")).isEmpty())
        GTEST_SKIP() << "sudo switches to root without a password only for root";
    reportAnotherUser();
    // Each sudo looks the host up, which takes seconds where name service is slow: the names
    // that end quotes and the one sudo's login shell would expand.
    for (const QString &name : {hostileNames.at(0), hostileNames.at(5)}) {
        const QString folder = QDir(work.path()).filePath(name);
        TerminalExecutionContext context = tab->session->executionContext();
        context.workingDirectory = folder;
        context.user = QStringLiteral("root");
        const int before = tab->prompts();
        ASSERT_TRUE(tab->session->runCommandInContext(QStringLiteral("pwd > ") + landed(), context));
        EXPECT_EQ(takeLanding(), folder) << screen();
        // The landing is written before sudo ends; a line typed while it still relays the
        // terminal would be its input. The next line waits for the prompt, as a user's would.
        ASSERT_TRUE(waitFor([&] { return tab->prompts() > before; })) << screen();
    }
}

// A path on the screen, selected, typed after a `cd` the user wrote ("Type Shell-Escaped
// Selection") and typed by the path submenu's "cd" item.
TEST_P(TypedForTheUser, TheMenusPathActionsTypeTheHostileFolder)
{
    const QString typeCd = L10n::string(QStringLiteral("terminal.context.type_cd_path"));
    for (const QString &name : hostileNames) {
        const QString folder = QDir(work.path()).filePath(name);
        select(folder);
        tab->type(QStringLiteral("cd"));
        tab->view()->typeShellEscapedSelection();
        ASSERT_TRUE(typeLine(QString())) << screen();
        ASSERT_TRUE(typeLine(QStringLiteral("pwd > ") + landed()));
        EXPECT_EQ(takeLanding(), folder) << screen();

        ASSERT_TRUE(typeLine(QStringLiteral("cd ") + work.path()));
        select(folder);
        std::unique_ptr<QMenu> menu(tab->view()->makeContextMenu());
        QAction *item = findMenuAction(menu.get(), typeCd);
        ASSERT_NE(item, nullptr) << name.toStdString();
        item->trigger();
        ASSERT_TRUE(typeLine(QString())) << screen();
        ASSERT_TRUE(typeLine(QStringLiteral("pwd > ") + landed()));
        EXPECT_EQ(takeLanding(), folder) << screen();
    }
}

// The download probe names the remote file: a file of each hostile name arrives whole.
TEST_P(TypedForTheUser, TheDownloadProbeFetchesTheHostileFile)
{
    if (!QFile::exists(QStringLiteral("/usr/bin/sz")) || !QFile::exists(QStringLiteral("/usr/bin/rz")))
        GTEST_SKIP() << "lrzsz is not installed";
    QTemporaryDir local;
    int index = 0;
    for (const QString &name : hostileNames) {
        const QString file = QDir(work.path()).filePath(name + QStringLiteral(".txt"));
        QFile remote(file);
        ASSERT_TRUE(remote.open(QIODevice::WriteOnly));
        remote.write(name.toUtf8());
        remote.close();
        const QString destination = QDir(local.path()).filePath(QString::number(++index));
        const int before = tab->prompts();
        tab->controller()->beginZModemDownload(file, destination);
        ASSERT_TRUE(waitFor([&] {
            const auto status = tab->session->fileTransferStatus();
            return status && !status->isInProgress() && !tab->controller()->zmodem()->isTransferActive();
        }));
        EXPECT_EQ(*tab->session->fileTransferStatus(), TerminalFileTransferStatus::completed(TerminalFileTransferKind::download))
            << name.toStdString() << "\n" << screen();
        QFile received(destination);
        ASSERT_TRUE(received.open(QIODevice::ReadOnly)) << name.toStdString();
        EXPECT_EQ(received.readAll(), name.toUtf8());
        ASSERT_TRUE(waitFor([&] { return tab->prompts() > before; })) << screen();
    }
}

INSTANTIATE_TEST_SUITE_P(Shells, TypedForTheUser, ::testing::Values("bash", "zsh", "fish", "ssh"),
                         [](const auto &info) { return std::string(info.param); });

// Tabs of shells that report nothing (tcsh, rc, elvish): the app cannot name them, and some
// read a quote inside single quotes as a quote (rc, elvish) or recall history at a "!" there
// (tcsh). Folders are shown on the screen, one as `ls` shows a name holding quotes, and chosen
// with the Path submenu's "cd" item, which asks first: nothing reported a prompt there.
class TypedIntoOtherShells : public ::testing::TestWithParam<const char *>
{
protected:
    void SetUp() override
    {
        const QString program = QStandardPaths::findExecutable(QString::fromLatin1(GetParam()));
        ASSERT_FALSE(program.isEmpty()) << GetParam();
        ASSERT_TRUE(work.isValid());
        TerminalProfile profile;
        profile.shell = ProfileShellKind::custom;
        profile.customShellPath = program;
        tab = std::make_unique<HostedTab>(TerminalLaunchConfiguration::localShell(work.path(), profile), QSize(1000, 480));
        // The user types once the shell shows its prompt.
        ASSERT_TRUE(waitFor([&] { return !tab->view()->visibleText().trimmed().isEmpty(); })) << screen();
        ASSERT_EQ(landingOf(QString()), work.path()) << screen();
    }

    void TearDown() override
    {
        QDirIterator found(work.path(), {QStringLiteral("PWN*")}, QDir::Files, QDirIterator::Subdirectories);
        EXPECT_FALSE(found.hasNext()) << found.next().toStdString();
        EXPECT_FALSE(QFile::exists(QDir::home().filePath(QStringLiteral("PWN1"))));
    }

    std::string screen() const { return tab ? tab->view()->bufferText().right(3000).toStdString() : std::string(); }

    // `typed`, then `pwd` into the landing file, on the line after what is on it already: the
    // folder the shell is in once that line ran.
    QString landingOf(const QString &typed)
    {
        const QString landed = QDir(work.path()).filePath(QStringLiteral("landed"));
        tab->type(typed + QStringLiteral("pwd > ") + landed);
        tab->press(Qt::Key_Return);
        QString text;
        waitFor([&] {
            QFile file(landed);
            text = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
            return text.endsWith(QLatin1Char('\n'));
        });
        QFile::remove(landed);
        return text.chopped(text.isEmpty() ? 0 : 1);
    }

    // Shows the text alone on the first row of a cleared screen and selects it with a drag.
    void select(const QString &text)
    {
        const QString shown = QDir(work.path()).filePath(QStringLiteral("shown.txt"));
        TestFiles::write(shown, text.toUtf8() + '\n');
        tab->type(QStringLiteral("clear; cat ") + shown);
        tab->press(Qt::Key_Return);
        ASSERT_TRUE(waitFor([&] { return tab->view()->visibleText().startsWith(text + QLatin1Char('\n')); })) << screen();
        dragAcrossFirstRow(*tab, text);
    }

    QTemporaryDir work;
    std::unique_ptr<HostedTab> tab;
};

TEST_P(TypedIntoOtherShells, TheMenusCdGoesToTheShownFolderOrSaysWhyNot)
{
    const QString typeCd = L10n::string(QStringLiteral("terminal.context.type_cd_path"));
    const QString refusal = L10n::string(QStringLiteral("terminal.context.path_shell_unknown"));
    const QString question = L10n::string(QStringLiteral("typing.unknown_prompt.title"));
    SafetyQuestionAnswerer answers;
    answers.accept = true;
    const struct {
        const char *folder;
        bool quoted;  // shown as `ls` shows it, in quotes
        bool plain;   // every shell reads it alike, unquoted
    } rows[] = {
        {"plain-1.0_x+y,z:w@h%p=q", false, true},
        {"';touch PWN1;'", true, false},
        {"x!#:p", false, false},
        {"(touch PWN11)", false, false},
    };
    for (const auto &row : rows) {
        const QString folder = QDir(work.path()).filePath(QString::fromUtf8(row.folder));
        ASSERT_TRUE(QDir().mkpath(folder));
        select(row.quoted ? singleQuotedShellWord(folder) : folder);
        std::unique_ptr<QMenu> menu(tab->view()->makeContextMenu());
        QAction *item = findMenuAction(menu.get(), typeCd);
        const bool typed = row.plain;
        // The user picks the item where there is one, says yes to typing it, and runs the line,
        // with a look at where the shell is then.
        const qsizetype asked = answers.count(question);
        if (item)
            item->trigger();
        EXPECT_EQ(answers.count(question), asked + (item ? 1 : 0));
        EXPECT_EQ(landingOf(item ? QStringLiteral("; ") : QString()), typed ? folder : work.path())
            << row.folder << "\n" << screen();
        if (!typed) {
            EXPECT_EQ(item, nullptr) << row.folder;
            const QAction *note = findMenuAction(menu.get(), refusal);
            ASSERT_NE(note, nullptr) << row.folder;
            EXPECT_FALSE(note->isEnabled());
        }
        ASSERT_EQ(landingOf(QStringLiteral("cd ") + work.path() + QStringLiteral("; ")), work.path()) << screen();
    }
}

INSTANTIATE_TEST_SUITE_P(Shells, TypedIntoOtherShells, ::testing::Values("tcsh", "rc", "elvish"),
                         [](const auto &info) { return std::string(info.param); });

}  // namespace TypedForTheUserTestCases
