/*
 * Builds the client's script from the embedded resource and puts it at a fixed path under the home
 * folder. install() creates the folder, writes the file and sets its mode, in that order, and
 * stops at the first failure. isInstalled() looks only at the file's kind and access, so it says
 * nothing of which version lies there.
 */
#include "automation/TidewellCLIInstaller.h"

#include "automation/TerminalToolPaths.h"
#include "platform/AppPaths.h"
#include "preferences/AppVersion.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <filesystem>
#include <system_error>

#include <unistd.h>

namespace TidewellCLIInstaller {
namespace {

// Where the client's MCP "initialize" answer carries the application's version.
constexpr char versionMarker[] = "@TIDEWELL_APP_VERSION@";

// Returns false whatever it is given, so a failing step can store its reason and leave in one
// statement; a null `error` drops the reason.
bool failed(QString *error, const QString &reason)
{
    if (error)
        *error = reason;
    return false;
}

}  // namespace

QString binFolderPath()
{
    static const QString path = AppPaths::home() + QStringLiteral("/.local/bin");
    return path;
}

QString installPath()
{
    static const QString path = binFolderPath() + QStringLiteral("/orvex");
    return path;
}

QString toolsFolderPath() { return TerminalToolPaths::rootPath(); }

bool isInstalled()
{
    const QByteArray path = QFile::encodeName(installPath());
    // access() asks about the user running the application, not merely whether some execute bit is
    // set.
    return QFileInfo(installPath()).isFile() && ::access(path.constData(), X_OK) == 0;
}

const QString &scriptText()
{
    static const QString text = [] {
        QFile resource(QStringLiteral(":/cli/orvex.rb"));
        resource.open(QIODevice::ReadOnly);
        const QString source = QString::fromUtf8(resource.readAll());
        const qsizetype marker = source.indexOf(QLatin1String(versionMarker));
        // sizeof counts the closing zero of the marker, hence the minus one when skipping it.
        return source.left(marker) + QString::fromLatin1(AppVersion::current) +
               source.mid(marker + qsizetype(sizeof(versionMarker) - 1));
    }();
    return text;
}

bool install(QString *error)
{
    std::error_code code;
    std::filesystem::create_directories(std::filesystem::path(QFile::encodeName(binFolderPath()).toStdString()), code);
    if (code)
        return failed(error, QString::fromLocal8Bit(code.message()));
    // QSaveFile writes to a temporary file and renames it on commit(). An error during write()
    // makes commit() fail, so it is reported there.
    QSaveFile file(installPath());
    if (!file.open(QIODevice::WriteOnly))
        return failed(error, file.errorString());
    file.write(scriptText().toUtf8());
    if (!file.commit())
        return failed(error, file.errorString());
    // Without the execute bits a shell could not start the client and isInstalled() would answer
    // no.
    const QFile::Permissions mode = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                    QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    QFile installed(installPath());
    if (!installed.setPermissions(mode))
        return failed(error, installed.errorString());
    return true;
}

}  // namespace TidewellCLIInstaller
