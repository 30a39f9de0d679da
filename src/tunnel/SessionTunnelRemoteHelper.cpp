#include "tunnel/SessionTunnelRemoteHelper.h"

#include "ssh/ShellQuoting.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

namespace SessionTunnelRemoteHelper {

namespace {

QByteArray resource(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A word for the loaders' sh: as it is when it holds only characters no shell gives a meaning
// to (host names, addresses, numbers, hex), else quoted. Busybox's line editor takes at most
// 1023 bytes a line, and every quote counts twice inside the quoted script.
QString shellWord(const QString &text)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9._:%+=@-]+$"));
    return plain.match(text).hasMatch() ? text : posixQuotedShellWord(text);
}

// Whatever shell the tab runs (fish included) starts sh with the script, quoted in the form
// every shell reads alike.
QString shCommand(const QString &script)
{
    return QStringLiteral("/bin/sh -c ") + singleQuotedShellWord(script) + u'\n';
}

}  // namespace

QByteArray terminalInputBytes(const QString &text)
{
    QByteArray bytes = text.toUtf8();
    if (bytes.endsWith('\n'))
        bytes.back() = '\r';
    return bytes;
}

QString platformProbeCommand(const QString &token)
{
    const QStringList statements{
        QStringLiteral("_tdw_os=$(uname -s 2>/dev/null || printf unknown)"),
        QStringLiteral("_tdw_arch=$(uname -m 2>/dev/null || printf unknown)"),
        QStringLiteral("printf '\\n{\"v\":1,\"token\":\"%s\",\"type\":\"platform\",\"data\":\"%s|%s\"}\\n' ")
            + posixQuotedShellWord(token) + QStringLiteral(" \"$_tdw_os\" \"$_tdw_arch\""),
    };
    return shCommand(statements.join(u';'));
}

QByteArray platformProbeBytes(const QString &token) { return terminalInputBytes(platformProbeCommand(token)); }

QString staticLoaderCommand(const QString &targetHost, qint64 targetPort, const QString &token,
                            qint64 payloadLength, bool compressed, const QString &sha256)
{
    const QString count = QString::number(payloadLength);
    const QString arguments = shellWord(targetHost) + u' ' + shellWord(QString::number(targetPort)) + u' '
        + shellWord(token);
    // From the switch to raw mode on, every way out (a failed step, the checksum, the helper's
    // own end, a hang-up) runs `e`: the mode is restored, the file removed, and "shell_ready"
    // carries the exit status, so the application never waits for a loader that gave up.
    const QStringList statements{
        QStringLiteral("umask 077"),
        QStringLiteral("o=$(stty -g)||exit 71"),
        QStringLiteral("f=$(mktemp \"${TMPDIR:-/tmp}/.tdw-%1.XXXXXX\")||exit 72").arg(token),
        // Every frame the loader prints, with its type and data, on a line of its own.
        QStringLiteral("p(){ printf '\\n{\"v\":1,\"token\":\"%1\",\"type\":\"%s\",\"data\":\"%s\"}\\n' \"$1\" \"$2\"; }")
            .arg(token),
        QStringLiteral("e(){ c=$?;stty \"$o\" >/dev/null 2>&1;rm -f \"$f\";trap - EXIT HUP INT TERM;p shell_ready \"$c\";"
                       "exit \"$c\"; }"),
        QStringLiteral("trap e EXIT HUP INT TERM"),
        // Raw, but the interrupt key still interrupts: base64 and frames never hold it, and it
        // is how the application ends a loader that takes its payload (a slow upload stopped).
        QStringLiteral("stty raw -echo isig||exit 73"),
        QStringLiteral("p loader_ready"),
        QStringLiteral("base64 -d </dev/null >/dev/null 2>&1&&d=-d||d=-D"),
        // The payload comes in blocks, each announced by its length on a line of its own, and the
        // loader says how much is left after each: the next block is sent only then, so that an
        // interrupt never waits behind more than one block on a slow link. A first line that is
        // not a block's length (a stop before the payload was sent) ends the loader at once, the
        // terminal restored.
        QStringLiteral("read -r b||exit 74"),
        QStringLiteral("[ \"$b\" -gt 0 ] 2>/dev/null||exit 0"),
        QStringLiteral("n=%1").arg(count),
        QStringLiteral("exec 3>&1"),
        QStringLiteral("while :;do head -c $b||exit;n=$((n-b));p loader_ack $n>&3;[ $n -gt 0 ]||break;"
                       "read -r b&&[ \"$b\" -gt 0 ]||exit;done|base64 \"$d\"%1>\"$f\"||exit 74")
            .arg(compressed ? QStringLiteral("|gzip -dc") : QString()),
        QStringLiteral("chmod 700 \"$f\"||exit 75"),
        // The build runs only when it is the one the application carries.
        QStringLiteral("s=$( (sha256sum||shasum -a 256||openssl dgst -sha256 -r)<\"$f\" 2>/dev/null)"),
        QStringLiteral("s=${s%% *}"),
        QStringLiteral("[ \"$s\" = %1 ]||exit %2").arg(sha256, QString::number(checksumMismatchStatus)),
        QStringLiteral("\"$f\" ") + arguments,
    };
    return shCommand(statements.join(u';'));
}

