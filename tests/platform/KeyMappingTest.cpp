/*
 * Feeds synthetic key presses and stored bindings through the key mapping and compares the flags,
 * key words, codes, display texts and key sequences that come out. A press is turned into flags
 * and a word, and those two are what display text is made from; a binding starts out as flags and
 * a word and also becomes a QKeySequence. The thread through all the tables is that Ctrl and Shift
 * held together count as one modifier, commandFlag, and that a symbol is named by the key it sits
 * on and not by what Shift made of it.
 */
#include "platform/KeyMapping.h"

#include <gtest/gtest.h>

#include <QKeyEvent>

#include <optional>

using namespace KeyMapping;

namespace {

constexpr Qt::KeyboardModifiers none = Qt::NoModifier;
constexpr Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers shift = Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers alt = Qt::AltModifier;
// Qt reports this as a modifier, but it says where the key sits, not that another key is held.
constexpr Qt::KeyboardModifiers keypad = Qt::KeypadModifier;
// The pair that maps to commandFlag alone, without controlFlag or shiftFlag beside it.
constexpr Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;

// One key press as the X11 platform delivers it: Qt key, modifiers, X key code, keysym and
// text. For the press of a modifier key itself the platform passes the modifiers held before
// it, and the event adds the key's own. The rows marked "US" were recorded from real key presses under Xvfb; the others are
// what other layouts deliver for the same physical keys.
struct KeyCase {
    const char *name;
    // For printable keys Qt uses the character code, upper case for letters: 0x54 is T with or
    // without Shift. Symbols come as shifted, so Shift+[ arrives as 0x7b, the brace.
    int key;
    Qt::KeyboardModifiers modifiers;
    // Identifies the physical key whatever the layout prints on it; 0 means the press carries no
    // key code.
    quint32 scanCode;
    // A keysym above 0x1000000 holds a Unicode code point in its lower part: 0x10020ac is U+20AC,
    // the euro sign.
    quint32 keysym;
    // UTF-8. With Ctrl held this is often a control character, such as 0x14 for Ctrl+T, so the
    // text alone does not name the key.
    const char *text;
    quint64 flags;
    const char *word;  // nullptr: no key word
    // Independent of the word: F5 has a code but no word, a letter has a word but no code, and the
    // left arrow has both.
    std::optional<quint16> code;
    const char *display;  // of flags and word; nullptr when there is no word
};

void PrintTo(const KeyCase &row, std::ostream *out) { *out << row.name; }

QKeyEvent press(const KeyCase &row)
{
    // This constructor carries the native values; the keysym goes in as the native virtual key,
    // and the native modifiers stay 0.
    return QKeyEvent(QEvent::KeyPress, row.key, row.modifiers, row.scanCode, row.keysym, 0,
                     QString::fromUtf8(row.text));
}

// Ties both layout suites to one test body, so a new layout needs only rows.
class KeyMappingEvent : public ::testing::TestWithParam<KeyCase>
{
};

TEST_P(KeyMappingEvent, YieldsTheFlagsKeyWordCodeAndDisplay)
{
    const KeyCase &row = GetParam();
    const QKeyEvent event = press(row);
    EXPECT_EQ(modifierFlags(event), row.flags);
    const std::optional<QString> word = keyWord(event);
    if (row.word) {
        // Has to stop the test on failure, because the next lines dereference the optional.
        ASSERT_TRUE(word.has_value());
        EXPECT_EQ(*word, QString::fromUtf8(row.word));
        // Built from the flags and word just computed, not from the row, so the functions are
        // checked as a chain: a brace with Ctrl and Shift gives commandFlag and "char:[", which
        // reads "Ctrl+Shift+[".
        EXPECT_EQ(displayText(modifierFlags(event), *word), QString::fromUtf8(row.display));
    } else {
        EXPECT_FALSE(word.has_value()) << word->toStdString();
    }
    EXPECT_EQ(virtualKeyCode(event), row.code);
}

const std::optional<quint16> noCode;

// Some rows differ only in where the plus comes from: Shift on the equals key stays "char:=",
// while the keypad's plus is "plus" and adds numericPadFlag. Shift+Tab reaches Qt as Key_Backtab,
// yet must give the same word and code as Tab. Super has no flag, so Super+T reads as plain T.
INSTANTIATE_TEST_SUITE_P(
    UsLayout, KeyMappingEvent,
    ::testing::Values(
        KeyCase{"CtrlShiftT", 0x54, ctrlShift, 28, 0x54, "\x14", commandFlag, "char:t", noCode, "Ctrl+Shift+T"},
        KeyCase{"CtrlShiftBracketLeft", 0x7b, ctrlShift, 34, 0x7b, "\x1b", commandFlag, "char:[", noCode, "Ctrl+Shift+["},
        KeyCase{"CtrlShiftBracketRight", 0x7d, ctrlShift, 35, 0x7d, "\x1d", commandFlag, "char:]", noCode, "Ctrl+Shift+]"},
        KeyCase{"CtrlT", 0x54, ctrl, 28, 0x74, "\x14", controlFlag, "char:t", noCode, "Ctrl+T"},
        KeyCase{"CtrlAltShiftT", 0x54, ctrlShift | alt, 28, 0x54, "\x14", optionFlag | commandFlag, "char:t", noCode, "Ctrl+Alt+Shift+T"},
        KeyCase{"SuperT", 0x54, Qt::MetaModifier, 28, 0x74, "t", 0, "char:t", noCode, "T"},
        KeyCase{"Alt1", 0x31, alt, 10, 0x31, "1", optionFlag, "char:1", noCode, "Alt+1"},
        KeyCase{"AltShift1", 0x21, alt | shift, 10, 0x21, "!", optionFlag | shiftFlag, "char:1", noCode, "Alt+Shift+1"},
        KeyCase{"CtrlShift1", 0x21, ctrlShift, 10, 0x21, "!", commandFlag, "char:1", noCode, "Ctrl+Shift+1"},
        KeyCase{"ShiftA", 0x41, shift, 38, 0x41, "A", shiftFlag, "char:a", noCode, "Shift+A"},
        KeyCase{"A", 0x41, none, 38, 0x61, "a", 0, "char:a", noCode, "A"},
        KeyCase{"CtrlShiftEqualsIsNotPlus", 0x2b, ctrlShift, 21, 0x2b, "+", commandFlag, "char:=", noCode, "Ctrl+Shift+="},
        KeyCase{"CtrlEquals", 0x3d, ctrl, 21, 0x3d, "=", controlFlag, "char:=", noCode, "Ctrl+="},
        KeyCase{"CtrlShiftKeypadPlus", 0x2b, ctrlShift | keypad, 86, 0xffab, "+", commandFlag | numericPadFlag, "plus", noCode, "Ctrl+Shift++"},
        KeyCase{"CtrlShiftComma", 0x3c, ctrlShift, 59, 0x3c, "<", commandFlag, "char:,", noCode, "Ctrl+Shift+,"},
        KeyCase{"CtrlShiftSlash", 0x3f, ctrlShift, 61, 0x3f, "?", commandFlag, "char:/", noCode, "Ctrl+Shift+/"},
        KeyCase{"CtrlShiftApostrophe", 0x22, ctrlShift, 48, 0x22, "\"", commandFlag, "char:'", noCode, "Ctrl+Shift+'"},
        KeyCase{"CtrlShiftGrave", 0x7e, ctrlShift, 49, 0x7e, "\x1e", commandFlag, "char:`", noCode, "Ctrl+Shift+`"},
        KeyCase{"CtrlShiftMinus", 0x5f, ctrlShift, 20, 0x5f, "\x1f", commandFlag, "char:-", noCode, "Ctrl+Shift+-"},
        KeyCase{"CtrlShiftSpace", 0x20, ctrlShift, 65, 0x20, "", commandFlag, "char: ", quint16(49), "Ctrl+Shift+Space"},
        KeyCase{"CtrlShiftLeft", Qt::Key_Left, ctrlShift, 113, 0xff51, "", commandFlag, "left", quint16(123), "Ctrl+Shift+Left"},
        KeyCase{"KeypadLeft", Qt::Key_Left, keypad, 83, 0xff96, "", numericPadFlag, "left", quint16(123), "Left"},
        KeyCase{"Right", Qt::Key_Right, none, 114, 0xff53, "", 0, "right", quint16(124), "Right"},
        KeyCase{"Up", Qt::Key_Up, none, 111, 0xff52, "", 0, "up", quint16(126), "Up"},
        KeyCase{"AltDown", Qt::Key_Down, alt, 116, 0xff54, "", optionFlag, "down", quint16(125), "Alt+Down"},
        KeyCase{"CtrlHome", Qt::Key_Home, ctrl, 110, 0xff50, "", controlFlag, "home", quint16(115), "Ctrl+Home"},
        KeyCase{"ShiftEnd", Qt::Key_End, shift, 115, 0xff57, "", shiftFlag, "end", quint16(119), "Shift+End"},
        KeyCase{"CtrlShiftPageUp", Qt::Key_PageUp, ctrlShift, 112, 0xff55, "", commandFlag, "pageup", quint16(116), "Ctrl+Shift+Page Up"},
        KeyCase{"PageDown", Qt::Key_PageDown, none, 117, 0xff56, "", 0, "pagedown", quint16(121), "Page Down"},
        KeyCase{"F5", Qt::Key_F5, none, 71, 0xffc2, "", 0, nullptr, quint16(96), nullptr},
        KeyCase{"CtrlShiftF1", Qt::Key_F1, ctrlShift, 67, 0xffbe, "", commandFlag, nullptr, quint16(122), nullptr},
        KeyCase{"F12", Qt::Key_F12, none, 96, 0xffc9, "", 0, nullptr, quint16(111), nullptr},
        KeyCase{"CtrlShiftReturn", Qt::Key_Return, ctrlShift, 36, 0xff0d, "\r", commandFlag, "char:\r", quint16(36), "Ctrl+Shift+Return"},
        KeyCase{"KeypadEnter", Qt::Key_Enter, keypad, 104, 0xff8d, "\r", numericPadFlag, "char:\x03", quint16(76), "Enter"},
        KeyCase{"Tab", Qt::Key_Tab, none, 23, 0xff09, "\t", 0, "char:\t", quint16(48), "Tab"},
        KeyCase{"ShiftTab", Qt::Key_Backtab, shift, 23, 0xfe20, "", shiftFlag, "char:\t", quint16(48), "Shift+Tab"},
        KeyCase{"Backspace", Qt::Key_Backspace, none, 22, 0xff08, "\b", 0, "char:\x7f", quint16(51), "Backspace"},
        KeyCase{"Escape", Qt::Key_Escape, none, 9, 0xff1b, "\x1b", 0, "char:\x1b", quint16(53), "Esc"},
        KeyCase{"Delete", Qt::Key_Delete, none, 119, 0xffff, "\x7f", 0, nullptr, quint16(117), nullptr},
        KeyCase{"Insert", Qt::Key_Insert, none, 118, 0xff63, "", 0, nullptr, quint16(114), nullptr},
        KeyCase{"ShiftAlone", Qt::Key_Shift, none, 50, 0xffe1, "", shiftFlag, nullptr, noCode, nullptr},
        KeyCase{"CtrlWithShiftPressed", Qt::Key_Shift, ctrl, 50, 0xffe1, "", commandFlag, nullptr, noCode, nullptr}));

// The same character can come from different keys, and the key code settles it: a double quote
// from key code 48 is the apostrophe key in the US rows, from 11 it is the 2 key here. Letters are
// not traced back this way, so key code 34 gives "[" on the US layout but the umlaut on the German
// one.
INSTANTIATE_TEST_SUITE_P(
    OtherLayouts, KeyMappingEvent,
    ::testing::Values(
        // UK: Shift+2 prints '"', which the US table would take for the apostrophe key.
        KeyCase{"UkCtrlShift2", 0x22, ctrlShift, 11, 0x22, "\"", commandFlag, "char:2", noCode, "Ctrl+Shift+2"},
        // German: Shift+7 prints '/', an unshifted symbol on US keyboards.
        KeyCase{"GermanCtrlShift7", 0x2f, ctrlShift, 16, 0x2f, "/", commandFlag, "char:7", noCode, "Ctrl+Shift+7"},
        // German: letters stay the layout's own letters, whatever key they sit on.
        KeyCase{"GermanCtrlShiftUUmlaut", 0xdc, ctrlShift, 34, 0xdc, "\u00dc", commandFlag, "char:\u00fc", noCode, "Ctrl+Shift+\u00dc"},
        // French: the digit row prints '&' unshifted; with Shift it is the digit.
        KeyCase{"FrenchCtrlShift1", 0x31, ctrlShift, 10, 0x31, "1", commandFlag, "char:1", noCode, "Ctrl+Shift+1"},
        // Russian: Qt names the key by its Latin letter while Ctrl is held.
        KeyCase{"RussianCtrlShiftT", 0x54, ctrlShift, 28, 0x6c5, "\x14", commandFlag, "char:t", noCode, "Ctrl+Shift+T"},
        KeyCase{"RussianIe", 0x415, none, 28, 0x6c5, "\u0435", 0, "char:\u0435", noCode, "\u0415"},
        // Without a key code the US table unshifts symbols.
        KeyCase{"NoKeyCodeCtrlShiftBrace", 0x7b, ctrlShift, 0, 0, "{", commandFlag, "char:[", noCode, "Ctrl+Shift+["},
        KeyCase{"NoKeyCodeAltShiftPlus", 0x2b, alt | shift, 0, 0, "+", optionFlag | shiftFlag, "char:=", noCode, "Alt+Shift+="},
        // Alt+ a key that yields "+" unshifted (German layout) is the plus key.
        KeyCase{"GermanAltPlus", 0x2b, alt, 35, 0x2b, "+", optionFlag, "plus", noCode, "Alt++"},
        // A key Qt cannot name is read from its Unicode keysym.
        KeyCase{"UnnamedEuroSign", Qt::Key_unknown, alt, 26, 0x10020ac, "\u20ac", optionFlag, "char:\u20ac", noCode, "Alt+\u20ac"},
        // Characters from the private range above U+F6FF are never key characters.
        KeyCase{"PrivateUseCharacter", 0xf704, ctrl, 0, 0, "", controlFlag, nullptr, noCode, nullptr}));

struct MatchCase {
    // What is held during a press; the binding beside it may spell the same keys in several ways.
    quint64 event;
    quint64 binding;
    bool matches;
};

// Both sides are compared by meaning. Control with Shift folds into commandFlag, and commandFlag
// absorbs a Control or Shift set beside it, so control plus shift, shift plus command and command
// alone are one binding. Control alone or Shift alone stays distinct from it.
TEST(KeyMapping, BindingsMatchByTheKeysHeldNotByTheirBits)
{
    // The keypad flag of a press does not prevent a match, but an extra Shift does: Shift held
    // against a binding without modifiers is refused.
    const MatchCase cases[] = {
        {commandFlag, commandFlag, true},
        {commandFlag, shiftFlag | commandFlag, true},
        {commandFlag, controlFlag | shiftFlag, true},
        {commandFlag, controlFlag | commandFlag, true},
        {commandFlag, controlFlag, false},
        {commandFlag, shiftFlag, false},
        {controlFlag, commandFlag, false},
        {optionFlag | commandFlag, shiftFlag | optionFlag | commandFlag, true},
        {optionFlag, controlFlag | optionFlag, false},
        {commandFlag | numericPadFlag, commandFlag, true},
        {shiftFlag, 0, false},
    };
    for (const MatchCase &row : cases) {
        EXPECT_EQ(modifiersMatch(row.event, row.binding), row.matches)
            << std::hex << row.event << " vs " << row.binding;
    }
    EXPECT_EQ(canonicalModifiers(shiftFlag | commandFlag), commandFlag);
    // Option takes no part in the folding: control, shift and option become option and command.
    EXPECT_EQ(canonicalModifiers(controlFlag | shiftFlag | optionFlag), optionFlag | commandFlag);
}

struct BindingCase {
    quint64 modifiers;
    const char *word;
    const char *display;
    // Empty for a word that names no bindable key.
    QKeySequence sequence;
};

TEST(KeyMapping, BindingsReadAsWordsAndBecomeKeySequences)
{
    // Letters are shown in upper case even without Shift, so a small e with acute reads as its
    // capital after Alt. In "Ctrl+Shift++" the first two pluses are separators and the last is the
    // key. The prefix "char:" with no character after it, and the unknown word "f5", give an empty
    // text and an empty sequence.
    const BindingCase cases[] = {
        {commandFlag, "char:t", "Ctrl+Shift+T", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T)},
        {shiftFlag | commandFlag, "char:p", "Ctrl+Shift+P", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P)},
        {shiftFlag | commandFlag, "char:[", "Ctrl+Shift+[", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_BracketLeft)},
        {commandFlag, "left", "Ctrl+Shift+Left", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Left)},
        {controlFlag | optionFlag, "home", "Ctrl+Alt+Home", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Home)},
        {optionFlag, "pagedown", "Alt+Page Down", QKeySequence(Qt::ALT | Qt::Key_PageDown)},
        {0, "end", "End", QKeySequence(Qt::Key_End)},
        {commandFlag, "plus", "Ctrl+Shift++", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Plus)},
        {commandFlag, "char: ", "Ctrl+Shift+Space", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Space)},
        {controlFlag, "char:\r", "Ctrl+Return", QKeySequence(Qt::CTRL | Qt::Key_Return)},
        {optionFlag, "char:\u00e9", "Alt+\u00c9", QKeySequence(Qt::ALT | Qt::Key_Eacute)},
        {commandFlag, "char:", "", QKeySequence()},
        {commandFlag, "f5", "", QKeySequence()},
    };
    for (const BindingCase &row : cases) {
        const QString word = QString::fromUtf8(row.word);
        EXPECT_EQ(displayText(row.modifiers, word), QString::fromUtf8(row.display)) << row.word;
        EXPECT_EQ(keySequence(row.modifiers, word), row.sequence) << row.word;
    }
}

