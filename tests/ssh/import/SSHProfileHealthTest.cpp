/*
 * Checks the findings shown for a connection profile before it is used: risky ssh options,
 * listeners claimed twice, and identity files that are missing or too widely readable. The option
 * and listener tests work on plain values, while the identity file tests create real keys with
 * ssh-keygen below the home folder and compare the analyzer's verdict with what ssh-keygen itself
 * does. The last tests check how both kinds of finding are merged into a health summary and that
 * each kind has its texts. The ssh-keygen program must be on the path for the identity file tests.
 */
#include "ssh/SSHProfilePreflightAnalyzer.h"
#include "ssh/SSHProfileSecurityAnalyzer.h"

#include "platform/AppPaths.h"
#include "platform/L10n.h"

#include "../SSHTestPrinters.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using Warning = SSHProfileSecurityWarningKind;
using IssueKind = SSHProfilePreflightIssueKind;

// Option lines as a user would type them, and the warnings they must give in exactly this order.
struct WarningCase {
    QStringList options;
    QList<Warning> expected;
};

void PrintTo(const WarningCase &row, std::ostream *out) { *out << row.options.join(QStringLiteral(" | ")).toStdString(); }

class SecurityWarnings : public ::testing::TestWithParam<WarningCase>
{
};

TEST_P(SecurityWarnings, FlagOptionsThatSwitchOffProtections)
{
    EXPECT_EQ(SSHProfileSecurityAnalyzer::warnings(GetParam().options), GetParam().expected);
}

// Keywords match in any letter case, with a blank or an equals sign before the value, and quotes
// around the value are removed, so ForwardAgent = 'true' warns just like ForwardAgent yes. Comment
// lines and keywords without a value give nothing. A known-hosts option may list several files,
// and /dev/null in second place is enough for a warning. accept-new is not treated as switching
// the check off.
INSTANTIATE_TEST_SUITE_P(
    Table, SecurityWarnings,
    ::testing::Values(
        WarningCase{{}, {}},
        WarningCase{{"ForwardAgent yes"}, {Warning::agentForwarding}},
        WarningCase{{"forwardagent=YES"}, {Warning::agentForwarding}},
        WarningCase{{"ForwardAgent = 'true'"}, {Warning::agentForwarding}},
        WarningCase{{"  ForwardAgent \"1\"  "}, {Warning::agentForwarding}},
        WarningCase{{"ForwardAgent no", "# ForwardAgent yes", "ForwardAgent", "ForwardAgent ="}, {}},
        WarningCase{{"StrictHostKeyChecking accept-new"}, {}},
        WarningCase{{"StrictHostKeyChecking=no"}, {Warning::hostKeyCheckingDisabled}},
        WarningCase{{"stricthostkeychecking OFF"}, {Warning::hostKeyCheckingDisabled}},
        WarningCase{{"UserKnownHostsFile ~/.ssh/known_hosts /dev/null"}, {Warning::knownHostsDisabled}},
        WarningCase{{"GlobalKnownHostsFile none"}, {Warning::knownHostsDisabled}},
        // Each line counts on its own, each kind once, always in the same order.
        WarningCase{{"ForwardAgent no", "ForwardAgent yes"}, {Warning::agentForwarding}},
        WarningCase{{"UserKnownHostsFile /dev/null", "StrictHostKeyChecking no", "ForwardAgent yes", "ForwardAgent true"},
                    {Warning::agentForwarding, Warning::hostKeyCheckingDisabled, Warning::knownHostsDisabled}}));

// The destination is the same for each forward and the id is always fresh, so two forwards can
// only count as duplicates through their kind, bind host and bind port.
SSHPortForward forward(SSHPortForwardKind kind, const char *bindHost, qint64 bindPort)
{
    return SSHPortForward{QUuid::createUuid(), kind, QString::fromUtf8(bindHost), bindPort, QStringLiteral("db"), 5432};
}

TEST(PreflightListeners, EachListenerUsedTwiceIsReportedOnce)
{
    using Kind = SSHPortForwardKind;
    const QList<SSHProfilePreflightIssue> issues = SSHProfilePreflightAnalyzer::duplicateListenerIssues({
        forward(Kind::local, "", 8080),
        forward(Kind::remote, "", 8080),           // the remote side is another listener
        forward(Kind::local, " ", 8080),           // a blank bind host is the default one
        forward(Kind::dynamic, "", 8080),          // a SOCKS listener is local too
        forward(Kind::local, "localhost", 9000),
        forward(Kind::local, "127.0.0.1", 9000),   // written differently: not compared as addresses
        forward(Kind::remote, "0.0.0.0", 0),
        forward(Kind::remote, "0.0.0.0", 1),       // both clamp to port 1
    });
    QStringList details;
    for (const SSHProfilePreflightIssue &issue : issues) {
        EXPECT_EQ(issue.kind, IssueKind::duplicatePortForwardListener);
        details << issue.detail;
    }
    EXPECT_EQ(details, (QStringList{"local *:8080", "remote 0.0.0.0:1"}));
}

