/*
 * Checks how a profile and an inherited environment become a shell path, an environment and a
 * launch descriptor, and what a launch leaves on disk. Most tests call the static functions
 * directly and compare what comes back with a table of cases; only the fish quoting test starts a
 * program. Calls to LocalShellLaunchDescriptor::make are made for their side effects too, since
 * they write the integration files whose contents, inodes and modes the later tests read. Those
 * folders are asked for by shell word alone, without the home, so a test that changes one has to
 * leave it usable for the next.
 */
#include "host/LocalShellLaunchDescriptor.h"
#include "host/TerminalLaunchEnvironment.h"
#include "host/TerminalShellIntegrationFiles.h"
#include "host/TerminalShellPath.h"

#include "LiveLocalShell.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using Environment = TerminalLaunchEnvironment::Environment;

// Splits each entry at its first "=" only, so a value may hold more of them: "A=b=c" gives the
// name "A" and the value "b=c", and "A=" gives an empty value.
Environment environmentOf(const LocalShellLaunchDescriptor &descriptor)
{
    Environment environment;
    for (const QString &entry : descriptor.environment)
        environment.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
    return environment;
}

TerminalProfile profileWithShell(ProfileShellKind kind, const QString &customPath = {})
{
    TerminalProfile profile;
    profile.shell = kind;
    profile.customShellPath = customPath;
    return profile;
}

