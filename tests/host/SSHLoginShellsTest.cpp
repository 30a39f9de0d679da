// An ssh tab to users whose login shells are the ones users have (bash, zsh, fish, dash, tcsh,
// busybox ash, rc, elvish), behind a loopback sshd: the remote integration comes from ssh's own
// remote command, so nothing of it is typed into the login, shown, kept in a history or seen on
// a command line; the shell that reports is the shell that runs; a host that runs a program of
// its own at login is connected again without the launcher.
#include "HostedTab.h"
#include "RemoteLoginUser.h"
#include "SafetyQuestionAnswerer.h"

#include "host/TerminalZModemSupport.h"
#include "host/views/ShellIntegrationNoticeBanner.h"
#include "platform/L10n.h"
#include "session/TerminalTypingRefusal.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <sys/stat.h>

#include <memory>
#include <optional>
#include <vector>

namespace SSHLoginShellsTestCases {

QByteArray read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The permission bits of a file or folder.
mode_t modeOf(const QString &path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

std::string describe(const HostedTab &tab)
{
    const auto status = tab.session->fileTransferStatus();
    return (status ? status->displayText() : QStringLiteral("no transfer")).toStdString() + "\n--- notice ---\n"
           + tab.notice().toStdString() + "\n--- screen ---\n"
           + tab.view()->bufferText().right(3000).toStdString();
}

// The lines of the tab's text, each trimmed.
QStringList screenLines(const HostedTab &tab)
{
    QStringList lines = tab.view()->bufferText().split(QLatin1Char('\n'));
    for (QString &line : lines)
        line = line.trimmed();
    return lines;
}

// Collects the user's command lines while a tab logs in: none may show the nonce.
class CommandLineWatch
{
public:
    explicit CommandLineWatch(const RemoteLoginUser &user)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this, &user] { m_seen += user.commandLines(); });
        m_timer.start(10);
    }
    QStringList seen() const { return m_seen; }

private:
    QTimer m_timer;
    QStringList m_seen;
};

// The first lines of Debian's .bashrc: bash reads the file also for a command run over ssh,
// not interactively, and it goes no further then.
constexpr char interactiveOnly[] = "case $- in *i*) ;; *) return;; esac\n";

// How every note that the shell integration is off begins.
QString integrationOff()
{
    return L10n::string(QStringLiteral("ssh.integration.off_shell")).section(QLatin1Char(':'), 0, 0);
}

// The tab's shell has started and the app has done what it does at a login (a shell with the
// integration has reported its first prompt: each reports where it is once loaded and again at
// the prompt; one without has been said to have none), and the shell's prompt shows, as the
// user waits for it before typing.
bool loggedIn(const HostedTab &tab, bool integrated)
{
    return waitFor([&] {
        if (!tab.controller()->hasStarted() || tab.controller()->isTypingStartupText())
            return false;
        if (integrated ? tab.prompts() < 2 : !tab.notice().startsWith(integrationOff()))
            return false;
        return !tab.view()->visibleText().trimmed().section(QLatin1Char('\n'), -1).isEmpty();
    });
}

// What the app writes for a session must never show, nor stay in a file.
const QStringList ourTexts{QStringLiteral("tw:"), QStringLiteral("_tidewell"), QStringLiteral("Tidewell;"),
                           QStringLiteral("stty"), QStringLiteral("printf"), QStringLiteral("777;")};

void expectNothingOfOurs(const QString &where, const QString &text, const QByteArray &nonce)
{
    EXPECT_FALSE(text.contains(QString::fromLatin1(nonce))) << where.toStdString() << ":\n" << text.toStdString();
    for (const QString &ours : ourTexts)
        EXPECT_FALSE(text.contains(ours)) << where.toStdString() << " holds " << ours.toStdString() << ":\n"
                                          << text.toStdString();
}

struct LoginShell {
    const char *description;
    const char *shell;
    bool integrated;
    const char *startupFile;  // in the home, with the text below
    const char *startupText;
};

void PrintTo(const LoginShell &shell, std::ostream *out) { *out << shell.description; }

std::string testName(const LoginShell &shell)
{
    std::string name = shell.description;
    std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
}

// zsh keeps no history unless told where.
constexpr char zshHistory[] = "HISTFILE=~/.zsh_history\nSAVEHIST=100\nHISTSIZE=100\n";

const std::vector<LoginShell> loginShells{
    {"bash", "bash", true, "", ""},
    {"zsh with the robbyrussell prompt", "zsh", true, ".zshrc", "PROMPT='%F{green}\u279c  %F{cyan}%c%f '\n"},
    {"zsh with a right prompt", "zsh", true, ".zshrc", "PROMPT='%# '\nRPROMPT='%T'\n"},
    {"fish", "fish", true, "", ""},
    {"dash", "dash", false, "", ""},
    {"tcsh", "tcsh", false, ".tcshrc", "set savehist = 100\nset histfile = ~/.history\n"},
    {"busybox ash", "ash", false, "", ""},
};

class SSHLoginShells : public ::testing::TestWithParam<LoginShell>
{
protected:
    void SetUp() override
    {
        m_remote = std::make_unique<RemoteLoginUser>(QString::fromLatin1(GetParam().shell));
        if (!m_remote->problem().isEmpty())
            GTEST_SKIP() << m_remote->problem().toStdString();
        if (*GetParam().startupFile)
            m_remote->write(QString::fromLatin1(GetParam().startupFile),
                            QByteArray(GetParam().startupText) + (QByteArray(GetParam().shell) == "zsh" ? zshHistory : ""));
    }

