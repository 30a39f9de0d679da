#include "text/RunbookMarkdownText.h"

#include <QRegularExpression>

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

// The text on one line: every line break, with the blanks around it, becomes one blank.
QString oneLine(const QString &text)
{
    static const QRegularExpression breaks(QStringLiteral("\\s*[\\n\\v\\f\\r\\x{85}\\x{2028}\\x{2029}]\\s*"),
                                           QRegularExpression::UseUnicodePropertiesOption);
    QString out = text;
    return out.replace(breaks, QStringLiteral(" "));
}

}  // namespace

QString escaped(const QString &text)
{
    // The characters that open markup anywhere in a line; those that do so only at a line's
    // start ("-", "+", digits before "." or ")") cannot stand there once breaks are gone. An
    // underscore between letters or digits ("id_deploy") can neither open nor close emphasis,
    // so it stays as it is.
    static const QString markup = QStringLiteral("\\`*_[]<>&#~");
    const QString line = oneLine(text);
    const auto inWord = [&line](qsizetype i) {
        return i > 0 && i + 1 < line.size() && line.at(i - 1).isLetterOrNumber() && line.at(i + 1).isLetterOrNumber();
    };
    QString out;
    out.reserve(line.size());
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (markup.contains(c) && !(c == QLatin1Char('_') && inWord(i)))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

QString code(const QString &text)
{
    if (text.isEmpty())
        return QStringLiteral("``");
    const QString line = oneLine(text);
    const QString delimiter(longestBacktickRun(line) + 1, QLatin1Char('`'));
    // A code span drops one blank from each end when both ends hold one, and a backtick at
    // either end would join the delimiter: pad with a blank on each side then.
    const bool allBlank = line.trimmed().isEmpty();
    const bool pad = line.startsWith(QLatin1Char('`')) || line.endsWith(QLatin1Char('`'))
                     || (!allBlank && line.startsWith(QLatin1Char(' ')) && line.endsWith(QLatin1Char(' ')));
    const QString padding = pad ? QStringLiteral(" ") : QString();
    return delimiter + padding + line + padding + delimiter;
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