// Identity files on real files in the test's home folder.
class PreflightIdentityFiles : public ::testing::Test
{
protected:
    // Starts from an empty folder, because ssh-keygen asks before overwriting a key and nobody is
    // there to answer. It also keeps links and modes from one test out of the next.
    void SetUp() override
    {
        QDir(folder()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder()));
    }
    static QString folder() { return AppPaths::home() + QStringLiteral("/.ssh/keys"); }

    // A real private key made by ssh-keygen, with the given mode.
    static void makeKey(const QString &name, mode_t mode)
    {
        const QString path = folder() + QLatin1Char('/') + name;
        QProcess keygen;
        // The empty value after -N means no passphrase; without it ssh-keygen would prompt for
        // one. It also lets sshRefuses load the key later without a prompt.
        keygen.start(QStringLiteral("ssh-keygen"), {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"),
                                                    QStringLiteral("-N"), QString(), QStringLiteral("-C"), QString(),
                                                    QStringLiteral("-f"), path});
        ASSERT_TRUE(keygen.waitForFinished(60000));
        ASSERT_EQ(keygen.exitCode(), 0);
        // ssh-keygen creates private keys readable by the owner only, so the wanted mode must be
        // set afterwards.
        ASSERT_EQ(chmod(QFile::encodeName(path).constData(), mode), 0);
    }

    static SSHConnectionProfile profileWith(const QStringList &identityFiles)
    {
        SSHConnectionProfile profile;
        profile.host = QStringLiteral("db1");
        profile.identityFiles = identityFiles;
        return profile;
    }

    // Whether ssh's own key loader refuses the file for its permissions.
    static bool sshRefuses(const QString &path)
    {
        // Asks ssh-keygen to derive the public key with -y, which makes it load the private key
        // and run its permission check. The warning goes to the error channel, so both channels
        // are merged before the text is searched.
        QProcess keygen;
        keygen.setProcessChannelMode(QProcess::MergedChannels);
        keygen.start(QStringLiteral("ssh-keygen"), {QStringLiteral("-y"), QStringLiteral("-f"), path});
        EXPECT_TRUE(keygen.waitForFinished(60000));
        return QString::fromUtf8(keygen.readAll()).contains(QStringLiteral("UNPROTECTED PRIVATE KEY FILE"));
    }
};

// For each mode the real ssh-keygen gives the reference answer, then the analyzer must agree, both
// in permissionsTooOpen and in the issue list of a profile using that key.
TEST_F(PreflightIdentityFiles, PermissionsAreJudgedAsSshJudgesThem)
{
    struct Case {
        const char *name;
        // Applied to the key file itself, also when the profile lists a link to it.
        mode_t mode;
        bool throughLink;
    };
    const Case cases[] = {
        {"private", 0600, false}, {"read-only", 0400, false}, {"group-readable", 0640, false},
        {"world-readable", 0604, false}, {"shared", 0644, false},
        // A link is judged by the key it points at, not by its own mode bits.
        {"linked-private", 0600, true}, {"linked-shared", 0644, true},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        const QString target = QStringLiteral("target-") + QLatin1String(row.name);
        makeKey(target, row.mode);
        QString listed = QStringLiteral("~/.ssh/keys/") + target;
        if (row.throughLink) {
            // The link holds just the file name, which resolves from the link's own folder, where
            // the key lies.
            ASSERT_TRUE(QFile::link(target, folder() + QLatin1Char('/') + QLatin1String(row.name)));
            listed = QStringLiteral("~/.ssh/keys/") + QLatin1String(row.name);
        }
        // Dropping the first character removes the tilde, so ~/.ssh/keys/target-shared becomes the
        // home path plus /.ssh/keys/target-shared. ssh-keygen is started without a shell, so
        // nothing else would expand it.
        const QString expanded = AppPaths::home() + listed.mid(1);
        const bool refused = sshRefuses(expanded);
        // Any bit for group or others is too much: 0640 & 077 leaves 040 and is refused, 0400 &
        // 077 leaves 0 and is accepted.
        EXPECT_EQ(refused, (row.mode & 077) != 0);
        EXPECT_EQ(SSHProfilePreflightAnalyzer::permissionsTooOpen(listed), refused);
        const QList<SSHProfilePreflightIssue> issues = SSHProfilePreflightAnalyzer::issues(profileWith({listed}));
        if (refused) {
            ASSERT_EQ(issues.size(), 1);
            EXPECT_EQ(issues.first().kind, IssueKind::identityFilePermissionsTooOpen);
            // The path is shown as the user listed it, but the command carries the expanded one,
            // since a shell does not expand a tilde inside quotes.
            EXPECT_EQ(issues.first().detail, listed + QStringLiteral(" -> chmod 600 '") + expanded + QLatin1Char('\''));
        } else {
            EXPECT_TRUE(issues.isEmpty());
        }
    }
}

