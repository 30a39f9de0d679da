// Selecting with the mouse as a user does: drags, double and triple clicks, selections that
// outlive new output and reach into the history, and the text a copy gets.
#include "ViewTestSupport.h"

#include "view/ScreenLines.h"

#include <gtest/gtest.h>

using namespace terminal;

namespace {

// Mouse events go to the viewport, whose coordinates the points use. The halfway move makes the
// pointer travel as in a real drag instead of jumping to its end.
void drag(TerminalView &view, QPoint from, QPoint to)
{
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, from);
    QTest::mouseMove(view.viewport(), (from + to) / 2);
    QTest::mouseMove(view.viewport(), to);
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, to);
}

// The left edge of a cell: where a drag that starts there takes the cell in.
QPoint cellLeft(const TerminalView &view, int column, int row)
{
    // Stays one pixel inside the cell: with cells 10 wide the shift is 4, so a centre 5 pixels in
    // becomes a point 1 pixel in. As the end of a drag, the same point leaves its cell out.
    return cellCentre(view, column, row) - QPoint(view.cellSize().width() / 2 - 1, 0);
}

TEST(TerminalViewSelection, DragSelectsTheCellsBetweenPressAndRelease)
{
    ViewFixture f;
    f.feed("alpha beta gamma\r\nsecond line");
    // Column 6 is the "b" of "beta" in the first row and the blank after "second" in the next. The
    // start cell is taken and the end cell is not, so no trailing blank is copied.
    drag(f.view, cellLeft(f.view, 6, 0), cellLeft(f.view, 6, 1));
    EXPECT_EQ(f.view.selectedText(), QStringLiteral("beta gamma\nsecond"));
}

TEST(TerminalViewSelection, AClickWithoutDragSelectsNothing)
{
    ViewFixture f;
    f.feed("alpha");
    QTest::mouseClick(f.view.viewport(), Qt::LeftButton, {}, cellCentre(f.view, 2, 0));
    EXPECT_FALSE(f.view.hasSelection());
}

TEST(TerminalViewSelection, DoubleClickSelectsAWordTripleClickTheLine)
{
    ViewFixture f;
    f.feed("cat /etc/host.conf now\r\nnext");
    // Column 8 is the second slash, so the word has to grow both ways across punctuation: back to
    // the first slash and on through the dot.
    const QPoint inPath = cellCentre(f.view, 8, 0);
    QTest::mouseClick(f.view.viewport(), Qt::LeftButton, {}, inPath);
    QTest::mouseDClick(f.view.viewport(), Qt::LeftButton, {}, inPath);
    EXPECT_EQ(f.view.selectedText(), QStringLiteral("/etc/host.conf"));
    // Relies on the double click just before it at the same point: this click counts as the third
    // and widens the word to the line.
    QTest::mouseClick(f.view.viewport(), Qt::LeftButton, {}, inPath);
    EXPECT_EQ(f.view.selectedText(), QStringLiteral("cat /etc/host.conf now"));
}

TEST(TerminalViewSelection, CopyJoinsSoftWrappedRowsButKeepsRealLineBreaks)
{
    ViewFixture f(10, 6);
    // Twenty characters fill two rows of ten exactly. The break after them must give one newline,
    // not an extra empty line, and the unused rows below add nothing.
    f.feed("0123456789abcdefghij\r\nshort");
    f.view.selectAll();
    EXPECT_EQ(f.view.selectedText(), QStringLiteral("0123456789abcdefghij\nshort"));
}

// Each emoji of a joined sequence has its own cells, the joiners riding with the emoji before
// them: a copy over the cells gets the sequence whole, also where it wraps between emoji.
TEST(TerminalViewSelection, ACopyOverAnEmojiSequenceThatWrapsGetsItWhole)
{
    ViewFixture f(7, 4);
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
    // With two cells per emoji, "abc" and the first two fill columns 0 to 6. The third wraps to
    // columns 0 and 1 of the next row, with "d" in column 2.
    f.feed("abc" + family.toStdString() + "d");
    EXPECT_EQ(f.view.visibleText().split(QLatin1Char('\n')).mid(0, 2),
              (QStringList {QStringLiteral("abc\U0001F468\u200D\U0001F469\u200D"), QStringLiteral("\U0001F467d")}));
    // Ends at the left edge of column 3 in the second row, which takes in "d" and nothing after
    // it.
    drag(f.view, cellLeft(f.view, 3, 0), cellLeft(f.view, 3, 1));
    EXPECT_EQ(f.view.selectedText(), family + QStringLiteral("d"));
}

