/*
 * Breaks a version text into a list of numbers and a list of pre-release pieces, and orders
 * versions by comparing those lists. Parsing leaves out what has no say in the order, such as the
 * leading "v", build data and separators, while the trimmed text is kept as it was written. Two
 * versions can therefore be equal and still show different texts, as "1.2" and "v1.2.0+5" do.
 */
#include "platform/SoftwareVersion.h"

#include <limits>

namespace {

// Reads a run of digits; a run too long for 64 bits saturates, which keeps the order sane.
quint64 numberValue(QStringView digits)
{
    quint64 value = 0;
    for (const QChar c : digits) {
        const quint64 digit = static_cast<quint64>(c.unicode() - u'0');
        // Checks for overflow before it can happen. 1844674407370955161 followed by 5 is exactly
        // the 64-bit maximum and passes; followed by 6 it would be one too large, so the maximum
        // is returned.
        if (value > (std::numeric_limits<quint64>::max() - digit) / 10)
            return std::numeric_limits<quint64>::max();
        value = value * 10 + digit;
    }
    return value;
}

bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }
bool isAsciiLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

}  // namespace

std::optional<SoftwareVersion> SoftwareVersion::parse(const QString &text)
{
    QStringView rest = QStringView(text).trimmed();
    if (rest.startsWith(u'v') || rest.startsWith(u'V'))
        rest = rest.mid(1);
    if (rest.isEmpty() || !isAsciiDigit(rest.front()))
        return std::nullopt;
    // Build data is cut first, so letters in it are not taken for a pre-release tag: "1.2+rc1" is
    // a plain 1.2.
    const qsizetype plus = rest.indexOf(u'+');
    if (plus >= 0)
        rest = rest.left(plus);

    SoftwareVersion version;
    version.m_text = text.trimmed();
    qsizetype i = 0;
    // Dotted numbers, up to the first character that is neither a digit nor a dot.
    while (i < rest.size()) {
        const qsizetype start = i;
        while (i < rest.size() && isAsciiDigit(rest[i]))
            ++i;
        if (i == start)
            break;
        version.m_numbers.append(numberValue(rest.mid(start, i - start)));
        // A dot is consumed only when a digit follows it. "1.2.x" gives the numbers 1 and 2 and
        // leaves ".x" to the tag, while the last dot of "1.2." adds nothing.
        if (i < rest.size() && rest[i] == u'.' && i + 1 < rest.size() && isAsciiDigit(rest[i + 1]))
            ++i;
        else
            break;
    }
    // Whatever follows is the pre-release tag ("-rc6", "rc6", "-beta.2"), read as runs of
    // digits and letters; other characters only separate them.
    while (i < rest.size()) {
        if (isAsciiDigit(rest[i])) {
            const qsizetype start = i;
            while (i < rest.size() && isAsciiDigit(rest[i]))
                ++i;
            version.m_preRelease.append({true, numberValue(rest.mid(start, i - start)), {}});
        } else if (isAsciiLetter(rest[i])) {
            const qsizetype start = i;
            while (i < rest.size() && isAsciiLetter(rest[i]))
                ++i;
            // Lower case makes "RC6" equal to "rc6". Both become the word "rc" and the number 6,
            // so "rc10" comes after "rc6" by value.
            version.m_preRelease.append({false, 0, rest.mid(start, i - start).toString().toLower()});
        } else {
            ++i;
        }
    }
    return version;
}

std::strong_ordering SoftwareVersion::Piece::operator<=>(const Piece &other) const
{
    if (isNumber != other.isNumber)
        return isNumber ? std::strong_ordering::less : std::strong_ordering::greater;
    if (isNumber)
        return number <=> other.number;
    const int order = word.compare(other.word);
    return order < 0 ? std::strong_ordering::less
                     : (order > 0 ? std::strong_ordering::greater : std::strong_ordering::equal);
}

std::strong_ordering SoftwareVersion::operator<=>(const SoftwareVersion &other) const
{
    const qsizetype count = std::max(m_numbers.size(), other.m_numbers.size());
    for (qsizetype i = 0; i < count; ++i) {
        // The shorter list is filled up with zeros, so "1.2" equals "1.2.0" and comes before
        // "1.2.1".
        const quint64 mine = m_numbers.value(i, 0);
        const quint64 theirs = other.m_numbers.value(i, 0);
        if (mine != theirs)
            return mine <=> theirs;
    }
    // With equal numbers, the version without a tag is the later one: "1.2.0-rc1" is less than
    // "1.2.0".
    if (m_preRelease.isEmpty() != other.m_preRelease.isEmpty())
        return m_preRelease.isEmpty() ? std::strong_ordering::greater : std::strong_ordering::less;
    const qsizetype pieces = std::min(m_preRelease.size(), other.m_preRelease.size());
    for (qsizetype i = 0; i < pieces; ++i) {
        const auto order = m_preRelease[i] <=> other.m_preRelease[i];
        if (order != 0)
            return order;
    }
    // Every shared piece is equal here, so the longer tag is the greater.
    return m_preRelease.size() <=> other.m_preRelease.size();
}
