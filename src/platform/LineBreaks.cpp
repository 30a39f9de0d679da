/*
 * Tests for and cuts at line breaks, with the same character set written once as comparisons and
 * once as a regular expression.
 */
#include "platform/LineBreaks.h"

#include <QRegularExpression>

#include <algorithm>

namespace LineBreaks {

bool contains(const QString &text)
{
    return std::any_of(text.begin(), text.end(), [](QChar character) {
        const char16_t unit = character.unicode();
        return (unit >= 0x0a && unit <= 0x0d) || unit == 0x85 || unit == 0x2028 || unit == 0x2029;
    });
}

QStringList split(const QString &text, Qt::SplitBehavior behavior)
{
    // A character added here must be added to contains() too, or the two disagree.
    static const QRegularExpression breaks(QStringLiteral("[\\n\\v\\f\\r\\x{85}\\x{2028}\\x{2029}]"));
    return text.split(breaks, behavior);
}

}  // namespace LineBreaks