    std::unique_ptr<RemoteLoginUser> m_remote;
};

// The login shell runs with the integration where its files exist (named once it reported,
// its folder reported) and plainly elsewhere (the tab says so); the startup commands come in
// order; the first line the user types runs. Nothing the app wrote for the session shows on
// screen, stands on a command line, stays in a history file or in a file others can read, and
// the launch's folder is gone after the logout.
TEST_P(SSHLoginShells, TheShellStartsThroughSshItselfAndKeepsNothingOfTheSetup)
{
    const LoginShell &shell = GetParam();
    SSHConnectionProfile profile = m_remote->profile();
    profile.startupCommands = {QStringLiteral("echo startup-one"), QStringLiteral("echo startup-two")};
    CommandLineWatch watch(*m_remote);
    HostedTab tab(TerminalLaunchConfiguration::ssh(profile), QSize(1600, 480));
    ASSERT_TRUE(waitFor([&] { return screenLines(tab).contains(QStringLiteral("startup-two")); })) << describe(tab);
    const QStringList lines = screenLines(tab);
    EXPECT_LT(lines.indexOf(QStringLiteral("startup-one")), lines.indexOf(QStringLiteral("startup-two"))) << describe(tab);
    for (const QString &folder : m_remote->launchFolders()) {
        EXPECT_EQ(modeOf(folder), 0700) << folder.toStdString();
        QDirIterator entries(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (entries.hasNext()) {
            const QString entry = entries.next();
            EXPECT_EQ(modeOf(entry) & 077, 0) << entry.toStdString();
        }
    }

    ASSERT_TRUE(waitFor([&] { return !tab.controller()->isTypingStartupText(); })) << describe(tab);
    tab.type(QStringLiteral("echo typed-'42'"));
    tab.press(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return screenLines(tab).contains(QStringLiteral("typed-42")); })) << describe(tab);
    const QString offMessage = L10n::format(QStringLiteral("ssh.integration.off_shell"),
                                            QFileInfo(m_remote->shellPath()).fileName());
    if (shell.integrated) {
        EXPECT_TRUE(waitFor([&] { return tab.session->currentDirectory() == m_remote->home(); }))
            << tab.session->currentDirectory().value_or(QStringLiteral("(none)")).toStdString() << "\n" << describe(tab);
        EXPECT_EQ(tab.session->shellName(), QString::fromLatin1(shell.shell));
        EXPECT_EQ(tab.notice(), QString());
    } else {
        // Beside the terminal: in it, the shell's line editor would draw over it.
        EXPECT_EQ(tab.notice(), offMessage);
        EXPECT_FALSE(tab.session->shellName().has_value()) << tab.session->shellName()->toStdString();
    }
    EXPECT_FALSE(tab.view()->bufferText().contains(integrationOff())) << describe(tab);
    const QByteArray nonce = tab.session->shellIntegrationNonce();
    ASSERT_FALSE(nonce.isEmpty());
    expectNothingOfOurs(QStringLiteral("the screen"), tab.view()->bufferText(), nonce);

    tab.type(QStringLiteral("exit"));
    tab.press(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return tab.session->state().exited; })) << describe(tab);
    const QString commandLines = watch.seen().join(QLatin1Char('\n'));
    EXPECT_TRUE(commandLines.contains(QStringLiteral("sh -c "))) << commandLines.toStdString();
    EXPECT_FALSE(commandLines.contains(QString::fromLatin1(nonce))) << commandLines.toStdString();
    EXPECT_TRUE(waitFor([&] { return m_remote->launchFolders().isEmpty(); }))
        << m_remote->launchFolders().join(QLatin1Char(' ')).toStdString();
    int histories = 0;
    for (const char *history : {".bash_history", ".zsh_history", ".local/share/fish/fish_history", ".history",
                                ".ash_history"}) {
        const QString path = QDir(m_remote->home()).filePath(QString::fromLatin1(history));
        if (!QFile::exists(path))
            continue;
        ++histories;
        const QString text = QString::fromUtf8(read(path));
        EXPECT_TRUE(text.contains(QStringLiteral("typed-"))) << path.toStdString() << ":\n" << text.toStdString();
        expectNothingOfOurs(path, text, nonce);
    }
    if (shell.integrated) {
        EXPECT_EQ(histories, 1);
    }
}

// Each block of a shell that reports its commands keeps what the command printed, whole: what
// the shell draws around its prompt is no part of it, and the count says nothing is missing.
TEST_P(SSHLoginShells, ABlockKeepsWhatItsCommandPrinted)
{
    if (!GetParam().integrated)
        GTEST_SKIP() << "the shell does not report its commands";
    QProcess uname;
    uname.start(QStringLiteral("uname"), {QStringLiteral("-r")});
    ASSERT_TRUE(uname.waitForFinished(60000));
    const QList<std::pair<QString, QString>> commands{
        {"echo a; echo two", "a\ntwo\n"},
        {"pwd", m_remote->home() + "\n"},
        {"uname -r", QString::fromUtf8(uname.readAllStandardOutput())},
        {"printf abc", "abc"},
    };
    HostedTab tab(TerminalLaunchConfiguration::ssh(m_remote->profile()), QSize(1600, 480));
    ASSERT_TRUE(loggedIn(tab, true)) << describe(tab);
    ASSERT_TRUE(waitFor([&] { return tab.session->currentDirectory() == m_remote->home() && tab.atPrompt(); }))
        << describe(tab);
    for (const auto &[command, output] : commands) {
        ASSERT_TRUE(tab.run(command)) << command.toStdString() << "\n" << describe(tab);
        const TerminalCommandBlock &block = tab.session->commandBlocks().last();
        EXPECT_EQ(block.command, command);
        EXPECT_EQ(block.outputTail.toStdString(), output.toStdString()) << describe(tab);
        EXPECT_EQ(block.outputCharacterCount, output.size());
    }
}

