// What reaches the send callback for real key, mouse, wheel, focus, paste and input-method
// events, and what the clipboard shortcuts do instead of sending.
#include "ViewTestSupport.h"

#include "view/KeyboardLayout.h"

#include <QClipboard>
#include <QInputMethodEvent>

#include <gtest/gtest.h>

using namespace terminal;

namespace {

struct KeyCase {
    const char *name;
    // Must be fed before the key, because the same key gives other bytes in another mode: Up is
    // ESC [ A by default and ESC O A in application cursor mode.
    const char *modes;  // fed first: the program's mode changes
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    // The text Qt attaches to the event, which need not be what is sent: Backspace carries 0x08
    // and the program gets 0x7f.
    QString text;
    QByteArray expected;
};

class KeyInput : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyInput, SendsWhatTheProgramExpects)
{
    const KeyCase &c = GetParam();
    ViewFixture f;
    f.feed(c.modes);
    // Sends the press alone, so the bytes compared below cannot come from a release.
    QTest::sendKeyEvent(QTest::Press, &f.view, c.key, c.text, c.modifiers);
    EXPECT_EQ(f.delegate.allSent(), c.expected);
}

// In the kitty cases ESC [ > n u pushes flags and ESC [ < u pops them: 1 disambiguates keys, 8
// reports every key as an escape code. The modifier field is 1 plus the modifier bits, so Ctrl (4)
// gives 5, as in 97;5 for Ctrl+A. Plain Enter stays "\r" under flag 1, while the keypad's Enter
// gets its own number. Shift+Tab reaches the widget as Key_Backtab, so it needs a case apart from
// Tab.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyInput,
    ::testing::Values(
        KeyCase{"Letter", "", Qt::Key_A, Qt::NoModifier, QStringLiteral("a"), "a"},
        KeyCase{"KittyCtrlLetter", "\x1b[>1u", Qt::Key_A, Qt::ControlModifier, QStringLiteral("\x01"), "\x1b[97;5u"},
        KeyCase{"KittyEscape", "\x1b[>1u", Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"), "\x1b[27u"},
        KeyCase{"KittyAllKeysLetter", "\x1b[>8u", Qt::Key_A, Qt::NoModifier, QStringLiteral("a"), "\x1b[97u"},
        KeyCase{"KittyPoppedIsLegacy", "\x1b[>1u\x1b[<u", Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"), "\x1b"},
        // Disambiguation reports every keypad key by its own number, Enter and digits too.
        KeyCase{"KittyKeypadEnter", "\x1b[>1u", Qt::Key_Enter, Qt::KeypadModifier, QStringLiteral("\r"), "\x1b[57414u"},
        KeyCase{"KittyKeypadDigit", "\x1b[>1u", Qt::Key_5, Qt::KeypadModifier, QStringLiteral("5"), "\x1b[57404u"},
        KeyCase{"KittyKeypadMinus", "\x1b[>1u", Qt::Key_Minus, Qt::KeypadModifier, QStringLiteral("-"), "\x1b[57412u"},
        KeyCase{"KittyMainEnterStaysLegacy", "\x1b[>1u", Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), "\r"},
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
    // With no flags set, a release must send nothing, or each legacy keystroke would risk arriving
    // twice.
    QTest::sendKeyEvent(QTest::Release, &f.view, Qt::Key_A, QStringLiteral("a"), Qt::NoModifier);
    EXPECT_EQ(f.delegate.allSent(), "");
    // Flags 3 are 1 for disambiguation plus 2 for event types. Ctrl is held in what follows
    // because a plain letter still goes out as text under these flags.
    f.feed("\x1b[>3u");
    QTest::sendKeyEvent(QTest::Press, &f.view, Qt::Key_A, QStringLiteral("a"), Qt::ControlModifier);
    // The final argument marks the press as an auto-repeat. The output then shows the event type
    // after the modifiers: none for the press, 2 for the repeat, 3 for the release.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier, QStringLiteral("a"), true);
    QApplication::sendEvent(&f.view, &repeat);
    QTest::sendKeyEvent(QTest::Release, &f.view, Qt::Key_A, QStringLiteral("a"), Qt::ControlModifier);
    EXPECT_EQ(f.delegate.allSent(), "\x1b[97;5u\x1b[97;5:2u\x1b[97;5:3u");
}

// Key events as the X server hands them to Qt: scan code (XKB key code), keysym and the state
// before the event (Caps Lock 0x2, Num Lock 0x10, the active layout in bits 13-14).
struct NativeKey {
    QEvent::Type type;
    int key;
    Qt::KeyboardModifiers modifiers;
    QString text;
    // Names the physical key whatever the layout, which is how the US key is found for a Cyrillic
    // letter. Zero where a case gives none, as for Hyper.
    quint32 scanCode;
    // Tells left from right modifier keys, for which Qt has one key value: 0xffe1 and 0xffe2 are
    // the two Shifts. Left at 0, the scan code has to decide, as it does for Right Control.
    quint32 keysym = 0;
    // Because it precedes the event, the Caps Lock press that switches the lock on still has 0
    // here, and its release has the lock bit.
    quint32 state = 0;
};

NativeKey press(int key, Qt::KeyboardModifiers modifiers, const QString &text, quint32 scanCode, quint32 keysym = 0,
                quint32 state = 0)
{
    return {QEvent::KeyPress, key, modifiers, text, scanCode, keysym, state};
}

// The modifiers too are those from before the event, so releasing Shift passes ShiftModifier while
// pressing it passes NoModifier.
NativeKey release(int key, Qt::KeyboardModifiers modifiers, const QString &text, quint32 scanCode, quint32 keysym = 0,
                  quint32 state = 0)
{
    return {QEvent::KeyRelease, key, modifiers, text, scanCode, keysym, state};
}

struct KittyKeyCase {
    const char *name;
    const char *modes;   // the program's kitty keyboard flags
    // With no layout the view falls back on the US keymap if the text agrees with it: Shift+4
    // giving "$" is still reported as 52:36, but "§" on the 3 key is reported by its own text.
    const char *layout;  // the user's keymap by XKB layout name; nullptr: none known
    // Sent in order to one view, so that keys held or locked by earlier events count for later
    // ones.
    std::vector<NativeKey> keys;
    QByteArray expected;
};

void PrintTo(const KittyKeyCase &c, std::ostream *os)
{
    *os << c.name;
}

// Expected codes read key:shifted:US key;modifiers:event. German Shift+ü gives 252:220:91;2, that
// is ü, Ü, the US bracket on that key, and Shift. A field that does not apply stays empty, as in
// 1089::99. Flags add up: 13 is 1 for disambiguation, 4 for alternate keys and 8 for every key; 10
// is 2 for event types and 8.
class KittyKeyEvents : public ::testing::TestWithParam<KittyKeyCase> {};

// The modifier field is 1 plus Shift 1, Ctrl 4, Super 8, Hyper 16, Caps Lock 64 and Num Lock 128,
// as it stands after the event. With both Shifts down, releasing the left one still gives 2 and
// only the second release gives 1. Qt's modifiers cannot show this, since they say Shift either
// way. When Caps Lock is switched off, the press still gives 65 and its release 1.
TEST_P(KittyKeyEvents, SendTheKeysAsTheProgramAskedFor)
{
    const KittyKeyCase &c = GetParam();
    ViewFixture f;
    if (c.layout) {
        // Built from the XKB data installed on the machine, so a missing layout stops the test
        // here with its name instead of failing later on wrong bytes.
        std::shared_ptr<const KeyboardLayout> layout = KeyboardLayout::fromNames(c.layout);
        ASSERT_TRUE(layout) << "no XKB data for " << c.layout;
        f.view.setKeyboardLayout(layout);
    }
    f.feed(c.modes);
    for (const NativeKey &k : c.keys) {
        // This constructor takes the native scan code, keysym and state in that order, ahead of
        // the text. The shorter one used elsewhere would leave them 0, and the layout and lock
        // cases depend on them.
        QKeyEvent event(k.type, k.key, k.modifiers, k.scanCode, k.keysym, k.state, k.text);
        QApplication::sendEvent(&f.view, &event);
    }
    EXPECT_EQ(f.delegate.allSent(), c.expected);
}

// The layout field starts at bit 13 and counts from 0, so a 1 there means the second layout, "ru"
// in "us,ru". The same scan code 54 then gives the Cyrillic letter with the Latin "c" as its US
// key.
constexpr quint32 capsLockState = 0x2, numLockState = 0x10, secondLayoutState = 1u << 13;
// XKB key codes (US places): 12 digit 3, 13 digit 4, 24 q, 34 [, 38 a, 50 Left Shift, 54 c,
// 62 Right Shift, 66 Caps Lock, 83 keypad 4, 84 keypad 5, 105 Right Control, 133 Left Super,
// 191 F13.

INSTANTIATE_TEST_SUITE_P(
    Keys, KittyKeyEvents,
    ::testing::Values(
        // Modifier keys as keys of their own, their bit showing the state they leave.
        KittyKeyCase{"ShiftPressAndRelease", "\x1b[>10u", nullptr,
                     {press(Qt::Key_Shift, Qt::NoModifier, {}, 50, 0xffe1), release(Qt::Key_Shift, Qt::ShiftModifier, {}, 50, 0xffe1)},
                     "\x1b[57441;2u\x1b[57441;1:3u"},
        KittyKeyCase{"ReleasingOneOfTwoShiftsKeepsShift", "\x1b[>10u", nullptr,
                     {press(Qt::Key_Shift, Qt::NoModifier, {}, 50, 0xffe1), press(Qt::Key_Shift, Qt::ShiftModifier, {}, 62, 0xffe2),
                      release(Qt::Key_Shift, Qt::ShiftModifier, {}, 50, 0xffe1), release(Qt::Key_Shift, Qt::ShiftModifier, {}, 62, 0xffe2)},
                     "\x1b[57441;2u\x1b[57447;2u\x1b[57441;2:3u\x1b[57447;1:3u"},
        KittyKeyCase{"RightControlByScanCodeAlone", "\x1b[>8u", nullptr,
                     {press(Qt::Key_Control, Qt::NoModifier, {}, 105)}, "\x1b[57448;5u"},
        KittyKeyCase{"SuperPressAndRelease", "\x1b[>10u", nullptr,
                     {press(Qt::Key_Super_L, Qt::NoModifier, {}, 133, 0xffeb), release(Qt::Key_Super_L, Qt::MetaModifier, {}, 133, 0xffeb)},
                     "\x1b[57444;9u\x1b[57444;1:3u"},
        KittyKeyCase{"HeldHyperModifiesALetter", "\x1b[>8u", nullptr,
                     {press(Qt::Key_Hyper_L, Qt::NoModifier, {}, 0, 0xffed), press(Qt::Key_A, Qt::NoModifier, QStringLiteral("a"), 38)},
                     "\x1b[57445;17u\x1b[97;17u"},
        KittyKeyCase{"CapsLockOnThenOff", "\x1b[>10u", nullptr,
                     {press(Qt::Key_CapsLock, Qt::NoModifier, {}, 66, 0xffe5), release(Qt::Key_CapsLock, Qt::NoModifier, {}, 66, 0xffe5, capsLockState),
                      press(Qt::Key_CapsLock, Qt::NoModifier, {}, 66, 0xffe5, capsLockState),
                      release(Qt::Key_CapsLock, Qt::NoModifier, {}, 66, 0xffe5, capsLockState)},
                     "\x1b[57358;65u\x1b[57358;65:3u\x1b[57358;65u\x1b[57358;1:3u"},
        KittyKeyCase{"NumLockStateOnALetter", "\x1b[>8u", nullptr,
                     {press(Qt::Key_A, Qt::NoModifier, QStringLiteral("a"), 38, 0x61, numLockState)}, "\x1b[97;129u"},
        KittyKeyCase{"ModifierKeysSilentUnlessEveryKeyIsAsked", "\x1b[>3u", nullptr,
                     {press(Qt::Key_Shift, Qt::NoModifier, {}, 50, 0xffe1), press(Qt::Key_A, Qt::ShiftModifier, QStringLiteral("A"), 38)},
                     "A"},
        KittyKeyCase{"ModifierKeysSilentInLegacyMode", "", nullptr,
                     {press(Qt::Key_Shift, Qt::NoModifier, {}, 50, 0xffe1), press(Qt::Key_Super_L, Qt::ShiftModifier, {}, 133, 0xffeb),
                      press(Qt::Key_F13, Qt::NoModifier, {}, 191)},
                     ""},
        KittyKeyCase{"F13", "\x1b[>1u", nullptr, {press(Qt::Key_F13, Qt::NoModifier, {}, 191)}, "\x1b[57376u"},
        // Alternate keys: the shifted key from the user's keymap, the US key from the scan code.
        KittyKeyCase{"UsShiftFour", "\x1b[>13u", "us", {press(Qt::Key_Dollar, Qt::ShiftModifier, QStringLiteral("$"), 13)}, "\x1b[52:36;2u"},
        KittyKeyCase{"UsShiftFourWithoutKeymapByTheUsKeymap", "\x1b[>13u", nullptr,
                     {press(Qt::Key_Dollar, Qt::ShiftModifier, QStringLiteral("$"), 13)}, "\x1b[52:36;2u"},
        KittyKeyCase{"GermanShiftThreeWithoutKeymapIsItsText", "\x1b[>13u", nullptr,
                     {press(Qt::Key_section, Qt::ShiftModifier, QStringLiteral("§"), 12)}, "\x1b[167::51;2u"},
        KittyKeyCase{"RussianCtrlEs", "\x1b[>5u", "ru", {press(0x421, Qt::ControlModifier, QStringLiteral("с"), 54)}, "\x1b[1089::99;5u"},
        KittyKeyCase{"RussianShiftEs", "\x1b[>13u", "ru", {press(0x421, Qt::ShiftModifier, QStringLiteral("С"), 54)}, "\x1b[1089:1057:99;2u"},
        KittyKeyCase{"RussianShiftEsByCaseWithoutKeymap", "\x1b[>13u", nullptr,
                     {press(0x421, Qt::ShiftModifier, QStringLiteral("С"), 54)}, "\x1b[1089:1057:99;2u"},
        KittyKeyCase{"RussianPlainEsTypesItself", "\x1b[>5u", "ru", {press(0x421, Qt::NoModifier, QStringLiteral("с"), 54)}, "с"},
        KittyKeyCase{"GermanShiftThree", "\x1b[>13u", "de", {press(Qt::Key_section, Qt::ShiftModifier, QStringLiteral("§"), 12)}, "\x1b[51:167;2u"},
        KittyKeyCase{"GermanShiftUmlaut", "\x1b[>13u", "de",
                     {press(Qt::Key_Udiaeresis, Qt::ShiftModifier, QStringLiteral("Ü"), 34)}, "\x1b[252:220:91;2u"},
        KittyKeyCase{"GermanAltGrQIsItsText", "\x1b[>13u", "de", {press(Qt::Key_At, Qt::NoModifier, QStringLiteral("@"), 24)}, "\x1b[64::113u"},
        KittyKeyCase{"CapsLockLetterKeepsItsKey", "\x1b[>13u", "us",
                     {press(Qt::Key_A, Qt::NoModifier, QStringLiteral("A"), 38, 0x41, capsLockState)}, "\x1b[97;65u"},
        KittyKeyCase{"SecondLayoutFromTheState", "\x1b[>13u", "us,ru",
                     {press(0x421, Qt::NoModifier, QStringLiteral("с"), 54, 0x6d3, secondLayoutState)}, "\x1b[1089::99u"},
        KittyKeyCase{"KeypadArrowWithoutNumLock", "\x1b[>1u", nullptr,
                     {press(Qt::Key_Left, Qt::KeypadModifier, {}, 83, 0xff96)}, "\x1b[57417u"},
        KittyKeyCase{"KeypadArrowLegacy", "", nullptr, {press(Qt::Key_Left, Qt::KeypadModifier, {}, 83, 0xff96)}, "\x1b[D"},
        KittyKeyCase{"KeypadBeginWithoutNumLock", "\x1b[>1u", nullptr,
                     {press(Qt::Key_Clear, Qt::KeypadModifier, {}, 84, 0xff9d)}, "\x1b[E"},
        KittyKeyCase{"KeypadDigitWithEveryKey", "\x1b[>8u", "us",
                     {press(Qt::Key_5, Qt::KeypadModifier, QStringLiteral("5"), 84, 0xffb5, numLockState)}, "\x1b[57404;129u"},
        KittyKeyCase{"KeypadDigitIsItsKeyUnderDisambiguate", "\x1b[>1u", "us",
                     {press(Qt::Key_5, Qt::KeypadModifier, QStringLiteral("5"), 84, 0xffb5, numLockState)}, "\x1b[57404u"},
        KittyKeyCase{"KeypadEnterIsItsKeyUnderDisambiguate", "\x1b[>1u", "us",
                     {press(Qt::Key_Enter, Qt::KeypadModifier, QStringLiteral("\r"), 104, 0xff8d, numLockState)}, "\x1b[57414;129u"},
        KittyKeyCase{"LegacyCtrlLetterUnchangedByTheKeymap", "", "ru",
                     {press(Qt::Key_C, Qt::ControlModifier, QStringLiteral("\x03"), 54, 0x6d3)}, "\x03"}),
    [](const ::testing::TestParamInfo<KittyKeyCase> &info) { return std::string(info.param.name); });

TEST(TerminalViewClipboard, CtrlShiftCCopiesTheSelectionAndSendsNothing)
{
    ViewFixture f;
    f.feed("hello world");
    f.view.selectAll();
    // Shift is what makes this a copy: Ctrl+C alone sends 0x03 to the program, as the key table
    // above expects.
    QTest::keyClick(&f.view, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("hello world"));
    EXPECT_TRUE(f.delegate.sent.isEmpty());
}

TEST(TerminalViewClipboard, PasteIsOneSendWithLineBreaksAsReturns)
{
    ViewFixture f;
    QApplication::clipboard()->setText(QStringLiteral("echo a\necho b\n"));
    QTest::keyClick(&f.view, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    // Checked with ASSERT because the next line reads the first element, which must exist.
    ASSERT_EQ(f.delegate.sent.size(), 1);
    // Line feeds become carriage returns, the byte the Return key sends, including the one at the
    // end of the text.
    EXPECT_EQ(f.delegate.sent[0], QByteArray("echo a\recho b\r"));
}

TEST(TerminalViewClipboard, BracketedPasteFramesThePasteAndDropsEscapesInside)
{
    ViewFixture f;
    f.feed("\x1b[?2004h");
    // The pasted text holds the sequence that closes a bracketed paste. Passed on whole, it would
    // end the frame early and the rest would read as typed input. With its ESC dropped, "[201~" is
    // plain text and the one real end marker comes last.
    f.view.pasteText(QStringLiteral("ls\x1b[201~; rm x\n"));
    ASSERT_EQ(f.delegate.sent.size(), 1);
    EXPECT_EQ(f.delegate.sent[0], QByteArray("\x1b[200~ls[201~; rm x\r\x1b[201~"));
}

TEST(TerminalViewMouse, ReportsClicksWhenTheProgramAsksAndShiftSelectsInstead)
{
    ViewFixture f;
    // Mode 1000 turns on click reports and 1006 picks their SGR form. The "h" ends the second
    // sequence, so "abc" is printed.
    f.feed("\x1b[?1000h\x1b[?1006habc");
    QTest::mouseClick(f.view.viewport(), Qt::LeftButton, {}, cellCentre(f.view, 2, 0));
    // Button 0 at column 3, row 1: the report counts from 1, the clicked cell (2, 0) from 0. The
    // final M is the press and m the release.
    EXPECT_EQ(f.delegate.allSent(), QByteArray("\x1b[<0;3;1M\x1b[<0;3;1m"));

    // Forgets the click's reports, so that the emptiness check below speaks for the Shift drag
    // alone.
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
    // A plain click selects nothing, yet it sets the anchor at column 1 that the Shift+clicks
    // extend from.
    QTest::mouseClick(f.view.viewport(), Qt::LeftButton, {}, leftEdgeOf(1));
    EXPECT_TRUE(f.view.selectedText().isEmpty());
    // The free end stops before column 4, so columns 1 to 3 are taken.
    QTest::mouseClick(f.view.viewport(), Qt::LeftButton, Qt::ShiftModifier, leftEdgeOf(4));
    EXPECT_EQ(f.view.selectedText(), QStringLiteral("bcd"));
    // A further Shift+click moves the free end; the click stays the anchor.
    QTest::mouseClick(f.view.viewport(), Qt::LeftButton, Qt::ShiftModifier, leftEdgeOf(6));
    EXPECT_EQ(f.view.selectedText(), QStringLiteral("bcdef"));
}

TEST(TerminalViewMouse, MouseReportingSwitchedOffByTheUserSelects)
{
    ViewFixture f;
    // Set before the program asks for reports, so the user's choice must outlast the mode change
    // that follows.
    f.view.setMouseReporting(false);
    f.feed("\x1b[?1000habc");
    QTest::mouseClick(f.view.viewport(), Qt::LeftButton, {}, cellCentre(f.view, 1, 0));
    EXPECT_TRUE(f.delegate.sent.isEmpty());
}

// A turn of the wheel in eighths of a degree: 120 is one notch.
void wheelBy(TerminalView &view, int angle)
{
    const QPoint at = cellCentre(view, 1, 1);
    // Gives only an angle and leaves the pixel delta empty, as a plain wheel does. A positive
    // angle turns up, towards older lines.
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
    // The alternate screen has no history to scroll, so the wheel turns into cursor keys. Mode 1
    // makes them the application form, ESC O B for down.
    f.feed("\x1b[?1049h\x1b[?1h");
    wheel(f.view, -1);
    const QByteArray down("\x1bOB");
    // One notch sends as many arrows as the desktop's setting for lines per notch, so the count is
    // asked from Qt and not fixed here.
    EXPECT_EQ(f.delegate.allSent(), down.repeated(QApplication::wheelScrollLines()));
}

TEST(TerminalViewMouse, WheelScrollsTheHistoryOnThePrimaryScreen)
{
    ViewFixture f(20, 5);
    for (int i = 0; i < 30; ++i)
        f.view.feed(QByteArray::number(i) + "\r\n");
    wheel(f.view, 1);
    // The offset counts lines back from the live screen, and 0 is the live screen itself.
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
    // Negative is down, matching the sign of the angles.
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
    // One view gets whole notches and the other the small steps. Comparing the two keeps the test
    // free of the desktop's lines per notch and of the exact bytes sent.
    ViewFixture whole(20, 5), smooth(20, 5);
    for (ViewFixture *f : {&whole, &smooth}) {
        for (int i = 0; i < 40; ++i)
            f->view.feed(QByteArray::number(i) + "\r\n");
        // Fed after the history is filled, so that a mode switch in it applies to the wheel and
        // not to the filling.
        f->feed(c.setup);
    }
    if (c.notches != 0)
        wheel(whole.view, c.notches);
    for (int angle : c.angles)
        wheelBy(smooth.view, angle);
    // Both outcomes are compared in each case: a turn that scrolls must send nothing extra, and
    // one that sends must not scroll as well.
    EXPECT_EQ(smooth.view.scrollOffset(), whole.view.scrollOffset());
    EXPECT_EQ(smooth.delegate.allSent(), whole.delegate.allSent());
}

// Eight steps of 15 make 120, one notch, and three of -40 make one notch down. Five of 30 make
// 150, which is one report with 30 left over that must not cause a second. In the last case the
// turn of -30 has to be dropped when the direction changes: carried along, it would leave 90 of
// the 120 that follow, short of a notch.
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
    // Sent by hand, so the test does not depend on the window system really moving the focus. The
    // same event goes out twice, before and after mode 1004 is set.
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
    // The first argument is the preedit string, text still being composed. The program must not
    // see it, since the user can still change or drop it.
    QInputMethodEvent compose(QStringLiteral("にほ"), {});
    QApplication::sendEvent(&f.view, &compose);
    EXPECT_TRUE(f.view.hasMarkedText());
    EXPECT_EQ(f.view.markedText(), QStringLiteral("にほ"));
    EXPECT_TRUE(f.delegate.sent.isEmpty());

    // An event with no preedit string ends the composition, so the marked text must go away as the
    // committed text is sent.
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
    // The rectangle is expected in the view's own coordinates while cells are laid out from the
    // viewport's corner, so the viewport's position is added.
    const QPoint origin = f.view.viewport()->pos();
    // The sequence puts the cursor at row 3, column 5 counted from 1, which is four cells right
    // and two down.
    EXPECT_EQ(rect, QRect(origin + QPoint(4 * cell.width(), 2 * cell.height()), cell));
}

TEST(TerminalViewEvents, ProgramEventsReachTheDelegateAndQueriesAreAnswered)
{
    ViewFixture f;
    // The first BEL ends the title sequence and only the second rings, hence one bell. The BEL
    // after the clipboard sequence likewise just ends it. The last sequence asks for the device
    // attributes.
    f.feed("\x1b]2;build log\x07\x07\x1b]52;c;aGVsbG8=\x07\x1b[c");
    EXPECT_EQ(f.delegate.titles, QStringList{QStringLiteral("build log")});
    EXPECT_EQ(f.delegate.bells, 1);
    EXPECT_EQ(f.delegate.clipboard, QStringList{QStringLiteral("hello")});
    ASSERT_EQ(f.delegate.sent.size(), 1);  // the device-attributes answer
    // Only the start of the answer is fixed, so the list of reported features can change without
    // touching this test.
    EXPECT_TRUE(f.delegate.sent[0].startsWith("\x1b[?"));
}

}  // namespace