// Tells whether a path still names the same file: one that is replaced by a new file gets another
// inode number while both exist. 0 stands for a path stat cannot look up; the callers pass files
// they have just listed.
ino_t inodeOf(const QString &path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

// Turns the shell's integration folder into a plain file, so nothing can be written there.
class BlockedIntegrationFolder
{
public:
    // The order matters: the folder has to go before a file can take its name, and the parent has
    // to exist before that file can be created. Opening for writing creates the empty file, and
    // while it holds the name no folder can be made there.
    explicit BlockedIntegrationFolder(const QString &shellWord)
        : m_path(TerminalShellIntegrationFiles::integrationDirectory(shellWord))
    {
        QDir(m_path).removeRecursively();
        QDir().mkpath(QFileInfo(m_path).path());
        QFile file(m_path);
        file.open(QIODevice::WriteOnly);
    }
    // Frees the name again, so a later launch can create the folder and write its files anew.
    ~BlockedIntegrationFolder() { QFile::remove(m_path); }

private:
    QString m_path;
};

TEST(TerminalShellPath, CustomShellsAreTrimmedLookedUpAndFallBackToTheLoginShell)
{
    const QString bash = QStandardPaths::findExecutable(QStringLiteral("bash"));
    ASSERT_FALSE(bash.isEmpty());
    // Blanks in front and a blank and line break behind must not end up in the path.
    EXPECT_EQ(TerminalShellPath::resolve(ProfileShellKind::custom, QStringLiteral("  ") + bash + QStringLiteral(" \n")), bash);
    // A bare name is looked up like a command and gives the same full path findExecutable found.
    EXPECT_EQ(TerminalShellPath::resolve(ProfileShellKind::custom, QStringLiteral("bash")), bash);
    EXPECT_EQ(TerminalShellPath::resolve(ProfileShellKind::custom, QStringLiteral("/nonexistent/fish")),
              TerminalShellPath::loginShell());
    // Existing is not enough: a text file that is no program falls back to the login shell just as
    // a missing path does.
    TemporaryHome home;
    home.write(QStringLiteral("not-a-program"), "echo\n");
    EXPECT_EQ(TerminalShellPath::resolve(ProfileShellKind::custom, home.path() + QStringLiteral("/not-a-program")),
              TerminalShellPath::loginShell());
    // The custom kind without a path falls back as well.
    EXPECT_EQ(TerminalShellPath::resolve(ProfileShellKind::custom), TerminalShellPath::loginShell());
    EXPECT_EQ(TerminalShellPath::resolve(ProfileShellKind::login), TerminalShellPath::loginShell());
    EXPECT_TRUE(QFileInfo(TerminalShellPath::loginShell()).isExecutable());
}

TEST(TerminalLaunchEnvironment, KeepsInheritedLanguageAndPromptSettingsOtherwiseDefaults)
{
    // The optionals keep two cases apart: nullopt leaves the variable unset, while an empty
    // QString sets it to nothing. An inherited empty LANG has to stay empty; only a missing one
    // becomes "C.UTF-8".
    struct Case {
        const char *name;
        std::optional<QString> lang;
        std::optional<QString> instantPrompt;
        std::optional<QString> cache;
        QString expectedLang;
        QString expectedInstantPrompt;
    };
    const QList<Case> cases{
        {"inherited", QStringLiteral("de_DE.UTF-8"), QStringLiteral("quiet"), QStringLiteral("/var/cache/me"),
         QStringLiteral("de_DE.UTF-8"), QStringLiteral("quiet")},
        {"empty but present", QString(), QString(), QString(), QString(), QString()},
        {"absent", std::nullopt, std::nullopt, std::nullopt, QStringLiteral("C.UTF-8"), QStringLiteral("off")},
    };
    for (const Case &row : cases) {
        QProcessEnvironment inherited;
        // Values of another terminal, which must give way to this one's own in every row.
        inherited.insert(QStringLiteral("TERM"), QStringLiteral("dumb"));
        inherited.insert(QStringLiteral("TERM_PROGRAM"), QStringLiteral("OtherTerminal"));
        if (row.lang)
            inherited.insert(QStringLiteral("LANG"), *row.lang);
        if (row.instantPrompt)
            inherited.insert(QStringLiteral("POWERLEVEL9K_INSTANT_PROMPT"), *row.instantPrompt);
        if (row.cache)
            inherited.insert(QStringLiteral("XDG_CACHE_HOME"), *row.cache);
        // No shell is named here, so the nonce passed along must leave no trace in the result.
        const Environment environment = TerminalLaunchEnvironment::build(inherited, std::nullopt, "n0nce");
        SCOPED_TRACE(row.name);
        // The "(absent)" default tells a missing variable from an empty one; without it both would
        // read as an empty string and the second row would prove nothing.
        EXPECT_EQ(environment.value("LANG", "(absent)"), row.expectedLang);
        EXPECT_EQ(environment.value("POWERLEVEL9K_INSTANT_PROMPT", "(absent)"), row.expectedInstantPrompt);
        // The variable is there even when no cache folder was inherited, and is then empty: the
        // "absent" row expects an empty string, not "(absent)".
        EXPECT_EQ(environment.value("TIDEWELL_ORIGINAL_XDG_CACHE_HOME", "(absent)"), row.cache.value_or(QString()));
        EXPECT_EQ(environment.value("XDG_CACHE_HOME"), TerminalShellIntegrationFiles::shellCacheDirectory());
        EXPECT_EQ(environment.value("TERM"), "xterm-256color");
        EXPECT_EQ(environment.value("TERM_PROGRAM"), "Tidewell");
        EXPECT_EQ(environment.value("TIDEWELL_TERMINAL"), "1");
        EXPECT_EQ(environment.value("TIDEWELL_GRAPHICS_PROTOCOLS", "(absent)"), "kitty,iterm2,sixel");
        // An ssh tab: nothing of a shell's integration.
        EXPECT_FALSE(environment.contains("ZDOTDIR"));
        EXPECT_FALSE(environment.contains("TIDEWELL_SHELL_INTEGRATION"));
        EXPECT_FALSE(environment.contains(TerminalShellIntegrationFiles::nonceFileVariable));
    }
}

// Plays an application started from inside one of its own zsh tabs: ZDOTDIR points at the wrappers
// and the markers of that tab are set. None of this may pass to a new tab, or its shell would take
// the other tab's state for its own.
TEST(TerminalLaunchEnvironment, DropsIntegrationStateOfTheTabTheApplicationWasStartedFrom)
{
    const QString wrappers = TerminalShellIntegrationFiles::integrationDirectory(QStringLiteral("zsh"));
    const QString zsh = TerminalShellPath::resolve(ProfileShellKind::zsh);
    struct Case {
        const char *name;
        std::optional<QString> realZdotdir;
        std::optional<QString> expectedZdotdir;
    };
    // In the last row the trailing slash makes the text differ from ZDOTDIR although the folder is
    // the same, so comparing the bare strings would miss it and hand the wrappers out as the
    // user's own folder.
    const QList<Case> cases{
        {"own folder kept", QStringLiteral("/home/me/.config/zsh"), QStringLiteral("/home/me/.config/zsh")},
        {"no folder of its own", std::nullopt, std::nullopt},
        {"pointing at the wrappers too", wrappers + QLatin1Char('/'), std::nullopt},
    };
    for (const Case &row : cases) {
        QProcessEnvironment inherited;
        inherited.insert(QStringLiteral("HOME"), QStringLiteral("/home/me"));
        inherited.insert(QStringLiteral("ZDOTDIR"), wrappers);
        if (row.realZdotdir)
            inherited.insert(QStringLiteral("TIDEWELL_REAL_ZDOTDIR"), *row.realZdotdir);
        for (const char *name : {"TIDEWELL_BASH_CONFIG_LOADED", "TIDEWELL_SHELL_INTEGRATION", "TIDEWELL_REAL_HOME",
                                 "TIDEWELL_PROFILE_PROMPT_STYLE", "TIDEWELL_PROFILE_CUSTOM_PROMPT",
                                 TerminalShellIntegrationFiles::nonceFileVariable})
            inherited.insert(QString::fromLatin1(name), QStringLiteral("1"));
        inherited.insert(QStringLiteral("TIDEWELL_DISABLE_SHELL_INTEGRATION"), QStringLiteral("1"));
        SCOPED_TRACE(row.name);

        const Environment plain = TerminalLaunchEnvironment::build(inherited, std::nullopt, "n0nce");
        // The user's folder moves back from TIDEWELL_REAL_ZDOTDIR into ZDOTDIR; with none to
        // restore, ZDOTDIR is dropped rather than left on the wrappers.
        EXPECT_EQ(plain.value("ZDOTDIR", "(absent)"), row.expectedZdotdir.value_or("(absent)"));
        for (const char *name : {"TIDEWELL_BASH_CONFIG_LOADED", "TIDEWELL_SHELL_INTEGRATION", "TIDEWELL_REAL_HOME",
                                 "TIDEWELL_REAL_ZDOTDIR", "TIDEWELL_PROFILE_PROMPT_STYLE",
                                 "TIDEWELL_PROFILE_CUSTOM_PROMPT", TerminalShellIntegrationFiles::nonceFileVariable})
            EXPECT_FALSE(plain.contains(QString::fromLatin1(name))) << name;
        // The user's own opt-out is theirs to keep.
        EXPECT_EQ(plain.value("TIDEWELL_DISABLE_SHELL_INTEGRATION"), "1");

        // For zsh the wrappers go in again, and the real folder is kept beside them. Without one
        // it is the home, "/home/me", which is where zsh looks when ZDOTDIR is unset.
        const Environment forZsh = TerminalLaunchEnvironment::build(inherited, zsh, "n0nce");
        EXPECT_EQ(forZsh.value("ZDOTDIR"), wrappers);
        EXPECT_EQ(forZsh.value("TIDEWELL_REAL_ZDOTDIR"), row.expectedZdotdir.value_or("/home/me"));
    }
}

TEST(LocalShellLaunchDescriptor, StartsEachShellWithItsIntegration)
{
    TemporaryHome home;
    // A folder of the user's own, so the checks below can tell a ZDOTDIR that was replaced from
    // one passed on.
    home.set(QStringLiteral("ZDOTDIR"), home.path() + QStringLiteral("/zdot"));
    struct Case {
        ProfileShellKind kind;
        QString shellName;
        QString execName;
        QStringList args;
    };
    const QString bashFile = TerminalShellIntegrationFiles::integrationDirectory("bash") + "/tidewell.bashrc";
    const QString fishFile = TerminalShellIntegrationFiles::integrationDirectory("fish") + "/tidewell.fish";
    // A leading "-" in the exec name makes a login shell. Bash goes without it because it reads
    // --rcfile only as an interactive shell that is not a login shell; fish gets its file through
    // -C, which runs after its configuration.
    const QList<Case> cases{
        {ProfileShellKind::zsh, "zsh", "-zsh", {}},
        {ProfileShellKind::bash, "bash", "bash", {"--rcfile", bashFile, "-i"}},
        {ProfileShellKind::fish, "fish", "-fish", {"-C", "source '" + fishFile + "'"}},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.shellName.toStdString());
        const LocalShellLaunchDescriptor descriptor =
            LocalShellLaunchDescriptor::make(profileWithShell(row.kind), "0123abcd", home.environment());
        EXPECT_EQ(descriptor.executable, TerminalShellPath::resolve(row.kind));
        EXPECT_EQ(descriptor.shellName, row.shellName);
        EXPECT_EQ(descriptor.execName, row.execName);
        EXPECT_EQ(descriptor.args, row.args);
        const Environment environment = environmentOf(descriptor);
        EXPECT_EQ(environment.value("SHELL"), descriptor.executable);
        EXPECT_EQ(environment.value("TIDEWELL_SHELL_INTEGRATION"), row.shellName);
        // The nonce comes in a private file, never in the environment itself.
        const QString nonceFile = environment.value(TerminalShellIntegrationFiles::nonceFileVariable);
        EXPECT_EQ(descriptor.nonceFile, nonceFile);
        QFile handedOver(nonceFile);
        ASSERT_TRUE(handedOver.open(QIODevice::ReadOnly)) << nonceFile.toStdString();
        EXPECT_EQ(handedOver.readAll(), "0123abcd\n");
        // Joining all entries searches names and values alike, whichever variable might carry the
        // nonce.
        EXPECT_FALSE(descriptor.environment.join('\n').contains("0123abcd"));
        // True only when ZDOTDIR is set to something other than the user's folder, which must hold
        // for zsh alone. For bash and fish either the user's value or none passes.
        EXPECT_EQ(environment.contains("ZDOTDIR") && environment.value("ZDOTDIR") != home.path() + "/zdot",
                  row.shellName == "zsh");
        EXPECT_EQ(environment.value("TIDEWELL_REAL_ZDOTDIR", "(absent)"),
                  row.shellName == "zsh" ? home.path() + "/zdot" : "(absent)");
        EXPECT_EQ(environment.value("TIDEWELL_REAL_HOME", "(absent)"), row.shellName == "bash" ? home.path() : "(absent)");
        // The entries come in sorted order, so the same input gives the same list and descriptors
        // can be compared as a whole.
        QStringList sorted = descriptor.environment;
        sorted.sort();
        EXPECT_EQ(descriptor.environment, sorted);
        // A second launch with the same profile, nonce and environment has to give an equal
        // descriptor, although the first has already written its files.
        EXPECT_EQ(LocalShellLaunchDescriptor::make(profileWithShell(row.kind), "0123abcd", home.environment()), descriptor);
    }
}

