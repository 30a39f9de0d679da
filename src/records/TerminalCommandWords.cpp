/*
 * Reads a command line into commands whose words have their quotes and escapes resolved and known
 * variables put in; nothing is run. A Reader walks the line once: characters gather into a word,
 * words into a command, and a separator or the line's end closes the command. A substitution goes
 * to a nested Reader with a copy of the variables, and its commands wait until the command around
 * it is closed. Commands that only assign change the variables, so later words on the line see the
 * new values.
 */
#include "records/TerminalCommandWords.h"

#include <QRegularExpression>

#include <optional>
#include <utility>

namespace TerminalCommandWords {
namespace {

using Variables = QHash<QString, QString>;

// Substitutions nested deeper than this are read as text: each level reads its text again.
constexpr int maxNesting = 16;
// A variable keeps no more of its value: x="$x$x" doubles it at each assignment.
constexpr qsizetype maxValueCharacters = 4096;

bool isNameStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
bool isNameCharacter(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }
bool isBlank(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }

bool isOneOf(const QString &word, std::initializer_list<const char *> entries)
{
    for (const char *entry : entries) {
        if (word == QLatin1String(entry))
            return true;
    }
    return false;
}

// Where the parenthesis that closes the one at `open` stands (quoted text and escapes
// skipped); the end of the text when none does.
qsizetype closingParenthesis(const QString &text, qsizetype open)
{
    // The scan starts on the opening parenthesis itself, which makes the depth 1; in "(a (b) c)"
    // the inner pair goes to 2 and back, and the last one reaches 0.
    int depth = 0;
    for (qsizetype i = open; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\\')) {
            ++i;
        } else if (c == QLatin1Char('\'')) {
            // Single quotes know no escapes, so the next one closes; a parenthesis between them
            // does not count.
            i = text.indexOf(QLatin1Char('\''), i + 1);
            if (i < 0)
                return text.size();
        } else if (c == QLatin1Char('"')) {
            for (++i; i < text.size() && text.at(i) != QLatin1Char('"'); ++i) {
                if (text.at(i) == QLatin1Char('\\'))
                    ++i;
            }
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')') && --depth == 0) {
            return i;
        }
    }
    return text.size();
}

// Good for one read(), since position and results are members that are not reset. It keeps
// references to the line and the variables, so both must outlive it.
class Reader
{
public:
    Reader(const QString &line, Variables &variables, int nesting)
        : m_line(line)
        , m_variables(variables)
        , m_nesting(nesting)
    {
    }

    // Quotes and expansions append to the current word without ending it, so a"b c"d is the one
    // word "ab cd".
    QList<Command> read()
    {
        while (m_index < m_line.size()) {
            const QChar c = m_line.at(m_index);
            if (isBlank(c)) {
                endWord();
                ++m_index;
            } else if (c == QLatin1Char('\\')) {
                readEscaped();
            } else if (c == QLatin1Char('\'')) {
                readSingleQuoted();
            } else if (c == QLatin1Char('"')) {
                readDoubleQuoted();
            } else if (c == QLatin1Char('$')) {
                readExpansion(false);
            } else if (c == QLatin1Char('`')) {
                readBackquoted();
            } else if (c == QLatin1Char('|')) {
                // "||" runs the next command after this one; "|" and "|&" hand it the output.
                const QChar next = at(m_index + 1);
                // The words before the operator are complete here; only a single "|" or "|&" marks
                // their command as writing into a pipe.
                endCommand(next != QLatin1Char('|'));
                m_index += next == QLatin1Char('|') || next == QLatin1Char('&') ? 2 : 1;
            } else if (separates(c)) {
                // "&&" arrives here twice; the second time there are no words, so no empty command
                // is added.
                endCommand(false);
                ++m_index;
            } else {
                m_word += c;
                ++m_index;
            }
        }
        // The last command has no separator behind it and would otherwise be lost.
        endCommand(false);
        return m_commands;
    }

private:
    // Gives a null character past the end, so looking ahead needs no check of its own; the index
    // must not be negative.
    QChar at(qsizetype index) const { return index < m_line.size() ? m_line.at(index) : QChar(); }

    bool separates(QChar c) const
    {
        if (c == QLatin1Char('&')) {
            // "2>&1", "<&3" and "&>file" redirect; they run nothing.
            const bool redirection = (m_index > 0
                                      && (m_line.at(m_index - 1) == QLatin1Char('>') || m_line.at(m_index - 1) == QLatin1Char('<')))
                                     || at(m_index + 1) == QLatin1Char('>');
            return !redirection;
        }
        // Parentheses separate as well, so "cat <(rm x)" gives the words "cat" and "<" as one
        // command and "rm x" as another.
        return c == QLatin1Char(';') || c == QLatin1Char('(') || c == QLatin1Char(')') || c == QLatin1Char('\n')
               || c == QLatin1Char('\r');
    }