INSTANTIATE_TEST_SUITE_P(Shells, SSHLoginShells, ::testing::ValuesIn(loginShells),
                         [](const auto &info) { return testName(info.param); });

// The prompt a user waits for before typing, as the screen shows it.
struct PromptCase {
    const char *description;
    const char *shell;
    const char *startupFile;
    const char *startupText;
    const char *shown;  // the text of the prompt's last line
};

void PrintTo(const PromptCase &row, std::ostream *out) { *out << row.description; }

// A tab logging in to a user of the row's shell, whose startup file draws the prompt.
class SSHPromptLogin : public ::testing::TestWithParam<PromptCase>
{
protected:
    void SetUp() override
    {
        const PromptCase &row = GetParam();
        remote.emplace(QString::fromLatin1(row.shell));
        if (!remote->problem().isEmpty())
            GTEST_SKIP() << remote->problem().toStdString();
        remote->write(QString::fromLatin1(row.startupFile), QByteArray(row.startupText));
        hosted.emplace(TerminalLaunchConfiguration::ssh(remote->profile()), QSize(1600, 480));
    }

    std::optional<RemoteLoginUser> remote;
    std::optional<HostedTab> hosted;
};

class SSHLoginPrompts : public SSHPromptLogin
{
};

// Whatever the prompt looks like, the line the user types once it shows runs in a shell that
// reports it: the integration is on by the time a prompt shows.
TEST_P(SSHLoginPrompts, TheLineTypedAtTheFirstPromptRunsWithTheIntegration)
{
    const PromptCase &row = GetParam();
    HostedTab &tab = *hosted;
    const QString shown = QString::fromUtf8(row.shown);
    ASSERT_TRUE(waitFor([&] { return tab.view()->visibleText().trimmed().section(QLatin1Char('\n'), -1).contains(shown); }))
        << describe(tab);
    tab.type(QStringLiteral("echo typed-'42'"));
    tab.press(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] {
        const QList<TerminalCommandBlock> &blocks = tab.session->commandBlocks();
        return !blocks.isEmpty() && blocks.last().exitCode == 0
               && blocks.last().completionSource == TerminalCommandCompletionSource::shellIntegration;
    })) << describe(tab);
    EXPECT_EQ(tab.session->commandBlocks().last().command, QStringLiteral("echo typed-'42'"));
    EXPECT_EQ(tab.session->shellName(), QString::fromLatin1(row.shell));
}

INSTANTIATE_TEST_SUITE_P(
    Prompts, SSHLoginPrompts,
    ::testing::Values(
        PromptCase{"zsh robbyrussell", "zsh", ".zshrc", "PROMPT='%F{green}\u279c  %F{cyan}%c%f '\n", "\u279c  "},
        PromptCase{"zsh right prompt", "zsh", ".zshrc", "PROMPT='%n %# '\nRPROMPT='%T'\n", " % "},
        PromptCase{"bash arrow", "bash", ".bashrc", "PS1='\u27a4 '\n", "\u27a4"},
        PromptCase{"bash two lines", "bash", ".bashrc", "PS1='\\w\\n> '\n", ">"},
        PromptCase{"bash with the host in parentheses", "bash", ".bashrc", "PS1='\\u@\\h (\\w) '\n", "@"}),
    [](const auto &info) { return testName({info.param.description, "", false, "", ""}); });

// A prompt that takes a moment to draw (one that asks git, say): a line typed once the command
// before it ended, before the prompt shows, is echoed by the terminal and again by the line
// editor. Its block keeps only what it printed, as at a prompt that came at once.
class SSHSlowPrompts : public SSHPromptLogin
{
};

