// What reaches the send callback for real key, mouse, wheel, focus, paste and input-method
// events, and what the clipboard shortcuts do instead of sending.
#include "ViewTestSupport.h"

#include <QClipboard>
#include <QInputMethodEvent>

#include <gtest/gtest.h>

using namespace terminal;

namespace {

struct KeyCase {
    const char *name;
    const char *modes;  // fed first: the program's mode changes
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    QString text;
    QByteArray expected;
};

class KeyInput : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyInput, SendsWhatTheProgramExpects)
{
    const KeyCase &c = GetParam();
    ViewFixture f;
    f.feed(c.modes);
    QTest::sendKeyEvent(QTest::Press, &f.view, c.key, c.text, c.modifiers);
    EXPECT_EQ(f.delegate.allSent(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyInput,
    ::testing::Values(
        KeyCase{"Letter", "", Qt::Key_A, Qt::NoModifier, QStringLiteral("a"), "a"},
        KeyCase{"KittyCtrlLetter", "\x1b[>1u", Qt::Key_A, Qt::ControlModifier, QStringLiteral("\x01"), "\x1b[97;5u"},
        KeyCase{"KittyEscape", "\x1b[>1u", Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"), "\x1b[27u"},
        KeyCase{"KittyAllKeysLetter", "\x1b[>8u", Qt::Key_A, Qt::NoModifier, QStringLiteral("a"), "\x1b[97u"},
        KeyCase{"KittyPoppedIsLegacy", "\x1b[>1u\x1b[<u", Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"), "\x1b"},
        KeyCase{"NonAsciiText", "", Qt::Key_unknown, Qt::NoModifier, QStringLiteral("é"), "\xC3\xA9"},
        KeyCase{"CtrlC", "", Qt::Key_C, Qt::ControlModifier, QStringLiteral("\x03"), "\x03"},
        KeyCase{"CtrlBracketIsEscape", "", Qt::Key_BracketLeft, Qt::ControlModifier, QStringLiteral("\x1b"), "\x1b"},
        KeyCase{"AltPrefixesEscape", "", Qt::Key_X, Qt::AltModifier, QStringLiteral("x"), "\x1bx"},
        KeyCase{"Return", "", Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), "\r"},
        KeyCase{"Backspace", "", Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\x08"), "\x7f"},
        KeyCase{"ShiftTab", "", Qt::Key_Backtab, Qt::ShiftModifier, QString(), "\x1b[Z"},
        KeyCase{"Tab", "", Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"), "\t"},
        KeyCase{"Up", "", Qt::Key_Up, Qt::NoModifier, QString(), "\x1b[A"},
        KeyCase{"UpInApplicationCursorMode", "\x1b[?1h", Qt::Key_Up, Qt::NoModifier, QString(), "\x1bOA"},
        KeyCase{"CtrlRight", "", Qt::Key_Right, Qt::ControlModifier, QString(), "\x1b[1;5C"},
        KeyCase{"F5", "", Qt::Key_F5, Qt::NoModifier, QString(), "\x1b[15~"},
        KeyCase{"PageDown", "", Qt::Key_PageDown, Qt::NoModifier, QString(), "\x1b[6~"},
        KeyCase{"KeypadEnterInApplicationKeypad", "\x1b=", Qt::Key_Enter, Qt::KeypadModifier, QStringLiteral("\r"), "\x1bOM"},
        KeyCase{"KeypadDigit", "", Qt::Key_5, Qt::KeypadModifier, QStringLiteral("5"), "5"},
        // Num Lock on: digits and the decimal point type themselves in application keypad
        // mode; the operators keep their application sequences.
        KeyCase{"KeypadDigitInApplicationKeypad", "\x1b=", Qt::Key_1, Qt::KeypadModifier, QStringLiteral("1"), "1"},
        KeyCase{"KeypadDecimalInApplicationKeypad", "\x1b=", Qt::Key_Period, Qt::KeypadModifier, QStringLiteral("."), "."},
        KeyCase{"KeypadPlusInApplicationKeypad", "\x1b=", Qt::Key_Plus, Qt::KeypadModifier, QStringLiteral("+"), "\x1bOk"}),
    [](const ::testing::TestParamInfo<KeyCase> &info) { return std::string(info.param.name); });

TEST(TerminalViewKittyKeyboard, ReleasesAndRepeatsAreSentOnlyWhenAskedFor)
{
    ViewFixture f;
    QTest::sendKeyEvent(QTest::Release, &f.view, Qt::Key_A, QStringLiteral("a"), Qt::NoModifier);
    EXPECT_EQ(f.delegate.allSent(), "");
    f.feed("\x1b[>3u");
    QTest::sendKeyEvent(QTest::Press, &f.view, Qt::Key_A, QStringLiteral("a"), Qt::ControlModifier);
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier, QStringLiteral("a"), true);
    QApplication::sendEvent(&f.view, &repeat);
    QTest::sendKeyEvent(QTest::Release, &f.view, Qt::Key_A, QStringLiteral("a"), Qt::ControlModifier);
    EXPECT_EQ(f.delegate.allSent(), "\x1b[97;5u\x1b[97;5:2u\x1b[97;5:3u");
}

TEST(TerminalViewClipboard, CtrlShiftCCopiesTheSelectionAndSendsNothing)
{
    ViewFixture f;
    f.feed("hello world");
    f.view.selectAll();
    QTest::keyClick(&f.view, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("hello world"));
    EXPECT_TRUE(f.delegate.sent.isEmpty());
}

TEST(TerminalViewClipboard, PasteIsOneSendWithLineBreaksAsReturns)
{
    ViewFixture f;
    QApplication::clipboard()->setText(QStringLiteral("echo a\necho b\n"));
    QTest::keyClick(&f.view, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(f.delegate.sent.size(), 1);
    EXPECT_EQ(f.delegate.sent[0], QByteArray("echo a\recho b\r"));
}

TEST(TerminalViewClipboard, BracketedPasteFramesThePasteAndDropsEscapesInside)
{
    ViewFixture f;
    f.feed("\x1b[?2004h");
    f.view.pasteText(QStringLiteral("ls\x1b[201~; rm x\n"));
    ASSERT_EQ(f.delegate.sent.size(), 1);
    EXPECT_EQ(f.delegate.sent[0], QByteArray("\x1b[200~ls[201~; rm x\r\x1b[201~"));
}

TEST(TerminalViewMouse, ReportsClicksWhenTheProgramAsksAndShiftSelectsInstead)
{
    ViewFixture f;
    f.feed("\x1b[?1000h\x1b[?1006habc");
    QTest::mouseClick(f.view.viewport(), Qt::LeftButton, {}, cellCentre(f.view, 2, 0));
    EXPECT_EQ(f.delegate.allSent(), QByteArray("\x1b[<0;3;1M\x1b[<0;3;1m"));

    f.delegate.sent.clear();
    const QPoint from(1, 1), to(2 * f.view.cellSize().width() + 1, 1);  // left edges of cells 0 and 2
    QTest::mousePress(f.view.viewport(), Qt::LeftButton, Qt::ShiftModifier, from);
    QTest::mouseMove(f.view.viewport(), to);
    QTest::mouseRelease(f.view.viewport(), Qt::LeftButton, Qt::ShiftModifier, to);
    EXPECT_TRUE(f.delegate.sent.isEmpty());
    EXPECT_EQ(f.view.selectedText(), QStringLiteral("ab"));
}

TEST(TerminalViewMouse, ShiftClickSelectsFromTheLastClick)
{
    ViewFixture f;
    f.feed("abcdef");
    const int cell = f.view.cellSize().width();
    const auto leftEdgeOf = [&](int column) { return QPoint(column * cell + 1, 1); };
    QTest::mouseClick(f.view.viewport(), Qt::LeftButton, {}, leftEdgeOf(1));
    EXPECT_TRUE(f.view.selectedText().isEmpty());
    QTest::mouseClick(f.view.viewport(), Qt::LeftButton, Qt::ShiftModifier, leftEdgeOf(4));
    EXPECT_EQ(f.view.selectedText(), QStringLiteral("bcd"));
    // A further Shift+click moves the free end; the click stays the anchor.
    QTest::mouseClick(f.view.viewport(), Qt::LeftButton, Qt::ShiftModifier, leftEdgeOf(6));
    EXPECT_EQ(f.view.selectedText(), QStringLiteral("bcdef"));
}

TEST(TerminalViewMouse, MouseReportingSwitchedOffByTheUserSelects)
{
    ViewFixture f;
    f.view.setMouseReporting(false);
    f.feed("\x1b[?1000habc");
    QTest::mouseClick(f.view.viewport(), Qt::LeftButton, {}, cellCentre(f.view, 1, 0));
    EXPECT_TRUE(f.delegate.sent.isEmpty());
}

// A turn of the wheel in eighths of a degree: 120 is one notch.
void wheelBy(TerminalView &view, int angle)
{
    const QPoint at = cellCentre(view, 1, 1);
    QWheelEvent event(at, view.viewport()->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view.viewport(), &event);
}

void wheel(TerminalView &view, int notches)
{
    wheelBy(view, 120 * notches);
}

TEST(TerminalViewMouse, WheelOnTheAlternateScreenSendsCursorKeys)
{
    ViewFixture f;
    f.feed("\x1b[?1049h\x1b[?1h");
    wheel(f.view, -1);
    const QByteArray down("\x1bOB");
    EXPECT_EQ(f.delegate.allSent(), down.repeated(QApplication::wheelScrollLines()));
}

TEST(TerminalViewMouse, WheelScrollsTheHistoryOnThePrimaryScreen)
{
    ViewFixture f(20, 5);
    for (int i = 0; i < 30; ++i)
        f.view.feed(QByteArray::number(i) + "\r\n");
    wheel(f.view, 1);
    EXPECT_EQ(f.view.scrollOffset(), QApplication::wheelScrollLines());
    EXPECT_TRUE(f.delegate.sent.isEmpty());
    // Typing brings the view back to the live screen.
    QTest::keyClick(&f.view, Qt::Key_X);
    EXPECT_EQ(f.view.scrollOffset(), 0);
}

// A touchpad turns the wheel in small steps; they must add up to what whole notches do.
struct SmoothWheelCase {
    const char *name;
    const char *setup;           // output before the wheel turns
    std::vector<int> angles;     // the steps of the turn
    int notches;                 // what the steps amount to, in whole notches up
};

void PrintTo(const SmoothWheelCase &c, std::ostream *out)
{
    *out << c.name;
}

class SmoothWheel : public ::testing::TestWithParam<SmoothWheelCase> {};

TEST_P(SmoothWheel, SmallStepsAddUpToWholeNotches)
{
    const SmoothWheelCase &c = GetParam();
    ViewFixture whole(20, 5), smooth(20, 5);
    for (ViewFixture *f : {&whole, &smooth}) {
        for (int i = 0; i < 40; ++i)
            f->view.feed(QByteArray::number(i) + "\r\n");
        f->feed(c.setup);
    }
    if (c.notches != 0)
        wheel(whole.view, c.notches);
    for (int angle : c.angles)
        wheelBy(smooth.view, angle);
    EXPECT_EQ(smooth.view.scrollOffset(), whole.view.scrollOffset());
    EXPECT_EQ(smooth.delegate.allSent(), whole.delegate.allSent());
}

INSTANTIATE_TEST_SUITE_P(
    Turns, SmoothWheel,
    ::testing::Values(SmoothWheelCase{"HistoryScrolls", "", {15, 15, 15, 15, 15, 15, 15, 15}, 1},
                      SmoothWheelCase{"AlternateScreenGetsArrows", "\x1b[?1049h", {-40, -40, -40}, -1},
                      SmoothWheelCase{"ProgramGetsOneReportPerNotch", "\x1b[?1000h\x1b[?1006h", {30, 30, 30, 30, 30}, 1},
                      SmoothWheelCase{"ATurnBackStartsAfresh", "", {-30, 40, 40, 40}, 1}),
    [](const ::testing::TestParamInfo<SmoothWheelCase> &info) { return std::string(info.param.name); });

TEST(TerminalViewFocus, ReportsFocusOnlyWhenTheProgramAsks)
{
    ViewFixture f;
    QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
    QApplication::sendEvent(&f.view, &out);
    EXPECT_TRUE(f.delegate.sent.isEmpty());
    f.feed("\x1b[?1004h");
    QApplication::sendEvent(&f.view, &out);
    QFocusEvent in(QEvent::FocusIn, Qt::OtherFocusReason);
    QApplication::sendEvent(&f.view, &in);
    EXPECT_EQ(f.delegate.allSent(), QByteArray("\x1b[O\x1b[I"));
}

TEST(TerminalViewInputMethod, PreeditIsShownNotSentAndTheCommitIsSent)
{
    ViewFixture f;
    QInputMethodEvent compose(QStringLiteral("にほ"), {});
    QApplication::sendEvent(&f.view, &compose);
    EXPECT_TRUE(f.view.hasMarkedText());
    EXPECT_EQ(f.view.markedText(), QStringLiteral("にほ"));
    EXPECT_TRUE(f.delegate.sent.isEmpty());

    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("日本"));
    QApplication::sendEvent(&f.view, &commit);
    EXPECT_FALSE(f.view.hasMarkedText());
    EXPECT_EQ(f.delegate.allSent(), QStringLiteral("日本").toUtf8());
}

TEST(TerminalViewInputMethod, CandidateWindowGoesToTheCursorCell)
{
    ViewFixture f;
    f.feed("\x1b[3;5H");
    const QRect rect = f.view.inputMethodQuery(Qt::ImCursorRectangle).toRect();
    const QSize cell = f.view.cellSize();
    const QPoint origin = f.view.viewport()->pos();
    EXPECT_EQ(rect, QRect(origin + QPoint(4 * cell.width(), 2 * cell.height()), cell));
}

TEST(TerminalViewEvents, ProgramEventsReachTheDelegateAndQueriesAreAnswered)
{
    ViewFixture f;
    f.feed("\x1b]2;build log\x07\x07\x1b]52;c;aGVsbG8=\x07\x1b[c");
    EXPECT_EQ(f.delegate.titles, QStringList{QStringLiteral("build log")});
    EXPECT_EQ(f.delegate.bells, 1);
    EXPECT_EQ(f.delegate.clipboard, QStringList{QStringLiteral("hello")});
    ASSERT_EQ(f.delegate.sent.size(), 1);  // the device-attributes answer
    EXPECT_TRUE(f.delegate.sent[0].startsWith("\x1b[?"));
}

}  // namespace