    void endWord()
    {
        // A word that stayed empty is not kept: an unset variable standing alone adds no word.
        if (!m_word.isEmpty())
            m_words.append(m_word);
        m_word.clear();
    }

    void endCommand(bool pipesOnward)
    {
        endWord();
        if (m_words.isEmpty()) {
            // A line such as "$(ls)" has no words of its own, yet the command in the substitution
            // must still be listed.
            m_commands.append(std::exchange(m_substituted, {}));
            // "(a; b) | c": the subshell's last command writes into the pipe.
            if (pipesOnward) {
                for (auto command = m_commands.rbegin(); command != m_commands.rend(); ++command) {
                    // Commands from deeper substitutions carry a higher number and are passed
                    // over: in "(a; b $(d)) | c" it is b that gets the mark, although d stands
                    // last in the list.
                    if (command->substitution == m_nesting) {
                        command->pipesOnward = true;
                        break;
                    }
                }
            }
            return;
        }
        // The words are already expanded by now, so an assignment counts from the next command on:
        // "x=/; rm $x" gives "rm" and "/".
        noteAssignments(m_words);
        m_commands.append({m_words, pipesOnward, m_nesting});
        m_words.clear();
        // What its words substituted runs before it, but is read after it: the line's own
        // commands keep their order.
        m_commands.append(std::exchange(m_substituted, {}));
    }

    // A command that only sets variables sets them for the rest of the line: x=/, export x=/,
    // the C shell's set x=/ and setenv x /, and fish's set x /. (Assignments in front of a
    // program are the program's: its own words were expanded before them.)
    void noteAssignments(const QStringList &words)
    {
        // Splits at the first "=", so the value may be empty and may hold further "=" signs or
        // line breaks.
        static const QRegularExpression assignment(QStringLiteral("^([A-Za-z_][A-Za-z0-9_]*)=(.*)$"),
                                                   QRegularExpression::DotMatchesEverythingOption);
        const auto assign = [this](const QString &word) {
            const QRegularExpressionMatch match = assignment.match(word);
            if (match.hasMatch())
                setVariable(match.captured(1), match.captured(2));
            return match.hasMatch();
        };
        // Safe to take, as endCommand returns earlier when there are no words.
        const QString &first = words.first();
        if (isOneOf(first, {"export", "readonly", "declare", "typeset", "local"})) {
            // Options like -x do not match the assignment pattern and are passed over.
            for (const QString &word : words.mid(1))
                assign(word);
            return;
        }
        if (first == QLatin1String("setenv")) {
            // With a name but no value, value(0) on the empty list gives an empty string.
            if (words.size() >= 2)
                setVariable(words.at(1), words.mid(2, 1).value(0));
            return;
        }
        if (first == QLatin1String("set")) {
            QStringList rest = words.mid(1);
            // Skips options, so "set -gx x /" is read like "set x /".
            while (!rest.isEmpty() && rest.first().startsWith(QLatin1Char('-')))
                rest.removeFirst();
            if (rest.isEmpty() || assign(rest.first())) {
                for (const QString &word : rest.mid(1))
                    assign(word);
            } else if (rest.size() >= 3 && rest.at(1) == QLatin1String("=")) {
                // The C shell also allows blanks around the sign: "set x = /" comes as three words
                // after "set".
                setVariable(rest.at(0), rest.at(2));
            } else if (rest.size() >= 2) {
                // Several values are joined by blanks, so an unquoted use splits them again. A
                // name alone sets nothing.
                setVariable(rest.at(0), rest.mid(1).join(QLatin1Char(' ')));
            }
            return;
        }
        // Every word is checked before one is set: in "x=/ rm a" the word "rm" shows that a
        // program follows, and x stays as it was.
        for (const QString &word : words) {
            if (!assignment.match(word).hasMatch())
                return;
        }
        for (const QString &word : words)
            assign(word);
    }

    void setVariable(const QString &name, const QString &value) { m_variables.insert(name, value.left(maxValueCharacters)); }

    // A backslash keeps the next character as it is; before a line break it joins the lines.
    void readEscaped()
    {
        const QChar next = at(m_index + 1);
        // A backslash at the very end of the line adds nothing.
        if (!next.isNull() && next != QLatin1Char('\n'))
            m_word += next;
        // May leave the index one past the end, which the loops allow for by comparing with "<".
        m_index += 2;
    }

    void readSingleQuoted()
    {
        const qsizetype end = m_line.indexOf(QLatin1Char('\''), m_index + 1);
        // An unclosed quote takes the rest of the line.
        const qsizetype stop = end < 0 ? m_line.size() : end;
        m_word += QStringView(m_line).sliced(m_index + 1, stop - m_index - 1);
        m_index = stop + 1;
    }