TEST_P(SSHSlowPrompts, ALineTypedBeforeThePromptShowsKeepsOnlyItsOutput)
{
    HostedTab &tab = *hosted;
    ASSERT_TRUE(loggedIn(tab, true)) << describe(tab);
    ASSERT_TRUE(waitFor([&] { return tab.atPrompt(); })) << describe(tab);
    for (int i = 1; i <= 3; ++i) {
        const qsizetype before = tab.session->commandBlocks().size();
        tab.type(QStringLiteral("echo ahead-'%1'").arg(i * 7));
        tab.press(Qt::Key_Return);
        // The shell said the command ended: its next prompt is still being drawn.
        ASSERT_TRUE(waitFor([&] {
            const QList<TerminalCommandBlock> &blocks = tab.session->commandBlocks();
            return blocks.size() > before && blocks.last().endedAt.has_value();
        })) << describe(tab);
    }
    ASSERT_TRUE(waitFor([&] { return tab.atPrompt(); })) << describe(tab);
    const QList<TerminalCommandBlock> &blocks = tab.session->commandBlocks();
    ASSERT_GE(blocks.size(), 3);
    for (int i = 1; i <= 3; ++i) {
        const TerminalCommandBlock &block = blocks.at(blocks.size() - 4 + i);
        EXPECT_EQ(block.command, QStringLiteral("echo ahead-'%1'").arg(i * 7)) << describe(tab);
        EXPECT_EQ(block.outputTail.toStdString(), QStringLiteral("ahead-%1\n").arg(i * 7).toStdString()) << describe(tab);
        EXPECT_EQ(block.exitCode, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Prompts, SSHSlowPrompts,
    ::testing::Values(PromptCase{"bash", "bash", ".bashrc", "PS1='$(sleep 1)\\u \\$ '\n", ""},
                      PromptCase{"zsh", "zsh", ".zshrc", "setopt prompt_subst\nPROMPT='$(sleep 1)%n %# '\n", ""},
                      PromptCase{"fish", "fish", ".config/fish/config.fish",
                                 "function fish_prompt; sleep 1; printf '%s> ' $USER; end\n", ""}),
    [](const auto &info) { return testName({info.param.description, "", false, "", ""}); });

// A login-time question in the user's .bashrc gets nothing of the app's, only the user's
// answer; the startup command comes once the shell reports its prompt after it.
TEST(SSHLoginQuestions, ALoginQuestionGetsOnlyTheUsersAnswer)
{
    RemoteLoginUser remote(QStringLiteral("bash"));
    if (!remote.problem().isEmpty())
        GTEST_SKIP() << remote.problem().toStdString();
    remote.write(QStringLiteral(".bash_profile"), ". ~/.bashrc\n");
    remote.write(QStringLiteral(".bashrc"),
                 QByteArray(interactiveOnly) + "read -r -p 'Project> ' p; echo \"You chose [$p]\"\n");
    SSHConnectionProfile profile = remote.profile();
    profile.startupCommands = {QStringLiteral("echo after-the-question")};
    HostedTab tab(TerminalLaunchConfiguration::ssh(profile), QSize(1600, 480));
    ASSERT_TRUE(waitFor([&] { return tab.view()->visibleText().trimmed().endsWith(QStringLiteral("Project>")); }))
        << describe(tab);
    tab.type(QStringLiteral("alpha"));
    tab.press(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return screenLines(tab).contains(QStringLiteral("after-the-question")); })) << describe(tab);
    const QStringList lines = screenLines(tab);
    EXPECT_TRUE(lines.contains(QStringLiteral("You chose [alpha]"))) << describe(tab);
    EXPECT_LT(lines.indexOf(QStringLiteral("You chose [alpha]")), lines.indexOf(QStringLiteral("after-the-question")));
    EXPECT_EQ(tab.view()->bufferText().count(QStringLiteral("You chose")), 1) << describe(tab);
    EXPECT_EQ(tab.session->shellName(), QStringLiteral("bash"));
}

// A .bashrc that starts another shell in bash's place (where the login shell cannot be
// changed): that shell picks its own files up from the launch's environment, so the tab is
// named after it and it reports; the launch's environment is gone for what it starts.
class SSHLoginShellReplaced : public ::testing::TestWithParam<const char *>
{
};

TEST_P(SSHLoginShellReplaced, TheShellAStartupFileStartsReportsItself)
{
    const QString shell = QString::fromLatin1(GetParam());
    if (QStandardPaths::findExecutable(shell).isEmpty())
        GTEST_SKIP() << shell.toStdString() << " is not installed";
    RemoteLoginUser remote(QStringLiteral("bash"));
    if (!remote.problem().isEmpty())
        GTEST_SKIP() << remote.problem().toStdString();
    remote.write(QStringLiteral(".bash_profile"), ". ~/.bashrc\n");
    remote.write(QStringLiteral(".bashrc"), QByteArray(interactiveOnly) + "exec " + shell.toLatin1() + "\n");
    HostedTab tab(TerminalLaunchConfiguration::ssh(remote.profile()), QSize(1600, 480));
    ASSERT_TRUE(waitFor([&] { return tab.session->shellName().has_value(); })) << describe(tab);
    EXPECT_EQ(tab.session->shellName(), shell);
    ASSERT_TRUE(waitFor([&] { return tab.session->currentDirectory() == remote.home(); })) << describe(tab);
    tab.type(QStringLiteral("echo typed-'42'"));
    tab.press(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] {
        const QList<TerminalCommandBlock> &blocks = tab.session->commandBlocks();
        return !blocks.isEmpty() && blocks.last().command == QStringLiteral("echo typed-'42'")
               && blocks.last().completionSource == TerminalCommandCompletionSource::shellIntegration;
    })) << describe(tab);
    EXPECT_EQ(tab.session->shellName(), shell);
    expectNothingOfOurs(QStringLiteral("the screen"), tab.view()->bufferText(), tab.session->shellIntegrationNonce());
    // The launch's environment was the login's only: a shell started from here is plain.
    tab.type(QStringLiteral("env | grep -c '^TIDEWELL_\\|^ZDOTDIR=' ; echo checked"));
    tab.press(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return screenLines(tab).contains(QStringLiteral("checked")); })) << describe(tab);
    EXPECT_TRUE(screenLines(tab).contains(QStringLiteral("0"))) << describe(tab);
}

INSTANTIATE_TEST_SUITE_P(Shells, SSHLoginShellReplaced, ::testing::Values("fish", "zsh"),
                         [](const auto &info) { return std::string(info.param); });

