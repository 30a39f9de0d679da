#include "text/RunbookMarkdownText.h"

namespace RunbookMarkdownText {
namespace {

qsizetype longestBacktickRun(const QString &text)
{
    qsizetype longest = 0;
    qsizetype run = 0;
    for (const QChar c : text) {
        run = c == QLatin1Char('`') ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

}  // namespace

QString escaped(const QString &text)
{
    QString out = text;
    return out.replace(QLatin1Char('`'), QStringLiteral("\\`"));
}

QString code(const QString &text)
{
    if (text.isEmpty())
        return QStringLiteral("``");
    const QString delimiter(longestBacktickRun(text) + 1, QLatin1Char('`'));
    // A code span drops one blank from each end when both ends hold one, and a backtick at
    // either end would join the delimiter: pad with a blank on each side then.
    const bool allBlank = text.trimmed().isEmpty();
    const bool pad = text.startsWith(QLatin1Char('`')) || text.endsWith(QLatin1Char('`'))
                     || (!allBlank && text.startsWith(QLatin1Char(' ')) && text.endsWith(QLatin1Char(' ')));
    const QString padding = pad ? QStringLiteral(" ") : QString();
    return delimiter + padding + text + padding + delimiter;
}

QString codeList(const QStringList &texts)
{
    QStringList codes;
    for (const QString &text : texts)
        codes << code(text);
    return codes.join(QStringLiteral(", "));
}

QString fenced(const QString &language, const QString &text)
{
    const QString fence(std::max<qsizetype>(3, longestBacktickRun(text) + 1), QLatin1Char('`'));
    return fence + language + QLatin1Char('\n') + text + QLatin1Char('\n') + fence;
}

QString identifier(const QUuid &id) { return id.toString(QUuid::WithoutBraces).toUpper(); }

}  // namespace RunbookMarkdownText