    void readDoubleQuoted()
    {
        ++m_index;
        while (m_index < m_line.size() && m_line.at(m_index) != QLatin1Char('"')) {
            const QChar c = m_line.at(m_index);
            if (c == QLatin1Char('\\')) {
                const QChar next = at(m_index + 1);
                // Inside double quotes a backslash escapes just these four; "\$x" gives the text
                // $x and does not expand.
                if (next == QLatin1Char('$') || next == QLatin1Char('`') || next == QLatin1Char('"') || next == QLatin1Char('\\')) {
                    m_word += next;
                    m_index += 2;
                    continue;
                }
                if (next == QLatin1Char('\n')) {
                    m_index += 2;
                    continue;
                }
                // Before another character the backslash stays as text, and the next round reads
                // that character as usual.
                m_word += c;
                ++m_index;
            } else if (c == QLatin1Char('$')) {
                // Passing true keeps a value with blanks in this one word.
                readExpansion(true);
            } else if (c == QLatin1Char('`')) {
                readBackquoted();
            } else {
                m_word += c;
                ++m_index;
            }
        }
        ++m_index;
    }

    // A value lands in the word; unquoted, its blanks split it into words of their own.
    void appendValue(const QString &value, bool quoted)
    {
        if (quoted) {
            m_word += value;
            return;
        }
        // With x="b c", a$x gives "ab" and "c": the first piece joins the word already begun, and
        // the last stays open for the text that follows.
        for (const QChar c : value) {
            if (isBlank(c) || c == QLatin1Char('\n'))
                endWord();
            else
                m_word += c;
        }
    }

    // What an expansion gives: the value the line set, else nothing or the default it names.
    // A command substitution is read as commands of its own; what it prints is not known.
    void readExpansion(bool quoted)
    {
        const QChar next = at(m_index + 1);
        // Within double quotes $' has no special meaning, so the "$" falls through to the last
        // branch as text.
        if (next == QLatin1Char('\'') && !quoted) {
            readAnsiQuoted();
        } else if (next == QLatin1Char('{')) {
            readBraced(quoted);
        } else if (next == QLatin1Char('(')) {
            // For an unclosed parenthesis this is the line's size, so the inner text runs to the
            // end.
            const qsizetype close = closingParenthesis(m_line, m_index + 1);
            const QString inner = m_line.mid(m_index + 2, close - m_index - 2);
            // $((…)) counts; it runs nothing.
            if (!inner.startsWith(QLatin1Char('(')))
                readSubstitution(inner);
            m_index = close + 1;
        } else if (isNameStart(next)) {
            // Takes the longest name: $xy asks for xy, not for x followed by a "y".
            const qsizetype start = m_index + 1;
            m_index += 2;
            while (m_index < m_line.size() && isNameCharacter(m_line.at(m_index)))
                ++m_index;
            appendValue(m_variables.value(m_line.mid(start, m_index - start)), quoted);
        } else if (next.isDigit() || QStringView(u"@*#?$!-").contains(next)) {
            // These names are one character long, so "$10" drops "$1" and keeps "0" as text. Their
            // values are unknown and add nothing.
            m_index += 2;
        } else {
            // A "$" that starts no expansion stands for itself.
            m_word += QLatin1Char('$');
            ++m_index;
        }
    }

    // ${name}, ${name:-default}, ${name:=default}, ${name:+other}; any other form gives the
    // variable's value, or nothing.
    void readBraced(bool quoted)
    {
        const qsizetype end = m_line.indexOf(QLatin1Char('}'), m_index + 2);
        const qsizetype stop = end < 0 ? m_line.size() : end;
        const QString inside = m_line.mid(m_index + 2, stop - m_index - 2);
        m_index = stop + 1;
        static const QRegularExpression form(QStringLiteral("^(\\w+)(?:(:?[-=+?])(.*))?"),
                                             QRegularExpression::UseUnicodePropertiesOption
                                                 | QRegularExpression::DotMatchesEverythingOption);
        const QRegularExpressionMatch match = form.match(inside);
        // Forms that do not begin with a name, such as ${#x}, add nothing.
        if (!match.hasMatch())
            return;
        const std::optional<QString> value = m_variables.contains(match.captured(1))
                                                 ? std::optional<QString>(m_variables.value(match.captured(1)))
                                                 : std::nullopt;
        const QString operation = match.captured(2);
        // Called only where the operation needs it. The argument may hold quotes and variables
        // itself, so it is read like a line: with x unset, ${x:-"/"} gives a bare "/".
        const auto argument = [&] {
            const QString text = match.captured(3);
            if (m_nesting >= maxNesting)
                return text;
            // A copy, so an assignment in the argument does not reach the line around it.
            Variables variables = m_variables;
            return Reader(text, variables, m_nesting + 1).read().value(0).words.join(QLatin1Char(' '));
        };
        // "+" works the other way round from "-": its argument is used when the variable is set,
        // and nothing when it is not.
        if (operation.endsWith(QLatin1Char('+')))
            appendValue(value ? argument() : QString(), quoted);
        else if (operation.endsWith(QLatin1Char('-')) || operation.endsWith(QLatin1Char('=')))
            appendValue(value ? *value : argument(), quoted);
        else
            appendValue(value.value_or(QString()), quoted);
    }

