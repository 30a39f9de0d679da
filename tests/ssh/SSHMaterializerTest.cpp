/*
 * Checks how an SSH connection profile is turned into a private ssh configuration file, a launch
 * command, a preview and texts to copy. The tests start from a small profile, change one thing in
 * it and compare the generated text, the file on disk and its permission bits with what is
 * expected. Some also hand the generated configuration to the installed OpenSSH client with "ssh
 * -G", so the client's own reading is tested and not just the text. Files land at the path the
 * profile reports, so a test that expects no file needs a profile whose path was not written
 * before.
 */
#include "ssh/SSHConfigMaterializer.h"

#include "platform/AppPaths.h"

#include "ScopedEnvironmentVariable.h"
#include "ScopedSystemUser.h"
#include "TestEnvironment.h"

#include "SSHTestPrinters.h"

#include <gtest/gtest.h>

#include <functional>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

namespace SSHMaterializerTestCases {

namespace M = SSHConfigMaterializer;

// Uses lstat, so a symbolic link reports its own mode and not that of its target. The mask keeps
// the setuid, setgid and sticky bits too, so a comparison with 0700 also fails if one of those is
// set. After a failed lstat the zeroed structure yields 0 and the calling test goes on.
mode_t modeOf(const QString &path)
{
    struct stat status {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &status), 0) << path.toStdString();
    return status.st_mode & 07777;
}

// The startup commands hold one entry with blanks around it and one empty entry on purpose: a
// launch is expected to reduce them to the single command "cd /srv".
SSHConnectionProfile profile()
{
    SSHConnectionProfile profile;
    profile.host = "db1";
    profile.user = "ops";
    profile.startupCommands = {" cd /srv ", ""};
    return profile;
}