// ssh judges the mode only for keys owned by the current user, so a 0644 key of someone else
// passes.
TEST_F(PreflightIdentityFiles, AnotherUsersKeyIsNotRefused)
{
    makeKey(QStringLiteral("theirs"), 0644);
    const QString path = folder() + QStringLiteral("/theirs");
    // The chown is tried only as root, and a group of -1 leaves the group unchanged. If ownership
    // cannot be changed, the test is skipped, because the key would still be the user's own.
    if (geteuid() != 0 || chown(QFile::encodeName(path).constData(), 65534, static_cast<gid_t>(-1)) != 0)
        GTEST_SKIP() << "giving a file to another user needs root";
    EXPECT_FALSE(sshRefuses(path));
    EXPECT_FALSE(SSHProfilePreflightAnalyzer::permissionsTooOpen(path));
}

// Runs the hint through a real shell instead of comparing strings. The name holds a quote and
// blanks, which would split or break a badly quoted command.
TEST_F(PreflightIdentityFiles, ThePermissionHintWorksWhenPasted)
{
    const QString name = QStringLiteral("it's my key");
    makeKey(name, 0644);
    const QString listed = QStringLiteral("~/.ssh/keys/") + name;
    const QList<SSHProfilePreflightIssue> issues = SSHProfilePreflightAnalyzer::issues(profileWith({listed}));
    ASSERT_EQ(issues.size(), 1);
    // Takes everything after the first arrow, which is the command without the listed path.
    const QString command = issues.first().detail.section(QStringLiteral(" -> "), 1);
    ASSERT_TRUE(command.startsWith(QStringLiteral("chmod 600 "))) << command.toStdString();

    QProcess shell;
    // Away from the key's folder, so the command works only if its path is absolute.
    shell.setWorkingDirectory(QDir::rootPath());
    shell.start(QStringLiteral("sh"), {QStringLiteral("-c"), command});
    ASSERT_TRUE(shell.waitForFinished(60000));
    EXPECT_EQ(shell.exitCode(), 0) << command.toStdString();
    // The same profile has no findings once the command has run, which shows that it changed the
    // right file.
    EXPECT_TRUE(SSHProfilePreflightAnalyzer::issues(profileWith({listed})).isEmpty());
}

