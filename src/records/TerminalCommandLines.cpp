/*
 * Turns the lines of a text into the commands a shell would make of them, in two passes: one where
 * "#" may start a comment, one where it is an ordinary character. In each pass a Joiner scans line
 * by line, carrying an open quote and the here-documents still to be read from one line to the
 * next. Once a command is complete, its documents are taken from the lines that follow, and a body
 * that may run goes through a Joiner of its own.
 */
#include "records/TerminalCommandLines.h"

#include "records/TerminalCommandRiskAnalyzer.h"
#include "records/TerminalPlainCommands.h"

#include <QList>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <utility>

namespace TerminalCommandLines {
namespace {

bool isBlank(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }

struct HereDocument {
    QString endWord;
    // <<- takes the tabs in front of each line away.
    bool stripsTabs = false;
    // A quoted end word keeps the lines as they are: nothing in them is substituted.
    bool quoted = false;
};

// What one line of text leaves for the next.
struct LineEnd {
    // Set when the line's last character is a backslash outside quotes that no other backslash
    // escapes.
    bool backslash = false;
    bool operatorEnd = false;
};

class Joiner
{
public:
    explicit Joiner(bool hashComments) : m_hashComments(hashComments) {}

    QStringList run(const QStringList &lines)
    {
        QStringList result;
        QString logical;
        // readDocument moves this index too, so after a here-document the loop goes on behind its
        // end word.
        for (qsizetype index = 0; index < lines.size(); ++index) {
            const QString &line = lines.at(index);
            const LineEnd end = scan(line);
            // Tested first, since only here a character must go: "rm -rf \" and "/x" become "rm
            // -rf /x", with no blank put in.
            if (end.backslash) {
                logical += line.chopped(1);
                continue;
            }
            logical += line;
            // Inside quotes the line break is part of the text, so it is kept rather than turned
            // into a blank.
            if (m_quote != QChar()) {
                logical += QLatin1Char('\n');
                continue;
            }
            if (end.operatorEnd) {
                logical += QLatin1Char(' ');
                continue;
            }
            if (!logical.trimmed().isEmpty())
                result.append(logical);
            // Taking the list empties it for the next command; otherwise the same documents would
            // be looked for again further down.
            const QList<HereDocument> documents = std::exchange(m_documents, {});
            const bool readsData = !documents.isEmpty()
                                   && TerminalPlainCommands::readsInputAsData(TerminalCommandRiskAnalyzer::normalizedCommand(logical));
            for (const HereDocument &document : documents)
                result.append(readDocument(document, readsData, lines, index));
            logical.clear();
        }
        // The text ended within a quote or after a continuation: what was gathered so far still
        // counts as a command.
        if (!logical.trimmed().isEmpty())
            result.append(logical);
        return result;
    }

private:
    // The document's lines after `index`, up to its end word (which `index` is left on); the
    // command lines among them that run (none, but for substitutions, where its command only
    // `readsData`).
    QStringList readDocument(const HereDocument &document, bool readsData, const QStringList &lines, qsizetype &index)
    {
        QStringList body;
        // Steps first, because the index stands on the command's line or on the previous
        // document's end word. With no end word in the text, the body takes the remaining lines.
        while (++index < lines.size()) {
            QString line = lines.at(index);
            if (document.stripsTabs) {
                while (line.startsWith(QLatin1Char('\t')))
                    line.remove(0, 1);
            }
            if (line == document.endWord)
                break;
            body.append(line);
        }
        const bool substitutes = !document.quoted
                                 && std::any_of(body.cbegin(), body.cend(), [](const QString &line) {
                                        return line.contains(QLatin1String("$(")) || line.contains(QLatin1Char('`'));
                                    });
        if (readsData && !substitutes)
            return {};
        // A fresh Joiner keeps a quote left open in the body from swallowing the lines after the
        // document, and handles documents nested in it.
        return Joiner(m_hashComments).run(body);
    }