// Keys the OpenSSH client reports for an alias of a configuration file ("ssh -G").
QMultiMap<QString, QString> effectiveOptions(const QString &configPath, const QString &alias)
{
    QProcess ssh;
    // Only standard output is parsed below; a warning mixed in from standard error would be read
    // as an option.
    ssh.setProcessChannelMode(QProcess::SeparateChannels);
    ssh.start(M::sshExecutable(), {"-G", "-F", configPath, alias});
    // With its input closed, ssh meets end of file instead of waiting for someone to type.
    ssh.closeWriteChannel();
    EXPECT_TRUE(ssh.waitForFinished(60000));
    EXPECT_EQ(ssh.exitCode(), 0) << ssh.readAllStandardError().toStdString();
    // A multimap, because ssh prints keys such as identityfile and localforward once per value.
    QMultiMap<QString, QString> options;
    for (const QString &line : QString::fromUtf8(ssh.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
        // Cuts at the first blank only, since values may hold blanks: "localforward [::1]:8080
        // [fe80::1]:80" gives the key "localforward" and the value "[::1]:8080 [fe80::1]:80". A
        // line without a blank gives -1, which makes the whole line both key and value.
        const qsizetype blank = line.indexOf(' ');
        options.insert(line.left(blank), line.mid(blank + 1));
    }
    return options;
}

TEST(SSHMaterializer, LaunchWritesAPrivateFileAndDescribesTheSSHCommand)
{
    const SSHConnectionProfile p = profile();
    SSHConfigError error;
    const std::optional<SSHLaunchDescriptor> launch = M::launchDescriptor(p, &error);
    ASSERT_TRUE(launch) << error.localizedDescription().toStdString();
    const QString path = p.configFilePath();
    EXPECT_EQ(launch->configPath, path);
    // The doubled -t makes ssh allocate a terminal even when its own input is not one. The alias
    // comes last and selects the target's Host block in the file named by -F.
    EXPECT_EQ(launch->args, (QStringList{"-tt", "-F", path, M::hostAliases(p).targetAlias}));
    EXPECT_EQ(launch->executable, QStandardPaths::findExecutable("ssh"));
    EXPECT_EQ(launch->startupCommands, QStringList{"cd /srv"});
    // A launch has to leave both directories closed to other users, the one for the configuration
    // and the one for the control sockets, as well as the file itself.
    EXPECT_EQ(modeOf(M::configDirectory()), 0700u);
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_EQ(modeOf(M::controlSocketDirectory()), 0700u);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The preview must be the very text that ssh will read, so both are compared whole rather than
    // by fragments.
    EXPECT_EQ(QString::fromUtf8(file.readAll()), M::preview(p).config);
}

TEST(SSHMaterializer, EveryLaunchRewritesTheFile)
{
    SSHConnectionProfile p = profile();
    ASSERT_TRUE(M::launchDescriptor(p));
    // The id stays the same while the host changes, so a file left over from the first launch
    // would still name db1.
    p.host = "db2";
    ASSERT_TRUE(M::launchDescriptor(p));
    QFile file(p.configFilePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString config = QString::fromUtf8(file.readAll());
    // The leading blanks and the line end pin the complete directive, so a longer host name such
    // as "db20" would not pass.
    EXPECT_TRUE(config.contains("  HostName db2\n"));
    // Only the host line can name the old host: the aliases hold the id in hexadecimal,
    // which may itself contain "db1".
    EXPECT_FALSE(config.contains("HostName db1"));
}

// One way to plant a control character in a profile. The directive is the ssh keyword whose value
// is refused, and the error has to carry it as its detail.
struct UnsafeCase {
    const char *description;
    std::function<void(SSHConnectionProfile &)> change;
    const char *directive;
};

// GoogleTest finds this overload through the argument's namespace and prints the description in
// place of the raw bytes of the row.
void PrintTo(const UnsafeCase &row, std::ostream *out) { *out << row.description; }

class SSHMaterializerUnsafe : public ::testing::TestWithParam<UnsafeCase>
{
};

TEST_P(SSHMaterializerUnsafe, ValuesThatWouldAddDirectivesAreRefusedAndNothingIsWritten)
{
    SSHConnectionProfile p = profile();
    GetParam().change(p);
    SSHConfigError error;
    EXPECT_FALSE(M::launchDescriptor(p, &error));
    EXPECT_EQ(error.kind, SSHConfigError::Kind::unsafeValue);
    EXPECT_EQ(error.detail, GetParam().directive);
    // A text that still starts with the key prefix would mean that no message was found for this
    // error.
    EXPECT_FALSE(error.localizedDescription().startsWith("ssh.error"));
    // Checked here for the launch and again at the end, because copying the command and
    // materializing the preview write the same file when the values are acceptable.
    EXPECT_FALSE(QFileInfo::exists(p.configFilePath()));
    EXPECT_FALSE(M::copyableConfig(p));
    EXPECT_FALSE(M::copyableCommand(p));
    EXPECT_FALSE(M::materializePreview(p));
    EXPECT_FALSE(QFileInfo::exists(p.configFilePath()));
}

// A line break inside a value would end its directive and start another: the first host would
// become "HostName db1" followed by a ProxyCommand line of its own. The rows put such characters
// into the target, the jump hosts and the forwards, and also cover tab, carriage return, escape
// and the Unicode line separator. The expected keyword is that of the field concerned, so a bad
// jump host is reported as HostName just like a bad target host.
INSTANTIATE_TEST_SUITE_P(
    Values, SSHMaterializerUnsafe,
    ::testing::Values(
        UnsafeCase{"host", [](SSHConnectionProfile &p) { p.host = "db1\n  ProxyCommand touch /tmp/x"; }, "HostName"},
        UnsafeCase{"host with a tab", [](SSHConnectionProfile &p) { p.host = "db1\tProxyCommand=x"; }, "HostName"},
        UnsafeCase{"user", [](SSHConnectionProfile &p) { p.user = "ops\rLocalCommand x"; }, "User"},
        UnsafeCase{"jump host",
                   [](SSHConnectionProfile &p) { p.jumpHosts = {{QUuid::createUuid(), "", "b\nx", "", 22, {}, {}}}; },
                   "HostName"},
        UnsafeCase{"jump user",
                   [](SSHConnectionProfile &p) { p.jumpHosts = {{QUuid::createUuid(), "", "b", "u\x1b", 22, {}, {}}}; },
                   "User"},
        UnsafeCase{"identity", [](SSHConnectionProfile &p) { p.identityFiles = {"/k\nProxyCommand x"}; }, "IdentityFile"},
        UnsafeCase{"jump identity",
                   [](SSHConnectionProfile &p) { p.jumpHosts = {{QUuid::createUuid(), "", "b", "", 22, {"/k\u2028x"}, {}}}; },
                   "IdentityFile"},
        UnsafeCase{"bind host",
                   [](SSHConnectionProfile &p) {
                       // U+0085 is the Unicode "next line" control, outside ASCII, so a check for
                       // ASCII control characters alone would let it through.
                       p.portForwards = {{QUuid::createUuid(), SSHPortForwardKind::dynamic, "a\u0085b", 1080, "", 0}};
                   },
                   "DynamicForward"},
        UnsafeCase{"destination host",
                   [](SSHConnectionProfile &p) {
                       // Here the bind host is empty and the break sits in the destination, the
                       // other half of the same LocalForward value.
                       p.portForwards = {{QUuid::createUuid(), SSHPortForwardKind::local, "", 8080, "h\nx", 80}};
                   },
                   "LocalForward"}));

TEST(SSHMaterializer, PrivateDirectoryIsMadeOrRepairedButNeverALink)
{
    QTemporaryDir scratch;
    const QString fresh = scratch.filePath("fresh");
    ASSERT_TRUE(M::ensurePrivateDirectory(fresh));
    EXPECT_EQ(modeOf(fresh), 0700u);

    const QString loose = scratch.filePath("loose");
    ASSERT_TRUE(QDir().mkdir(loose));
    // The mode is set with chmod because the one mkdir gives depends on the umask. An existing
    // directory of the user's own is then tightened from 0777 to 0700 rather than refused.
    ASSERT_EQ(::chmod(QFile::encodeName(loose).constData(), 0777), 0);
    ASSERT_TRUE(M::ensurePrivateDirectory(loose));
    EXPECT_EQ(modeOf(loose), 0700u);

    // Shared by the refusals below: each must report the same error kind, carry the path as its
    // detail and end its message with that path.
    const auto refused = [](const QString &path) {
        SSHConfigError error;
        EXPECT_FALSE(M::ensurePrivateDirectory(path, &error)) << path.toStdString();
        EXPECT_EQ(error.kind, SSHConfigError::Kind::controlSocketDirectoryNotOwned);
        EXPECT_EQ(error.detail, path);
        EXPECT_TRUE(error.localizedDescription().endsWith(": " + path));
    };
    const QString link = scratch.filePath("link");
    // The link leads to the directory made above, which is acceptable in itself, so only the link
    // can be the reason for the refusal.
    ASSERT_TRUE(QFile::link(fresh, link));
    refused(link);
    const QString plain = scratch.filePath("plain");
    QFile file(plain);
    // Opening for writing is what creates the file; a missing path would be made into a directory
    // instead of refused.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    refused(plain);

    // Only root may give a directory to another user, so for anyone else this part is left out.
    if (getuid() == 0) {
        const QString foreign = scratch.filePath("foreign");
        ASSERT_TRUE(QDir().mkdir(foreign));
        ASSERT_EQ(::chown(QFile::encodeName(foreign).constData(), 65534, 65534), 0);
        refused(foreign);
        // A refused directory must not have been changed either. This relies on a umask that
        // leaves bits for group or others, as 022 does with 0755.
        EXPECT_NE(modeOf(foreign), 0700u);
    }
}

TEST(SSHMaterializer, CopyableConfigAndCommand)
{
    // A data folder with a blank, as under "Application Support", needs quoting in the command.
    QTemporaryDir scratch;
    SSHConnectionProfile p = profile();
    {
        // The profile's path is asked for again inside this block, while the variable points to
        // the folder with the blank. Leaving the block restores the environment for the rest of
        // the test.
        const ScopedEnvironmentVariable data("XDG_DATA_HOME", QFile::encodeName(scratch.filePath("Application Support")));
        const std::optional<QString> command = M::copyableCommand(p);
        ASSERT_TRUE(command);
        // Only the path is quoted; the executable and the alias are expected bare.
        EXPECT_EQ(*command, M::sshExecutable() + " -tt -F '" + p.configFilePath() + "' " + M::hostAliases(p).targetAlias);
        EXPECT_EQ(M::commandLine(p), *command);
        // Copying the command also writes the file it names, since the command would have nothing
        // to read otherwise.
        EXPECT_TRUE(QFileInfo::exists(p.configFilePath()));
    }

    const std::optional<QString> config = M::copyableConfig(p);
    ASSERT_TRUE(config);
    const QString controlPath = M::copyableControlPath(p);
    EXPECT_TRUE(controlPath.startsWith("~/.ssh/tidewell-cm-")) << controlPath.toStdString();
    EXPECT_TRUE(config->contains("\n  ControlPath \"" + controlPath + "\"\n")) << config->toStdString();
    // The copied text may differ from the launch configuration only in its control path, which
    // moves from the application's socket directory to the user's own .ssh folder.
    EXPECT_EQ(*config, M::preview(p).config.replace(M::launchControlPath(p), controlPath));
}

// The copied configuration pasted into the files of a user whose home is 62 characters long
// (as "/home/firstname.lastname@corp.example" and longer are): ssh, run as that user, expands
// the control path to one that still fits a socket path (107 bytes) with the 17 characters ssh
// adds while it opens the master, and the copies of two profiles for one account keep apart.
TEST(SSHMaterializer, TheCopiedControlPathFitsASocketForALongHome)
{
    // Needs the right to create a system user; where that fails, the reason is reported and the
    // test is skipped.
    const ScopedSystemUser user(62);
    if (!user.problem().isEmpty())
        GTEST_SKIP() << user.problem().toStdString();
    SSHConnectionProfile first = profile();
    SSHConnectionProfile second = first;
    // Everything but the id is equal, so the id alone has to keep the two control paths apart.
    second.id = QUuid::createUuid();
    QStringList expanded;
    for (const SSHConnectionProfile &p : {first, second}) {
        const std::optional<QString> copied = M::copyableConfig(p);
        ASSERT_TRUE(copied);
        const QString config = user.write(".ssh/config", copied->toUtf8(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        ASSERT_FALSE(config.isEmpty());
        // Run as that user because ssh expands "~" to the home of whoever runs it; run as the
        // tester it would measure the wrong path.
        const ScopedSystemUser::Run run = user.run(M::sshExecutable(), {"-G", "-F", config, M::hostAliases(p).targetAlias});
        ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
        // With (?m) the anchors match at each line of the output, so the one controlpath line can
        // be picked out of the whole listing.
        const QRegularExpressionMatch line = QRegularExpression("(?m)^controlpath (.*)$").match(run.output);
        ASSERT_TRUE(line.hasMatch()) << run.output.toStdString();
        const QString path = line.captured(1);
        EXPECT_TRUE(path.startsWith(user.home() + "/.ssh/tidewell-cm-")) << path.toStdString();
        // The limit counts encoded bytes, not characters. 107 less 17 leaves 90 for the path; a
        // home of 62 and the 18 of "/.ssh/tidewell-cm-" leave 10 for the part that tells profiles
        // apart.
        EXPECT_LE(QFile::encodeName(path).size() + 17, 107) << path.toStdString();
        expanded.append(path);
    }
    EXPECT_NE(expanded.first(), expanded.last());
}

// Two profiles for the same account (one key right, one wrong) must never share a master, nor
// may a profile edited while its master lingers go on through it.
TEST(SSHMaterializer, EachProfileAndEachOfItsConfigurationsHasAControlSocketOfItsOwn)
{
    SSHConnectionProfile right = profile();
    right.identityFiles = {"/keys/right"};
    SSHConnectionProfile wrong = right;
    wrong.id = QUuid::createUuid();
    wrong.identityFiles = {"/keys/wrong"};
    const QString path = M::launchControlPath(right);
    EXPECT_TRUE(path.startsWith(M::controlSocketDirectory() + "/cm-" + right.id.toString(QUuid::WithoutBraces).toLower()))
        << path.toStdString();
    EXPECT_NE(path, M::launchControlPath(wrong));
    // Normalizing a profile must not bring its path back to that of the other one.
    EXPECT_NE(path, M::launchControlPath(wrong.normalized()));

    // Only what the configuration holds counts: not the name nor the commands typed later.
    SSHConnectionProfile renamed = right;
    // Neither field is part of the configuration, so changing them must keep the path, and with it
    // a running master, in use.
    renamed.name = "renamed";
    renamed.startupCommands = {"uptime"};
    EXPECT_EQ(M::launchControlPath(renamed), path);
    SSHConnectionProfile edited = right;
    // The id is unchanged here, so the path has to depend on the content of the configuration as
    // well.
    edited.identityFiles = {"/keys/other"};
    EXPECT_NE(M::launchControlPath(edited), path);

    // ssh opens a master under the path and 17 more characters; a socket path holds 107.
    EXPECT_LE(QFile::encodeName(path).size() + 17, 107);
    // ssh expands percent tokens in a ControlPath; without any, the path it uses is literally the
    // one computed here.
    EXPECT_FALSE(path.contains('%'));
    EXPECT_TRUE(M::preview(right).config.contains("  ControlPath \"" + path + "\"\n"));
}

TEST(SSHMaterializer, PreviewWritesNothingAndCountsBlocksLinesAndProbes)
{
    SSHConnectionProfile p = profile();
    // The apostrophe in the host name exercises the shell quoting of the probe commands, and port
    // 2200 shows that the hop's own port is used.
    p.jumpHosts = {{QUuid::createUuid(), "edge", "bastion's", "", 2200, {}, {}}};
    const SSHConfigPreview preview = M::preview(p);
    EXPECT_FALSE(QFileInfo::exists(p.configFilePath()));
    EXPECT_EQ(preview.configPath, p.configFilePath());
    EXPECT_EQ(preview.targetAlias, M::hostAliases(p).targetAlias);
    // One block for the hop and one for the target.
    EXPECT_EQ(preview.hostBlockCount, 2);
    EXPECT_EQ(preview.lineCount, 18);
    EXPECT_TRUE(preview.config.contains("  ControlPath \"" + M::launchControlPath(p) + "\"\n"));

    const QString jumpAlias = M::hostAliases(p).jumpAliases.first();
    const QString quotedPath = "'" + p.configFilePath() + "'";
    ASSERT_EQ(preview.commands.size(), 4);
    // Inside single quotes an apostrophe cannot be escaped, so the quoting closes, adds \' and
    // opens again. The shell joins the pieces back into bastion's. The lookup with nslookup runs
    // only if getent fails.
    EXPECT_EQ(preview.commands.at(0).command, "getent ahosts 'bastion'\\''s' || nslookup 'bastion'\\''s'");
    // Hops are counted from 1 in the diagnostic steps, while the list of aliases starts at 0.
    EXPECT_EQ(preview.commands.at(0).diagnosticStep.routeStepKind, SSHRouteDiagnosticStepKind::jump(1));
    EXPECT_EQ(preview.commands.at(0).diagnosticStep.alias, jumpAlias);
    // Resolving a name involves no port, so this step has none, unlike the connection probe after
    // it.
    EXPECT_FALSE(preview.commands.at(0).diagnosticStep.port);
    EXPECT_EQ(preview.commands.at(1).command, "nc -vz -w 5 'bastion'\\''s' 2200");
    EXPECT_EQ(preview.commands.at(1).diagnosticStep.port, 2200);
    EXPECT_TRUE(preview.commands.at(0).title.contains("bastion's")) << preview.commands.at(0).title.toStdString();
    EXPECT_TRUE(preview.commands.at(1).title.contains("bastion's") && preview.commands.at(1).title.contains("2200"))
        << preview.commands.at(1).title.toStdString();
    EXPECT_TRUE(preview.commands.at(3).title.contains("ops@db1")) << preview.commands.at(3).title.toStdString();
    EXPECT_EQ(preview.commands.at(2).command, "ssh -G -F " + quotedPath + " '" + preview.targetAlias + "'");
    EXPECT_EQ(preview.commands.at(2).diagnosticStep.kind, SSHRouteDiagnosticProbeKind::generatedConfig);
    EXPECT_EQ(preview.commands.at(2).diagnosticStep.host, "db1");
    // Switching off the master and its socket makes the probe open a connection of its own;
    // through an existing master it would prove nothing about the route. The remote command "true"
    // ends at once.
    EXPECT_EQ(preview.commands.at(3).command,
              "ssh -vvv -o ControlMaster=no -o ControlPath=none -F " + quotedPath + " '" + preview.targetAlias + "' true");
    EXPECT_EQ(preview.commands.at(3).diagnosticStep.routeStepKind, SSHRouteDiagnosticStepKind::target());
    for (const SSHConfigPreviewCommand &command : preview.commands) {
        // The step repeats the title and the command of the entry that holds it, and the two
        // copies must agree.
        EXPECT_EQ(command.diagnosticStep.title, command.title);
        EXPECT_EQ(command.diagnosticStep.command, command.command);
        EXPECT_TRUE(command.diagnosticStep.includeInFailureGuide);
    }

    p.jumpHosts.clear();
    // A host of nothing but blanks counts as empty, and with the hops gone there is nothing left
    // to probe.
    p.host = " ";
    EXPECT_TRUE(M::preview(p).commands.isEmpty());

    // Unlike the plain preview above, this one also writes the file, with the same private mode as
    // a launch.
    const std::optional<SSHConfigPreview> written = M::materializePreview(profile());
    ASSERT_TRUE(written);
    QFile file(written->configPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()), written->config);
    EXPECT_EQ(modeOf(written->configPath), 0600u);
}

// What the real OpenSSH client reads from each generated file.
struct ClientCase {
    const char *description;
    std::function<void(SSHConnectionProfile &)> change;
    QMultiMap<QString, QString> target;  // expected values; "$home" stands for the home folder
    // One map for each jump host, in the order of the route.
    QList<QMultiMap<QString, QString>> hops;
};

void PrintTo(const ClientCase &row, std::ostream *out) { *out << row.description; }

class SSHMaterializerClient : public ::testing::TestWithParam<ClientCase>
{
};

TEST_P(SSHMaterializerClient, TheOpenSSHClientReadsWhatTheProfileSays)
{
    SSHConnectionProfile p;
    p.host = "db1.internal";
    GetParam().change(p);
    const std::optional<SSHLaunchDescriptor> launch = M::launchDescriptor(p);
    ASSERT_TRUE(launch);
    // Taken from the normalized profile, since these aliases have to match the ones written into
    // the file.
    const SSHHostAliases aliases = M::hostAliases(p.normalized());
    // Compares only the keys that a row names, because ssh also reports many defaults that are of
    // no interest here.
    const auto check = [&](const QString &alias, const QMultiMap<QString, QString> &expected) {
        const QMultiMap<QString, QString> actual = effectiveOptions(launch->configPath, alias);
        for (const QString &key : expected.uniqueKeys()) {
            QStringList wanted = expected.values(key);
            // The rows are built before the paths and aliases are known, so they hold placeholders
            // that are filled in here. "$jump1" stands for the alias at index 0.
            for (QString &value : wanted) {
                value.replace("$home", AppPaths::home()).replace("$uid", QString::number(getuid()));
                value.replace("$ssh", M::sshExecutable()).replace("$config", launch->configPath);
                value.replace("$keeper", M::routeKeeperExecutable());
                for (qsizetype hop = 0; hop < aliases.jumpAliases.size(); ++hop)
                    value.replace("$jump" + QString::number(hop + 1), aliases.jumpAliases.at(hop));
            }
            if (wanted == QStringList{"<none>"})
                wanted.clear();
            QStringList got = actual.values(key);
            // An expected path ending in "/cm-" is only a prefix, as the rest depends on the id
            // and the content of the profile. The remainder is matched as the id, a dash and 16
            // hexadecimal digits, and the exact comparison is skipped.
            if (key == "controlpath" && wanted.value(0).endsWith("/cm-")) {
                // The profile's own socket: its id, then a digest of its configuration.
                ASSERT_EQ(got.size(), 1);
                EXPECT_TRUE(QRegularExpression("^" + QRegularExpression::escape(wanted.first())
                                               + QRegularExpression::escape(p.id.toString(QUuid::WithoutBraces).toLower())
                                               + "-[0-9a-f]{16}$")
                                .match(got.first())
                                .hasMatch())
                    << got.first().toStdString();
                continue;
            }
            // Both lists are sorted so that values of a repeated key match whatever their order.
            std::sort(wanted.begin(), wanted.end());
            std::sort(got.begin(), got.end());
            EXPECT_EQ(got, wanted) << alias.toStdString() << ' ' << key.toStdString();
        }
    };
    check(aliases.targetAlias, GetParam().target);
    // Must stop the test on a mismatch, because the loop below uses the same index in both lists.
    ASSERT_EQ(aliases.jumpAliases.size(), GetParam().hops.size());
    for (qsizetype index = 0; index < aliases.jumpAliases.size(); ++index)
        check(aliases.jumpAliases.at(index), GetParam().hops.at(index));
}

using Options = QMultiMap<QString, QString>;

Options options(std::initializer_list<std::pair<QString, QString>> pairs)
{
    Options map;
    // Inserting into a multimap adds instead of replacing, so two "identityfile" pairs give two
    // expected values.
    for (const auto &pair : pairs)
        map.insert(pair.first, pair.second);
    return map;
}

// Each row changes a profile that has only a host, and lists what ssh must report for the target
// and for each hop. The defaults row shows the values that apply when nothing is changed, such as
// port 22 and a keep-alive of 30 seconds.
INSTANTIATE_TEST_SUITE_P(
    Profiles, SSHMaterializerClient,
    ::testing::Values(
        ClientCase{"defaults",
                   [](SSHConnectionProfile &) {},
                   options({{"hostname", "db1.internal"}, {"port", "22"}, {"controlmaster", "auto"},
                            {"controlpersist", "600"}, {"controlpath", "/tmp/twssh-$uid/cm-"},
                            {"serveraliveinterval", "30"}, {"serveralivecountmax", "6"}}),
                   {}},
        ClientCase{"two hops with users, keys and ports",
                   [](SSHConnectionProfile &p) {
                       p.user = "ops";
                       p.port = 2222;
                       // A blank in one path, and a quote and a backslash in the other, must
                       // survive the quoting in the file and ssh's parsing of it.
                       p.identityFiles = {"~/keys/my key", "/keys/a\"b\\c"};
                       // The target goes through the keeper to $jump2, the last hop, and $jump2
                       // reaches $jump1 by ProxyJump. The first hop has no proxy at all, so the
                       // chain ends there.
                       p.jumpHosts = {{QUuid::createUuid(), "edge", "bastion.example", "jump", 2200, {"~/.ssh/jump"}, {}},
                                      {QUuid::createUuid(), "", "10.0.0.7", "", 22, {}, {}}};
                       // Set once on the profile, yet expected for the target and for both hops.
                       p.keepAliveIntervalSeconds = 15;
                   },
                   options({{"hostname", "db1.internal"}, {"port", "2222"}, {"user", "ops"},
                            {"identityfile", "$home/keys/my key"}, {"identityfile", "/keys/a\"b\\c"},
                            {"identitiesonly", "yes"}, {"serveraliveinterval", "15"}, {"proxyjump", "<none>"},
                            {"proxycommand", "'$keeper' '$ssh' -F '$config' -W '[%h]:%p' $jump2"}}),
                   {options({{"hostname", "bastion.example"}, {"port", "2200"}, {"user", "jump"},
                             {"identityfile", "$home/.ssh/jump"}, {"serveraliveinterval", "15"},
                             {"proxyjump", "<none>"}}),
                    options({{"hostname", "10.0.0.7"}, {"port", "22"}, {"serveraliveinterval", "15"},
                             {"proxyjump", "$jump1"}})}},
        ClientCase{"a hop of a connection of its own",
                   [](SSHConnectionProfile &p) {
                       p.jumpHosts = {{QUuid::createUuid(), "edge", "bastion.example", "jump", 2200, {}, {}}};
                       // Without connection reuse the target uses a plain ProxyJump and no
                       // ProxyCommand, the reverse of the row above.
                       p.connectionReuseEnabled = false;
                   },
                   options({{"proxyjump", "$jump1"}, {"proxycommand", "<none>"}}),
                   {options({{"hostname", "bastion.example"}, {"proxyjump", "<none>"}})}},
        ClientCase{"forwards of every kind",
                   [](SSHConnectionProfile &p) {
                       using K = SSHPortForwardKind;
                       // An empty bind host leaves the port alone, as in "8081", while a given one
                       // appears in brackets. A dynamic forward has no destination, hence the
                       // empty host and port 0.
                       p.portForwards = {{QUuid::createUuid(), K::local, "::1", 8080, "fe80::1", 80},
                                         {QUuid::createUuid(), K::local, "", 8081, "localhost", 80},
                                         {QUuid::createUuid(), K::remote, "", 9000, "127.0.0.1", 22},
                                         {QUuid::createUuid(), K::dynamic, "", 1080, "", 0},
                                         {QUuid::createUuid(), K::dynamic, "127.0.0.1", 1081, "", 0}};
                   },
                   options({{"exitonforwardfailure", "yes"},
                            {"localforward", "[::1]:8080 [fe80::1]:80"},
                            {"localforward", "8081 [localhost]:80"},
                            {"remoteforward", "9000 [127.0.0.1]:22"},
                            {"dynamicforward", "1080"},
                            {"dynamicforward", "[127.0.0.1]:1081"}}),
                   {}},
        ClientCase{"user options and switches off",
                   [](SSHConnectionProfile &p) {
                       p.keepAliveEnabled = false;
                       p.connectionReuseEnabled = false;
                       p.jumpHosts = {{QUuid::createUuid(), "", "bastion", "", 22, {}, {}}};
                       // Options are accepted with "=" or a blank, and a comment line does no
                       // harm. The interval of 45 also reaches the hop, while Compression stays
                       // with the target. With reuse switched off, the user's ControlPath is
                       // expected not to come through.
                       p.extraOptions = {"ServerAliveInterval=45", "# a comment", "Compression yes",
                                         "ControlPath " + M::configDirectory() + "/cm-%C"};
                   },
                   options({{"serveraliveinterval", "45"}, {"compression", "yes"}, {"controlmaster", "false"},
                            {"controlpath", "<none>"}}),
                   {options({{"serveraliveinterval", "45"}, {"compression", "no"}})}}));

}  // namespace SSHMaterializerTestCases