// A .bashrc that starts a shell in bash's place that reports nothing (dash; fish without its
// configuration, whose line editor draws over the rows below its prompt): the tab says that
// its integration is off in the banner above the terminal, which keeps every row of the
// terminal in sight, and nothing of it in the terminal; the tab is named after no shell; the
// line the user types at that shell's prompt runs there.
struct SilentShellCase {
    const char *description;
    const char *program;
    const char *exec;
};

void PrintTo(const SilentShellCase &row, std::ostream *out) { *out << row.description; }

class SSHLoginShellWithoutReports : public ::testing::TestWithParam<SilentShellCase>
{
};

TEST_P(SSHLoginShellWithoutReports, TheBannerSaysTheIntegrationIsOffAndTheTerminalHoldsNothingOfIt)
{
    const SilentShellCase &row = GetParam();
    if (QStandardPaths::findExecutable(QString::fromLatin1(row.program)).isEmpty())
        GTEST_SKIP() << row.program << " is not installed";
    RemoteLoginUser remote(QStringLiteral("bash"));
    if (!remote.problem().isEmpty())
        GTEST_SKIP() << remote.problem().toStdString();
    remote.write(QStringLiteral(".bash_profile"), ". ~/.bashrc\n");
    remote.write(QStringLiteral(".bashrc"), QByteArray(interactiveOnly) + "exec " + row.exec + "\n");
    HostedTab tab(TerminalLaunchConfiguration::ssh(remote.profile()), QSize(1600, 480));
    const QString off = L10n::string(QStringLiteral("ssh.integration.off_no_prompt_report"));
    ASSERT_TRUE(waitFor([&] { return tab.notice() == off; })) << describe(tab);
    const QRect banner = tab.controller()->noticeBanner()->geometry();
    EXPECT_FALSE(banner.intersects(tab.view()->geometry()))
        << banner.top() << "-" << banner.bottom() << " over " << tab.view()->geometry().top();
    EXPECT_GT(tab.view()->height(), tab.controller()->container()->height() / 2);
    tab.type(QStringLiteral("echo typed-'42'"));
    tab.press(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return screenLines(tab).contains(QStringLiteral("typed-42")); })) << describe(tab);
    EXPECT_FALSE(tab.session->shellName().has_value()) << tab.session->shellName()->toStdString();
    EXPECT_FALSE(tab.view()->bufferText().contains(integrationOff())) << describe(tab);
    expectNothingOfOurs(QStringLiteral("the screen"), tab.view()->bufferText(), tab.session->shellIntegrationNonce());
    // Closed, the banner gives its rows back to the terminal.
    const int rows = tab.view()->height();
    QTest::mouseClick(tab.controller()->noticeBanner()->closeButton(), Qt::LeftButton);
    EXPECT_EQ(tab.notice(), QString());
    EXPECT_GT(tab.view()->height(), rows);
}

INSTANTIATE_TEST_SUITE_P(StartupFiles, SSHLoginShellWithoutReports,
                         ::testing::Values(SilentShellCase{"dash", "dash", "dash"},
                                           SilentShellCase{"fishWithoutItsConfiguration", "fish", "fish --no-config"}),
                         [](const auto &info) { return std::string(info.param.description); });

// A .bashrc that reads the terminal at login with a look-alike prompt, read by the login
// shell the launcher starts or (without the usual check for an interactive shell) by the
// shell ssh runs the launcher with, before it: the line the user types is all the reader
// gets, and the login goes on integrated once it ends.
struct ReaderCase {
    const char *description;
    bool interactiveOnly;
};

void PrintTo(const ReaderCase &row, std::ostream *out) { *out << row.description; }

class SSHLoginReaders : public ::testing::TestWithParam<ReaderCase>
{
};

TEST_P(SSHLoginReaders, AStartupFilesReaderGetsOnlyTheUsersLine)
{
    RemoteLoginUser remote(QStringLiteral("bash"));
    if (!remote.problem().isEmpty())
        GTEST_SKIP() << remote.problem().toStdString();
    remote.write(QStringLiteral(".bash_profile"), ". ~/.bashrc\n");
    // It asks once: the login shell reads the file again.
    remote.write(QStringLiteral(".bashrc"), QByteArray(GetParam().interactiveOnly ? interactiveOnly : "")
                                                + "[ -e ~/caught ] || { printf '$ '; cat > ~/caught; }\n");
    const QString caught = QDir(remote.home()).filePath(QStringLiteral("caught"));
    HostedTab tab(TerminalLaunchConfiguration::ssh(remote.profile()), QSize(1600, 480));
    ASSERT_TRUE(waitFor([&] { return tab.view()->visibleText().trimmed().endsWith(QLatin1Char('$')); })) << describe(tab);
    tab.type(QStringLiteral("typed-line"));
    tab.press(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return !read(caught).isEmpty(); })) << describe(tab);
    tab.press(Qt::Key_D, Qt::ControlModifier);
    ASSERT_TRUE(waitFor([&] { return tab.session->shellName() == QStringLiteral("bash") && tab.prompts() > 1; }))
        << describe(tab);
    ASSERT_TRUE(tab.run(QStringLiteral("echo after-the-reader"))) << describe(tab);
    EXPECT_EQ(read(caught), "typed-line\n");
    expectNothingOfOurs(QStringLiteral("the screen"), tab.view()->bufferText(), tab.session->shellIntegrationNonce());
}

INSTANTIATE_TEST_SUITE_P(StartupFiles, SSHLoginReaders,
                         ::testing::Values(ReaderCase{"ReadByTheLoginShell", true},
                                           ReaderCase{"ReadBeforeTheLauncher", false}),
                         [](const auto &info) { return std::string(info.param.description); });