TEST(LocalShellLaunchDescriptor, AShellWhoseFilesCannotBeWrittenStartsPlain)
{
    TemporaryHome home;
    for (const auto &[kind, word] : {std::pair{ProfileShellKind::bash, "bash"}, std::pair{ProfileShellKind::fish, "fish"},
                                     std::pair{ProfileShellKind::zsh, "zsh"}}) {
        SCOPED_TRACE(word);
        // Lives for one pass of the loop, so only the folder of the shell under test is blocked
        // and it is freed before the next one.
        BlockedIntegrationFolder blocked(QString::fromLatin1(word));
        const LocalShellLaunchDescriptor descriptor =
            LocalShellLaunchDescriptor::make(profileWithShell(kind), "0123abcd", home.environment());
        // Bash too gets the login form "-bash" here: with no startup file to pass, it needs
        // neither --rcfile nor -i.
        EXPECT_EQ(descriptor.execName, QStringLiteral("-") + QString::fromLatin1(word));
        EXPECT_TRUE(descriptor.args.isEmpty());
        const Environment environment = environmentOf(descriptor);
        for (const char *name : {"TIDEWELL_SHELL_INTEGRATION", "TIDEWELL_REAL_HOME", "TIDEWELL_REAL_ZDOTDIR", "ZDOTDIR",
                                 TerminalShellIntegrationFiles::nonceFileVariable})
            EXPECT_FALSE(environment.contains(QString::fromLatin1(name))) << name;
    }
}

