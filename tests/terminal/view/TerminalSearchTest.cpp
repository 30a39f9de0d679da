// Search through history and screen: direction, wrap-around, case, soft wraps, and what the
// view scrolls to.
#include "ViewTestSupport.h"

#include "view/TerminalSearch.h"

#include <gtest/gtest.h>

using namespace terminal;

namespace {

// Ten columns by three rows hold six rows of text, so rows 0 to 2 end up in the history and 3 to 5
// on the screen. A search has to cross that border to see each match.
struct SearchFixture {
    SearchFixture()
        : screen({10, 3}, 1000)
    {
        // Lines 0..5: three hold "error" in various cases, one wraps it across rows.
        for (const char *line : {"ok\r\n", "Error one\r\n", "fine\r\n", "xxxxxxERRO", "R two\r\n", "last error"})
            feed(line);
    }
    // Drives the screen directly, with no escape parser between: only \r and \n act as controls.
    // Index moves down without going back to column 0, hence the \r\n pairs.
    void feed(const char *text)
    {
        for (const char *p = text; *p; ++p) {
            if (*p == '\r')
                screen.carriageReturn();
            else if (*p == '\n')
                screen.index();
            else
                screen.printAscii(std::string_view(p, 1));
        }
    }
    TerminalScreen screen;
};

TEST(TerminalSearch, StepsBackwardsFromTheBottomAndWrapsAround)
{
    SearchFixture f;
    const ScreenLines lines(f.screen);
    TerminalSearch search;
    search.setText(QStringLiteral("error"));
    std::vector<QString> found;
    // Three matches and four steps: row 5, the one wrapped over rows 3 and 4, row 1, then row 5
    // again. The search object carries the position from one call to the next.
    for (int i = 0; i < 4; ++i) {
        const auto match = search.find(lines, true);
        ASSERT_TRUE(match);
        found.push_back(lines.text(match->start, match->end));
    }
    EXPECT_EQ(found, (std::vector<QString>{QStringLiteral("error"), QStringLiteral("ERROR"), QStringLiteral("Error"),
                                           QStringLiteral("error")}));
}

TEST(TerminalSearch, FindsAMatchSplitByASoftWrap)
{
    SearchFixture f;
    const ScreenLines lines(f.screen);
    TerminalSearch search;
    // The match starts at column 7 of the full row "xxxxxxERRO" and runs on into "R two".
    search.setText(QStringLiteral("rror two"));
    const auto match = search.find(lines, false);
    ASSERT_TRUE(match);
    EXPECT_EQ(match->start.line + 1, match->end.line);
    EXPECT_EQ(lines.text(match->start, match->end), QStringLiteral("RROR two"));
}

TEST(TerminalSearch, ForwardAfterBackwardReturnsToTheNewerMatch)
{
    SearchFixture f;
    const ScreenLines lines(f.screen);
    TerminalSearch search;
    search.setText(QStringLiteral("error"));
    const auto newest = search.find(lines, true);
    search.find(lines, true);
    EXPECT_EQ(search.find(lines, false), newest);
}

TEST(TerminalSearch, AbsentTextFindsNothing)
{
    SearchFixture f;
    TerminalSearch search;
    search.setText(QStringLiteral("warning"));
    EXPECT_FALSE(search.find(ScreenLines(f.screen), true));
}

TEST(TerminalViewSearch, ScrollsAMatchInTheHistoryIntoViewAndHighlightsIt)
{
    ViewFixture f(20, 4);
    f.feed("needle here\r\n");
    for (int i = 0; i < 20; ++i)
        f.view.feed("filler " + QByteArray::number(i) + "\r\n");
    // Needle, twenty fillers and the cursor's row make 22 rows; with four visible, the needle lies
    // 18 rows above the live screen's top.
    ASSERT_TRUE(f.view.findPrevious(QStringLiteral("NEEDLE")));
    EXPECT_GT(f.view.scrollOffset(), 0);
    const auto match = f.view.currentSearchMatch();
    ASSERT_TRUE(match);
    EXPECT_GE(match->start.line, f.view.topLine());
    EXPECT_LT(match->start.line, f.view.topLine() + f.view.rows());
    EXPECT_FALSE(f.view.findNext(QStringLiteral("absent")));
}

}  // namespace