    // Follows the quotes through the line; notes the here-documents it starts.
    LineEnd scan(const QString &line)
    {
        LineEnd end;
        // Where a comment starts, else the line's end; so "ls # a |" is complete, as its "|" is
        // not code.
        qsizetype codeEnd = line.size();
        int arithmetic = 0;
        for (qsizetype i = 0; i < line.size(); ++i) {
            const QChar c = line.at(i);
            if (m_quote == QLatin1Char('\'')) {
                if (c == QLatin1Char('\''))
                    m_quote = QChar();
                continue;
            }
            // Within double quotes and backquotes an escaped character is skipped, so \" does not
            // close the quote.
            if (m_quote != QChar()) {
                if (c == QLatin1Char('\\'))
                    ++i;
                else if (c == m_quote)
                    m_quote = QChar();
                continue;
            }
            if (c == QLatin1Char('\\')) {
                if (i + 1 == line.size())
                    end.backslash = true;
                ++i;
            } else if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
                m_quote = c;
            } else if (c == QLatin1Char('#') && m_hashComments && (i == 0 || isBlank(line.at(i - 1)) || line.at(i - 1) == QLatin1Char(';'))) {
                codeEnd = i;
                break;
            } else if (QStringView(line).sliced(i).startsWith(u"((")) {
                ++arithmetic;
                ++i;
            } else if (QStringView(line).sliced(i).startsWith(u"))")) {
                --arithmetic;
                ++i;
            } else if (QStringView(line).sliced(i).startsWith(u"<<<")) {
                // A here-string has no body in later lines; all three characters are passed so
                // that "<<" is not found in them.
                i += 2;
            } else if (QStringView(line).sliced(i).startsWith(u"<<")) {
                // $((1<<2)) shifts.
                if (arithmetic > 0)
                    ++i;
                else
                    i = readDocumentStart(line, i + 2) - 1;
            }
        }
        const QString code = line.first(codeEnd).trimmed();
        // The test for "|" also covers "||". With a quote open, the operator would be quoted text.
        end.operatorEnd = m_quote == QChar() && !end.backslash
                          && (code.endsWith(QLatin1Char('|')) || code.endsWith(QLatin1String("&&")));
        return end;
    }

    // The end word after "<<" or "<<-" (quoted or escaped parts make it quoted); returns where
    // the word ends.
    qsizetype readDocumentStart(const QString &line, qsizetype at)
    {
        HereDocument document;
        if (at < line.size() && line.at(at) == QLatin1Char('-')) {
            document.stripsTabs = true;
            ++at;
        }
        while (at < line.size() && isBlank(line.at(at)))
            ++at;
        static const QString ends = QStringLiteral(" \t;|&<>()");
        while (at < line.size() && !ends.contains(line.at(at))) {
            const QChar c = line.at(at);
            if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
                document.quoted = true;
                const qsizetype close = line.indexOf(c, at + 1);
                const qsizetype stop = close < 0 ? line.size() : close;
                // Quoted and bare parts add up to one word: 'E'OF gives the end word EOF, marked
                // as quoted.
                document.endWord += QStringView(line).sliced(at + 1, stop - at - 1);
                at = stop + 1;
            } else if (c == QLatin1Char('\\') && at + 1 < line.size()) {
                document.quoted = true;
                document.endWord += line.at(at + 1);
                at += 2;
            } else {
                document.endWord += c;
                ++at;
            }
        }
        // A "<<" with no word behind it opens nothing, so no following lines are taken as a body.
        if (!document.endWord.isEmpty())
            m_documents.append(document);
        // An unclosed quote leaves `at` one past the line's size. The caller subtracts 1 because
        // its loop steps on again.
        return std::min(at, line.size());
    }

    const bool m_hashComments;
    // The quote open at the reading point: ', ", ` or none.
    QChar m_quote;
    QList<HereDocument> m_documents;
};

}  // namespace

QStringList split(const QString &text)
{
    // Where a line editor or a terminal ends a line; more than a shell does, so nothing that
    // may run is left out of a line.
    static const QRegularExpression lineBreak(QStringLiteral("\\r\\n|[\\n\\r\\x{000B}\\x{000C}\\x{0085}\\x{2028}\\x{2029}]"));
    // The pattern tries \r\n first, so that pair ends one line; an empty line between the two
    // would cut off a backslash continuation.
    const QStringList lines = text.split(lineBreak);
    QStringList result = Joiner(true).run(lines);
    // Lines that both readings give appear once, and those only the second gives come last. For
    // "echo a # 'b" followed by "ls", the first reading gives two commands; the second sees an
    // open quote and adds both lines as one.
    QSet<QString> seen(result.cbegin(), result.cend());
    for (const QString &line : Joiner(false).run(lines)) {
        if (!seen.contains(line))
            result.append(line);
    }
    return result;
}

}  // namespace TerminalCommandLines
