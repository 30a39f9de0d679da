/*
 * Works on command lines as text, with no shell involved. Candidate commands are cut from a screen
 * line by finding the prompt or by splitting at blanks. A single quote-and-backslash scan then
 * serves both the test for an unfinished line and the joining with the next, so the two agree.
 */
#include "host/TypedLineReadings.h"

namespace TypedLineReadings {
namespace {

// Where a line stands at its end: inside single or double quotes, and whether its last
// character is a backslash that escapes the line break.
struct LineEnd {
    bool singleQuoted = false;
    bool doubleQuoted = false;
    bool escapesLineBreak = false;
};

LineEnd lineEnd(QStringView line)
{
    LineEnd end;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (end.singleQuoted) {
            end.singleQuoted = c != u'\'';
            continue;
        }
        if (c == u'\\') {
            if (i + 1 == line.size())
                end.escapesLineBreak = true;
            // Skipping the escaped character keeps `"a\"` open, and of two trailing backslashes
            // the second is consumed, so the line break is not escaped.
            ++i;
            continue;
        }
        if (end.doubleQuoted)
            end.doubleQuoted = c != u'"';
        else if (c == u'\'')
            end.singleQuoted = true;
        else if (c == u'"')
            end.doubleQuoted = true;
    }
    return end;
}

}  // namespace

QStringList fromScreen(const QString &shownLine, const QString &prompt)
{
    const QString line = shownLine.trimmed();
    const QString mark = prompt.trimmed();
    if (!mark.isEmpty() && line.startsWith(mark)) {
        const QString rest = line.sliced(mark.size()).trimmed();
        return rest.isEmpty() ? QStringList() : QStringList{rest};
    }
    QStringList readings;
    // For `a b c` this gives `c`, then `b c`; the whole line is added after the loop.
    for (qsizetype at = line.size() - 1; at > 0; --at) {
        if (line.at(at - 1).isSpace() && !line.at(at).isSpace())
            readings.append(line.sliced(at));
    }
    if (!line.isEmpty())
        readings.append(line);
    return readings;
}

bool isUnfinished(const QString &line)
{
    const LineEnd end = lineEnd(line);
    if (end.singleQuoted || end.doubleQuoted || end.escapesLineBreak)
        return true;
    const QString trimmed = line.trimmed();
    // Testing for one bar covers `||` too.
    return trimmed.endsWith(QLatin1Char('|')) || trimmed.endsWith(QLatin1String("&&"));
}

QString joined(const QString &unfinished, const QString &line)
{
    const LineEnd end = lineEnd(unfinished);
    // `ls \` and `-l` become `ls -l`.
    if (end.escapesLineBreak)
        return unfinished.chopped(1) + line;
    return unfinished + QLatin1Char('\n') + line;
}

}  // namespace TypedLineReadings