// A login shell that reads startup files for any command (bash over ssh reads .bashrc) and
// takes long over them without a word, as version managers' set-ups do on a busy host: the
// launcher runs after them, so the tab gets its integration, and the profile is not taken for
// one whose host runs a program of its own.
TEST(SSHLoginQuestions, ASlowQuietLoginStillGetsTheIntegration)
{
    RemoteLoginUser remote(QStringLiteral("bash"));
    if (!remote.problem().isEmpty())
        GTEST_SKIP() << remote.problem().toStdString();
    remote.write(QStringLiteral(".bashrc"), "case $- in *i*) ;; *) sleep 12;; esac\n");
    HostedTab tab(TerminalLaunchConfiguration::ssh(remote.profile()), QSize(1600, 480));
    ASSERT_TRUE(loggedIn(tab, true)) << describe(tab);
    EXPECT_EQ(tab.session->shellName(), QStringLiteral("bash"));
    EXPECT_EQ(tab.notice(), QString());
    EXPECT_EQ(remote.servers().log(remote.port()).count(QStringLiteral("Accepted publickey")), 1);
}

// Hosts that run a program of their own at login in place of the launcher: a bastion's menu
// that waits for a choice, and a service that answers and ends. Each is connected again
// without the launcher, the tab says so beside the terminal (whatever the host's program
// draws, it stays whole), and the user's keys reach the host's program. The profile is remembered: its next tab connects without the launcher
// at once, until the profile is edited.
struct ForcedCase {
    const char *description;
    const char *command;  // the host's forced command
    const char *answer;   // typed once the host's program shows, empty for none
    const char *seen;     // a line the second connection shows
    int lines;            // how often that line shows after the fallback
};

void PrintTo(const ForcedCase &row, std::ostream *out) { *out << row.description; }

class SSHForcedCommandHosts : public ::testing::TestWithParam<ForcedCase>
{
};

TEST_P(SSHForcedCommandHosts, AreConnectedAgainWithoutTheLauncherAndRemembered)
{
    const ForcedCase &row = GetParam();
    LoopbackSSHServers servers;
    if (!servers.problem().isEmpty())
        GTEST_SKIP() << servers.problem().toStdString();
    const quint16 port = servers.start(QString::fromLatin1(row.command));
    ASSERT_NE(port, 0) << servers.problem().toStdString();
    SSHConnectionProfile profile = servers.profile(port);
    profile.automaticReconnectEnabled = false;
    const QString offHost = L10n::string(QStringLiteral("ssh.integration.off_host"));
    const auto logins = [&] { return servers.log(port).count(QStringLiteral("Accepted publickey")); };
    {
        HostedTab tab(TerminalLaunchConfiguration::ssh(profile), QSize(1600, 480));
        ASSERT_TRUE(waitFor([&] { return tab.notice() == offHost && logins() == 2; })) << describe(tab);
        if (*row.answer) {
            // The second connection's program shows its own.
            ASSERT_TRUE(waitFor([&] { return screenLines(tab).count(QString::fromUtf8(row.seen)) == row.lines; }))
                << describe(tab);
            tab.type(QString::fromUtf8(row.answer));
            tab.press(Qt::Key_Return);
            ASSERT_TRUE(waitFor([&] {
                return screenLines(tab).contains(QStringLiteral("chosen [%1]").arg(QString::fromUtf8(row.answer)));
            })) << describe(tab);
        } else {
            ASSERT_TRUE(waitFor([&] { return tab.session->state().exited; })) << describe(tab);
        }
        const QString text = tab.view()->bufferText();
        EXPECT_EQ(tab.notice(), offHost);
        EXPECT_FALSE(text.contains(integrationOff())) << describe(tab);
        EXPECT_EQ(screenLines(tab).count(QString::fromUtf8(row.seen)), row.lines) << describe(tab);
        EXPECT_FALSE(text.contains(QStringLiteral("tw:"))) << describe(tab);
        EXPECT_EQ(logins(), 2);
    }
    {
        HostedTab tab(TerminalLaunchConfiguration::ssh(profile), QSize(1600, 480));
        ASSERT_TRUE(waitFor([&] { return logins() == 3 && screenLines(tab).contains(QString::fromUtf8(row.seen)); }))
            << describe(tab);
        EXPECT_EQ(tab.notice(), L10n::string(QStringLiteral("ssh.integration.off_host_remembered")));
        EXPECT_FALSE(tab.view()->bufferText().contains(integrationOff())) << describe(tab);
    }
    // Edited, the profile tries the launcher again.
    profile.name = QStringLiteral("loopback, edited");
    HostedTab tab(TerminalLaunchConfiguration::ssh(profile), QSize(1600, 480));
    ASSERT_TRUE(waitFor([&] { return tab.notice() == offHost && logins() == 5; })) << describe(tab);
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, SSHForcedCommandHosts,
    ::testing::Values(ForcedCase{"menu", "printf '1) dev  2) stage  3) prod\\nSelect environment (1-3): '; read -r c; "
                                         "echo \"chosen [$c]\"; exec sleep 600",
                                 "2", "1) dev  2) stage  3) prod", 2},
                      ForcedCase{"service that ends", "echo 'This service runs no shell.'", "",
                                 "This service runs no shell.", 2}),
    [](const auto &info) { return std::string(info.param.description) == "menu" ? "Menu" : "ServiceThatEnds"; });

