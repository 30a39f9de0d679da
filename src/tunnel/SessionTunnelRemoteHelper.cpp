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
// every shell reads alike, and the tag in sh's environment: a process's arguments are on the
// list every user of the host reads, its environment only its own user can read, so no other
// program there can print a frame with the tag. The leading blank keeps the line out of the
// history of shells that skip such lines (fish always, bash and zsh when told to); the
// shell-integration files keep it out of bash's and zsh's history however they are set up, by
// its start (historyMark).
QString shCommand(const QString &tag, const QStringList &statements)
{
    return u' ' + QString::fromLatin1(historyMark) + tag + QStringLiteral(" /bin/sh -c ")
        + singleQuotedShellWord(statements.join(u';')) + u'\n';
}

}  // namespace

QByteArray terminalInputBytes(const QString &text)
{
    QByteArray bytes = text.toUtf8();
    if (bytes.endsWith('\n'))
        bytes.back() = '\r';
    return bytes;
}

QString loaderTag(const QString &token)
{
    const QByteArray digest =
        QCryptographicHash::hash("tunnel loader tag\n" + token.toLatin1(), QCryptographicHash::Sha256).toHex();
    return QString::fromLatin1(digest.left(16));
}

QString platformProbeCommand(const QString &tag)
{
    return shCommand(tag, {
                              QStringLiteral("_tdw_os=$(uname -s 2>/dev/null || printf unknown)"),
                              QStringLiteral("_tdw_arch=$(uname -m 2>/dev/null || printf unknown)"),
                              QStringLiteral("printf '\\n{\"v\":1,\"token\":\"%s\",\"type\":\"platform\",\"data\":\"%s|%s\"}\\n' "
                                             "\"$_tdw\" \"$_tdw_os\" \"$_tdw_arch\""),
                          });
}

QByteArray platformProbeBytes(const QString &tag) { return terminalInputBytes(platformProbeCommand(tag)); }

QString staticLoaderCommand(const QString &targetHost, qint64 targetPort, const QString &tag,
                            qint64 payloadLength, bool compressed, const QString &sha256)
{
    const QString arguments = shellWord(targetHost) + u' ' + shellWord(QString::number(targetPort));
    // The clean-up is set first: every way out (a failed step, the checksum, the helper's own
    // end, a hang-up, the interrupt) runs `e`, which restores the mode if it was changed,
    // removes the file if there is one and prints "shell_ready" with the exit status, so the
    // application learns of each end and never waits for a loader that gave up. Frames carry
    // the tag until the token has come in on the terminal; neither the token nor anything
    // made from it is ever an argument or a file name on the remote host.
    const QStringList statements{
        QStringLiteral("t=$_tdw;o=;f="),
        // Every frame the loader prints, with its type and data, on a line of its own.
        QStringLiteral("p(){ printf '\\n{\"v\":1,\"token\":\"%s\",\"type\":\"%s\",\"data\":\"%s\"}\\n' \"$t\" \"$1\" \"$2\"; }"),
        QStringLiteral("e(){ c=$?;stty \"$o\" >/dev/null 2>&1;rm -f \"$f\" 2>/dev/null;trap - EXIT HUP INT TERM;"
                       "p shell_ready \"$c\";exit \"$c\"; }"),
        QStringLiteral("trap e EXIT HUP INT TERM"),
        QStringLiteral("umask 077"),
        // What can fail is done before "loader_ready": once it is said, the application types
        // the token and the payload, which a loader that ended would leave to the shell.
        QStringLiteral("o=$(stty -g)||exit 71"),
        QStringLiteral("f=$(mktemp \"${TMPDIR:-/tmp}/.tdw.XXXXXX\")||exit 72"),
        QStringLiteral("base64 -d </dev/null >/dev/null 2>&1&&d=-d||d=-D"),
        // Raw, but the interrupt key still interrupts: base64 and frames never hold it, and it
        // is how the application ends a loader that takes its payload (a slow upload stopped).
        QStringLiteral("stty raw -echo isig||exit 73"),
        QStringLiteral("p loader_ready"),
        // The token, the first line the application sends.
        QStringLiteral("read -r t||exit 74"),
        // The payload comes in blocks, each announced by its length on a line of its own, and the
        // loader says how much is left after each: the next block is sent only then, so that an
        // interrupt never waits behind more than one block on a slow link. A first line that is
        // not a block's length (a stop before the payload was sent) ends the loader at once, the
        // terminal restored.
        QStringLiteral("read -r b||exit 74"),
        QStringLiteral("[ \"$b\" -gt 0 ] 2>/dev/null||exit 0"),
        QStringLiteral("n=%1").arg(payloadLength),
        QStringLiteral("exec 3>&1"),
        QStringLiteral("while :;do head -c $b||exit;n=$((n-b));p loader_ack $n>&3;[ $n -gt 0 ]||break;"
                       "read -r b&&[ \"$b\" -gt 0 ]||exit;done|base64 \"$d\"%1>\"$f\"||exit 74")
            .arg(compressed ? QStringLiteral("|gzip -dc") : QString()),
        QStringLiteral("chmod 700 \"$f\"||exit 75"),
        // The build runs only when it is the one the application carries.
        QStringLiteral("s=$( (sha256sum||shasum -a 256||openssl dgst -sha256 -r)<\"$f\" 2>/dev/null)"),
        QStringLiteral("s=${s%% *}"),
        QStringLiteral("[ \"$s\" = %1 ]||exit %2").arg(sha256, QString::number(checksumMismatchStatus)),
        // The token reaches the helper in its environment, which only its user can read.
        QStringLiteral("%1=$t \"$f\" ").arg(QString::fromLatin1(helperTokenVariable)) + arguments,
    };
    return shCommand(tag, statements);
}

