#include "ssh/SSHSharedConnections.h"

#include "ssh/SSHConfigMaterializer.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>

namespace SSHSharedConnections {

QStringList controlSockets(const QUuid &id)
{
    const QString prefix = QStringLiteral("cm-") + id.toString(QUuid::WithoutBraces).toLower() + QLatin1Char('-');
    // ssh opens a master under a temporary name (a dot and random letters after the digest)
    // and renames it once it listens: only the final names count.
    static const QRegularExpression digest(QStringLiteral("^[0-9a-f]{16}$"));
    const QDir folder(SSHConfigMaterializer::controlSocketDirectory());
    QStringList sockets;
    for (const QString &name : folder.entryList({prefix + QLatin1Char('*')}, QDir::AllEntries | QDir::System | QDir::Hidden)) {
        if (digest.match(name.mid(prefix.size())).hasMatch())
            sockets.append(folder.filePath(name));
    }
    return sockets;
}

void stopOutdated(const QUuid &id, const std::optional<SSHConnectionProfile> &saved)
{
    const QString current = saved ? SSHConfigMaterializer::launchControlPath(*saved) : QString();
    for (const QString &socket : controlSockets(id)) {
        if (socket == current)
            continue;
        // No configuration of the user's: the socket alone names the master.
        QProcess stop;
        stop.setProgram(SSHConfigMaterializer::sshExecutable());
        stop.setArguments({QStringLiteral("-F"), QStringLiteral("/dev/null"), QStringLiteral("-S"), socket,
                           QStringLiteral("-O"), QStringLiteral("stop"), QStringLiteral("tidewell-shared-connection")});
        stop.setStandardInputFile(QProcess::nullDevice());
        stop.setStandardOutputFile(QProcess::nullDevice());
        stop.setStandardErrorFile(QProcess::nullDevice());
        stop.startDetached();
    }
}

}  // namespace SSHSharedConnections