TEST(LocalShellLaunchDescriptor, AProfileShapesTheEnvironmentButNotTheIntegration)
{
    TemporaryHome home;
    TerminalProfile profile = profileWithShell(ProfileShellKind::bash);
    // TERM and LANG may be overridden, the two TIDEWELL names may not, since the startup files
    // rely on them. The blanks around PROJECT check that names are trimmed.
    profile.environment = {{"TERM", "vt100"}, {"LANG", "fr_FR.UTF-8"}, {"TIDEWELL_SHELL_INTEGRATION", "none"},
                           {"TIDEWELL_REAL_HOME", "/elsewhere"}, {" PROJECT ", "tide"}};
    profile.promptStyle = PromptStyle::custom;
    // The blanks on both sides are trimmed, so "$" is what arrives.
    profile.customPrompt = QStringLiteral("  $ ");
    const Environment environment = environmentOf(LocalShellLaunchDescriptor::make(profile, "n", home.environment()));
    EXPECT_EQ(environment.value("TERM"), "vt100");
    EXPECT_EQ(environment.value("LANG"), "fr_FR.UTF-8");
    EXPECT_EQ(environment.value("PROJECT"), "tide");
    EXPECT_EQ(environment.value("TIDEWELL_SHELL_INTEGRATION"), "bash");
    EXPECT_EQ(environment.value("TIDEWELL_REAL_HOME"), home.path());
    EXPECT_EQ(environment.value("TIDEWELL_PROFILE_PROMPT_STYLE"), "custom");
    EXPECT_EQ(environment.value("TIDEWELL_PROFILE_CUSTOM_PROMPT"), "$");

    // customPrompt is still filled in, so this shows that the style decides: with the system style
    // neither prompt variable is set.
    profile.promptStyle = PromptStyle::system;
    const Environment plain = environmentOf(LocalShellLaunchDescriptor::make(profile, "n", home.environment()));
    EXPECT_FALSE(plain.contains("TIDEWELL_PROFILE_PROMPT_STYLE"));
    EXPECT_FALSE(plain.contains("TIDEWELL_PROFILE_CUSTOM_PROMPT"));
}

