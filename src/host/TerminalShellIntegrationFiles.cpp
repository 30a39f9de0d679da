#include "host/TerminalShellIntegrationFiles.h"

#include "platform/AppPaths.h"
#include "platform/AtomicFile.h"
#include "platform/Log.h"
#include "ssh/RemoteShellIntegration.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace TerminalShellIntegrationFiles {
namespace {

// The mode bits of a file (Qt also reports the current user's own bits beside the owner's).
QFileDevice::Permissions modeOf(const QString &path)
{
    return QFile::permissions(path) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
}

QByteArray script(const QString &name)
{
    QFile file(QStringLiteral(":/shell-integration/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("shell-integration resource %s is missing", qPrintable(name));
    return file.readAll();
}

// Creates the shell's folder and writes its files in order; the first failure stops. The
// folders are private (0700) and the files too (0600): they hold what the shell runs, and
// bash keeps its scratch copy of the last command line beside them. Folders made by an
// earlier version with ordinary modes are brought to these.
bool writeFiles(const QString &shellWord, const QList<QPair<QString, QString>> &files, QString *error)
{
    const QString folder = integrationDirectory(shellWord);
    const QString parent = QFileInfo(folder).path();
    for (const QString &path : {parent, folder}) {
        if (!AtomicFile::ensureFolder(path, AtomicFile::privateFolderMode, error))
            return false;
        if (modeOf(path) != AtomicFile::privateFolderMode
            && !QFile::setPermissions(path, AtomicFile::privateFolderMode)) {
            if (error)
                *error = QStringLiteral("cannot make %1 private").arg(path);
            return false;
        }
    }
    for (const auto &[fileName, resource] : files) {
        if (!writeIfChanged(folder + QLatin1Char('/') + fileName, script(resource), error))
            return false;
    }
    return true;
}

// bash's scratch files (".history-<pid>") of shells that have ended.
void removeStaleScratchFiles(const QString &folder)
{
    QDir directory(folder);
    for (const QString &name : directory.entryList({QStringLiteral(".history-*")}, QDir::Files | QDir::Hidden)) {
        bool isNumber = false;
        const qint64 pid = name.mid(9).toLongLong(&isNumber);
        if (!isNumber || !QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)))
            directory.remove(name);
    }
}

// Writes the launch's nonce into its private file and names the file in the environment.
bool handOverNonce(const QString &shellWord, const QByteArray &nonce, Environment &environment, QString *error)
{
    const QString path = nonceFile(shellWord, nonce);
    if (!AtomicFile::write(path, nonce + '\n', AtomicFile::privateFileMode, error))
        return false;
    environment.insert(QString::fromLatin1(nonceFileVariable), path);
    return true;
}

// The home the launch runs with, where the user's own startup files are.
QString homeOf(const Environment &environment)
{
    const QString home = environment.value(QStringLiteral("HOME"));
    return home.isEmpty() ? AppPaths::home() : home;
}

}  // namespace

QString integrationDirectory(const QString &shellWord)
{
    return AppPaths::applicationSupport({QStringLiteral("Tidewell"), QStringLiteral("ShellIntegration"), shellWord});
}

void prepareZshIntegration(const QString &shellPath, Environment &environment, const QByteArray &nonce)
{
    if (QFileInfo(shellPath).fileName() != QLatin1String("zsh"))
        return;
    const QString folder = integrationDirectory(QStringLiteral("zsh"));
    QString realFolder = environment.value(QStringLiteral("ZDOTDIR"));
    // Started from one of our own zsh tabs, the inherited ZDOTDIR is the wrapper folder:
    // sourcing "the user's" files from there would make the wrappers source themselves.
    if (!realFolder.isEmpty() && QDir::cleanPath(realFolder) == QDir::cleanPath(folder)) {
        realFolder = environment.value(QStringLiteral("TIDEWELL_REAL_ZDOTDIR"));
        if (QDir::cleanPath(realFolder) == QDir::cleanPath(folder))
            realFolder.clear();
    }
    if (realFolder.isEmpty())
        realFolder = homeOf(environment);

    QString error;
    const bool written = writeFiles(QStringLiteral("zsh"),
                                    {{QStringLiteral(".zshenv"), QStringLiteral("zshenv.zsh")},
                                     {QStringLiteral(".zprofile"), QStringLiteral("zprofile.zsh")},
                                     {QStringLiteral(".zlogin"), QStringLiteral("zlogin.zsh")},
                                     {QStringLiteral(".zshrc"), QStringLiteral("zshrc.zsh")}},
                                    &error)
                         && handOverNonce(QStringLiteral("zsh"), nonce, environment, &error);
    if (!written) {
        Log::line(QStringLiteral("Tidewell shell integration disabled: ") + error);
        return;
    }
    environment.insert(QStringLiteral("TIDEWELL_REAL_ZDOTDIR"), realFolder);
    environment.insert(QStringLiteral("TIDEWELL_SHELL_INTEGRATION"), QStringLiteral("zsh"));
    environment.insert(QStringLiteral("ZDOTDIR"), folder);
}