TEST(TerminalViewSelection, TripleClickTakesTheWholeWrappedLine)
{
    ViewFixture f(10, 6);
    f.feed("0123456789abcdefghij\r\nshort");
    // The clicks land on the second half of the wrapped text, so the selection has to reach back
    // over the soft wrap and still stop before "short", which follows a real break.
    const QPoint secondRow = cellCentre(f.view, 3, 1);
    QTest::mouseClick(f.view.viewport(), Qt::LeftButton, {}, secondRow);
    QTest::mouseDClick(f.view.viewport(), Qt::LeftButton, {}, secondRow);
    QTest::mouseClick(f.view.viewport(), Qt::LeftButton, {}, secondRow);
    EXPECT_EQ(f.view.selectedText(), QStringLiteral("0123456789abcdefghij"));
}

TEST(TerminalViewSelection, SelectionStaysOnItsTextWhileOutputScrollsIt)
{
    ViewFixture f(20, 4);
    f.feed("keep me\r\n");
    drag(f.view, cellLeft(f.view, 0, 0), cellLeft(f.view, 7, 0));
    ASSERT_EQ(f.view.selectedText(), QStringLiteral("keep me"));
    // Ten more lines on a four-row screen push the selected row into the history. The selection
    // must therefore follow the line and not a row of the view.
    for (int i = 0; i < 10; ++i)
        f.view.feed("line " + QByteArray::number(i) + "\r\n");
    EXPECT_EQ(f.view.selectedText(), QStringLiteral("keep me"));
}

// Output that changes the selected text on the screen ends the selection (its highlight
// would mark, and a copy would take, text the user never picked); other output leaves it.
struct OutputCase {
    // Also becomes the end of the test's name, where GoogleTest accepts only letters, digits and
    // underscores.
    const char *name;
    const char *output;
    bool kept;
};

// GoogleTest finds this by argument type and prints the name in failures; without it the struct
// would be shown as raw bytes.
void PrintTo(const OutputCase &c, std::ostream *out)
{
    *out << c.name;
}

class SelectionUnderOutput : public ::testing::TestWithParam<OutputCase> {};

TEST_P(SelectionUnderOutput, StaysOnlyWhileItsTextDoes)
{
    ViewFixture f(20, 4);
    f.feed("pick this one\r\n$ ");
    // "this" takes columns 5 to 8, so the drag ends at the left edge of column 9.
    drag(f.view, cellLeft(f.view, 5, 0), cellLeft(f.view, 9, 0));
    ASSERT_EQ(f.view.selectedText(), QStringLiteral("this"));
    f.feed(GetParam().output);
    EXPECT_EQ(f.view.hasSelection(), GetParam().kept);
    // A selection that survives must also still cover the same text, so that a shifted one does
    // not pass.
    if (GetParam().kept) {
        EXPECT_EQ(f.view.selectedText(), QStringLiteral("this"));
    }
}

// Cursor positions in the sequences count from 1: column 6 is the "t" of "this", and column 12 is
// past it, in "one". Rewriting "this" in place keeps the selection while "that" ends it, so
// content decides and not the mere act of writing. Five line breaks from the second row scroll
// three times, which moves the text into the history and keeps it; a reverse index at the top
// moves it down within the screen and ends the selection.
INSTANTIATE_TEST_SUITE_P(
    Outputs, SelectionUnderOutput,
    ::testing::Values(OutputCase{"OutputBelowIt", "ls\r\nfile\r\n$ ", true},
                      OutputCase{"ScrolledIntoTheHistory", "\r\n\r\n\r\n\r\n\r\n", true},
                      OutputCase{"ChangeBesideItOnItsRow", "\x1B[1;12HXX", true},
                      OutputCase{"TheSameTextWrittenAgain", "\x1B[1;6Hthis", true},
                      OutputCase{"ClearedScreen", "\x1B[H\x1B[2J$ ", false},
                      OutputCase{"Overwritten", "\x1B[1;6Hthat", false},
                      OutputCase{"ErasedRow", "\x1B[1;1H\x1B[2K", false},
                      OutputCase{"ScrolledDownByAReverseIndex", "\x1B[H\x1BM", false}),
    [](const ::testing::TestParamInfo<OutputCase> &info) { return std::string(info.param.name); });

