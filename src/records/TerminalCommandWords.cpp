#include "records/TerminalCommandWords.h"

#include <QRegularExpression>

#include <optional>

namespace TerminalCommandWords {
namespace {

bool isNameStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
bool isNameCharacter(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

class Reader
{
public:
    explicit Reader(const QString &line) : m_line(line) {}

    QList<QStringList> read()
    {
        while (m_index < m_line.size()) {
            const QChar c = m_line.at(m_index);
            if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
                endWord();
                ++m_index;
            } else if (c == QLatin1Char('\\')) {
                readEscaped();
            } else if (c == QLatin1Char('\'')) {
                readSingleQuoted();
            } else if (c == QLatin1Char('"')) {
                readDoubleQuoted();
            } else if (c == QLatin1Char('$')) {
                readExpansion();
            } else if (separates(c)) {
                endCommand();
                ++m_index;
            } else {
                m_word += c;
                ++m_index;
            }
        }
        endCommand();
        return m_commands;
    }

private:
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
        return c == QLatin1Char('|') || c == QLatin1Char(';') || c == QLatin1Char('(') || c == QLatin1Char(')')
               || c == QLatin1Char('`');
    }

    void endWord()
    {
        if (!m_word.isEmpty())
            m_words.append(m_word);
        m_word.clear();
    }

    void endCommand()
    {
        endWord();
        if (!m_words.isEmpty())
            m_commands.append(m_words);
        m_words.clear();
    }

    // A backslash keeps the next character as it is; before a line break it joins the lines.
    void readEscaped()
    {
        const QChar next = at(m_index + 1);
        if (!next.isNull() && next != QLatin1Char('\n'))
            m_word += next;
        m_index += 2;
    }

    void readSingleQuoted()
    {
        const qsizetype end = m_line.indexOf(QLatin1Char('\''), m_index + 1);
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
                if (next == QLatin1Char('$') || next == QLatin1Char('`') || next == QLatin1Char('"') || next == QLatin1Char('\\')) {
                    m_word += next;
                    m_index += 2;
                    continue;
                }
                if (next == QLatin1Char('\n')) {
                    m_index += 2;
                    continue;
                }
                m_word += c;
                ++m_index;
            } else if (c == QLatin1Char('$') && at(m_index + 1) != QLatin1Char('(')) {
                readExpansion();
            } else {
                m_word += c;
                ++m_index;
            }
        }
        ++m_index;
    }

    // What an expansion gives with its variable unset: nothing, or the default it names.
    // A command substitution is read as commands of its own.
    void readExpansion()
    {
        const QChar next = at(m_index + 1);
        if (next == QLatin1Char('\'')) {
            readAnsiQuoted();
        } else if (next == QLatin1Char('{')) {
            const qsizetype end = m_line.indexOf(QLatin1Char('}'), m_index + 2);
            const qsizetype stop = end < 0 ? m_line.size() : end;
            static const QRegularExpression withDefault(QStringLiteral("^[\\w]+:?[-=](.*)$"),
                                                        QRegularExpression::UseUnicodePropertiesOption
                                                            | QRegularExpression::DotMatchesEverythingOption);
            const QRegularExpressionMatch match = withDefault.match(QStringView(m_line).sliced(m_index + 2, stop - m_index - 2));
            if (match.hasMatch())
                m_word += TerminalCommandWords::commands(match.captured(1)).value(0).join(QLatin1Char(' '));
            m_index = stop + 1;
        } else if (next == QLatin1Char('(')) {
            endCommand();
            m_index += 2;
        } else if (isNameStart(next)) {
            m_index += 2;
            while (m_index < m_line.size() && isNameCharacter(m_line.at(m_index)))
                ++m_index;
        } else if (next.isDigit() || next == QLatin1Char('@') || next == QLatin1Char('*')) {
            m_index += 2;
        } else {
            m_word += QLatin1Char('$');
            ++m_index;
        }
    }

    // $'…': backslash escapes as bash and zsh read them (\xHH, octal \NNN, \n, \t, \e, …).
    void readAnsiQuoted()
    {
        m_index += 2;
        while (m_index < m_line.size() && m_line.at(m_index) != QLatin1Char('\'')) {
            const QChar c = m_line.at(m_index);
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
                while (length < maximumDigits && m_index + length < m_line.size()) {
                    (void)QStringView(m_line).sliced(m_index + length, 1).toUInt(&digit, base);
                    if (!digit)
                        break;
                    ++length;
                }
                if (length == 0)
                    return std::nullopt;
                const uint value = QStringView(m_line).sliced(m_index, length).toUInt(nullptr, base);
                m_index += length;
                return QChar(char16_t(value));
            };
            if (code == QLatin1Char('x')) {
                m_word += number(16, 2).value_or(code);
            } else if (code >= QLatin1Char('0') && code <= QLatin1Char('7')) {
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
    qsizetype m_index = 0;
    QString m_word;
    QStringList m_words;
    QList<QStringList> m_commands;
};

}  // namespace

QList<QStringList> commands(const QString &line) { return Reader(line).read(); }

}  // namespace TerminalCommandWords