QByteArray staticLoaderBytes(const QString &targetHost, qint64 targetPort, const QString &tag,
                             qint64 payloadLength, bool compressed, const QString &sha256)
{
    return terminalInputBytes(staticLoaderCommand(targetHost, targetPort, tag, payloadLength, compressed, sha256));
}

QByteArray staticPayloadBytes(const QByteArray &artifact) { return artifact.toBase64(); }

QByteArray staticUploadBlock(QByteArrayView block) { return QByteArray::number(block.size()) + '\n' + block.toByteArray(); }

QByteArray tokenLine(const QString &token) { return token.toLatin1() + '\n'; }

QByteArray loaderStopBytes() { return QByteArrayLiteral("0\n"); }

QString pythonLoaderStub()
{
    return QString::fromUtf8(resource(QStringLiteral(":/session-tunnel/loader-stub.py"))).trimmed();
}

QByteArray pythonHelperScript() { return resource(QStringLiteral(":/session-tunnel/tunnel-helper.py")); }

QString pythonLoaderCommand(const QString &targetHost, qint64 targetPort, const QString &tag)
{
    const QString sha256 =
        QString::fromLatin1(QCryptographicHash::hash(pythonHelperScript(), QCryptographicHash::Sha256).toHex());
    const QString arguments =
        shellWord(targetHost) + u' ' + shellWord(QString::number(targetPort)) + u' ' + shellWord(sha256);
    // Without python3 the exec is not tried and the marker follows.
    return shCommand(tag, {QStringLiteral("command -v python3 >/dev/null&&exec python3 -c ")
                               + posixQuotedShellWord(pythonLoaderStub()) + u' ' + arguments,
                           QStringLiteral("printf '\\n%s%s\\n' ") + shellWord(QString::fromLatin1(missingPythonMarker))
                               + QStringLiteral(" \"$_tdw\"")});
}

QByteArray pythonLoaderBytes(const QString &targetHost, qint64 targetPort, const QString &tag)
{
    return terminalInputBytes(pythonLoaderCommand(targetHost, targetPort, tag));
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
