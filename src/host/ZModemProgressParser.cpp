/*
 * Turns chunks of a tool's output into progress values. Each consume() call decodes its chunk,
 * appends it to a bounded buffer and splits the whole buffer again, so a status line that arrives
 * in parts is read anew as it grows. The file name is kept between calls, while the percentage
 * comes from the current status line alone. messageLines() reads the same buffer with the same
 * cleaning.
 */
#include "host/ZModemProgressParser.h"

#include "platform/StrictUtf8.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace {

// A CRLF gives an empty piece between its two characters; both callers skip pieces that are empty
// once cleaned.
const QRegularExpression &lineBreaks()
{
    static const QRegularExpression expression(QStringLiteral("[\\r\\n]"));
    return expression;
}

// Escape sequences go first, then blanks shrink to single spaces: "\x1b[2K  50%\t done" becomes
// "50% done".
QString cleanedLine(QString line)
{
    static const QRegularExpression controlSequences(QStringLiteral("\\x1b\\[[0-9;?]*[ -/]*[@-~]"));
    static const QRegularExpression blanks(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    line.remove(controlSequences);
    line.replace(blanks, QStringLiteral(" "));
    return line.trimmed();
}

std::optional<QString> nameAfter(const QString &line, QLatin1StringView word)
{
    if (!line.contains(word, Qt::CaseInsensitive))
        return std::nullopt;
    const QStringList pieces = line.split(QLatin1Char(':'));
    if (pieces.size() < 2)
        return std::nullopt;
    // Joining the pieces again keeps later colons: "Receiving: a:b.txt" gives the path "a:b.txt".
    const QString path = pieces.mid(1).join(QLatin1Char(':')).trimmed();
    if (path.isEmpty())
        return std::nullopt;
    const QString name = QFileInfo(path).fileName();
    return name.isEmpty() ? std::nullopt : std::optional(name);
}

}  // namespace

QStringList ZModemProgressParser::messageLines() const
{
    QStringList lines;
    for (const QString &piece : m_bufferedText.split(lineBreaks())) {
        if (QString line = cleanedLine(piece); !line.isEmpty())
            lines.append(std::move(line));
    }
    return lines;
}

std::optional<QString> ZModemProgressParser::announcedFileName(const QString &statusLine)
{
    if (auto name = nameAfter(statusLine, QLatin1StringView("Sending:")))
        return name;
    return nameAfter(statusLine, QLatin1StringView("Receiving:"));
}

std::optional<TerminalFileTransferProgress> ZModemProgressParser::consume(const QByteArray &data)
{
    const std::optional<QString> decoded = strictUtf8(data);
    // Latin-1 maps every byte to a character, so ASCII digits and words survive when the chunk
    // does not decode as UTF-8.
    const QString text = decoded ? *decoded : QString::fromLatin1(data);
    if (text.isEmpty())
        return std::nullopt;
    m_bufferedText += text;
    // The oldest text goes first, so the first line kept may be cut.
    if (m_bufferedText.size() > maxBufferedTextLength)
        m_bufferedText.remove(0, m_bufferedText.size() - maxBufferedTextLength);

    // The status line is the last piece that is not empty once cleaned, so the pieces are
    // cleaned from the end until one is found.
    std::optional<QString> statusLine;
    const QStringList pieces = m_bufferedText.split(lineBreaks());
    for (auto piece = pieces.crbegin(); piece != pieces.crend() && !statusLine; ++piece) {
        QString cleaned = cleanedLine(*piece);
        if (!cleaned.isEmpty())
            statusLine = cleaned;
    }
    if (!statusLine)
        return std::nullopt;
    // A line that names no file leaves the earlier name standing.
    if (auto name = announcedFileName(*statusLine))
        m_lastFileName = name;

    static const QRegularExpression percentFigure(QStringLiteral("(\\d{1,3})(?:\\.\\d+)?\\s*%"));
    static const QRegularExpression countFigures(QStringLiteral("(\\d+)\\s*/\\s*(\\d+)"));
    std::optional<double> percent;
    if (const QRegularExpressionMatch match = percentFigure.match(*statusLine); match.hasMatch()) {
        // The decimals are matched but not captured: "45.7%" gives 0.45.
        percent = match.captured(1).toDouble() / 100.0;
    } else if (const QRegularExpressionMatch counts = countFigures.match(*statusLine); counts.hasMatch()) {
        bool doneOk = false;
        bool totalOk = false;
        const qulonglong done = counts.captured(1).toULongLong(&doneOk);
        const qulonglong total = counts.captured(2).toULongLong(&totalOk);
        // A zero total or a figure too large for 64 bits leaves the percentage empty; "512/2048"
        // gives 0.25.
        if (doneOk && totalOk && total >= 1)
            percent = double(done) / double(total);
    }
    return TerminalFileTransferProgress(percent, m_lastFileName, *statusLine);
}
