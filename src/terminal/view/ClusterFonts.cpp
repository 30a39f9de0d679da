#include "view/ClusterFonts.h"

#include "screen/CharacterProperties.h"

#include <QFontDatabase>

#include <algorithm>
#include <array>

namespace terminal {

namespace {

// Clusters remembered per variant before the memory starts afresh: far more than a screen shows.
constexpr qsizetype maximumKept = 4096;

// Code points a font need not hold: they join or select, and shaping takes them without a glyph.
bool ignorable(char32_t c)
{
    return c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF);
}

bool holds(const QRawFont &face, std::u32string_view cluster)
{
    return face.isValid() && std::all_of(cluster.begin(), cluster.end(), [&](char32_t c) {
               return ignorable(c) || face.supportsCharacter(uint(c));
           });
}

// Whether the face draws in colour (the tables of colour bitmaps, layered glyphs or pictures).
bool coloured(const QRawFont &face)
{
    static constexpr std::array<const char *, 4> tables{"CBLC", "COLR", "sbix", "SVG "};
    return std::any_of(tables.begin(), tables.end(), [&](const char *table) { return !face.fontTable(table).isEmpty(); });
}

}  // namespace

void ClusterFonts::setFonts(const std::array<QFont, 4> &fonts)
{
    m_fonts = fonts;
    for (Variant &variant : m_variants) {
        variant.made = false;
        variant.candidates.clear();
        variant.chosen.clear();
    }
}

bool ClusterFonts::emojiPresentation(std::u32string_view cluster)
{
    if (cluster.empty() || cluster.find(U'\uFE0E') != std::u32string_view::npos)
        return false;
    if (cluster.find(U'\uFE0F') != std::u32string_view::npos)
        return true;
    const char32_t first = cluster.front();
    const GraphemeClass kind = CharacterProperties::graphemeClass(first);
    if (kind == GraphemeClass::RegionalIndicator)
        return true;
    if (kind != GraphemeClass::ExtendedPictographic)
        return false;
    if (std::any_of(cluster.begin() + 1, cluster.end(), [](char32_t c) { return c == 0x200D || (c >= 0x1F3FB && c <= 0x1F3FF); }))
        return true;
    // Pictographs shown as emoji by default are the wide ones, but for a few CJK symbols.
    return CharacterProperties::width(first) == 2 && !(first >= 0x3000 && first < 0x3300);
}

void ClusterFonts::makeCandidates(int variant)
{
    const QFont &own = m_fonts[std::size_t(variant)];
    Variant &v = m_variants[std::size_t(variant)];
    v.made = true;
    std::vector<Candidate> &candidates = v.candidates;
    // A candidate draws the whole cluster itself: merging in other fonts for what it maps to no
    // glyph (a variation selector) would cut the cluster into pieces again.
    QFont alone = own;
    alone.setStyleStrategy(QFont::StyleStrategy(own.styleStrategy() | QFont::NoFontMerging));
    const QStringList families = own.families().isEmpty() ? QStringList{own.family()} : own.families();
    QStringList scalable;
    for (const QString &family : families) {
        QFont font = alone;
        font.setFamilies({family});
        const QRawFont face = QRawFont::fromFont(font);
        if (!face.isValid() || !QFontDatabase::isScalable(face.familyName()))
            continue;
        scalable.append(family);
        candidates.push_back({font, face, false});
    }
    v.lastResort = own;
    if (scalable.size() < families.size())
        v.lastResort.setFamilies(scalable.isEmpty() ? QStringList{QStringLiteral("monospace")} : scalable);
    // The emoji font the font configuration names, when it draws in colour; never bold or
    // slanted, as no emoji font is.
    QFont emoji = alone;
    emoji.setFamilies({QStringLiteral("emoji")});
    emoji.setWeight(QFont::Normal);
    emoji.setItalic(false);
    const QRawFont face = QRawFont::fromFont(emoji);
    if (face.isValid() && coloured(face)) {
        emoji.setFamilies({face.familyName()});
        candidates.push_back({emoji, face, true});
    }
}

const QFont &ClusterFonts::fontFor(int variant, const QString &cluster)
{
    Variant &v = m_variants[std::size_t(variant)];
    auto found = v.chosen.constFind(cluster);
    if (found == v.chosen.constEnd()) {
        if (!v.made)
            makeCandidates(variant);
        const std::u32string text = cluster.toStdU32String();
        // Emoji look in the emoji font first, text in the emoji font last.
        const bool emoji = emojiPresentation(text);
        int choice = -1;
        for (int pass = 0; pass < 2 && choice < 0; ++pass) {
            const bool wantEmoji = emoji == (pass == 0);
            for (std::size_t i = 0; i < v.candidates.size() && choice < 0; ++i) {
                if (v.candidates[i].emoji == wantEmoji && holds(v.candidates[i].face, text))
                    choice = int(i);
            }
        }
        if (v.chosen.size() >= maximumKept)
            v.chosen.clear();
        found = v.chosen.insert(cluster, choice);
    }
    return *found < 0 ? v.lastResort : v.candidates[std::size_t(*found)].font;
}

}  // namespace terminal