std::optional<QString> prepareBashIntegration(Environment &environment, const QByteArray &nonce)
{
    QString error;
    if (!writeFiles(QStringLiteral("bash"), {{QStringLiteral("tidewell.bashrc"), QStringLiteral("tidewell.bashrc")}},
                    &error)
        || !handOverNonce(QStringLiteral("bash"), nonce, environment, &error)) {
        Log::line(QStringLiteral("Tidewell bash integration disabled: ") + error);
        return std::nullopt;
    }
    removeStaleScratchFiles(integrationDirectory(QStringLiteral("bash")));
    environment.insert(QStringLiteral("TIDEWELL_REAL_HOME"), homeOf(environment));
    environment.insert(QStringLiteral("TIDEWELL_SHELL_INTEGRATION"), QStringLiteral("bash"));
    return integrationDirectory(QStringLiteral("bash")) + QStringLiteral("/tidewell.bashrc");
}

std::optional<QString> prepareFishIntegration(Environment &environment, const QByteArray &nonce)
{
    QString error;
    if (!writeFiles(QStringLiteral("fish"), {{QStringLiteral("tidewell.fish"), QStringLiteral("tidewell.fish")}},
                    &error)
        || !handOverNonce(QStringLiteral("fish"), nonce, environment, &error)) {
        Log::line(QStringLiteral("Tidewell fish integration disabled: ") + error);
        return std::nullopt;
    }
    environment.insert(QStringLiteral("TIDEWELL_SHELL_INTEGRATION"), QStringLiteral("fish"));
    return integrationDirectory(QStringLiteral("fish")) + QStringLiteral("/tidewell.fish");
}

QString nonceFile(const QString &shellWord, const QByteArray &nonce)
{
    const QByteArray digest = QCryptographicHash::hash(nonce, QCryptographicHash::Sha256).toHex().left(16);
    return integrationDirectory(shellWord) + QStringLiteral("/.nonce-") + QString::fromLatin1(digest);
}

QByteArray remoteSetupText(const QByteArray &nonce)
{
    QList<QPair<QString, QByteArray>> files;
    for (const auto &[path, resource] : {std::pair{"bash/tidewell.bashrc", "tidewell.bashrc"},
                                        std::pair{"zsh/.zshenv", "zshenv.zsh"}, std::pair{"zsh/.zprofile", "zprofile.zsh"},
                                        std::pair{"zsh/.zlogin", "zlogin.zsh"}, std::pair{"zsh/.zshrc", "zshrc.zsh"},
                                        std::pair{"share/fish/vendor_conf.d/tidewell.fish", "tidewell.fish"}})
        files.append({QString::fromLatin1(path), script(QString::fromLatin1(resource))});
    return RemoteShellIntegration::setupText(script(QStringLiteral("remote-launch.sh")), files, nonce);
}

QString shellCacheDirectory()
{
    const QString path = AppPaths::caches({QStringLiteral("Tidewell"), QStringLiteral("ShellCache")});
    QDir().mkpath(path);
    // Prompt frameworks keep an instant-prompt image of the last prompt here; every tab
    // starts from a clean one.
    QDir folder(path);
    for (const QString &name : folder.entryList({QStringLiteral("p10k-instant-prompt-*")},
                                                QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        const QFileInfo entry(folder.filePath(name));
        if (entry.isDir() && !entry.isSymLink())
            QDir(entry.filePath()).removeRecursively();
        else
            folder.remove(name);
    }
    return path;
}

bool writeIfChanged(const QString &path, const QByteArray &text, QString *error)
{
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == text
        && modeOf(path) == AtomicFile::privateFileMode)
        return true;
    existing.close();
    return AtomicFile::write(path, text, AtomicFile::privateFileMode, error);
}

}  // namespace TerminalShellIntegrationFiles
