/*
 * Turns configuration text and real files into connection profiles and checks the fields that come
 * out. The first tests feed text through hostBlocks and profiles without touching a file, which
 * covers how values are chosen, mapped and filled in. The tests on the ImportedFiles fixture write
 * files into the .ssh folder of the home folder and call importProfiles on them, which brings in
 * includes, unreadable files and the limits. That fixture deletes the .ssh folder before each of
 * its tests, so the home folder that AppPaths::home() reports must be one the tests may empty.
 */
#include "ssh/OpenSSHConfigImporter.h"

#include "platform/AppPaths.h"
#include "platform/L10n.h"

#include "../SSHTestPrinters.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <functional>

#include <unistd.h>
#include <pwd.h>

namespace OpenSSHConfigImporterTestCases {

using namespace OpenSSHConfigImporter;

// Takes the result with value() and no check first, so it suits only text that profiles() accepts;
// the limit tests call importProfiles instead.
QList<SSHConnectionProfile> profilesOf(const QString &text) { return profiles(hostBlocks(text)).value(); }

// A wrong count is reported with EXPECT because gtest's ASSERT macros need a function returning
// void. value(0) then gives a default-constructed profile for an empty list, where at(0) would
// stop the whole run.
SSHConnectionProfile onlyProfile(const QString &text)
{
    const QList<SSHConnectionProfile> result = profilesOf(text);
    EXPECT_EQ(result.size(), 1);
    return result.value(0);
}

// Asks the password database for the name of the real user id instead of reading USER, so the id
// running the tests needs an entry there.
QString localUser() { return QString::fromLocal8Bit(getpwuid(getuid())->pw_name); }

TEST(ImportedProfiles, OneProfilePerConcreteAliasWithTheFirstValueObtained)
{
    const QList<SSHConnectionProfile> result = profilesOf(QStringLiteral(
        "Port 2000\n"                      // before any Host line: applies to every host
        "Host web-* !web-test\n  User deploy\n  Port 2200\n"
        "Host a b\n  HostName 10.0.0.5\n  Port 1\n  Port 2\n"
        "Host db web-1\n  User dbuser\n"
        "Host web-test web-1\n  HostName %h.internal\n"
        "Host a\n  User second-block\n"
        "Host *\n  User everyone\n"));
    QStringList names;
    for (const SSHConnectionProfile &profile : result)
        names << profile.name;
    // "web-*" and "*" are patterns and "!web-test" a negation, so none of them names a host. a and
    // web-1 stand on two Host lines yet give one profile, at the place of their first mention.
    EXPECT_EQ(names, (QStringList{"a", "b", "db", "web-1", "web-test"}));

    // An unknown name gives a default profile, so a missing alias shows up as failed field checks.
    const auto find = [&](const char *name) {
        for (const SSHConnectionProfile &profile : result) {
            if (profile.name == QLatin1String(name))
                return profile;
        }
        return SSHConnectionProfile();
    };
    // The global Port comes first in the file, so it wins everywhere.
    EXPECT_EQ(find("a").port, 2000);
    EXPECT_EQ(find("a").host, "10.0.0.5");
    // The first block for a sets no User, so the search goes on to the later "Host a", which still
    // comes before "Host *".
    EXPECT_EQ(find("a").user, "second-block");
    EXPECT_EQ(find("b").user, "everyone");
    // Every block whose patterns match applies, also one that names other hosts too.
    EXPECT_EQ(find("web-1").user, "deploy");
    // %h in HostName stands for the alias, so "%h.internal" becomes "web-1.internal". The User is
    // deploy and not dbuser because the "web-*" block is earlier in the file.
    EXPECT_EQ(find("web-1").host, "web-1.internal");
    // The negation keeps web-test out of the "web-*" block, and its own block has no User, which
    // leaves "Host *" to supply one.
    EXPECT_EQ(find("web-test").user, "everyone");
    EXPECT_EQ(find("db").user, "dbuser");
    // No matching block sets a HostName, so the alias itself is the address.
    EXPECT_EQ(find("db").host, "db");
}

TEST(ImportedProfiles, AFileOfPatternsOnlyGivesNothing)
{
    // Options under a pattern need a concrete alias somewhere to apply to; without one there is no
    // profile to carry them.
    EXPECT_TRUE(profilesOf(QStringLiteral("Host *\n  User deploy\nHost web-?\n  Port 2\n")).isEmpty());
    EXPECT_TRUE(profilesOf(QString()).isEmpty());
}

TEST(ImportedProfiles, NewProfilesCarryTheApplicationDefaults)
{
    // A Host line without options leaves each field at its default, so a changed default shows up
    // here first.
    const SSHConnectionProfile profile = onlyProfile(QStringLiteral("Host plain\n"));
    EXPECT_EQ(profile.name, "plain");
    EXPECT_EQ(profile.host, "plain");
    // The user stays empty and is not replaced by the local login name, although %r in an identity
    // file is filled with that name.
    EXPECT_EQ(profile.user, "");
    EXPECT_EQ(profile.port, 22);
    EXPECT_TRUE(profile.automaticReconnectEnabled);
    EXPECT_EQ(profile.automaticReconnectAttempts, 3);
    EXPECT_EQ(profile.automaticReconnectDelaySeconds, 3);
    EXPECT_TRUE(profile.remoteShellIntegrationEnabled);
    EXPECT_EQ(profile.environment, TerminalEnvironmentKind::development);
    EXPECT_EQ(profile.safetyPolicy, SSHSafetyConfirmationPolicy::inherit);
    EXPECT_TRUE(profile.extraOptions.isEmpty());
}

// The options are appended to a "Host h" line; the other fields are what the profile must then
// hold, with the interval in seconds and the persist time in minutes.
struct SessionCase {
    const char *options;
    bool keepAlive;
    qint64 interval;
    qint64 countMax;
    bool reuse;
    qint64 persistMinutes;
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of SessionCase;
// a failing row is then shown by its options.
void PrintTo(const SessionCase &row, std::ostream *out) { *out << '[' << row.options << ']'; }

class KeepAliveAndReuse : public ::testing::TestWithParam<SessionCase>
{
};

TEST_P(KeepAliveAndReuse, MapOntoTheProfile)
{
    const SessionCase &row = GetParam();
    const SSHConnectionProfile profile =
        onlyProfile(QStringLiteral("Host h\n") + QString::fromUtf8(row.options));
    EXPECT_EQ(profile.keepAliveEnabled, row.keepAlive);
    EXPECT_EQ(profile.keepAliveIntervalSeconds, row.interval);
    EXPECT_EQ(profile.keepAliveCountMax, row.countMax);
    EXPECT_EQ(profile.connectionReuseEnabled, row.reuse);
    EXPECT_EQ(profile.connectionReusePersistMinutes, row.persistMinutes);
    // The session options must not come back as extra options either, not even a repeated one or
    // one whose value could not be read.
    EXPECT_TRUE(profile.extraOptions.isEmpty()) << profile.extraOptions.join(QLatin1Char('|')).toStdString();
}

// Values are pulled into range: an interval of 3 becomes 5, a count of 0 becomes 1 and 99 becomes
// 20, and 30d of persistence is cut to 1440 minutes. Interval 0 switches keep-alive off while the
// field still holds 5. The first readable value wins, so "soon" does not take the slot and 60 is
// used. "ControlPersist no" turns reuse off even beside "ControlMaster auto", while 0, yes and an
// unreadable time keep reuse on with the default 10 minutes.
INSTANTIATE_TEST_SUITE_P(
    Table, KeepAliveAndReuse,
    ::testing::Values(SessionCase{"", true, 30, 6, true, 10},
                      SessionCase{"ServerAliveInterval 0\n", false, 5, 6, true, 10},
                      SessionCase{"ServerAliveInterval 3\n", true, 5, 6, true, 10},
                      SessionCase{"ServerAliveInterval 120\nServerAliveInterval 60\n", true, 120, 6, true, 10},
                      SessionCase{"ServerAliveInterval soon\nServerAliveInterval 60\n", true, 60, 6, true, 10},
                      SessionCase{"ServerAliveCountMax 0\n", true, 30, 1, true, 10},
                      SessionCase{"ServerAliveCountMax 99\n", true, 30, 20, true, 10},
                      SessionCase{"ControlMaster auto\n", true, 30, 6, true, 10},
                      SessionCase{"ControlMaster no\nControlMaster auto\n", true, 30, 6, false, 10},
                      SessionCase{"ControlPersist no\n", true, 30, 6, false, 10},
                      SessionCase{"ControlPersist False\n", true, 30, 6, false, 10},
                      SessionCase{"ControlPersist 0\n", true, 30, 6, true, 10},
                      SessionCase{"ControlPersist yes\n", true, 30, 6, true, 10},
                      SessionCase{"ControlPersist 2H\n", true, 30, 6, true, 120},
                      SessionCase{"ControlPersist 1h30m\nControlPersist 5m\n", true, 30, 6, true, 90},
                      SessionCase{"ControlPersist 30d\n", true, 30, 6, true, 1440},
                      SessionCase{"ControlPersist later\n", true, 30, 6, true, 10},
                      SessionCase{"ControlMaster auto\nControlPersist no\n", true, 30, 6, false, 10}));

TEST(ImportedProfiles, ForwardsTheRecordCanHoldAndKeepsTheOthersAsOptions)
{
    const SSHConnectionProfile profile = onlyProfile(QStringLiteral(
        "Host f\n"
        "  LocalForward 8080 localhost:80\n"
        "  LocalForward 8081 80\n"               // no destination host: ssh refuses it too
        "  RemoteForward [::1]:9000 [::1]:22\n"
        "  DynamicForward localhost:1080\n"
        "  DynamicForward nowhere\n"
        "  LocalForward /tmp/db.sock db:5432\n"  // a Unix socket listener
        "  RemoteForward 9001\n"));             // a SOCKS proxy on the remote side
    // Of the seven forward lines three become records, two are kept as options, and two, "8081 80"
    // and "nowhere", are dropped because they lack a usable endpoint.
    ASSERT_EQ(profile.portForwards.size(), 3);
    const SSHPortForward &local = profile.portForwards.at(0);
    EXPECT_EQ(local.kind, SSHPortForwardKind::local);
    // A bare listening port leaves the bind host empty; no address such as localhost is filled in.
    EXPECT_EQ(local.bindHost, "");
    EXPECT_EQ(local.bindPort, 8080);
    EXPECT_EQ(local.destinationHost, "localhost");
    EXPECT_EQ(local.destinationPort, 80);
    const SSHPortForward &remote = profile.portForwards.at(1);
    EXPECT_EQ(remote.kind, SSHPortForwardKind::remote);
    // The brackets only separate an IPv6 address from its port, so the record holds the address
    // without them.
    EXPECT_EQ(remote.bindHost, "::1");
    EXPECT_EQ(remote.destinationHost, "::1");
    EXPECT_EQ(remote.destinationPort, 22);
    const SSHPortForward &dynamic = profile.portForwards.at(2);
    EXPECT_EQ(dynamic.kind, SSHPortForwardKind::dynamic);
    EXPECT_EQ(dynamic.bindHost, "localhost");
    EXPECT_EQ(dynamic.bindPort, 1080);
    // These two are valid for ssh but do not fit the record's host and port fields, so their text
    // is passed on unchanged instead of being lost.
    EXPECT_EQ(profile.extraOptions, (QStringList{"LocalForward /tmp/db.sock db:5432", "RemoteForward 9001"}));
}

TEST(ImportedProfiles, OtherOptionsStayAsSshReadsThemInFileOrder)
{
    const SSHConnectionProfile profile = onlyProfile(QStringLiteral(
        "Host x\n"
        "  IdentityAgent \"~/Library/Group Containers/agent.sock\"\n"
        "  ProxyCommand sh -c \"nc %h %p\"  # through nc\n"
        "  ProxyJump ignored-because-second\n"
        "Host *\n"
        "  SendEnv LANG LC_*\n"
        "  Include nothing-to-include\n"));
    // ProxyCommand and ProxyJump share one slot. The command comes first here and takes it, so the
    // jump host leaves neither a hop nor an extra option.
    EXPECT_TRUE(profile.jumpHosts.isEmpty());
    // The quotes survive because the path and the command contain blanks. The trailing comment and
    // the Include line are gone, and SendEnv from the "Host *" block follows the host's own
    // options.
    EXPECT_EQ(profile.extraOptions, (QStringList{"IdentityAgent \"~/Library/Group Containers/agent.sock\"",
                                                 "ProxyCommand sh -c \"nc %h %p\"", "SendEnv LANG LC_*"}));
    // ProxyJump first: the later ProxyCommand is ignored, as ssh ignores it.
    const SSHConnectionProfile jumped =
        onlyProfile(QStringLiteral("Host y\n  ProxyJump gw\n  ProxyCommand nc %h %p\n"));
    ASSERT_EQ(jumped.jumpHosts.size(), 1);
    EXPECT_TRUE(jumped.extraOptions.isEmpty());
    // "ProxyJump none" takes the slot too.
    EXPECT_TRUE(onlyProfile(QStringLiteral("Host z\n  ProxyJump none\n  ProxyCommand nc %h %p\n"))
                    .extraOptions.isEmpty());
}

TEST(ImportedProfiles, IdentityFilesGetTheTokensSshWouldFillIn)
{
    // %n keeps the alias as written, "Web", whereas %h is the lower-cased HostName. Both
    // IdentityFile lines count, unlike User or HostName, where the first one wins. "~" is left
    // alone while %d becomes the absolute home path.
    const SSHConnectionProfile withUser = onlyProfile(QStringLiteral(
        "Host Web\n  HostName Web.Internal\n  User ops\n  IdentityFile ~/.ssh/id_%h_%r_%n\n  IdentityFile %d/k_%p\n"));
    // ssh lower-cases the host name; %p is left for ssh. The keys stay in the order ssh offers them.
    EXPECT_EQ(withUser.identityFiles,
              (QStringList{QStringLiteral("~/.ssh/id_web.internal_ops_Web"), AppPaths::home() + QStringLiteral("/k_%p")}));
    // Without a user ssh logs in, and fills in %r, with the local user name.
    const SSHConnectionProfile withoutUser = onlyProfile(QStringLiteral("Host w\n  IdentityFile ~/.ssh/id_%r\n"));
    EXPECT_EQ(withoutUser.identityFiles, QStringList{QStringLiteral("~/.ssh/id_") + localUser()});
}

// Renders a chain as "[user@host:port keys]" per hop, so one string comparison covers order and
// content. The blank before the keys is written even without keys, hence the "2022 ]" in the
// expected texts.
std::string describe(const QList<SSHJumpHost> &hops)
{
    std::string text;
    for (const SSHJumpHost &hop : hops) {
        text += "[" + hop.user.toStdString() + "@" + hop.host.toStdString() + ":" + std::to_string(hop.port) + " "
            + hop.identityFiles.join(QLatin1Char(',')).toStdString() + "]";
    }
    return text;
}

TEST(ImportedProfiles, JumpHostsNamedByAnAliasConnectAsThatAlias)
{
    const Configuration configuration = hostBlocks(QStringLiteral(
        "Host gw\n  HostName gw.example\n  User gate\n  IdentityFile ~/.ssh/gw\n"
        "Host bastion\n  HostName 10.1.1.1\n  User bast\n  Port 2200\n  IdentityFile ~/.ssh/bast_%h\n  ProxyJump gw\n"
        "Host inner\n  HostName inner.example\n  ProxyJump far\n"
        "Host target\n  ProxyJump bastion,ops@inner:2022\n"
        "Host direct\n  ProxyJump ops@bastion:22\n"
        "Host self\n  ProxyJump self\n"
        "Host loop-a\n  ProxyJump loop-b\nHost loop-b\n  ProxyJump loop-a\n"));
    const QList<SSHConnectionProfile> all = profiles(configuration).value();
    // Returns "missing" for an absent profile, which keeps that apart from a profile without hops,
    // whose text is empty.
    const auto hopsOf = [&](const char *name) {
        for (const SSHConnectionProfile &profile : all) {
            if (profile.name == QLatin1String(name))
                return describe(profile.jumpHosts);
        }
        return std::string("missing");
    };
    // The first hop's own ProxyJump comes first; the later hop keeps its written user and
    // port, and its own ProxyJump is overridden by the chain.
    EXPECT_EQ(hopsOf("target"),
              "[gate@gw.example:22 ~/.ssh/gw][bast@10.1.1.1:2200 ~/.ssh/bast_10.1.1.1][ops@inner.example:2022 ]");
    // The written user and port replace the alias's bast and 2200, while the address and the key
    // still come from the bastion block. %h in that key is filled with the hop's own address, not
    // the target's.
    EXPECT_EQ(hopsOf("direct"), "[gate@gw.example:22 ~/.ssh/gw][ops@10.1.1.1:22 ~/.ssh/bast_10.1.1.1]");
    // Loops that ssh refuses are cut where they turn back.
    EXPECT_EQ(hopsOf("self"), "");
    // loop-b is kept as a hop; its own ProxyJump leads back to loop-a, the host being connected
    // to, so nothing is put before it.
    EXPECT_EQ(hopsOf("loop-a"), "[@loop-b:22 ]");
}

TEST(ImportedProfiles, UnknownJumpHostsStayAsWritten)
{
    const SSHConnectionProfile profile =
        onlyProfile(QStringLiteral("Host v6\n  ProxyJump admin@[fe80::1]:2222,bastion\n"));
    // Without a matching Host line a hop gets port 22 and no user unless they are written.
    // describe prints no brackets, so "fe80::1:2222" means address fe80::1 and port 2222.
    EXPECT_EQ(describe(profile.jumpHosts), "[admin@fe80::1:2222 ][@bastion:22 ]");
    // The name is filled for hops taken from an alias, so it must stay empty here.
    for (const SSHJumpHost &hop : profile.jumpHosts)
        EXPECT_TRUE(hop.name.isEmpty());
}

// Real files in the test's home folder.
class ImportedFiles : public ::testing::Test
{
protected:
    // Runs before each test on this fixture. Files left by an earlier test could be included by
    // the next one, and the missing-file test relies on starting without a config. A failed ASSERT
    // here keeps the test body from running.
    void SetUp() override
    {
        m_ssh = AppPaths::home() + QStringLiteral("/.ssh");
        QDir(m_ssh).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(m_ssh));
    }
    // The path is relative to the .ssh folder and may name a subfolder, as in "chain/0".
    void write(const QString &relative, const QByteArray &content)
    {
        TestFiles::write(m_ssh + QLatin1Char('/') + relative, content);
    }
    // Returns the profile names in import order. A failed import is reported with its error text
    // and gives an empty list, so the caller's comparison fails as well instead of reading an
    // empty optional.
    QStringList names(const QString &relative)
    {
        SSHConfigImportError error;
        const std::optional<ImportResult> result = importProfiles(m_ssh + QLatin1Char('/') + relative, &error);
        EXPECT_TRUE(result) << error.localizedDescription().toStdString();
        QStringList list;
        for (const SSHConnectionProfile &profile : result ? result->profiles : QList<SSHConnectionProfile>())
            list << profile.name;
        return list;
    }
    // Absolute path without a trailing slash; the importer resolves relative includes against this
    // same folder.
    QString m_ssh;
};

TEST_F(ImportedFiles, IncludesNestSixteenDeep)
{
    // File N names host hN and includes file N + 1. The chain must reach deeper than
    // maximumIncludeDepth, or the cut would never be seen; file 21 is named by the last one but
    // does not exist.
    for (int depth = 0; depth <= 20; ++depth)
        write(QStringLiteral("chain/%1").arg(depth), QStringLiteral("Host h%1\nInclude chain/%2\n").arg(depth).arg(depth + 1).toUtf8());
    QStringList expected;
    // The starting file counts as depth 0, so the expected names number one more than the limit.
    // Going deeper drops the further files and does not fail the import.
    for (int depth = 0; depth <= maximumIncludeDepth; ++depth)
        expected << QStringLiteral("h%1").arg(depth);
    EXPECT_EQ(names(QStringLiteral("chain/0")), expected);
}

TEST_F(ImportedFiles, RelativeIncludesLieUnderTheSshFolder)
{
    write(QStringLiteral("config"), "Include sub/main\n");
    // The including file lies in sub, yet "part" must lead to the one directly in .ssh. Both
    // candidates exist and name different hosts, so the result tells which was read.
    write(QStringLiteral("sub/main"), "Include part\n");
    write(QStringLiteral("part"), "Host from-ssh-folder\n");
    write(QStringLiteral("sub/part"), "Host beside-the-including-file\n");
    EXPECT_EQ(names(QStringLiteral("config")), QStringList{"from-ssh-folder"});
}

TEST_F(ImportedFiles, MatchBlocksAreCountedAcrossFiles)
{
    write(QStringLiteral("config"), "Include more\nMatch host x\n  User y\n  Include skipped\nHost kept\n");
    write(QStringLiteral("more"), "Match all\nHost kept-too\n");
    write(QStringLiteral("skipped"), "Host never-read\nMatch all\n");
    SSHConfigImportError error;
    const std::optional<ImportResult> result = importProfiles(m_ssh + QStringLiteral("/config"), &error);
    ASSERT_TRUE(result);
    // One section comes from the included file and one from config. The Include inside the skipped
    // section is not followed, otherwise the "Match all" in that file would make it three.
    EXPECT_EQ(result->skippedMatchBlocks, 2);
    ASSERT_EQ(result->profiles.size(), 2);
    // "Include more" stands at the top of config, so its host comes before the one written there.
    EXPECT_EQ(result->profiles.at(0).name, "kept-too");
    EXPECT_EQ(result->profiles.at(1).name, "kept");
}

TEST_F(ImportedFiles, UnreadableFilesFailTheWholeImport)
{
    SSHConfigImportError error;
    // SetUp has just emptied the folder, so there is no config file yet.
    EXPECT_FALSE(importProfiles(m_ssh + QStringLiteral("/config"), &error));
    EXPECT_EQ(error.kind, SSHConfigImportError::Kind::missingDefaultConfig);

    write(QStringLiteral("config"), "Host a\nInclude bad.conf\n");
    // The bytes 0xFF and 0xFE cannot occur in UTF-8. "Host a" in config would import by itself, so
    // this shows that no partial result is handed out.
    write(QStringLiteral("bad.conf"), QByteArray("Host b\n  User \xff\xfe\n"));
    EXPECT_FALSE(importProfiles(m_ssh + QStringLiteral("/config"), &error));
    EXPECT_EQ(error.kind, SSHConfigImportError::Kind::unreadableFile);
    // The error names the included file that could not be read, not the config that asked for it.
    EXPECT_EQ(error.path, m_ssh + QStringLiteral("/bad.conf"));
    EXPECT_TRUE(error.localizedDescription().contains(error.path));
}

TEST_F(ImportedFiles, AConfigurationBeyondTheBoundsIsRefusedWithWhatItPassed)
{
    // write lays out the files for one case, and says is the part of the message that names the
    // limit passed.
    struct Case {
        const char *name;
        std::function<void()> write;
        QString says;
    };
    // The lambdas run later, inside the loop below. An ASSERT that fails within one leaves just
    // that lambda, and the loop carries on with the import.
    const QList<Case> cases{
        // Sparse: it takes no room, and is never read.
        {"a file of 300 MB",
         [&] {
             write(QStringLiteral("config"), "Host a\n");
             QFile file(m_ssh + QStringLiteral("/config"));
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             ASSERT_TRUE(file.resize(300LL * 1024 * 1024));
         },
         L10n::format("ssh.import.limit.bytes", maximumConfigurationBytes)},
        {"files that together pass the bound",
         [&] {
             // Half the bound plus one byte stays within the bound alone, but two such files pass
             // it even when the division rounds down: for a bound of 9 that is 5 + 5 = 10. The "#"
             // makes the content one long comment, so size is the sole thing that can be refused.
             const QByteArray half((maximumConfigurationBytes / 2) + 1, '#');
             write(QStringLiteral("config"), "Include one two\n");
             write(QStringLiteral("one"), half);
             write(QStringLiteral("two"), half);
         },
         L10n::format("ssh.import.limit.bytes", maximumConfigurationBytes)},
        {"too many hosts",
         [&] {
             QByteArray text = "Host";
             // Counts from 0 up to and including the limit, which gives one name more than
             // allowed.
             for (qsizetype i = 0; i <= maximumHosts; ++i)
                 text += " h" + QByteArray::number(i);
             write(QStringLiteral("config"), text + "\n");
         },
         L10n::format("ssh.import.limit.hosts", maximumHosts)},
        // Each pattern tried against each long name resumes at every character after its "*"
        // and compares half the name there: minutes of matching, refused within a second or so.
        {"wildcard patterns whose matching costs the product of the lengths",
         [&] {
             // 8000 names against 30 patterns are 240 000 pairs, at some 250 000 comparisons or
             // more each. No name contains a "b", so no pattern ever matches and the search runs
             // to its end. The text is about 8 MB and has to stay below the byte limit, which
             // would otherwise be reported first.
             QByteArray text;
             for (int i = 0; i < 8000; ++i)
                 text += "Host " + QByteArray(1000, 'a') + QByteArray::number(i) + "\n";
             for (int i = 0; i < 30; ++i)
                 text += "Host *" + QByteArray(500 + i, 'a') + "b\n  User u\n";
             write(QStringLiteral("config"), text);
         },
         L10n::format("ssh.import.limit.work", maximumSteps)},
        {"a ProxyJump chain through every host",
         [&] {
             // h0 jumps through h1, h1 through h2 and so on up to h100, which has no block of its
             // own. The message names h0, the first host whose chain is too long.
             QByteArray text;
             for (int i = 0; i < 100; ++i)
                 text += "Host h" + QByteArray::number(i) + "\n  ProxyJump h" + QByteArray::number(i + 1) + "\n";
             write(QStringLiteral("config"), text);
         },
         L10n::format("ssh.import.limit.jump_chain", "h0", maximumJumpHops)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the folder along with the previous case's files, so TestFiles::write has to
        // create it again.
        QDir(m_ssh).removeRecursively();
        c.write();
        // A fresh error for each case, so a kind left over from the previous one cannot satisfy
        // the check.
        SSHConfigImportError error;
        EXPECT_FALSE(importProfiles(m_ssh + QStringLiteral("/config"), &error));
        EXPECT_EQ(error.kind, SSHConfigImportError::Kind::tooLarge);
        // The kind is the same for all the limits; the exact message shows that the intended one
        // was hit.
        EXPECT_EQ(error.localizedDescription(), L10n::format("ssh.import.error.too_large", c.says));
    }

    // Just inside: 20 000 hosts with a few wildcard blocks, every host its own block.
    QDir(m_ssh).removeRecursively();
    QByteArray text = "Host *\n  ServerAliveInterval 30\n";
    for (int i = 0; i < 20000; ++i)
        text += "Host h" + QByteArray::number(i) + "\n  HostName 10.0." + QByteArray::number(i / 250) + "."
                + QByteArray::number(i % 250) + "\n  User ops\n";
    // No host name contains ".zone", so these blocks cost matching work for 20 000 names but
    // change no profile.
    for (int i = 0; i < 20; ++i)
        text += "Host *.zone" + QByteArray::number(i) + " !h7\n  User zone\n";
    write(QStringLiteral("config"), text);
    SSHConfigImportError error;
    const std::optional<ImportResult> result = importProfiles(m_ssh + QStringLiteral("/config"), &error);
    ASSERT_TRUE(result) << error.localizedDescription().toStdString();
    ASSERT_EQ(result->profiles.size(), 20000);
    EXPECT_EQ(result->profiles.at(300).host, "10.0.1.50");
    EXPECT_EQ(result->profiles.at(300).user, "ops");
    // The interval comes from the "Host *" block at the top, so that block reached a host in the
    // middle of the file.
    EXPECT_EQ(result->profiles.at(300).keepAliveIntervalSeconds, 30);
}

}  // namespace OpenSSHConfigImporterTestCases
