#pragma once

#include "platform/IsoDate.h"
#include "platform/L10n.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>
#include <type_traits>

// The value forms and line building of the Markdown runbook.
namespace RunbookMarkdownText {

// Text from outside (titles, commands, directories) as Markdown that renders as that text and
// nothing else: every character that can start markup (backticks, emphasis, links, headings,
// raw HTML and entities) escaped with a backslash, and line breaks written as blanks, so the
// text can never begin a block of its own.
QString escaped(const QString &text);
// A code span that holds the text exactly, whatever backticks it contains: its delimiter is
// longer than any run of backticks inside (a backslash does not escape inside a code span).
// Line breaks are written as the blanks a code span shows them as, so no line of the text can
// begin a block of its own (raw HTML, a heading) and break the span open.
QString code(const QString &text);
QString codeList(const QStringList &texts);
// A fenced block whose fence is longer than any run of backticks in the text, so no line of
// the text can close it.
QString fenced(const QString &language, const QString &text);
// The canonical UUID text with upper-case digits.
QString identifier(const QUuid &id);
// ISO 8601 in UTC with milliseconds.
inline QString time(const QDateTime &moment) { return IsoDate::text(moment); }
inline QString milliseconds(qint64 value) { return QString::number(value) + QStringLiteral(" ms"); }
inline QString truthWord(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }
inline QString yesNo(bool value) { return L10n::string(value ? L10n::key("runbook.yes") : L10n::key("runbook.no")); }

template <typename E>
    requires std::is_enum_v<E>
QString rawList(const QList<E> &values)
{
    QStringList texts;
    for (const E value : values)
        texts << rawValue(value);
    return texts.join(QStringLiteral(", "));
}

// The document as a list of elements (an element may span several lines), joined at the end.
class Lines
{
public:
    void append(const QString &element) { m_elements << element; }
    // "- <label>: <value>".
    void field(const char *labelKey, const QString &value)
    {
        m_elements << QStringLiteral("- ") + L10n::string(QLatin1String(labelKey)) + QStringLiteral(": ") + value;
    }
    void field(const char *labelKey, const std::optional<QString> &value)
    {
        if (value)
            field(labelKey, *value);
    }
    void appendAll(const Lines &other) { m_elements << other.m_elements; }
    bool isEmpty() const { return m_elements.isEmpty(); }
    // Every element followed by one line feed.
    QString text() const { return m_elements.join(QLatin1Char('\n')) + QLatin1Char('\n'); }

private:
    QStringList m_elements;
};

}  // namespace RunbookMarkdownText