    // `…`: backslash keeps `, $ and \ inside.
    void readBackquoted()
    {
        QString inner;
        qsizetype i = m_index + 1;
        for (; i < m_line.size() && m_line.at(i) != QLatin1Char('`'); ++i) {
            const QChar next = at(i + 1);
            // Dropping the backslash lets the nested Reader see inner backquotes: `a \`b\`` is
            // passed on as a `b`, and b becomes a substitution one level down.
            if (m_line.at(i) == QLatin1Char('\\')
                && (next == QLatin1Char('`') || next == QLatin1Char('$') || next == QLatin1Char('\\')))
                ++i;
            inner += m_line.at(i);
        }
        readSubstitution(inner);
        m_index = i + 1;
    }

    void readSubstitution(const QString &inner)
    {
        // Ends the recursion: a Reader at the limit skips the substitutions in its text.
        if (m_nesting >= maxNesting)
            return;
        // A subshell: what it assigns stays there.
        Variables variables = m_variables;
        // The higher nesting number marks these commands as substituted. They wait here because
        // the command around them is not complete yet.
        m_substituted.append(Reader(inner, variables, m_nesting + 1).read());
    }

    // $'…': backslash escapes as bash and zsh read them (\xHH, octal \NNN, \n, \t, \e, …).
    void readAnsiQuoted()
    {
        // Steps over both "$" and the opening quote.
        m_index += 2;
        while (m_index < m_line.size() && m_line.at(m_index) != QLatin1Char('\'')) {
            const QChar c = m_line.at(m_index);
            // A backslash that ends the line has nothing to escape and is kept.
            if (c != QLatin1Char('\\') || m_index + 1 >= m_line.size()) {
                m_word += c;
                ++m_index;
                continue;
            }
            const QChar code = m_line.at(m_index + 1);
            m_index += 2;
            // Up to `maximumDigits` digits of `base` at the reading point, as one character.
            const auto number = [this](int base, int maximumDigits) -> std::optional<QChar> {
                qsizetype length = 0;
                bool digit = true;
                // Tests digit by digit, so a number may be shorter than the maximum: \x4g gives
                // the character 4 in base 16, then "g".
                while (length < maximumDigits && m_index + length < m_line.size()) {
                    (void)QStringView(m_line).sliced(m_index + length, 1).toUInt(&digit, base);
                    if (!digit)
                        break;
                    ++length;
                }
                // No digit at all: the caller then takes the letter after the backslash instead.
                if (length == 0)
                    return std::nullopt;
                const uint value = QStringView(m_line).sliced(m_index, length).toUInt(nullptr, base);
                m_index += length;
                return QChar(char16_t(value));
            };
            if (code == QLatin1Char('x')) {
                m_word += number(16, 2).value_or(code);
            } else if (code >= QLatin1Char('0') && code <= QLatin1Char('7')) {
                // The first octal digit was already passed as the escape's letter, so it is
                // stepped back to and counted: \101 is 65, an "A".
                --m_index;
                m_word += number(8, 3).value_or(code);
            } else if (code == QLatin1Char('n')) {
                m_word += QLatin1Char('\n');
            } else if (code == QLatin1Char('t')) {
                m_word += QLatin1Char('\t');
            } else {
                m_word += code;
            }
        }
        ++m_index;
    }

    const QString &m_line;
    // Changed by this Reader's assignments. A nested Reader is given its own copy.
    Variables &m_variables;
    // 0 for the line itself, one more for each substitution around the text; compared with
    // maxNesting and stored in each command.
    const int m_nesting;
    qsizetype m_index = 0;
    QString m_word;
    QStringList m_words;
    QList<Command> m_commands;
    // Commands found in substitutions of the command now being read; endCommand moves them behind
    // it.
    QList<Command> m_substituted;
};

}  // namespace

QList<Command> commands(const QString &line)
{
    // Starts empty at each call, so a variable set by one line is unknown to the next, and
    // environment variables count as unset.
    Variables variables;
    return Reader(line, variables, 0).read();
}

}  // namespace TerminalCommandWords
