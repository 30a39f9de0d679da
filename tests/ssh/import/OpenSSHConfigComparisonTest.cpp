// Imports real configuration trees and checks every profile against what the real ssh
// client makes of the same alias (`ssh -G`): host, port, user, identity files and the hops
// of the jump chain, each hop resolved by ssh as the connection it is.
//
// Known differences, by design: ssh lower-cases host names (compared ignoring case); a
// profile without a user or identity files leaves them to ssh's defaults. Identity files are
// compared in order: ssh offers the keys in the order written.
#include "ssh/OpenSSHConfigImporter.h"
#include "ssh/SSHConfigMaterializer.h"

#include "platform/AppPaths.h"

#include "TestEnvironment.h"
#include "TestFiles.h"
#include "../SSHTestPrinters.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>

namespace OpenSSHConfigComparisonTestCases {

using namespace OpenSSHConfigImporter;

QString sshFolder() { return AppPaths::home() + QStringLiteral("/.ssh"); }

// Copies a fixture tree into the test's home folder, with modes ssh accepts for includes.
void installTree(const QString &name)
{
    QDir(sshFolder()).removeRecursively();
    const QString source = TestEnvironment::sourcePath(QStringLiteral("tests/ssh/import/fixtures/openssh/") + name);
    QDirIterator files(source, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString from = files.next();
        const QString to = AppPaths::home() + from.mid(source.size());
        ASSERT_TRUE(QDir().mkpath(QFileInfo(to).path()));
        ASSERT_TRUE(QFile::copy(from, to)) << to.toStdString();
        QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    }
}

struct SshView {
    QString hostName;
    QString user;
    qint64 port = 0;
    QStringList identityFiles;
    QString proxyJump;
};

struct SshRun {
    bool ok = false;
    QString errors;
    SshView view;
};

SshRun sshG(const QString &config, const QString &host, const QStringList &options = {})
{
    QProcess ssh;
    ssh.start(QStringLiteral("ssh"), QStringList{QStringLiteral("-G"), QStringLiteral("-F"), config} + options
                                         + QStringList{host});
    ssh.closeWriteChannel();
    SshRun run;
    if (!ssh.waitForFinished(60000))
        return run;
    run.errors = QString::fromUtf8(ssh.readAllStandardError());
    run.ok = ssh.exitStatus() == QProcess::NormalExit && ssh.exitCode() == 0;
    for (const QString &line : QString::fromUtf8(ssh.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const qsizetype blank = line.indexOf(QLatin1Char(' '));
        const QString key = line.left(blank);
        const QString value = line.mid(blank + 1);
        if (key == QLatin1String("hostname"))
            run.view.hostName = value;
        else if (key == QLatin1String("user"))
            run.view.user = value;
        else if (key == QLatin1String("port"))
            run.view.port = value.toLongLong();
        else if (key == QLatin1String("identityfile"))
            run.view.identityFiles << value;
        else if (key == QLatin1String("proxyjump"))
            run.view.proxyJump = value;
    }
    return run;
}

// What ssh tries when nothing names an identity file.
QStringList defaultIdentityFiles()
{
    static const QStringList files = sshG(QStringLiteral("/dev/null"), QStringLiteral("nothing-configured")).view.identityFiles;
    return files;
}

QString localUser() { return sshG(QStringLiteral("/dev/null"), QStringLiteral("x")).view.user; }

// ssh -G prints identity files as written; fill in the tokens ssh fills in when it connects.
QStringList expandedIdentityFiles(const SshView &view, const QString &alias)
{
    QStringList files;
    for (const QString &file : view.identityFiles) {
        QString expanded;
        for (qsizetype at = 0; at < file.size(); ++at) {
            const QChar next = at + 1 < file.size() ? file.at(at + 1) : QChar();
            if (file.at(at) != QLatin1Char('%') || next.isNull()) {
                expanded += file.at(at);
                continue;
            }
            ++at;
            if (next == QLatin1Char('%'))
                expanded += QLatin1Char('%');
            else if (next == QLatin1Char('h'))
                expanded += view.hostName;
            else if (next == QLatin1Char('n'))
                expanded += alias;
            else if (next == QLatin1Char('r'))
                expanded += view.user;
            else if (next == QLatin1Char('d'))
                expanded += AppPaths::home();
            else
                expanded += QLatin1Char('%') + next;
        }
        files << expanded;
    }
    files.removeDuplicates();
    return files;
}

// One connection as a comparable text: user@host:port [identity files].
std::string connection(const QString &host, const QString &user, qint64 port, const QStringList &identityFiles)
{
    return (user + QLatin1Char('@') + host.toLower() + QLatin1Char(':') + QString::number(port) + QStringLiteral(" [")
            + identityFiles.join(QStringLiteral(", ")) + QLatin1Char(']'))
        .toStdString();
}

std::string sshConnection(const SshView &view, const QString &alias)
{
    QStringList files = expandedIdentityFiles(view, alias);
    if (files == defaultIdentityFiles())
        files.clear();
    return connection(view.hostName, view.user, view.port, files);
}

std::string importedConnection(const QString &host, const QString &user, qint64 port, const QStringList &files)
{
    return connection(host, user.isEmpty() ? localUser() : user, port, files);
}

// The hops ssh passes through for a ProxyJump value: the first hop is reached directly, with
// its own configuration (and its own ProxyJump); every hop is resolved with `ssh -G`, with
// the user and port written in the value given on the command line as ssh does.
QStringList sshJumpChain(const QString &config, const QString &proxyJump)
{
    QStringList chain;
    const QList<JumpEntry> entries = parseProxyJump(proxyJump);
    for (qsizetype index = 0; index < entries.size(); ++index) {
        const JumpEntry &entry = entries.at(index);
        QStringList options;
        if (!entry.user.isEmpty())
            options << QStringLiteral("-l") << entry.user;
        if (entry.port)
            options << QStringLiteral("-p") << QString::number(*entry.port);
        const SshRun run = sshG(config, entry.host, options);
        EXPECT_TRUE(run.ok) << run.errors.toStdString();
        if (index == 0 && !run.view.proxyJump.isEmpty())
            chain += sshJumpChain(config, run.view.proxyJump);
        chain << QString::fromStdString(sshConnection(run.view, entry.host));
    }
    return chain;
}

// Compares a profile with ssh's view of its alias.
void expectProfileMatchesSsh(const QString &config, const SSHConnectionProfile &profile)
{
    SCOPED_TRACE(profile.name.toStdString());
    const SshRun run = sshG(config, profile.name);
    EXPECT_TRUE(run.ok) << run.errors.toStdString();
    if (!run.ok)
        return;
    EXPECT_EQ(importedConnection(profile.host, profile.user, profile.port, profile.identityFiles),
              sshConnection(run.view, profile.name));
    QStringList hops;
    for (const SSHJumpHost &hop : profile.jumpHosts)
        hops << QString::fromStdString(importedConnection(hop.host, hop.user, hop.port, hop.identityFiles));
    EXPECT_EQ(hops, sshJumpChain(config, run.view.proxyJump));
}

// Imports the configuration and compares every profile with ssh's view of its alias.
QStringList expectImportMatchesSsh(const QString &config)
{
    SSHConfigImportError error;
    const std::optional<ImportResult> result = importProfiles(config, &error);
    EXPECT_TRUE(result) << error.localizedDescription().toStdString();
    QStringList names;
    for (const SSHConnectionProfile &profile : result ? result->profiles : QList<SSHConnectionProfile>()) {
        names << profile.name;
        expectProfileMatchesSsh(config, profile);
    }
    return names;
}

TEST(ImportComparedWithSsh, LayeredTreeWithIncludesPatternsAndJumpHosts)
{
    installTree(QStringLiteral("layered"));
    const QStringList names = expectImportMatchesSsh(sshFolder() + QStringLiteral("/config"));
    // Included files come in byte order, hidden files and folders are not read, and every
    // alias is imported once, where it first appears.
    EXPECT_EQ(names, (QStringList{"shared", "alpha-app", "beta", "bastion", "WEB-UPPER", "web-1", "web-test", "db",
                                  "db-replica", "v6", "far", "inner", "inner-child"}));
}

// As many hosts as an import takes, each in its own block, behind dozens of wildcard Host
// lines (and "Host *" before and after them): the import takes them all, and a sample of
// hosts (matched by no wildcard line, by one, by several, excluded from one) is what ssh makes
// of them.
TEST(ImportComparedWithSsh, TheMostHostsBehindDozensOfWildcardLinesImportAsSshReadsThem)
{
    QDir(sshFolder()).removeRecursively();
    QByteArray text = "Host *\n  ServerAliveInterval 30\n";
    for (qsizetype i = 0; i < maximumHosts; ++i) {
        text += "Host h" + QByteArray::number(i) + "\n  HostName 10." + QByteArray::number(i / 65536) + "."
                + QByteArray::number((i / 256) % 256) + "." + QByteArray::number(i % 256) + "\n";
        if (i % 7 == 0)
            text += "  Port " + QByteArray::number(2200 + i % 50) + "\n";
    }
    // Host names ending in 00 to 31 get a zone's user and key; 7 is left out of its zone.
    for (int zone = 0; zone < 32; ++zone) {
        const QByteArray digits = QByteArray::number(zone).rightJustified(2, '0');
        text += "Host *.zone" + QByteArray::number(zone) + " h*" + digits + (zone == 7 ? " !h1007" : "") + "\n  User zone"
                + QByteArray::number(zone) + "\n  IdentityFile ~/.ssh/id_zone" + QByteArray::number(zone) + "\n";
    }
    text += "Host h?5*\n  Port 2022\n  User fives\nHost *\n  User everyone\n";
    TestFiles::write(sshFolder() + QStringLiteral("/config"), text);

    const QString config = sshFolder() + QStringLiteral("/config");
    SSHConfigImportError error;
    const std::optional<ImportResult> result = importProfiles(config, &error);
    ASSERT_TRUE(result) << error.localizedDescription().toStdString();
    ASSERT_EQ(result->profiles.size(), maximumHosts);
    for (const qsizetype index : {0, 7, 1007, 2107, 350, 49931, 12345, 49999})
        expectProfileMatchesSsh(config, result->profiles.at(index));
}

TEST(ImportComparedWithSsh, IncludeChainAtTheDepthLimit)
{
    QDir(sshFolder()).removeRecursively();
    for (int depth = 0; depth <= maximumIncludeDepth; ++depth) {
        TestFiles::write(sshFolder() + QStringLiteral("/chain/%1").arg(depth),
                         QStringLiteral("Include chain/%1\nHost h%2\n  Port %3\n").arg(depth + 1).arg(depth).arg(1000 + depth).toUtf8());
    }
    EXPECT_EQ(expectImportMatchesSsh(sshFolder() + QStringLiteral("/chain/0")).size(), maximumIncludeDepth + 1);

    // One level more and ssh refuses the whole configuration; the import leaves that level out.
    TestFiles::write(sshFolder() + QStringLiteral("/chain/%1").arg(maximumIncludeDepth + 1), "Host too-deep\n");
    const SshRun refused = sshG(sshFolder() + QStringLiteral("/chain/0"), QStringLiteral("h0"));
    EXPECT_FALSE(refused.ok);
    EXPECT_TRUE(refused.errors.contains(QStringLiteral("Too many recursive configuration includes")))
        << refused.errors.toStdString();
    const auto result = importProfiles(sshFolder() + QStringLiteral("/chain/0"));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->profiles.size(), maximumIncludeDepth + 1);
}

TEST(ImportComparedWithSsh, AnIncludeCycleIsCutWhereSshRefusesTheConfiguration)
{
    installTree(QStringLiteral("cycle-broken"));
    const QStringList expected = expectImportMatchesSsh(sshFolder() + QStringLiteral("/config"));
    EXPECT_EQ(expected, (QStringList{"from-loop", "looped"}));
    const auto withoutCycle = importProfiles(sshFolder() + QStringLiteral("/config"));
    ASSERT_TRUE(withoutCycle);

    installTree(QStringLiteral("cycle"));
    const SshRun refused = sshG(sshFolder() + QStringLiteral("/config"), QStringLiteral("looped"));
    EXPECT_FALSE(refused.ok);
    EXPECT_TRUE(refused.errors.contains(QStringLiteral("Too many recursive configuration includes")))
        << refused.errors.toStdString();
    const auto withCycle = importProfiles(sshFolder() + QStringLiteral("/config"));
    ASSERT_TRUE(withCycle);
    ASSERT_EQ(withCycle->profiles.size(), withoutCycle->profiles.size());
    for (qsizetype index = 0; index < withCycle->profiles.size(); ++index) {
        SSHConnectionProfile cut = withCycle->profiles.at(index);
        cut.id = withoutCycle->profiles.at(index).id;
        EXPECT_EQ(cut, withoutCycle->profiles.at(index)) << cut.name.toStdString();
    }
}

// What `ssh -G` prints for an alias, option by option (an option given several times keeps
// each value, in order), with paths under the home folder written out.
QMultiMap<QString, QString> sshOptions(const QString &config, const QString &alias)
{
    QProcess ssh;
    ssh.start(QStringLiteral("ssh"), {QStringLiteral("-G"), QStringLiteral("-F"), config, alias});
    ssh.closeWriteChannel();
    EXPECT_TRUE(ssh.waitForFinished(60000));
    EXPECT_EQ(ssh.exitCode(), 0) << ssh.readAllStandardError().toStdString();
    QMultiMap<QString, QString> options;
    const QStringList lines = QString::fromUtf8(ssh.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        QString value = line->section(QLatin1Char(' '), 1);
        value.replace(QRegularExpression(QStringLiteral("(^| )~/")), QStringLiteral("\\1") + AppPaths::home() + QLatin1Char('/'));
        options.insert(line->section(QLatin1Char(' '), 0, 0), value);
    }
    return options;
}

// The configuration written for an imported profile reaches each jump host as the user's own
// configuration does: ssh, given the written file, makes of the hop's alias what it makes of
// the jump host's alias in the user's file (host-key checking, known-hosts file, keys, port,
// user, algorithms, proxy command), so no host-key question comes up that plain ssh would not
// ask, and an answer lands in the file the user chose.
TEST(ImportComparedWithSsh, TheWrittenConfigurationReachesEachJumpHostWithItsOwnOptions)
{
    QDir(sshFolder()).removeRecursively();
    TestFiles::write(sshFolder() + QStringLiteral("/config"), R"(Host outer
  HostName 127.0.0.2
  Port 2201
  ProxyCommand nc -X connect -x proxy.example:3128 %h %p
  UserKnownHostsFile ~/.ssh/outer_known_hosts
Host bastion
  HostName 127.0.0.1
  Port 2200
  User ops
  ProxyJump outer
  IdentityFile ~/.ssh/bastion_key
  StrictHostKeyChecking no
  UserKnownHostsFile ~/.ssh/bastion_known_hosts
  HostKeyAlgorithms ssh-ed25519
Host app
  HostName app.internal
  ProxyJump bastion
  UserKnownHostsFile ~/.ssh/app_known_hosts
Host *
  ConnectTimeout 7
)");
    const auto result = importProfiles(sshFolder() + QStringLiteral("/config"));
    ASSERT_TRUE(result);
    const auto app = std::find_if(result->profiles.cbegin(), result->profiles.cend(),
                                  [](const SSHConnectionProfile &profile) { return profile.name == QLatin1String("app"); });
    ASSERT_NE(app, result->profiles.cend());
    ASSERT_EQ(app->jumpHosts.size(), 2);

    const SSHHostAliases aliases = SSHConfigMaterializer::hostAliases(*app);
    const QString written = AppPaths::home() + QStringLiteral("/written.conf");
    TestFiles::write(written, SSHConfigMaterializer::configText(*app, aliases, QStringLiteral("none")).toUtf8());

    const QStringList compared{"hostname", "port", "user", "stricthostkeychecking", "userknownhostsfile",
                               "identityfile", "hostkeyalgorithms", "proxycommand", "connecttimeout"};
    const struct {
        QString alias;
        QString writtenAlias;
    } hops[] = {{QStringLiteral("outer"), aliases.jumpAliases.at(0)},
                {QStringLiteral("bastion"), aliases.jumpAliases.at(1)},
                {QStringLiteral("app"), aliases.targetAlias}};
    for (const auto &hop : hops) {
        SCOPED_TRACE(hop.alias.toStdString());
        const QMultiMap<QString, QString> expected = sshOptions(sshFolder() + QStringLiteral("/config"), hop.alias);
        const QMultiMap<QString, QString> actual = sshOptions(written, hop.writtenAlias);
        for (const QString &option : compared) {
            // The hops after the first are reached through the one before, which ssh gives them
            // on its command line, so their own proxy settings never apply.
            if (option == QLatin1String("proxycommand") && hop.alias != QLatin1String("outer"))
                continue;
            EXPECT_EQ(actual.values(option), expected.values(option)) << option.toStdString();
        }
    }
}

// The configuration written for imported profiles offers each host's keys as the user's own
// configuration does: in the order written, from the agent too unless the configuration says
// IdentitiesOnly, and every hop keeps its own keep-alive (a server that allows few attempts
// refuses a login whose first keys are the wrong ones; a bastion that drops idle sessions
// needs its own interval).
TEST(ImportComparedWithSsh, TheWrittenConfigurationOffersEachHostsKeysAndKeepAliveAsSshDoes)
{
    QDir(sshFolder()).removeRecursively();
    TestFiles::write(sshFolder() + QStringLiteral("/config"), R"(Host bastion
  HostName 127.0.0.1
  Port 2200
  ServerAliveInterval 45
  ServerAliveCountMax 2
  IdentityFile ~/.ssh/zeta_key
  IdentityFile ~/.ssh/alpha_key
Host app
  HostName app.internal
  ProxyJump bastion
  ServerAliveInterval 15
  IdentityFile ~/.ssh/z_app
  IdentityFile ~/.ssh/a_app
  IdentityFile ~/.ssh/m_app
Host pinned
  HostName pinned.internal
  IdentitiesOnly yes
  IdentityFile ~/.ssh/only_key
  ServerAliveInterval 20
Host *
  IdentityFile ~/.ssh/id_shared
)");
    const QString config = sshFolder() + QStringLiteral("/config");
    const auto result = importProfiles(config);
    ASSERT_TRUE(result);
    const auto profileNamed = [&result](const QString &name) {
        return std::find_if(result->profiles.cbegin(), result->profiles.cend(),
                            [&name](const SSHConnectionProfile &profile) { return profile.name == name; });
    };
    const QStringList keys{"identityfile", "identitiesonly"};
    const QStringList keepAlive{"serveraliveinterval", "serveralivecountmax"};
    const struct {
        const char *profile;
        int hop;  // -1: the target
        const char *alias;  // in the user's configuration
        QStringList compared;
    } rows[] = {
        {"app", -1, "app", keys + QStringList{"serveraliveinterval"}},
        {"app", 0, "bastion", keys + keepAlive},
        {"bastion", -1, "bastion", keys + keepAlive},
        {"pinned", -1, "pinned", keys + QStringList{"serveraliveinterval"}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(row.profile) + " as " + row.alias);
        const auto profile = profileNamed(QString::fromLatin1(row.profile));
        ASSERT_NE(profile, result->profiles.cend());
        const SSHHostAliases aliases = SSHConfigMaterializer::hostAliases(*profile);
        const QString written = AppPaths::home() + QStringLiteral("/written-") + QLatin1String(row.profile);
        TestFiles::write(written, SSHConfigMaterializer::configText(*profile, aliases, QStringLiteral("none")).toUtf8());
        const QMultiMap<QString, QString> expected = sshOptions(config, QString::fromLatin1(row.alias));
        const QMultiMap<QString, QString> actual =
            sshOptions(written, row.hop < 0 ? aliases.targetAlias : aliases.jumpAliases.at(row.hop));
        for (const QString &option : row.compared)
            EXPECT_EQ(actual.values(option), expected.values(option)) << option.toStdString();
    }
}

}  // namespace OpenSSHConfigComparisonTestCases