TEST(TerminalViewSelection, SelectsAcrossTheHistoryWhenScrolledBack)
{
    ViewFixture f(20, 4);
    for (int i = 0; i < 12; ++i)
        f.view.feed("row " + QByteArray::number(i) + "\r\n");
    f.view.scrollLines(-6);  // rows 3 .. 6 in view
    // The drag's rows count from the top of the view, which is "row 3" here, so rows 1 and 2 are
    // "row 4" and "row 5". Column 5 is just past the text.
    drag(f.view, cellLeft(f.view, 0, 1), cellLeft(f.view, 5, 2));
    EXPECT_EQ(f.view.selectedText(), QStringLiteral("row 4\nrow 5"));
}

TEST(TerminalViewSelection, ExtendSelectionToPointReachesRowsScrolledIntoView)
{
    ViewFixture f(20, 4);
    for (int i = 0; i < 12; ++i)
        f.view.feed("row " + QByteArray::number(i) + "\r\n");
    // Press on the live screen's first row ("row 9"), then scroll up and extend to the top.
    QTest::mousePress(f.view.viewport(), Qt::LeftButton, {}, cellLeft(f.view, 5, 0));
    // Scrolls with the button still down. The anchor must stay on "row 9", which moves from the
    // view's first row to its third.
    f.view.scrollLines(-2);
    // A point above the viewport counts as the first visible row, now "row 7".
    f.view.extendSelectionTo(QPoint(0, -5));
    QTest::mouseRelease(f.view.viewport(), Qt::LeftButton, {}, QPoint(0, 0));
    EXPECT_EQ(f.view.selectedText(), QStringLiteral("row 7\nrow 8\nrow 9"));
}

struct WordCase {
    const char *name;
    const char *text;
    // Counts cells from 0 in the first screen row, not bytes of the UTF-8 text.
    int column;
    const char *word;
};

class WordBoundaries : public ::testing::TestWithParam<WordCase> {};

TEST_P(WordBoundaries, WordAroundACell)
{
    const WordCase &c = GetParam();
    TerminalScreen screen({12, 3});
    screen.print(QString::fromUtf8(c.text).toStdU32String());
    const ScreenLines lines(screen);
    // The cell's line is counted through history and screen together, so the first screen row is
    // screenTop() and not simply 0.
    const auto [from, to] = TerminalSelection::wordAt(lines, {lines.screenTop(), c.column});
    EXPECT_EQ(lines.text(from, to), QString::fromUtf8(c.word));
}

// On twelve columns the wrapped word has "abcdefghi" in columns 3 to 11 and "jklm" on the next
// row. In "über straße" column 8 is the "a", though the two-byte "ü" puts that letter at byte 9.
// Between "ab" and "cd" the result is empty text, not a neighbouring word.
INSTANTIATE_TEST_SUITE_P(
    Words, WordBoundaries,
    ::testing::Values(WordCase{"PathIsOneWord", "ls ~/a-b.txt", 5, "~/a-b.txt"},
                      WordCase{"BlankIsItself", "ab  cd", 2, ""},
                      WordCase{"WordRunsOverASoftWrap", "xx abcdefghijklm", 4, "abcdefghijklm"},
                      WordCase{"AccentedLetters", "über straße", 8, "straße"},
                      WordCase{"QuotesEndAWord", "say \"hi\" now", 6, "hi"}),
    [](const ::testing::TestParamInfo<WordCase> &info) { return std::string(info.param.name); });

}  // namespace
