/*
 * Covers the text form of key bindings and the lookups that go through it. A text is parsed into a
 * modifier mask and a key name, normalised for storage and compared with pressed keys; app
 * shortcuts and line navigation then try their bindings in a fixed order and take the first match.
 * On Linux the command modifier stands for Ctrl+Shift, which is why several texts can name the
 * same keys and why shift beside command changes nothing.
 */
#include "preferences/AICommandActivation.h"
#include "preferences/TerminalAppShortcutAction.h"
#include "preferences/TerminalKeyBinding.h"
#include "preferences/TerminalLineNavigationAction.h"

#include <gtest/gtest.h>

namespace KeyBindingTestCases {

constexpr quint64 control = TerminalKeyBinding::control;
constexpr quint64 option = TerminalKeyBinding::option;
constexpr quint64 shift = TerminalKeyBinding::shift;
constexpr quint64 command = TerminalKeyBinding::command;

// Without a canonical text the row expects parse to refuse.
struct ParseCase {
    QString text;
    std::optional<QString> canonical;
};

// GoogleTest finds this through the namespace of the type and prints the text of a failing row
// instead of its raw bytes.
void PrintTo(const ParseCase &row, std::ostream *out) { *out << '"' << row.text.toStdString() << '"'; }

class BindingText : public ::testing::TestWithParam<ParseCase>
{
};

TEST_P(BindingText, ParsesToTheCanonicalFormOrNothing)
{
    const std::optional<TerminalKeyBinding> binding = TerminalKeyBinding::parse(GetParam().text);
    // Both must agree before either optional is dereferenced below.
    ASSERT_EQ(binding.has_value(), GetParam().canonical.has_value());
    if (binding) {
        EXPECT_EQ(binding->storageValue(), *GetParam().canonical);
        EXPECT_EQ(TerminalKeyBinding::parse(binding->storageValue()), binding) << "the canonical text round-trips";
    }
}

// Modifiers are stored in the order control, option, shift, command, once each, whatever order,
// case or repetition came in. An empty part between two plus signs is skipped, but "command+" is
// refused for lack of a key. The left arrow or a character needs a modifier other than shift; home
// and end need none. Nothing is trimmed, since "char: " is the space key, so "command + char:t" is
// refused. The plus key is written "plus", as the sign separates the parts. An "e" with a
// combining accent counts as one character, though it has two code points.
INSTANTIATE_TEST_SUITE_P(
    Cases, BindingText,
    ::testing::Values(
        ParseCase{"command+char:T", "command+char:t"}, ParseCase{"Command+Shift+Char:P", "shift+command+char:p"},
        ParseCase{"shift+command+char:p", "shift+command+char:p"},
        ParseCase{"command+option+control+shift+pagedown", "control+option+shift+command+pagedown"},
        ParseCase{"command++char:t", "command+char:t"}, ParseCase{"command+command+up", "command+up"},
        ParseCase{"home", "home"}, ParseCase{"end", "end"}, ParseCase{"shift+home", "shift+home"},
        ParseCase{"command+plus", "command+plus"}, ParseCase{"command+char: ", "command+char: "},
        ParseCase{QString::fromUtf8("option+char:\u00e9"), QString::fromUtf8("option+char:\u00e9")},
        ParseCase{QString::fromUtf8("control+char:e\u0301"), QString::fromUtf8("control+char:e\u0301")},
        ParseCase{"shift+command+char:]", "shift+command+char:]"}, ParseCase{"left", std::nullopt},
        ParseCase{"shift+left", std::nullopt}, ParseCase{"shift+char:a", std::nullopt}, ParseCase{"", std::nullopt},
        ParseCase{"+", std::nullopt}, ParseCase{"command", std::nullopt}, ParseCase{"command+", std::nullopt},
        ParseCase{"command+f1", std::nullopt}, ParseCase{"hyper+char:a", std::nullopt},
        ParseCase{"command+char:", std::nullopt}, ParseCase{"command+char:ab", std::nullopt},
        ParseCase{"command + char:t", std::nullopt}, ParseCase{"command+char:+", std::nullopt}));

// Reserved chords are found by the keys a person presses: on Linux "shift+command+char:q" is
// Ctrl+Shift+Q (quit) just like "command+char:q", and Alt+digit selects a tab.
TEST(TerminalKeyBinding, ReservesTheSystemCombinationsOnly)
{
    // Each text here and below must parse, as the result is dereferenced unchecked.
    for (const char *text : {"shift+command+char:z", "command+shift+char:z", "command+char:q", "option+command+char:h",
                             "command+char:,", "command+char:1", "command+char:9", "shift+command+char:q",
                             "control+shift+char:c", "option+char:1", "option+char:9", "control+char:,"})
        EXPECT_TRUE(TerminalKeyBinding::parse(text)->isReserved()) << text;
    // Near misses: 0 is not a tab number, and one more modifier turns Alt+1 into another chord.
    for (const char *text : {"command+char:0", "command+char:t", "control+char:c", "option+char:0",
                             "control+option+char:1", "option+shift+char:1", "option+char:,"})
        EXPECT_FALSE(TerminalKeyBinding::parse(text)->isReserved()) << text;
}

TEST(TerminalKeyBinding, BindingsWithTheSameKeysAreTheSameWhateverTheirText)
{
    struct Case {
        const char *first;
        const char *second;
        bool same;
    };
    // "command+char:p" and "shift+command+char:p" both mean Ctrl+Shift+P, so they are the same. An
    // empty text equals nothing, not even another empty one, so two unassigned actions do not
    // count as sharing keys. Texts that do not parse are compared exactly, which is why "bogus"
    // and "Bogus" differ.
    for (const Case &row : {
             Case{"command+char:p", "shift+command+char:p", true},
             Case{"control+shift+char:[", "shift+command+char:[", true},
             Case{"Command+char:T", "command+char:t", true},
             Case{"option+command+left", "command+option+left", true},
             Case{"command+char:p", "control+char:p", false},
             Case{"command+char:p", "option+command+char:p", false},
             Case{"command+left", "command+right", false},
             Case{"", "", false},
             Case{"command+char:t", "", false},
             Case{"bogus", "bogus", true},
             Case{"bogus", "Bogus", false},
         })
        EXPECT_EQ(TerminalKeyBinding::sameKeys(row.first, row.second), row.same) << row.first << " / " << row.second;
}

TEST(TerminalKeyBinding, KeysMakeBindingsOnlyWithARequiredModifier)
{
    EXPECT_EQ(TerminalKeyBinding::fromKey(command | 0x10000, "left")->storageValue(), "command+left")
        << "caps lock lies outside the mask";
    EXPECT_EQ(TerminalKeyBinding::fromKey(option, "plus")->storageValue(), "option+plus");
    EXPECT_EQ(TerminalKeyBinding::fromKey(0, "home")->storageValue(), "home");
    // Shift with a letter only types a capital, so it is not enough for a character key.
    EXPECT_FALSE(TerminalKeyBinding::fromKey(shift, "char:a"));
    EXPECT_FALSE(TerminalKeyBinding::fromKey(command, std::nullopt));

    const TerminalKeyBinding newTab = *TerminalKeyBinding::parse("command+char:t");
    EXPECT_TRUE(newTab.matches(command | 0x10000, "char:t"));
    EXPECT_TRUE(newTab.matches(command | shift, "char:t")) << "command is Ctrl+Shift, with or without shift";
    EXPECT_FALSE(newTab.matches(control, "char:t")) << "Ctrl alone is control";
    EXPECT_FALSE(newTab.matches(option | command, "char:t"));
    EXPECT_FALSE(newTab.matches(command, std::nullopt));
    EXPECT_EQ(TerminalKeyBinding::defaultLineStart().storageValue(), "command+left");
    EXPECT_EQ(TerminalKeyBinding::defaultLineEnd().storageValue(), "command+right");
}

TEST(TerminalAppShortcutAction, TheEarliestActionWinsAndEmptyBindingsNeverMatch)
{
    // Leaves newTab unassigned and gives closeTab and nextTab the same chord, to show the tie
    // going to the earlier action.
    const auto sameForTwo = [](TerminalAppShortcutAction action) {
        if (action == TerminalAppShortcutAction::newTab)
            return QString();
        if (action == TerminalAppShortcutAction::closeTab || action == TerminalAppShortcutAction::nextTab)
            return QStringLiteral("control+char:x");
        return defaultBinding(action);
    };
    EXPECT_EQ(matchingAppShortcut(control, "char:x", sameForTwo), TerminalAppShortcutAction::closeTab);
    // newTab is empty here, so its default chord finds no action.
    EXPECT_FALSE(matchingAppShortcut(command, "char:t", sameForTwo));
    EXPECT_EQ(matchingAppShortcut(shift | command, "char:[", [](TerminalAppShortcutAction a) { return defaultBinding(a); }),
              TerminalAppShortcutAction::previousTab);

    QStringList raw;
    for (const TerminalAppShortcutAction action : allCases<TerminalAppShortcutAction>())
        raw << rawValue(action);
    // This order decides which action wins a shared chord.
    EXPECT_EQ(raw, (QStringList{"newTab", "closeTab", "commandPalette", "searchCommands", "previousTab", "nextTab"}));
    EXPECT_FALSE(fromRawValue<TerminalAppShortcutAction>("NewTab"));
}

TEST(TerminalLineNavigationAction, LineStartIsTriedFirstAndSendsItsControlByte)
{
    EXPECT_EQ(matchingLineNavigation(command, "left", "command+left", "command+left"),
              TerminalLineNavigationAction::lineStart);
    // A first binding that does not parse is passed over and the second still gets its turn.
    EXPECT_EQ(matchingLineNavigation(command, "right", "nonsense", "command+right"), TerminalLineNavigationAction::lineEnd);
    EXPECT_FALSE(matchingLineNavigation(command, "right", "", ""));
    // 0x01 and 0x05 are Ctrl+A and Ctrl+E, which shell line editors commonly take as start and end
    // of line.
    EXPECT_EQ(inputBytes(TerminalLineNavigationAction::lineStart), QByteArray("\x01"));
    EXPECT_EQ(inputBytes(TerminalLineNavigationAction::lineEnd), QByteArray("\x05"));
}

TEST(AICommandActivation, RawValuesTitlesAndWatchedModifiers)
{
    QStringList raw;
    for (const AICommandActivation activation : allCases<AICommandActivation>())
        raw << rawValue(activation);
    EXPECT_EQ(raw, (QStringList{"doubleControl", "doubleShift", "disabled"}));
    EXPECT_FALSE(fromRawValue<AICommandActivation>("DoubleControl"));
    EXPECT_EQ(settingsTitleKey(AICommandActivation::doubleShift), "settings.ai_command.activation.double_shift");
    EXPECT_EQ(triggerModifier(AICommandActivation::doubleControl), control);
    EXPECT_EQ(triggerModifier(AICommandActivation::doubleShift), shift);
    // Zero means there is no modifier to watch.
    EXPECT_EQ(triggerModifier(AICommandActivation::disabled), 0u);
}

}  // namespace KeyBindingTestCases
