// Cluster boundaries come from a class table and rules of the engine's own; they must agree
// with utf8proc, whose data the table is built from, on every decision.
#include "screen/CharacterProperties.h"
#include "screen/GraphemeBreak.h"

#include <gtest/gtest.h>
#include <utf8proc.h>

#include <map>
#include <vector>

using namespace terminal;

namespace {

// One code point of each boundary class that occurs in the data.
std::vector<char32_t> classRepresentatives()
{
    std::map<int, char32_t> found;
    for (char32_t c = 0; c < 0x110000; ++c)
        found.emplace(utf8proc_get_property(utf8proc_int32_t(c))->boundclass, c);
    std::vector<char32_t> representatives;
    for (const auto &[boundClass, c] : found)
        representatives.push_back(c);
    return representatives;
}

// Runs both over `text` as one stream: a boundary starts the state afresh, as printing does.
void expectSameBoundaries(const std::vector<char32_t> &text)
{
    std::int32_t ours = 0, theirs = 0;
    for (std::size_t i = 1; i < text.size(); ++i) {
        const bool expected = utf8proc_grapheme_break_stateful(utf8proc_int32_t(text[i - 1]),
                                                               utf8proc_int32_t(text[i]), &theirs);
        const bool actual = GraphemeBreak::between(text[i - 1], text[i], ours);
        ASSERT_EQ(actual, expected) << "between U+" << std::hex << std::uint32_t(text[i - 1]) << " and U+"
                                    << std::uint32_t(text[i]) << " at " << std::dec << i;
        if (expected)
            ours = theirs = 0;
    }
}

TEST(GraphemeBreak, AgreesWithUtf8procOnEverySequenceOfClasses)
{
    // Five code points reach every rule that looks back: a pictograph, extenders, a joiner
    // and another pictograph; runs of regional indicators.
    const std::vector<char32_t> representatives = classRepresentatives();
    ASSERT_GE(representatives.size(), 14u);
    std::vector<char32_t> text(5);
    std::vector<std::size_t> digits(5, 0);
    for (;;) {
        for (std::size_t i = 0; i < digits.size(); ++i)
            text[i] = representatives[digits[i]];
        expectSameBoundaries(text);
        if (HasFatalFailure())
            return;
        std::size_t i = 0;
        while (i < digits.size() && ++digits[i] == representatives.size())
            digits[i++] = 0;
        if (i == digits.size())
            break;
    }
}

TEST(GraphemeBreak, AgreesWithUtf8procOnEveryCodePointOfTheTable)
{
    const std::vector<char32_t> partners = {U'a', 0x0301, 0x200D, 0xFE0F, 0x1F1E6, 0x1F600, 0x1100, 0x1161, 0x11A8,
                                            0xAC00, 0x0903, 0x0600, 0x000D, 0x000A, 0x0085};
    for (char32_t c = 0; c < CharacterProperties::tableSize; ++c) {
        for (char32_t partner : partners) {
            expectSameBoundaries({c, partner});
            expectSameBoundaries({partner, c});
            if (HasFatalFailure())
                return;
        }
    }
}

}  // namespace
