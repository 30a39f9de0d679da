#pragma once

#include <QFont>
#include <QHash>
#include <QRawFont>
#include <QString>

#include <array>
#include <string_view>
#include <vector>

namespace terminal {

// The font each grapheme cluster is drawn from: the first that holds every code point of it, so
// that a sequence is shaped whole (a joined emoji, a flag, a keycap) and never pieced together
// from several fonts. A cluster shown as emoji looks in the colour emoji font first. Choices
// are kept per cluster text, so the fonts are asked once, not at every paint.
class ClusterFonts {
public:
    // The terminal's fonts (regular, bold, italic, bold italic); their families list is the
    // order the fonts are tried in.
    void setFonts(const std::array<QFont, 4> &fonts);

    // The font to draw `cluster` with in a variant: the first that holds all of it, or the
    // variant's own font, whose fallbacks piece it together, when none does. A bitmap family
    // takes no part: text shaped from it comes only in its smallest size.
    const QFont &fontFor(int variant, const QString &cluster);

    // Whether the cluster is shown as emoji rather than as text: a variation selector asks for
    // one or the other; otherwise flags, joined or toned pictographs, and pictographs programs
    // count two cells wide are emoji.
    static bool emojiPresentation(std::u32string_view cluster);

private:
    struct Candidate {
        QFont font;
        QRawFont face;
        bool emoji = false;
    };
    struct Variant {
        bool made = false;                  // at the first cluster drawn in the variant
        std::vector<Candidate> candidates;
        QFont lastResort;                   // the own font, without bitmap families
        QHash<QString, int> chosen;         // cluster text to candidate, -1 for the last resort
    };
    void makeCandidates(int variant);

    std::array<QFont, 4> m_fonts;
    std::array<Variant, 4> m_variants;
};

}  // namespace terminal
