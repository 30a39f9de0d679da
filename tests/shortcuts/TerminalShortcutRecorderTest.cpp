/*
 * Checks how chunks of typed input become the timed steps of a shortcut. The recorder gathers
 * chunks into a group and closes it at a carriage return, at a change of the echo state or when
 * recording finishes. A step's delay runs from the closing of the previous group, or from the
 * start, to the first chunk of its own group. Times are passed in by the caller, so the tests use
 * a fixed start and need no waiting.
 */
#include "shortcuts/TerminalShortcutRecorder.h"

#include "platform/L10n.h"

#include <gtest/gtest.h>

namespace {

const QDateTime start = QDateTime::fromString(QStringLiteral("2026-03-01T09:30:00Z"), Qt::ISODate);

// Turns seconds after the start into a time: at(1.5) is 1500 ms after it, and a negative value
// lies before it.
QDateTime at(double seconds) { return start.addMSecs(qint64(seconds * 1000)); }

std::optional<TerminalShortcut> finish(TerminalShortcutRecorder &recorder, double seconds, const QString &title = "t")
{
    return recorder.finish(title, QUuid::createUuid(), std::nullopt, at(seconds));
}

TEST(TerminalShortcutRecorderTest, GroupsTypingIntoLinesWithTheirPauses)
{
    TerminalShortcutRecorder recorder(start);
    recorder.record("l", true, at(1.5));
    recorder.record("s", true, at(1.7));
    recorder.record("\r", true, at(2.2));
    // One chunk can hold several lines. "a" starts 800 ms after the Return at 2.2 s, and "b"
    // follows with no delay because both came at 3.0 s.
    recorder.record("a\rb\r", true, at(3.0));
    const std::optional<TerminalShortcut> shortcut = finish(recorder, 4.0);
    ASSERT_TRUE(shortcut);
    ASSERT_EQ(shortcut->eventCount(), 3);
    EXPECT_EQ(shortcut->events.at(0).bytes, "ls\r");
    EXPECT_EQ(shortcut->events.at(0).delayMilliseconds, 1500);
    EXPECT_EQ(shortcut->events.at(1).bytes, "a\r");
    EXPECT_EQ(shortcut->events.at(1).delayMilliseconds, 800);
    EXPECT_EQ(shortcut->events.at(2).delayMilliseconds, 0);
    // The duration runs to the call of finish, so it includes the last second in which nothing was
    // typed.
    EXPECT_EQ(shortcut->durationMilliseconds, 4000);
    EXPECT_EQ(shortcut->createdAt, start);
    EXPECT_EQ(shortcut->updatedAt, at(4.0));
    EXPECT_FALSE(shortcut->hasProtectedInput);
}

// The four steps are the command, "hunter2" with its Return, "pass" cut off by the returning echo,
// and "x", which finish closes.
TEST(TerminalShortcutRecorderTest, KeepsEchoOffInputApartInMemoryOnly)
{
    TerminalShortcutRecorder recorder(start);
    recorder.record("sudo true\r", true, at(0.5));
    recorder.record("hunter2", false, at(1.0));
    recorder.record("", true, at(1.1));  // an empty chunk does not close the group
    recorder.record("\r", false, at(1.5));
    recorder.record("pass", false, at(2.0));
    recorder.record("x", true, at(2.5));  // echo came back before Return: the group ends here
    const std::optional<TerminalShortcut> shortcut = finish(recorder, 3.0);
    ASSERT_TRUE(shortcut);
    ASSERT_EQ(shortcut->eventCount(), 4);
    const TerminalShortcutEvent &password = shortcut->events.at(1);
    EXPECT_TRUE(password.requiresEchoOff);
    EXPECT_TRUE(password.bytes.isEmpty());
    EXPECT_EQ(password.transientProtectedBytes, "hunter2\r");
    // The recorder sets no reference; the account is given when the store saves the shortcut.
    EXPECT_FALSE(password.protectedBytesReference);
    EXPECT_EQ(shortcut->events.at(2).transientProtectedBytes, "pass");
    EXPECT_EQ(shortcut->events.at(3).bytes, "x");
    EXPECT_EQ(shortcut->events.at(3).delayMilliseconds, 0);  // from the flush at 2.5 s
    EXPECT_TRUE(shortcut->hasProtectedInput);
}

TEST(TerminalShortcutRecorderTest, ProtectsLinesFoundHiddenLater)
{
    TerminalShortcutRecorder recorder(start);
    recorder.record("ssh host\r", true, at(0.1));
    recorder.record("s3cret\r", true, at(0.2));
    // Just the second of the two steps is affected. Its bytes move to the protected field, so no
    // plain copy stays behind in the step.
    recorder.protectEvents(1, 2);
    const std::optional<TerminalShortcut> shortcut = finish(recorder, 1.0);
    ASSERT_TRUE(shortcut);
    EXPECT_FALSE(shortcut->events.at(0).requiresEchoOff);
    EXPECT_TRUE(shortcut->events.at(1).requiresEchoOff);
    EXPECT_EQ(shortcut->events.at(1).transientProtectedBytes, "s3cret\r");
    EXPECT_TRUE(shortcut->events.at(1).bytes.isEmpty());
    EXPECT_TRUE(shortcut->hasProtectedInput);
}

TEST(TerminalShortcutRecorderTest, ClampsPausesAndDurations)
{
    TerminalShortcutRecorder recorder(start);
    // A pause of 360 s would be 360000 ms and is cut to the limit of 300000.
    recorder.record("a\r", true, at(360));
    recorder.record("b\r", true, at(100));  // the clock went back
    std::optional<TerminalShortcut> shortcut = finish(recorder, 400);
    ASSERT_TRUE(shortcut);
    EXPECT_EQ(shortcut->events.at(0).delayMilliseconds, 300000);
    EXPECT_EQ(shortcut->events.at(1).delayMilliseconds, 0);

    TerminalShortcutRecorder backwards(start);
    backwards.record("x", true, at(1));
    // Finishing before the start would give a negative duration, which becomes 0. A title of
    // blanks is replaced by the default one.
    shortcut = finish(backwards, -5, QStringLiteral("   "));
    ASSERT_TRUE(shortcut);
    EXPECT_EQ(shortcut->durationMilliseconds, 0);
    EXPECT_EQ(shortcut->title, L10n::string(QStringLiteral("shortcut.default_title")));
    ASSERT_EQ(shortcut->eventCount(), 1);
    EXPECT_EQ(shortcut->events.at(0).bytes, "x");  // the unfinished group became the last step
}

TEST(TerminalShortcutRecorderTest, NothingTypedGivesNothing)
{
    TerminalShortcutRecorder recorder(start);
    // An empty chunk opens no group, so finish has no step to return and gives no shortcut.
    recorder.record("", true, at(1));
    EXPECT_FALSE(finish(recorder, 2));
}

TEST(TerminalShortcutRecorderTest, StopsAtItsStepAndByteLimits)
{
    TerminalShortcutRecorder steps(start);
    for (int i = 0; i < TerminalShortcutRecorder::maxEvents + 10; ++i)
        steps.record("\r", true, at(1));
    // Every Return closes a step of its own, so the ten steps beyond the limit are dropped.
    EXPECT_EQ(steps.eventCount(), TerminalShortcutRecorder::maxEvents);

    TerminalShortcutRecorder bytes(start);
    bytes.record(QByteArray(65530, 'a'), true, at(1));
    bytes.record("bcdefghij\r", true, at(2));  // only "bcdefg" fits; the CR is dropped too
    bytes.record("later\r", true, at(3));
    // 65530 bytes leave room for 6 of the next 10, which cuts off the Return. The group therefore
    // stays open and is not counted until finish closes it.
    EXPECT_EQ(bytes.eventCount(), 0);
    const std::optional<TerminalShortcut> shortcut = finish(bytes, 4);
    ASSERT_TRUE(shortcut);
    ASSERT_EQ(shortcut->eventCount(), 1);
    EXPECT_EQ(shortcut->events.at(0).bytes.size(), 65536);
    EXPECT_TRUE(shortcut->events.at(0).bytes.endsWith("bcdefg"));
}

}  // namespace