// With `cat > sink` running the download probe and a staged command get nothing typed into it:
// where the shell reports its prompts they are refused with the message local tabs give; where
// it does not, nothing on the screen tells, and the user is asked (here: no). Once the prompt is
// back (also after a `cd` that changed it) nothing is refused for good.
class SSHRunningPrograms : public SSHLoginShells
{
};

TEST_P(SSHRunningPrograms, ARunningProgramGetsNothingTypedIntoIt)
{
    const LoginShell &shell = GetParam();
    HostedTab tab(TerminalLaunchConfiguration::ssh(m_remote->profile()), QSize(1600, 480));
    const auto backAtPrompt = [&] {
        return waitFor([&] { return !tab.session->typingRefusal(QStringLiteral("true")).has_value(); });
    };
    ASSERT_TRUE(loggedIn(tab, shell.integrated)) << describe(tab);
    ASSERT_TRUE(backAtPrompt()) << describe(tab);
    QTemporaryDir local;
    SafetyQuestionAnswerer answers;
    const QString question = L10n::string(QStringLiteral("typing.unknown_prompt.title"));
    const QString refused = localizedDescription(shell.integrated ? TerminalTypingRefusal::commandRunning
                                                                  : TerminalTypingRefusal::declined);
    const QString sink = QDir(m_remote->home()).filePath(QStringLiteral("sink.txt"));
    tab.type(QStringLiteral("cat > sink.txt"));
    tab.press(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return QFile::exists(sink); })) << describe(tab);
    if (shell.integrated)
        EXPECT_EQ(tab.session->typingRefusal(QStringLiteral("uptime")), TerminalTypingRefusal::commandRunning) << describe(tab);
    tab.controller()->beginZModemDownload(QStringLiteral("data.bin"), QDir(local.path()).filePath(QStringLiteral("x")));
    const auto status = tab.session->fileTransferStatus();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(status->displayText().contains(refused)) << describe(tab);
    EXPECT_EQ(answers.count(question), shell.integrated ? 0 : 1);
    EXPECT_FALSE(tab.controller()->zmodem()->isProbePending());
    tab.type(QStringLiteral("by hand"));
    tab.press(Qt::Key_Return);
    tab.press(Qt::Key_D, Qt::ControlModifier);
    // Where the shell reports no prompt, nothing tells the app that `cat` ended: the file does.
    EXPECT_TRUE(waitFor([&] { return read(sink) == "by hand\n"; })) << read(sink).toStdString();
    ASSERT_TRUE(backAtPrompt()) << describe(tab);

    // The prompt shows another folder now.
    ASSERT_TRUE(QDir(m_remote->home()).mkdir(QStringLiteral("inner")));
    tab.type(QStringLiteral("cd inner"));
    tab.press(Qt::Key_Return);
    ASSERT_TRUE(backAtPrompt()) << describe(tab);
}

INSTANTIATE_TEST_SUITE_P(Shells, SSHRunningPrograms,
                         ::testing::Values(loginShells[0], loginShells[1], loginShells[3], loginShells[4], loginShells[5]),
                         [](const auto &info) { return testName(info.param); });

// What is typed while the remote terminal's echo is off (a password a script reads) is no
// command: no block takes it, and the screen never shows it.
class SSHHiddenInput : public SSHLoginShells
{
};

TEST_P(SSHHiddenInput, ALineTypedWithTheEchoOffIsNoCommand)
{
    HostedTab tab(TerminalLaunchConfiguration::ssh(m_remote->profile()), QSize(1600, 480));
    ASSERT_TRUE(loggedIn(tab, GetParam().integrated)) << describe(tab);
    // As a person does, once the script's prompt shows (the echo is off by then).
    tab.type(QStringLiteral("stty -echo; printf 'Pass%s: ' word; read x; stty echo; echo; echo got-${#x}"));
    tab.press(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] {
        return tab.view()->bufferText().trimmed().section(QLatin1Char('\n'), -1) == QStringLiteral("Password:");
    })) << describe(tab);
    tab.type(QStringLiteral("shellHIDDEN55"));
    tab.press(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return screenLines(tab).contains(QStringLiteral("got-13")); })) << describe(tab);
    tab.type(QStringLiteral("echo after-'1'"));
    tab.press(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return screenLines(tab).contains(QStringLiteral("after-1")); })) << describe(tab);
    EXPECT_FALSE(tab.view()->bufferText().contains(QStringLiteral("HIDDEN"))) << describe(tab);
    for (const TerminalCommandBlock &block : tab.session->commandBlocks())
        EXPECT_FALSE(block.command.contains(QStringLiteral("HIDDEN"))) << block.command.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Shells, SSHHiddenInput,
                         ::testing::Values(loginShells[0], loginShells[1], loginShells[4], loginShells[6]),
                         [](const auto &info) { return testName(info.param); });

// Every login shell above, and rc and elvish, which read a quote inside single quotes as a
// quote.
class SSHLoginShellPaths : public SSHLoginShells
{
};