// fish reads the sourced word back as the file's path, quotes and backslashes and all.
TEST(LocalShellLaunchDescriptor, QuotesTheFishStartupFileForFish)
{
    // The path itself holds one quote and one backslash, the two characters that need escaping
    // inside fish's single quotes.
    const QString path = QStringLiteral("/home/o'neil/a\\b/tidewell.fish");
    const QString command = LocalShellLaunchDescriptor::fishSourceCommand(path);
    ASSERT_TRUE(command.startsWith(QStringLiteral("source ")));
    QProcess fish;
    // mid(7) cuts off "source " (seven characters) and leaves the quoted word. printf %s prints it
    // without a line break, so the output can equal the path exactly, and --no-config keeps the
    // user's configuration from adding text.
    fish.start(QStringLiteral("fish"), {QStringLiteral("--no-config"), QStringLiteral("-c"),
                                        QStringLiteral("printf %s ") + command.mid(7)});
    // Also false when fish could not be started, so the test needs it installed.
    ASSERT_TRUE(fish.waitForFinished(30000));
    EXPECT_EQ(QString::fromUtf8(fish.readAllStandardOutput()), path);
}

TEST(TerminalShellIntegrationFiles, UnchangedFilesAreNotRewritten)
{
    TemporaryHome home;
    for (const ProfileShellKind kind : {ProfileShellKind::zsh, ProfileShellKind::bash, ProfileShellKind::fish})
        LocalShellLaunchDescriptor::make(profileWithShell(kind), "first", home.environment());
    QStringList files;
    for (const char *word : {"zsh", "bash", "fish"}) {
        const QDir folder(TerminalShellIntegrationFiles::integrationDirectory(QString::fromLatin1(word)));
        // Hidden is needed to list names that start with a dot, which Files alone leaves out.
        for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden)) {
            if (!name.startsWith(QLatin1String(".nonce-")))  // each launch hands its nonce over anew
                files.append(folder.filePath(name));
        }
    }
    // Stops here when the files are not as expected, before files.first() below is used.
    ASSERT_EQ(files.size(), 6);
    QList<ino_t> inodes;
    for (const QString &file : files)
        inodes.append(inodeOf(file));

    // Another nonce than in the first round, so the files must not depend on it to stay as they
    // are.
    for (const ProfileShellKind kind : {ProfileShellKind::zsh, ProfileShellKind::bash, ProfileShellKind::fish})
        LocalShellLaunchDescriptor::make(profileWithShell(kind), "second", home.environment());
    for (qsizetype i = 0; i < files.size(); ++i)
        EXPECT_EQ(inodeOf(files.at(i)), inodes.at(i)) << files.at(i).toStdString();

    // A file someone changed is put right on the next launch.
    QFile edited(files.first());
    ASSERT_TRUE(edited.open(QIODevice::Append));
    edited.write("echo edited\n");
    edited.close();
    LocalShellLaunchDescriptor::make(profileWithShell(ProfileShellKind::zsh), "third", home.environment());
    LocalShellLaunchDescriptor::make(profileWithShell(ProfileShellKind::bash), "third", home.environment());
    // Opened by name again, as the restored text may be in a new file under the same path.
    QFile check(files.first());
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    EXPECT_FALSE(check.readAll().contains("echo edited"));
}

