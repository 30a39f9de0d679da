/*
 * Makes a throw-away account with the system's account tools, then lets a test work as that user
 * in a child process, in this process, or through files in its home. The constructor stops at its
 * first failure and leaves the reason in m_problem, so a test looks at problem() before it uses
 * the rest. The uid and gid read back from the password database are what the later methods switch
 * to or hand files over to.
 */
#include "ScopedSystemUser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <QUuid>

#include <pwd.h>
#include <unistd.h>

namespace {

// useradd and userdel lock the account files; another test doing the same at that moment
// makes them fail at once (exit codes 1 and 10), so a few tries are made.
bool runAccountTool(const QString &program, const QStringList &arguments, QString *errors, const QByteArray &input = {})
{
    // Ten tries with 200 ms after each add about two seconds to the tools' own running time.
    for (int attempt = 0; attempt < 10; ++attempt) {
        QProcess tool;
        // Error messages come in through the same channel as the output, so the readAll() below
        // also sees the complaint about a lock.
        tool.setProcessChannelMode(QProcess::MergedChannels);
        tool.start(program, arguments);
        tool.write(input);
        // chpasswd reads its input until the end, so the channel has to be closed before the wait.
        tool.closeWriteChannel();
        if (!tool.waitForFinished(60000)) {
            tool.kill();
            tool.waitForFinished(30000);
        }
        if (tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0)
            return true;
        *errors = QString::fromLocal8Bit(tool.readAll());
        // Another failure, such as a bad argument, would only repeat itself, so it ends the tries
        // and its text goes to the caller.
        if (!errors->contains(QLatin1String("lock")))
            return false;
        QThread::msleep(200);
    }
    return false;
}

}  // namespace

ScopedSystemUser::ScopedSystemUser(int homeLength, const QString &loginShell)
{
    if (getuid() != 0) {
        m_problem = QStringLiteral("only root may add a user");
        return;
    }
    // QTemporaryDir makes its folder for the owner alone; mode 0755 lets the new user pass through
    // it to the home inside.
    if (!m_base.isValid() || !QFile::setPermissions(m_base.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                                       | QFileDevice::ExeOwner | QFileDevice::ReadOther
                                                                       | QFileDevice::ExeOther | QFileDevice::ReadGroup
                                                                       | QFileDevice::ExeGroup)) {
        m_problem = QStringLiteral("no folder for the home");
        return;
    }
    // A name as a company's directory gives it, padded to the length asked for.
    m_home = m_base.path() + QStringLiteral("/firstname.lastname@corp.example");
    // The unpadded path is the shortest home possible: "/tmp/tw-user-AbCdEf" has 19 characters and
    // the name with its slash 32, so 51 in all. A homeLength of 60 adds nine "x", and one of 50 is
    // refused here.
    if (m_home.size() > homeLength) {
        m_problem = QStringLiteral("the temporary folder is too long for a home of %1 characters").arg(homeLength);
        return;
    }
    m_home += QString(homeLength - m_home.size(), QLatin1Char('x'));
    // Two letters and 12 hex digits make 14 characters, within the 32 Linux allows for a login
    // name, and random enough for tests running side by side.
    m_name = QStringLiteral("tw") + QUuid::createUuid().toString(QUuid::Id128).left(12);
    QString errors;
    // -M leaves the home to the code below, -N makes no group named after the user, and "*" is a
    // password field that no password matches.
    if (!runAccountTool(QStringLiteral("useradd"), {"-M", "-N", "-d", m_home, "-s", loginShell, "-p", "*", m_name}, &errors)) {
        m_problem = QStringLiteral("useradd failed: ") + errors;
        return;
    }
    // Set before the steps that may still fail, so that the destructor removes the account after
    // those failures too.
    m_created = true;
    const passwd *entry = getpwnam(QFile::encodeName(m_name).constData());
    if (!entry) {
        m_problem = QStringLiteral("the new user is not in the password database");
        return;
    }
    // getpwnam() returns storage that a later lookup may overwrite, so the ids are copied at once.
    m_uid = entry->pw_uid;
    m_gid = entry->pw_gid;
    const QByteArray home = QFile::encodeName(m_home);
    // Root makes the folder, so it has to be handed to the user afterwards.
    if (!QDir().mkpath(m_home) || ::chown(home.constData(), m_uid, m_gid) != 0) {
        m_problem = QStringLiteral("could not make the home ") + m_home;
        return;
    }
}

