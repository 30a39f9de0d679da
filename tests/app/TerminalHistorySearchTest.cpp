/*
 * Pins down which spellings a history search treats as equal and how much printed text its excerpt
 * keeps. search() disregards case, accents, ligatures and the two spellings of the sharp s, yet
 * gives back the query and the excerpt as written. TextFolding is tested by itself because folding
 * can lengthen a text: positions in the folded text then differ from those in the source, and
 * sourceRange() has to lead them back. historySnippet() is called directly where the test needs to
 * choose the match range itself.
 */
#include "app/TerminalHistorySearchResult.h"

#include <gtest/gtest.h>

namespace {

using TerminalHistorySearch::historySnippet;
using TerminalHistorySearch::search;

TEST(TerminalHistorySearch, IgnoresCaseAndAccentsAndCutsTheExcerptFromThePrintedText)
{
    const QString text = QStringLiteral("build: Café ready\nnext: CAFE closed\nlast: cafe\u0301 again");
    const std::optional<TerminalHistorySearchResult> result = search(text, QStringLiteral("CAFÉ"));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->query, "CAFÉ");
    EXPECT_EQ(result->matchCount, 3) << "the precomposed, the plain and the decomposed spelling";
    EXPECT_EQ(result->snippet, text) << "the whole short text, as printed";

    EXPECT_FALSE(search(text, QStringLiteral("tea")));
    EXPECT_FALSE(search(text, QStringLiteral("   "))) << "nothing to look for";
    // A phrase is matched as typed with single blanks: words apart or two blanks apart miss.
    EXPECT_TRUE(search(QStringLiteral("make all done"), QStringLiteral("make all")));
    EXPECT_FALSE(search(QStringLiteral("make  all done"), QStringLiteral("make all")));
    EXPECT_FALSE(search(QStringLiteral("make it all"), QStringLiteral("make all")));
    // Occurrences do not overlap.
    EXPECT_EQ(search(QStringLiteral("aaaa"), QStringLiteral("AA"))->matchCount, 2);
}

TEST(TerminalHistorySearch, FoldedMatchesMapBackToWholeCharacters)
{
    // The ligatures "ﬀ" and "ﬁ" fold to two letters each: a match inside one covers it whole.
    const QString text = QStringLiteral("Eﬀort und ﬁle");
    const TextFolding::Folded folded = TextFolding::fold(text);
    const qsizetype at = folded.text.indexOf(QStringLiteral("fo"));
    ASSERT_GE(at, 0);
    // The folded text reads "effort und file", so "fo" sits at 2 to 4 and starts on the second f
    // of the ligature. In the source that is 1 to 3: the ligature at 1 and the o at 2.
    const auto [start, end] = folded.sourceRange(at, at + 2);
    EXPECT_EQ(text.mid(start, end - start), QStringLiteral("ﬀo"));
    const qsizetype file = folded.text.indexOf(QStringLiteral("file"));
    // Four folded letters (11 to 15) come from three source characters (10 to 13), so a length
    // taken from the folded text would cut wrongly.
    const auto [from, to] = folded.sourceRange(file, file + 4);
    EXPECT_EQ(text.mid(from, to - from), QStringLiteral("ﬁle"));

    // The sharp s (small or capital) reads "ss"; the excerpt keeps the spelling as printed.
    const QString streets = QStringLiteral("Adresse: Hauptstraße 5\nSTRASSE 7\nGROẞE Straße");
    const std::optional<TerminalHistorySearchResult> found = search(streets, QStringLiteral("strasse"));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->matchCount, 3);
    EXPECT_EQ(found->snippet, streets);
    EXPECT_EQ(search(streets, QStringLiteral("Straße"))->matchCount, 3);
    EXPECT_EQ(search(streets, QStringLiteral("grosse"))->matchCount, 1);
    const TextFolding::Folded street = TextFolding::fold(streets);
    // The search for "ss" starts at "haupt" because "Adresse" has a plain "ss" earlier in the
    // text.
    const qsizetype ss = street.text.indexOf(QStringLiteral("ss"), street.text.indexOf(QStringLiteral("haupt")));
    const auto [sharpStart, sharpEnd] = street.sourceRange(ss, ss + 1);
    EXPECT_EQ(streets.mid(sharpStart, sharpEnd - sharpStart), QStringLiteral("ß")) << "half of it is the whole letter";
}

TEST(TerminalHistorySearch, TheExcerptKeeps900CharactersBeforeAnd1200After)
{
    struct Case {
        const char *name;
        qsizetype before;
        qsizetype after;
        bool leadingMarker;
        bool trailingMarker;
    };
    // The limits count the text on either side of the match, not the match: the last row keeps all
    // 900 + 6 + 1200 = 2106 characters and has no marker.
    const Case cases[] = {
        {"a match near the start", 100, 5000, false, true},
        {"a match near the end", 5000, 100, true, false},
        {"a match far from both ends", 2000, 2000, true, true},
        {"exactly 900 before and 1200 after", 900, 1200, false, false},
    };
    for (const Case &c : cases) {
        const QString text = QString(c.before, QLatin1Char('x')) + QStringLiteral("NEEDLE") + QString(c.after, QLatin1Char('y'));
        const QString snippet = search(text, QStringLiteral("needle"))->snippet;
        EXPECT_EQ(snippet.startsWith("...\n"), c.leadingMarker) << c.name;
        EXPECT_EQ(snippet.endsWith("\n..."), c.trailingMarker) << c.name;
        // Each marker is four characters, three dots and a line break, and is taken off before the
        // kept text is compared.
        const QString core = snippet.mid(c.leadingMarker ? 4 : 0).chopped(c.trailingMarker ? 4 : 0);
        EXPECT_EQ(core, QString(std::min<qsizetype>(c.before, 900), QLatin1Char('x')) + QStringLiteral("NEEDLE")
                            + QString(std::min<qsizetype>(c.after, 1200), QLatin1Char('y')))
            << c.name;
    }
    // Characters are user-perceived: a flag made of two code points counts once.
    const QString flag = QStringLiteral("🇫🇷");
    QString flags;
    for (int i = 0; i < 1000; ++i)
        flags += flag;
    // Each flag takes four QChars, so the 900 flags kept before the X are 3600 QChars. A limit
    // counted in QChars would keep only 225 flags.
    const QString snippet = historySnippet(flags + QStringLiteral("X"), flags.size(), flags.size() + 1);
    EXPECT_EQ(snippet, QStringLiteral("...\n") + flags.right(900 * flag.size()) + QStringLiteral("X"));
    // Blanks around the match are trimmed away.
    const QString spaced = QString(3000, QLatin1Char(' ')) + QStringLiteral("hit") + QString(3000, QLatin1Char('\n'));
    // The markers stay although only blanks were cut: they tell that text was left out, whatever
    // it was.
    EXPECT_EQ(search(spaced, QStringLiteral("hit"))->snippet, QStringLiteral("...\nhit\n..."));
}

}  // namespace