// A remote file someone else named, downloaded from the sidebar: its name is typed quoted
// where the tab knows the shell (its integration reported), and elsewhere only as a plain
// name; any other is refused there with a message. No name runs anything.
TEST_P(SSHLoginShellPaths, ADownloadTypesTheNameOnlyInAFormTheShellReads)
{
    if (!QFile::exists(QStringLiteral("/usr/bin/sz")) || !QFile::exists(QStringLiteral("/usr/bin/rz")))
        GTEST_SKIP() << "lrzsz is not installed";
    const LoginShell &shell = GetParam();
    HostedTab tab(TerminalLaunchConfiguration::ssh(m_remote->profile()), QSize(1600, 480));
    ASSERT_TRUE(loggedIn(tab, shell.integrated)) << describe(tab);
    ASSERT_TRUE(waitFor([&] { return !tab.session->typingRefusal(QStringLiteral("true")).has_value(); })) << describe(tab);
    // Where the shell reports no prompt, the user says yes to each probe.
    SafetyQuestionAnswerer answers;
    answers.accept = true;
    QTemporaryDir local;
    const QString refused = L10n::string(QStringLiteral("file_transfer.error.shell_unknown"));
    const struct {
        const char *name;
        bool plain;  // every shell reads it alike, unquoted
    } rows[] = {
        {"plain-1.0_x+y,z:w@h%p=q.txt", true},
        {"';touch PWN1;'.txt", false},
        {"(touch PWN11).txt", false},
        {"x!#:p.txt", false},
    };
    int index = 0;
    for (const auto &row : rows) {
        const QString name = QString::fromUtf8(row.name);
        const QString remoteFile = QDir(m_remote->home()).filePath(name);
        m_remote->write(name, row.name);
        const QString destination = QDir(local.path()).filePath(QString::number(++index));
        tab.controller()->beginZModemDownload(remoteFile, destination);
        ASSERT_TRUE(waitFor([&] {
            const auto status = tab.session->fileTransferStatus();
            return status && !status->isInProgress() && !tab.controller()->zmodem()->isTransferActive()
                   && !tab.controller()->zmodem()->isProbePending();
        })) << describe(tab);
        if (shell.integrated || row.plain) {
            EXPECT_EQ(*tab.session->fileTransferStatus(), TerminalFileTransferStatus::completed(TerminalFileTransferKind::download))
                << row.name << "\n" << describe(tab);
            EXPECT_EQ(read(destination), QByteArray(row.name));
        } else {
            EXPECT_TRUE(tab.session->fileTransferStatus()->displayText().contains(refused)) << row.name << "\n" << describe(tab);
            EXPECT_FALSE(QFile::exists(destination));
        }
        ASSERT_TRUE(waitFor([&] { return !tab.session->typingRefusal(QStringLiteral("true")).has_value(); }))
            << describe(tab);
    }
    QDirIterator found(m_remote->home(), {QStringLiteral("PWN*")}, QDir::Files, QDirIterator::Subdirectories);
    EXPECT_FALSE(found.hasNext()) << found.next().toStdString() << "\n" << describe(tab);
}

INSTANTIATE_TEST_SUITE_P(Shells, SSHLoginShellPaths,
                         ::testing::Values(loginShells[0], loginShells[1], loginShells[3], loginShells[4], loginShells[5],
                                           LoginShell{"rc", "rc", false, "", ""},
                                           LoginShell{"elvish", "elvish", false, "", ""}),
                         [](const auto &info) { return testName(info.param); });

// Keys the user types as soon as the session is up, before the remote shell runs, wait for
// the shell and reach it whole: `cat` started by them gets only what the user types, and the
// startup commands, which could land in it, are left out with a note in the tab.
TEST(SSHLoginKeysFirst, KeysTypedBeforeTheShellRunsReachItAndNothingFollowsThem)
{
    RemoteLoginUser remote(QStringLiteral("bash"));
    if (!remote.problem().isEmpty())
        GTEST_SKIP() << remote.problem().toStdString();
    // A login slow enough for the keys to come first.
    remote.write(QStringLiteral(".bash_profile"), "sleep 1\n");
    SSHConnectionProfile profile = remote.profile();
    profile.startupCommands = {QStringLiteral("echo startup-command")};
    HostedTab tab(TerminalLaunchConfiguration::ssh(profile), QSize(1600, 480));
    // ssh has logged in: the terminal is raw.
    ASSERT_TRUE(waitFor([&] {
        const auto modes = tab.pty().terminalModes();
        return modes && !modes->canonical;
    }));
    tab.type(QStringLiteral("cat > sink.txt"));
    tab.press(Qt::Key_Return);
    const QString sink = QDir(remote.home()).filePath(QStringLiteral("sink.txt"));
    ASSERT_TRUE(waitFor([&] { return QFile::exists(sink); })) << describe(tab);
    ASSERT_TRUE(waitFor([&] { return !tab.controller()->isTypingStartupText(); })) << describe(tab);
    EXPECT_EQ(tab.view()->bufferText().count(L10n::string(QStringLiteral("ssh.startup.left_out_input_first"))), 1)
        << describe(tab);
    tab.type(QStringLiteral("by hand"));
    tab.press(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return read(sink) == "by hand\n"; })) << read(sink).toStdString() << describe(tab);
    tab.press(Qt::Key_D, Qt::ControlModifier);
    tab.type(QStringLiteral("echo 'after''-cat'"));
    tab.press(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return screenLines(tab).contains(QStringLiteral("after-cat")); })) << describe(tab);
    EXPECT_EQ(read(sink), "by hand\n");
    EXPECT_FALSE(tab.view()->bufferText().contains(QStringLiteral("startup-command"))) << describe(tab);
    EXPECT_EQ(tab.session->shellName(), QStringLiteral("bash"));
}

}  // namespace SSHLoginShellsTestCases