QByteArray staticLoaderBytes(const QString &targetHost, qint64 targetPort, const QString &token,
                             qint64 payloadLength, bool compressed, const QString &sha256)
{
    return terminalInputBytes(staticLoaderCommand(targetHost, targetPort, token, payloadLength, compressed, sha256));
}

QByteArray staticPayloadBytes(const QByteArray &artifact) { return artifact.toBase64(); }

QByteArray staticUploadBlock(QByteArrayView block) { return QByteArray::number(block.size()) + '\n' + block.toByteArray(); }

QByteArray loaderStopBytes() { return QByteArrayLiteral("0\n"); }

QString pythonLoaderStub()
{
    return QString::fromUtf8(resource(QStringLiteral(":/session-tunnel/loader-stub.py"))).trimmed();
}

QByteArray pythonHelperScript() { return resource(QStringLiteral(":/session-tunnel/tunnel-helper.py")); }

QString pythonLoaderCommand(const QString &targetHost, qint64 targetPort, const QString &token)
{
    const QString sha256 =
        QString::fromLatin1(QCryptographicHash::hash(pythonHelperScript(), QCryptographicHash::Sha256).toHex());
    const QString arguments = shellWord(targetHost) + u' ' + shellWord(QString::number(targetPort)) + u' '
        + shellWord(token) + u' ' + shellWord(sha256);
    const QString script = QStringLiteral("if command -v python3 >/dev/null 2>&1; then exec python3 -c ")
        + posixQuotedShellWord(pythonLoaderStub()) + u' ' + arguments + QStringLiteral("; else printf '\\n%s%s\\n' ")
        + shellWord(QString::fromLatin1(missingPythonMarker)) + u' ' + shellWord(token) + QStringLiteral("; fi");
    return shCommand(script);
}

QByteArray pythonLoaderBytes(const QString &targetHost, qint64 targetPort, const QString &token)
{
    return terminalInputBytes(pythonLoaderCommand(targetHost, targetPort, token));
}

QList<QByteArray> pythonPayloadLines()
{
    const QByteArray text = pythonHelperScript().toBase64();
    QList<QByteArray> pieces;
    for (qsizetype offset = 0; offset < text.size(); offset += pythonPayloadLineLength)
        pieces.append(text.mid(offset, pythonPayloadLineLength) + '\n');
    pieces.prepend(QByteArray::number(pieces.size()) + '\n');
    return pieces;
}

QByteArray pythonPayloadBytes() { return pythonPayloadLines().join(); }

}  // namespace SessionTunnelRemoteHelper