// A folder and a link to nothing count as unavailable, just like a missing file. The path listed
// twice, once with blanks around it, is reported once. The existing key, the path with an
// unexpanded %h and the empty entry give nothing.
TEST_F(PreflightIdentityFiles, MissingFilesAndFoldersAreUnavailable)
{
    makeKey(QStringLiteral("present"), 0600);
    ASSERT_TRUE(QDir().mkpath(folder() + QStringLiteral("/a-folder")));
    ASSERT_TRUE(QFile::link(QStringLiteral("gone"), folder() + QStringLiteral("/dangling")));
    SSHConnectionProfile profile = profileWith({QStringLiteral("~/.ssh/keys/missing"), QStringLiteral(" ~/.ssh/keys/missing "),
                                                QStringLiteral("~/.ssh/keys/a-folder"), QStringLiteral("~/.ssh/keys/dangling"),
                                                QStringLiteral("~/.ssh/keys/present"), QStringLiteral("~/.ssh/id_%h"), QString()});
    // A jump host's issue is labelled with its trimmed name, or with user@host if it has none.
    // Both hosts list the same missing file, yet each gets its own issue because the label is part
    // of the detail.
    SSHJumpHost named;
    named.name = QStringLiteral(" bastion ");
    named.host = QStringLiteral("10.0.0.1");
    named.identityFiles = {QStringLiteral("~/.ssh/keys/gone")};
    SSHJumpHost unnamed;
    unnamed.user = QStringLiteral("ops");
    unnamed.host = QStringLiteral("10.0.0.7");
    unnamed.identityFiles = {QStringLiteral("~/.ssh/keys/gone")};
    profile.jumpHosts = {named, unnamed};
    profile.portForwards = {forward(SSHPortForwardKind::local, "", 8080), forward(SSHPortForwardKind::local, "", 8080)};

    QStringList found;
    for (const SSHProfilePreflightIssue &issue : SSHProfilePreflightAnalyzer::issues(profile))
        found << issue.id();
    // The order is fixed: listeners first, then the profile's own files as listed, then those of
    // the jump hosts.
    EXPECT_EQ(found, (QStringList{"duplicatePortForwardListener-local *:8080", "identityFileUnavailable-~/.ssh/keys/missing",
                                  "identityFileUnavailable-~/.ssh/keys/a-folder",
                                  "identityFileUnavailable-~/.ssh/keys/dangling",
                                  "jumpIdentityFileUnavailable-bastion: ~/.ssh/keys/gone",
                                  "jumpIdentityFileUnavailable-ops@10.0.0.7: ~/.ssh/keys/gone"}));
    EXPECT_EQ(profile.preflightIssues().size(), found.size());
}

// Without findings there is a single clean text. Otherwise a heading with the counts comes first
// and the summaries follow, one per line.
TEST(HealthSummary, DescribesTheCountsAndTheFirstFindings)
{
    SSHConnectionProfile clean;
    clean.host = QStringLiteral("db1");
    EXPECT_FALSE(clean.healthSummary().hasFindings());
    EXPECT_EQ(clean.healthSummary().localizedDescription(), L10n::string("ssh.health.summary.clean"));

    SSHProfileHealthSummary summary;
    for (int index = 1; index <= 5; ++index)
        summary.preflightIssues << SSHProfilePreflightIssue{IssueKind::identityFileUnavailable, QStringLiteral("~/k%1").arg(index)};
    EXPECT_EQ(summary.preflightIssues.first().id(), "identityFileUnavailable-~/k1");
    QStringList lines = summary.localizedDescription().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines.at(0), L10n::format("ssh.health.summary.preflight", 5));
    EXPECT_EQ(lines.at(3), summary.preflightIssues.at(2).localizedSummary());
    EXPECT_TRUE(lines.at(3).contains(QStringLiteral("~/k3")));

    // Two warnings are added after the three issues, so there are 1 + 3 + 2 = 6 lines and the last
    // one is the second warning.
    summary.securityWarnings = {Warning::agentForwarding, Warning::knownHostsDisabled};
    lines = summary.localizedDescription().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines.at(0), L10n::format("ssh.health.summary.mixed", 5, 2));
    EXPECT_EQ(lines.at(5), localizedSummary(Warning::knownHostsDisabled));

    SSHConnectionProfile risky = clean;
    risky.extraOptions = {QStringLiteral(" StrictHostKeyChecking no ")};
    EXPECT_EQ(risky.healthSummary().localizedDescription(),
              L10n::format("ssh.health.summary.security", 1) + QLatin1Char('\n')
                  + localizedSummary(Warning::hostKeyCheckingDisabled));
}

TEST(HealthSummary, EveryKindHasItsTexts)
{
    // A text equal to its own key counts as missing, just like an empty one.
    const auto present = [](const QString &text, const QString &key) {
        EXPECT_FALSE(text.isEmpty() || text == key) << key.toStdString();
    };
    for (const Warning warning : allCases<Warning>()) {
        const QString base = QStringLiteral("ssh.security_warning.") + rawValue(warning);
        present(localizedTitle(warning), base + QStringLiteral(".title"));
        present(localizedSummary(warning), base + QStringLiteral(".summary"));
    }
    // The summary must carry the detail, or the user would not learn which file or listener is
    // meant.
    for (const IssueKind kind : allCases<IssueKind>()) {
        const QString base = QStringLiteral("ssh.preflight_issue.") + rawValue(kind);
        present(localizedTitle(kind), base + QStringLiteral(".title"));
        const QString summary = SSHProfilePreflightIssue{kind, QStringLiteral("DETAIL")}.localizedSummary();
        EXPECT_TRUE(summary.contains(QStringLiteral("DETAIL"))) << base.toStdString();
    }
}

}  // namespace