ScopedSystemUser::~ScopedSystemUser()
{
    if (!m_created)
        return;
    QString errors;
    // No -r is needed: the home lies inside m_base, whose own destructor deletes it after this
    // body. Errors are dropped, as nobody can read problem() any more.
    runAccountTool(QStringLiteral("userdel"), {m_name}, &errors);
}

// The name and password go to chpasswd as one "name:password" line on its standard input, which
// keeps the password out of the process list. The password must hold no line break, as that would
// end the line early.
bool ScopedSystemUser::setPassword(const QString &password)
{
    QString errors;
    if (runAccountTool(QStringLiteral("chpasswd"), {}, &errors, (m_name + QLatin1Char(':') + password + QLatin1Char('\n')).toUtf8()))
        return true;
    m_problem = QStringLiteral("chpasswd failed: ") + errors;
    return false;
}

ScopedSystemUser::Run ScopedSystemUser::run(const QString &program, const QStringList &arguments,
                                            const QByteArray &input) const
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("SSH_AUTH_SOCK"));
    environment.insert(QStringLiteral("HOME"), m_home);
    environment.insert(QStringLiteral("USER"), m_name);
    environment.insert(QStringLiteral("LOGNAME"), m_name);
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(m_home);
    // setpriv changes the ids and then becomes the program, so the exit code is the program's own.
    // Clearing the groups drops those inherited from root, and "--" keeps setpriv from reading the
    // program's arguments as its options.
    process.start(QStringLiteral("setpriv"), QStringList{QStringLiteral("--reuid=%1").arg(m_uid),
                                                         QStringLiteral("--regid=%1").arg(m_gid),
                                                         QStringLiteral("--clear-groups"), QStringLiteral("--"), program}
                                                 + arguments);
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished(30000);
    }
    // A program that crashed or was killed at the time limit has no exit code of its own and is
    // reported as -1.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

void ScopedSystemUser::actAs(const std::function<void()> &work) const
{
    // Root stays the saved id, which lets the process take its ids back.
    if (::setresgid(m_gid, m_gid, 0) != 0)
        qFatal("setresgid to the test user failed");
    // The user id changes after the group ids, because a process that has given up root may no
    // longer take on any group it likes.
    if (::setresuid(m_uid, m_uid, 0) != 0)
        qFatal("setresuid to the test user failed");
    work();
    // The way back runs in reverse: root's user id first, then the group ids. A failure ends the
    // whole process, since later tests would otherwise go on under the wrong user.
    if (::setresuid(0, 0, 0) != 0 || ::setresgid(0, 0, 0) != 0)
        qFatal("could not become root again");
}

QString ScopedSystemUser::write(const QString &relativePath, const QByteArray &contents,
                                QFileDevice::Permissions permissions) const
{
    const QString path = m_home + QLatin1Char('/') + relativePath;
    // The folders between belong to the user too, private as ~/.ssh must be.
    QString folder = m_home;
    // For ".ssh/config" the path is ".ssh", so one folder is made. For ".profile" it is ".", which
    // is skipped, so the home itself keeps its mode.
    for (const QString &part : QFileInfo(relativePath).path().split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("."))
            continue;
        folder += QLatin1Char('/') + part;
        if (!QDir().mkpath(folder) || ::chown(QFile::encodeName(folder).constData(), m_uid, m_gid) != 0
            || !QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
            return {};
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(contents) != contents.size())
        return {};
    file.close();
    // Root created the file, so it changes hands only once its contents are written and closed. A
    // failure at any step returns an empty path.
    if (::chown(QFile::encodeName(path).constData(), m_uid, m_gid) != 0 || !file.setPermissions(permissions))
        return {};
    return path;
}
