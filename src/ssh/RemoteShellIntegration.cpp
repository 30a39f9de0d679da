#include "ssh/RemoteShellIntegration.h"

#include "ssh/SSHConfigMaterializer.h"

#include <algorithm>

namespace RemoteShellIntegration {
namespace {

// The launcher: the echo off first, so nothing written to it later shows; then the marker,
// printed by awk (printf's escapes need a backslash); then it runs the lines that start with
// "tw:" and skips any other (keys that reached the terminal before it ran). The app's first
// such line reads the rest of the launcher up to "tw:end" and runs it whole.
constexpr char launcherText[] = "stty -echo;awk -v \"f=%c]777;Tidewell;launch%c\" \"BEGIN{printf f,27,7}\";"
                                "while IFS= read -r l;do case $l in tw:*) eval \"${l#tw:}\";; esac;done";
constexpr char lineTag[] = "tw:";
constexpr char scriptEnd[] = "tw:end";
// Reads the script's lines up to the end line and runs them as one text, joined by the line
// feed that ends the default IFS (the launcher itself may hold none), without a process of
// its own.
constexpr char scriptReader[] = "n=${IFS#??};s=;while IFS= read -r l&&[ \"$l\" != tw:end ];do s=$s$l$n;done;eval \"$s\"";
// Well below the 4095 bytes a terminal in line mode keeps of one line.
constexpr qsizetype maxLineLength = 512;

}  // namespace

bool isUsableNonce(const QByteArray &nonce)
{
    return !nonce.isEmpty() && std::all_of(nonce.begin(), nonce.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    });
}

QString launcherCommand()
{
    return QStringLiteral("sh -c '") + QLatin1String(launcherText) + QLatin1Char('\'');
}

QByteArray printfLines(const QByteArray &bytes)
{
    QByteArray lines;
    QByteArray line;
    const auto endLine = [&] {
        lines += line + '\n';
        line.clear();
    };
    const auto octal = [](unsigned char unit) { return '\\' + QByteArray::number(unit, 8).rightJustified(3, '0'); };
    for (const char byte : bytes) {
        const auto unit = static_cast<unsigned char>(byte);
        QByteArray piece;
        if (byte == '\\')
            piece = "\\\\";
        else if (byte == '%')
            piece = "%%";
        else if (byte == '\n')
            piece = "\\n";
        else if (unit < 0x20 || unit > 0x7e)
            piece = octal(unit);
        else
            piece = QByteArray(1, byte);
        if (line.size() + piece.size() > maxLineLength)
            endLine();
        // A leading "-" would be taken for an option by some printf commands.
        if (line.isEmpty() && byte == '-')
            piece = octal(unit);
        line += piece;
    }
    if (!line.isEmpty())
        endLine();
    return lines;
}

QByteArray setupText(const QByteArray &script, const QList<QPair<QString, QByteArray>> &files, const QByteArray &nonce)
{
    if (!isUsableNonce(nonce))
        return {};
    // A line feed first ends whatever keys the launcher found waiting; it skips that line.
    QByteArray text = QByteArray("\n") + lineTag + scriptReader + '\n';
    // The script is read a byte at a time: its comments stay home.
    for (const QByteArray &line : script.split('\n')) {
        if (!line.trimmed().startsWith('#') && !line.trimmed().isEmpty())
            text += line + '\n';
    }
    text += QByteArray(scriptEnd) + '\n' + nonce + '\n';
    QByteArrayList folders;
    QByteArray payload;
    for (const auto &[path, bytes] : files) {
        const QByteArray folder = path.toUtf8().left(std::max<qsizetype>(path.lastIndexOf(QLatin1Char('/')), 0));
        if (!folder.isEmpty() && !folders.contains(folder))
            folders.append(folder);
        payload += path.toUtf8() + '\n' + printfLines(bytes) + '\n';
    }
    return text + folders.join(' ') + '\n' + QByteArray::number(payload.size()) + '\n' + payload;
}

QString shellName(QStringView shellPath)
{
    const QStringView trimmed = shellPath.trimmed();
    return trimmed.sliced(trimmed.lastIndexOf(u'/') + 1).toString();
}

bool hasIntegrationFiles(QStringView shellPath)
{
    const QString name = shellName(shellPath);
    return name == QLatin1String("bash") || name == QLatin1String("zsh") || name == QLatin1String("fish");
}

bool hasOwnRemoteCommand(const SSHConnectionProfile &profile)
{
    const QStringList options = profile.normalized().extraOptions;
    return std::any_of(options.begin(), options.end(), [](const QString &option) {
        if (SSHConfigMaterializer::optionKeyword(option) != QLatin1String("remotecommand"))
            return false;
        const std::optional<QString> value = SSHConfigMaterializer::optionValue(option);
        return value && value->compare(QLatin1String("none"), Qt::CaseInsensitive) != 0;
    });
}

}  // namespace RemoteShellIntegration