struct TabCase {
    int key;
    Qt::KeyboardModifiers modifiers;
    quint32 scanCode;
    // From 1 to 9, or empty when the press chooses no tab.
    std::optional<int> tab;
};

// Alt must be the only modifier: adding Shift, or holding Ctrl instead, chooses nothing. Digit 0
// chooses nothing either.
TEST(KeyMapping, AltAndADigitChoosesATab)
{
    // Key codes 10 to 18 are the digit keys 1 to 9, so key code 10 gives tab 1 even where Qt
    // reports an ampersand. In the last row the key code is 0 and the Qt key supplies the digit.
    const TabCase cases[] = {
        {Qt::Key_1, alt, 10, 1},
        {Qt::Key_9, alt, 18, 9},
        {Qt::Key_Ampersand, alt, 10, 1},  // French layout: the unshifted digit row prints symbols
        {Qt::Key_0, alt, 19, std::nullopt},
        {Qt::Key_1, ctrl, 10, std::nullopt},
        {Qt::Key_Exclam, alt | shift, 10, std::nullopt},
        {Qt::Key_Exclam, ctrlShift, 10, std::nullopt},
        {Qt::Key_A, alt, 38, std::nullopt},
        {Qt::Key_1, alt, 0, 1},
    };
    for (const TabCase &row : cases) {
        // Keysym and text are left empty, so the tab has to follow from the Qt key, the modifiers
        // and the key code alone.
        const QKeyEvent event(QEvent::KeyPress, row.key, row.modifiers, row.scanCode, 0, 0);
        EXPECT_EQ(tabNumber(event), row.tab) << std::hex << row.key;
    }
}

}  // namespace
