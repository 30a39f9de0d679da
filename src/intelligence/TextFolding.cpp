#include "intelligence/TextFolding.h"

#include <QHash>

#include <algorithm>

namespace TextFolding {
namespace {

bool isMark(QChar::Category category)
{
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_Enclosing;
}

// The folded form of one character (a code point given as its UTF-16 units). Plain ASCII
// takes the short way; the rest is decomposed once and remembered.
QString foldedCharacter(QStringView unit)
{
    thread_local QHash<QString, QString> cache;
    const QString key = unit.toString();
    const auto found = cache.constFind(key);
    if (found != cache.constEnd())
        return *found;
    const QString decomposed = key.normalized(QString::NormalizationForm_KD);
    QString kept;
    kept.reserve(decomposed.size());
    for (qsizetype i = 0; i < decomposed.size();) {
        const char32_t code = decomposed.at(i).isHighSurrogate() && i + 1 < decomposed.size()
                                  ? QChar::surrogateToUcs4(decomposed.at(i), decomposed.at(i + 1))
                                  : decomposed.at(i).unicode();
        const qsizetype length = QChar::requiresSurrogates(code) ? 2 : 1;
        if (!isMark(QChar::category(code)))
            kept.append(decomposed.mid(i, length));
        i += length;
    }
    // Case folding in full where it matters to people typing: the sharp s reads "ss", so
    // "strasse" finds "Straße" (and "STRASSE" finds it too).
    QString result = kept.toCaseFolded();
    result.replace(QChar(0x00DF), QStringLiteral("ss"));
    if (cache.size() < 4096)
        cache.insert(key, result);
    return result;
}

template <typename Sink>
void foldInto(const QString &text, Sink &&sink)
{
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text.at(i);
        if (c.unicode() < 0x80) {
            const char16_t lower = c.unicode() >= 'A' && c.unicode() <= 'Z' ? c.unicode() + 32 : c.unicode();
            sink(QChar(lower), i);
            ++i;
            continue;
        }
        const qsizetype length = c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate() ? 2 : 1;
        for (const QChar out : foldedCharacter(QStringView(text).mid(i, length)))
            sink(out, i);
        i += length;
    }
}

bool isAscii(const QString &text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
}

}  // namespace

QString folded(const QString &text)
{
    if (isAscii(text))
        return text.toLower();
    QString out;
    out.reserve(text.size());
    foldInto(text, [&out](QChar c, qsizetype) { out.append(c); });
    return out;
}

Folded fold(const QString &text)
{
    Folded result;
    result.sourceLength = text.size();
    result.text.reserve(text.size());
    result.origins.reserve(text.size());
    foldInto(text, [&result](QChar c, qsizetype origin) {
        result.text.append(c);
        result.origins.append(origin);
    });
    return result;
}

std::pair<qsizetype, qsizetype> Folded::sourceRange(qsizetype start, qsizetype end) const
{
    if (origins.isEmpty() || start >= end)
        return {0, 0};
    const qsizetype from = origins.at(start);
    // The end of the last contributing character: where the next character of the original
    // starts (the first later folded unit with another origin), else the original's end.
    const qsizetype lastOrigin = origins.at(end - 1);
    qsizetype to = sourceLength;
    for (qsizetype i = end; i < origins.size(); ++i) {
        if (origins.at(i) != lastOrigin) {
            to = origins.at(i);
            break;
        }
    }
    return {from, to};
}

}  // namespace TextFolding
