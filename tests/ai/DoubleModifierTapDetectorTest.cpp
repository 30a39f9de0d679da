/*
 * Replays timed sequences of modifier changes and key presses through the double tap detector and
 * checks at which steps it fires. Each table row names the watched modifier, the steps and the
 * indexes expected to fire. A fresh detector runs per row, so no tap carries over from one row to
 * another. Together the rows fix what counts as a lone press, how long the gap may be and what
 * breaks a pair.
 */
#include "ai/DoubleModifierTapDetector.h"

#include "platform/KeyMapping.h"

#include <gtest/gtest.h>

#include <QList>

namespace DoubleModifierTapDetectorTestCases {

constexpr quint64 control = KeyMapping::controlFlag;
constexpr quint64 shift = KeyMapping::shiftFlag;
constexpr quint64 option = KeyMapping::optionFlag;
constexpr quint64 command = KeyMapping::commandFlag;
constexpr quint64 capsLock = 0x10000;
// A key press between modifier changes (not a flags event).
constexpr quint64 keyDown = ~quint64(0);

// Steps are listed in order of time, and flags hold the whole state after the event, so a release
// is seen as a bit that is gone.
struct Step {
    double time;
    quint64 flags;  // the flags after the event, or keyDown
};

// The name also becomes part of the test's name, so it must be unique and consist of letters,
// digits and underscores.
struct TapCase {
    const char *name;
    AICommandActivation activation;
    QList<Step> steps;
    // The steps (by index) that complete a double tap.
    QList<int> fires;
};

void PrintTo(const TapCase &row, std::ostream *out) { *out << row.name; }

class DoubleTaps : public ::testing::TestWithParam<TapCase>
{
};

TEST_P(DoubleTaps, FireExactlyOnTheSecondLonePress)
{
    const TapCase &row = GetParam();
    DoubleModifierTapDetector detector;
    QList<int> fired;
    for (int i = 0; i < row.steps.size(); ++i) {
        const Step &step = row.steps.at(i);
        // A key press reaches the detector only as reset(), which has to drop a half-finished
        // pair; modifier changes go through handleFlagsChanged(), whose true result marks a
        // completed double tap.
        if (step.flags == keyDown)
            detector.reset();
        else if (detector.handleFlagsChanged(step.flags, row.activation, step.time))
            fired.append(i);
    }
    // Comparing the whole list catches extra firings as well as missing ones.
    EXPECT_EQ(fired, row.fires);
}

using A = AICommandActivation;

// The gap counts from release to next press: released at 1, a press at 1.42 still fires and one at
// 1.43 does not, but that late press opens a new pair. A first press held for 2 is therefore no
// obstacle. Firing uses up the pair, so four quick presses at steps 0, 2, 4 and 6 fire at 2 and 6,
// not at 4. Another modifier between the taps breaks the pair, Caps Lock does not, and a repeat of
// unchanged flags is no new press.
INSTANTIATE_TEST_SUITE_P(
    Sequences, DoubleTaps,
    ::testing::Values(
        TapCase{"quick_second_press", A::doubleControl, {{0, control}, {0.1, 0}, {0.4, control}, {0.5, 0}}, {2}},
        TapCase{"gap_of_exactly_the_limit", A::doubleControl, {{0, control}, {1, 0}, {1.42, control}}, {2}},
        TapCase{"gap_too_long_then_a_new_pair", A::doubleControl,
                {{0, control}, {1, 0}, {1.43, control}, {1.5, 0}, {1.6, control}}, {4}},
        TapCase{"long_first_press", A::doubleControl, {{0, control}, {2, 0}, {2.2, control}}, {2}},
        TapCase{"triple_then_fourth", A::doubleControl,
                {{0, control}, {0.1, 0}, {0.2, control}, {0.3, 0}, {0.4, control}, {0.5, 0}, {0.6, control}}, {2, 6}},
        TapCase{"key_between_the_taps", A::doubleControl, {{0, control}, {0.1, 0}, {0.2, keyDown}, {0.3, control}}, {}},
        TapCase{"other_modifier_between", A::doubleControl,
                {{0, control}, {0.1, 0}, {0.15, command}, {0.2, 0}, {0.3, control}}, {}},
        // Control stays down through the chord: letting Shift go is no press of Control.
        TapCase{"shift_joins_then_leaves", A::doubleControl,
                {{0, control}, {0.1, control | shift}, {0.2, control}, {0.25, 0}, {0.3, control}, {0.35, 0}, {0.4, control}},
                {6}},
        // Ctrl+Shift+F pressed three times quickly, Shift let go before Control each time.
        TapCase{"chord_repeated", A::doubleControl,
                {{0, control}, {0.01, control | shift}, {0.02, keyDown}, {0.03, control}, {0.04, 0},
                 {0.1, control}, {0.11, control | shift}, {0.12, keyDown}, {0.13, control}, {0.14, 0},
                 {0.2, control}, {0.21, control | shift}, {0.22, keyDown}, {0.23, control}, {0.24, 0}},
                {}},
        TapCase{"chord_repeated_with_shift_watched", A::doubleShift,
                {{0, shift}, {0.01, control | shift}, {0.02, keyDown}, {0.03, shift}, {0.04, 0},
                 {0.1, shift}, {0.11, control | shift}, {0.12, keyDown}, {0.13, shift}, {0.14, 0}},
                {}},
        TapCase{"a_chord_then_a_double_tap", A::doubleControl,
                {{0, control}, {0.01, control | shift}, {0.02, keyDown}, {0.03, control}, {0.04, 0},
                 {0.1, control}, {0.2, 0}, {0.3, control}},
                {7}},
        TapCase{"held_key_repeats_its_flags", A::doubleControl, {{0, control}, {0.05, control}, {0.1, 0}, {0.2, control}},
                {3}},
        TapCase{"caps_lock_between", A::doubleControl, {{0, control}, {0.1, 0}, {0.15, capsLock}, {0.2, control | capsLock}},
                {3}},
        TapCase{"shift_setting_ignores_control", A::doubleShift,
                {{0, control}, {0.1, 0}, {0.2, control}, {0.3, 0}, {0.4, shift}, {0.5, 0}, {0.6, shift}}, {6}},
        TapCase{"control_resets_shift_pair", A::doubleShift, {{0, shift}, {0.1, 0}, {0.15, control}, {0.2, 0}, {0.3, shift}},
                {}},
        TapCase{"option_is_not_control", A::doubleControl, {{0, option}, {0.1, 0}, {0.2, option}}, {}},
        TapCase{"disabled", A::disabled, {{0, control}, {0.1, 0}, {0.2, control}}, {}}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace DoubleModifierTapDetectorTestCases
