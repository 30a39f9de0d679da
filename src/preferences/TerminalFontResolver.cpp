#include "preferences/TerminalFontResolver.h"

#include <QCollator>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QHash>
#include <QRawFont>

#include <algorithm>
#include <optional>

namespace TerminalFontResolver {
namespace {

// Qt names a family that several foundries make once per foundry ("Nimbus Mono PS [urw]",
// "Nimbus Mono PS [UKWN]"); fontconfig chooses among them by itself, so the family is known,
// offered and drawn by its own name.
QString withoutFoundry(const QString &family)
{
    const qsizetype foundry = family.endsWith(QLatin1Char(']')) ? family.lastIndexOf(QLatin1String(" [")) : -1;
    return foundry > 0 ? family.left(foundry) : family;
}

// The installed family's own spelling for a name, matched without regard to letter case as
// the font configuration does.
std::optional<QString> installedFamily(const QString &name)
{
    for (const QString &family : QFontDatabase::families()) {
        const QString own = withoutFoundry(family);
        if (own.compare(name, Qt::CaseInsensitive) == 0)
            return own;
    }
    return std::nullopt;
}

}  // namespace

QStringList availableFontFamilies()
{
    QStringList families;
    for (const QString &family : QFontDatabase::families()) {
        const QString name = withoutFoundry(family);
        if (!families.contains(name))
            families.append(name);
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(families.begin(), families.end(), collator);
    return families;
}

bool isInstalled(const QString &family)
{
    return installedFamily(family).has_value();
}

bool isMonospaced(const QString &family)
{
    // Terminal text is first of all Latin letters: a font without them (colour emoji, symbols)
    // is no text font, however evenly its glyphs are spaced.
    if (!QFontDatabase::writingSystems(family).contains(QFontDatabase::Latin))
        return false;
    if (QFontDatabase::isFixedPitch(family))
        return true;
    // Some monospaced fonts do not say so (fontconfig reads no spacing from them): their
    // narrowest and widest letters are as wide. The answer for a family never changes.
    static QHash<QString, bool> measured;
    const auto known = measured.constFind(family);
    if (known != measured.constEnd())
        return *known;
    const QFontMetricsF metrics{QFont(family)};
    const bool even = metrics.horizontalAdvance(QLatin1Char('i')) == metrics.horizontalAdvance(QLatin1Char('M'))
                      && metrics.horizontalAdvance(QLatin1Char('W')) == metrics.horizontalAdvance(QLatin1Char('l'));
    measured.insert(family, even);
    return even;
}

QString drawnFamily(const QString &family)
{
    return withoutFoundry(QFontInfo(font(family, {}, 0)).family());
}

QString cjkFallbackFamily(const QString &primaryFamily)
{
    return withoutFoundry(QRawFont::fromFont(font(primaryFamily, {}, 0), QFontDatabase::SimplifiedChinese).familyName());
}

QStringList normalizedFamilies(const QStringList &families)
{
    QStringList result;
    QStringList seen;
    for (const QString &entry : families) {
        const QString trimmed = entry.trimmed();
        if (trimmed.isEmpty() || seen.contains(trimmed.toLower()))
            continue;
        seen.append(trimmed.toLower());
        result.append(trimmed);
        if (result.size() == maximumFallbackFontFamilies)
            break;
    }
    return result;
}

QFont font(const QString &family, const QStringList &fallbackFamilies, double pointSize)
{
    QFont result = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (const std::optional<QString> primary = installedFamily(family)) {
        result = QFont(*primary);
        result.setStyleHint(QFont::Monospace);
    }
    if (pointSize > 0)
        result.setPointSizeF(pointSize);

    QStringList cascade{result.family()};
    for (const QString &fallback : normalizedFamilies(fallbackFamilies)) {
        if (installedFamily(fallback))
            cascade.append(fallback);
    }
    if (cascade.size() > 1)
        result.setFamilies(cascade);
    return result;
}

}  // namespace TerminalFontResolver