// The mask removes the file type and keeps the permission bits: a private folder's 040700 becomes
// 0700. The 0 for a failed stat matches neither 0700 nor 0600, so a missing path fails the checks.
mode_t modeOf(const QString &path)
{
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// The files are private like the other private files, also when an earlier version left them
// readable to everyone; bash's scratch files of ended shells are cleared away.
TEST(TerminalShellIntegrationFiles, FilesAndFoldersArePrivate)
{
    TemporaryHome home;
    const QString bash = TerminalShellIntegrationFiles::integrationDirectory(QStringLiteral("bash"));
    ASSERT_TRUE(QDir().mkpath(bash));
    // Set outright, because the mode mkpath and open give depends on the umask; the launch has to
    // tighten 0755 and 0644, not just create new files privately.
    ASSERT_EQ(::chmod(QFile::encodeName(bash).constData(), 0755), 0);
    QFile old(bash + QStringLiteral("/tidewell.bashrc"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("# written by an earlier version\n");
    old.close();
    ASSERT_EQ(::chmod(QFile::encodeName(old.fileName()).constData(), 0644), 0);
    // The number behind the name is a process id. This one is above the highest Linux hands out,
    // so its shell has surely ended; the test's own id below surely belongs to a running process.
    const QString ended = bash + QStringLiteral("/.history-999999999");
    const QString running = bash + QStringLiteral("/.history-") + QString::number(::getpid());
    for (const QString &scratch : {ended, running}) {
        QFile file(scratch);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    for (const ProfileShellKind kind : {ProfileShellKind::zsh, ProfileShellKind::bash, ProfileShellKind::fish})
        LocalShellLaunchDescriptor::make(profileWithShell(kind), "n", home.environment());
    // The folder that holds the three shells' folders must be closed to others as well.
    const QString root = QFileInfo(bash).path();
    EXPECT_EQ(modeOf(root), 0700u) << root.toStdString();
    for (const char *word : {"zsh", "bash", "fish"}) {
        const QDir folder(TerminalShellIntegrationFiles::integrationDirectory(QString::fromLatin1(word)));
        EXPECT_EQ(modeOf(folder.path()), 0700u) << word;
        // The nonce files are not skipped here as they are above, so they too have to be 0600.
        for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden)) {
            if (!name.startsWith(QLatin1String(".history-"))) {  // bash's own, in the private folder
                EXPECT_EQ(modeOf(folder.filePath(name)), 0600u) << name.toStdString();
            }
        }
    }
    EXPECT_FALSE(QFile::exists(ended));
    EXPECT_TRUE(QFile::exists(running));
}

TEST(TerminalShellIntegrationFiles, TheShellCacheStartsWithoutInstantPromptCaches)
{
    const QString cache = TerminalShellIntegrationFiles::shellCacheDirectory();
    // Folder, script and compiled script share the prefix that has to go; gitstatus.cache lacks it
    // and must survive.
    QDir(cache).mkpath(QStringLiteral("p10k-instant-prompt-folder"));
    for (const char *name : {"p10k-instant-prompt-root.zsh", "p10k-instant-prompt-root.zsh.zwc", "gitstatus.cache"}) {
        QFile file(cache + QLatin1Char('/') + QString::fromLatin1(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // The call does the clearing as well as giving the path, so it has to come before the listing
    // below.
    EXPECT_EQ(TerminalShellIntegrationFiles::shellCacheDirectory(), cache);
    EXPECT_EQ(QDir(cache).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"gitstatus.cache"});
}

}  // namespace
