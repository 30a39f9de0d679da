// What assistive technology reads from the view: a terminal role, the visible text and the
// cursor's place in it.
#include "ViewTestSupport.h"

#include <QAccessible>

#include <gtest/gtest.h>

using namespace terminal;

namespace {

TEST(TerminalViewAccessibility, ExposesTheVisibleTextAndTheCursor)
{
    ViewFixture f;
    f.feed("hello\r\nworld");
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&f.view);
    ASSERT_TRUE(accessible);
    EXPECT_EQ(accessible->role(), QAccessible::Terminal);
    QAccessibleTextInterface *text = accessible->textInterface();
    ASSERT_TRUE(text);
    // Only the start is compared, since the text may go on with the rows below; the fed CR LF
    // reads as a single newline.
    EXPECT_TRUE(text->text(0, text->characterCount()).startsWith(QStringLiteral("hello\nworld")));
    // The cursor stands after the last letter: 5 for "hello", 1 for the newline and 5 for "world"
    // make offset 11.
    EXPECT_EQ(text->cursorPosition(), int(QStringLiteral("hello\nworld").size()));
    EXPECT_EQ(accessible->text(QAccessible::Value), f.view.visibleText());
}

TEST(TerminalViewAccessibility, ReportsTheSelectionWithinTheText)
{
    ViewFixture f;
    f.feed("alpha beta");
    f.view.selectAll();
    QAccessibleTextInterface *text = QAccessible::queryAccessibleInterface(&f.view)->textInterface();
    ASSERT_EQ(text->selectionCount(), 1);
    int start = -1, end = -1;
    text->selection(0, &start, &end);
    // The offsets index the same string that text() reads, with the end exclusive, so here they
    // are 0 and 10.
    EXPECT_EQ(text->text(start, end), QStringLiteral("alpha beta"));
}

}  // namespace
