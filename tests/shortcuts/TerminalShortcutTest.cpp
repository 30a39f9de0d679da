/*
 * Checks the shortcut model by building values in memory, turning them into JSON and back, and
 * comparing the results. Single steps are read from raw JSON literals through readStep, while
 * tests of whole shortcuts start from sample() and alter their own copy. The fixed stepID and
 * shortcutID let the expected texts be spelled out by hand. The remaining tests pin what
 * normalized() drops or clamps, how line endings are folded, what counts as an equal event, and
 * how a protected step's vault account is named.
 */
#include "shortcuts/TerminalShortcut.h"
#include "shortcuts/TerminalShortcutProtectedInput.h"

#include "platform/L10n.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// Malformed JSON gives a null document and so an empty object here. A typing slip in a literal
// therefore shows up as a missing key, not as a parse error.
QJsonObject objectOf(const char *json) { return QJsonDocument::fromJson(json).object(); }

std::optional<TerminalShortcutEvent> readStep(const char *json, QString *error = nullptr)
{
    return TerminalShortcutEvent::fromJson(objectOf(json), error);
}

// Spelled in lower case on purpose: QUuid compares by value, so reading accepts either case, while
// the texts written out below are expected in upper case.
const QUuid stepID = QUuid::fromString(QStringLiteral("6f1c1b0e-1111-4a3b-9c2d-0123456789ab"));
const QUuid shortcutID = QUuid::fromString(QStringLiteral("0a0b0c0d-2222-4e5f-8a9b-abcdefabcdef"));

TEST(TerminalShortcutEventTest, WritesOrdinaryStepsAsTextAndProtectedStepsWithoutBytes)
{
    // The last argument is the transient protected bytes. A step that does not need echo off must
    // drop them, which the isEmpty() check below confirms.
    const TerminalShortcutEvent plain(stepID, 250, "ls\r", false, std::nullopt, "ignored");
    const QJsonObject written = plain.toJson();
    // The expected text is four characters, l, s, a backslash and r. The carriage return itself
    // must not appear in the JSON value.
    EXPECT_EQ(written.value("text").toString(), QStringLiteral("ls\\r"));
    EXPECT_EQ(written.value("bytes").toString(), QStringLiteral("ls\\r"));
    EXPECT_EQ(written.value("id").toString(), QStringLiteral("6F1C1B0E-1111-4A3B-9C2D-0123456789AB"));
    EXPECT_TRUE(plain.transientProtectedBytes.isEmpty());
    // JSON doubles the backslash.
    EXPECT_TRUE(QJsonDocument(written).toJson().contains(R"("ls\\r")"));

    // The mirror case: with echo off the ordinary bytes "dropped" are discarded by the
    // constructor, and "hunter2" stays in memory only. The JSON carries just the reference under
    // which the vault keeps the bytes.
    const TerminalShortcutEvent hidden(stepID, 10, "dropped", true, QStringLiteral("terminal-shortcut/a/b"), "hunter2\r");
    EXPECT_TRUE(hidden.bytes.isEmpty());
    const QJsonObject sealed = hidden.toJson();
    EXPECT_FALSE(sealed.contains("text"));
    EXPECT_EQ(sealed.value("bytes").toArray(), QJsonArray());
    EXPECT_EQ(sealed.value("protectedBytesReference").toString(), QStringLiteral("terminal-shortcut/a/b"));
    EXPECT_FALSE(QJsonDocument(sealed).toJson().contains("hunter2"));

    // The constructor raises a negative delay to zero. Reading from JSON does not, as the -5 check
    // in the next test shows.
    EXPECT_EQ(TerminalShortcutEvent(stepID, -5, "a", false, std::nullopt, {}).delayMilliseconds, 0);
}

struct ReadCase {
    const char *json;
    // Rows that expect a failed read still carry a payload value, but it is not compared.
    std::optional<QByteArray> bytes;  // nothing: the read fails
    bool payload;
};

TEST(TerminalShortcutEventTest, ReadsTextBeforeBytesAndRejectsWhatIsNotAStep)
{
    // Text wins over bytes, so the first row gives "ls" and not "pwd"; a null text falls through
    // to bytes. Bytes may be an array of numbers (108, 115, 13 is "ls" and a carriage return) or a
    // string with escapes. 300 fails because it does not fit in a byte, and 1.5 because a delay
    // must be a whole number. An echo-off step ignores its text, so "secret" leaves it without
    // bytes or payload.
    const ReadCase cases[] = {
        {R"({"id":"6f1c1b0e-1111-4a3b-9c2d-0123456789ab","delayMilliseconds":0,"text":"ls","bytes":"pwd"})", "ls", true},
        {R"({"id":"6F1C1B0E-1111-4A3B-9C2D-0123456789AB","delayMilliseconds":0,"text":null,"bytes":[108,115,13]})", "ls\r", true},
        {R"({"id":"6f1c1b0e-1111-4a3b-9c2d-0123456789ab","delayMilliseconds":0,"bytes":"ls\\r"})", "ls\r", true},
        {R"({"id":"6f1c1b0e-1111-4a3b-9c2d-0123456789ab","delayMilliseconds":-5})", "", false},
        {R"({"id":"6f1c1b0e-1111-4a3b-9c2d-0123456789ab","delayMilliseconds":0,"requiresEchoOff":true,"text":"secret"})", "", false},
        {R"({"id":"6f1c1b0e-1111-4a3b-9c2d-0123456789ab","delayMilliseconds":0,"bytes":[300]})", std::nullopt, false},
        {R"({"id":"6f1c1b0e-1111-4a3b-9c2d-0123456789ab","delayMilliseconds":0,"bytes":{}})", std::nullopt, false},
        {R"({"id":"6f1c1b0e-1111-4a3b-9c2d-0123456789ab","delayMilliseconds":0,"text":5})", std::nullopt, false},
        {R"({"id":"not-a-uuid","delayMilliseconds":0,"text":"a"})", std::nullopt, false},
        {R"({"id":"6f1c1b0e-1111-4a3b-9c2d-0123456789ab","text":"a"})", std::nullopt, false},
        {R"({"id":"6f1c1b0e-1111-4a3b-9c2d-0123456789ab","delayMilliseconds":1.5,"text":"a"})", std::nullopt, false},
        // A reference may only name a vault account of the shortcuts.
        {R"({"id":"6f1c1b0e-1111-4a3b-9c2d-0123456789ab","delayMilliseconds":0,"requiresEchoOff":true,"protectedBytesReference":"ai-provider/openAI/api-key"})", std::nullopt, false},
        {R"({"id":"6f1c1b0e-1111-4a3b-9c2d-0123456789ab","delayMilliseconds":0,"requiresEchoOff":true,"protectedBytesReference":" terminal-shortcut/x/y "})", "", true},
    };
    for (const ReadCase &row : cases) {
        QString error;
        const std::optional<TerminalShortcutEvent> event = readStep(row.json, &error);
        // Must be an ASSERT: if only one side had a value, the code below would dereference an
        // empty optional.
        ASSERT_EQ(event.has_value(), row.bytes.has_value()) << row.json << " " << error.toStdString();
        if (!event)
            EXPECT_FALSE(error.isEmpty());
        else {
            EXPECT_EQ(event->bytes, *row.bytes) << row.json;
            EXPECT_EQ(event->hasPayload(), row.payload) << row.json;
        }
    }
    // Reading keeps the negative delay as it was stored. normalized() is the step that brings it
    // into range.
    EXPECT_EQ(readStep(R"({"id":"6f1c1b0e-1111-4a3b-9c2d-0123456789ab","delayMilliseconds":-5})")->delayMilliseconds, -5);
    // Index 12 is the last row, whose reference has a blank at each end that reading trims. A row
    // inserted before it shifts this index.
    EXPECT_EQ(readStep(cases[12].json)->protectedBytesReference, QStringLiteral("terminal-shortcut/x/y"));
}

// The second step gets a new random id on each call, so a test keeps one result and compares
// against that rather than calling this twice.
TerminalShortcut sample()
{
    TerminalShortcut shortcut;
    shortcut.id = shortcutID;
    shortcut.title = QStringLiteral("Deploy");
    // A whole second in UTC, so the round-trip test can spell out the exact text. The update time
    // lies 90 seconds later, at 09:31:30, so swapped timestamps would not compare equal.
    shortcut.createdAt = QDateTime::fromString(QStringLiteral("2026-03-01T09:30:00Z"), Qt::ISODate);
    shortcut.updatedAt = shortcut.createdAt.addSecs(90);
    shortcut.durationMilliseconds = 4200;
    shortcut.events = {TerminalShortcutEvent(stepID, 1500, "sudo -k; sudo true\r", false, std::nullopt, {}),
                       TerminalShortcutEvent(QUuid::createUuid(), 800, {}, true,
                                             TerminalShortcut::defaultAccount(shortcutID, stepID), {})};
    shortcut.hasProtectedInput = true;
    TerminalExecutionContext context;
    context.targetFingerprint = TerminalExecutionContext::localSystemFingerprint;
    context.user = QStringLiteral("alice");
    context.workingDirectory = QStringLiteral("/srv/app");
    context.capturedAt = shortcut.createdAt;
    shortcut.executionContext = context;
    return shortcut;
}

TEST(TerminalShortcutTest, JsonRoundTripKeepsEveryField)
{
    const TerminalShortcut shortcut = sample();
    const QJsonObject json = shortcut.toJson();
    EXPECT_EQ(json.value("createdAt").toString(), QStringLiteral("2026-03-01T09:30:00Z"));
    const std::optional<TerminalShortcut> back = TerminalShortcut::fromJson(json);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, shortcut);

    TerminalShortcut withoutContext = shortcut;
    // Without a context the key is left out altogether rather than written as null.
    withoutContext.executionContext.reset();
    EXPECT_FALSE(withoutContext.toJson().contains("executionContext"));
    // Compares an optional with a plain value, so a failed read counts as unequal and needs no
    // separate check.
    EXPECT_EQ(TerminalShortcut::fromJson(withoutContext.toJson()), withoutContext);

    // Every key but the context is required, and one bad step fails the shortcut.
    for (const char *key : {"id", "title", "createdAt", "updatedAt", "durationMilliseconds", "events", "hasProtectedInput"}) {
        // Starts from the full JSON for each key, so exactly one key is missing at a time.
        QJsonObject missing = json;
        missing.remove(QLatin1String(key));
        EXPECT_FALSE(TerminalShortcut::fromJson(missing)) << key;
    }
    QJsonObject badStep = json;
    QJsonArray steps = json.value("events").toArray();
    // The sample has two steps, so this is the third. The error counts from one and must begin
    // with "step 3".
    steps.append(QJsonObject{{"id", "x"}});
    badStep.insert("events", steps);
    QString error;
    EXPECT_FALSE(TerminalShortcut::fromJson(badStep, &error));
    EXPECT_TRUE(error.startsWith("step 3")) << error.toStdString();
}

TEST(TerminalShortcutTest, NormalizedCleansTitleDurationStepsAndDelays)
{
    TerminalShortcut shortcut = sample();
    shortcut.title = QStringLiteral(" \n\t ");
    shortcut.durationMilliseconds = -3;
    // Five steps go in and three come out once the negative one is appended. The step with no
    // bytes and the one with an empty reference have no payload and are dropped, while the blank
    // reference " " still counts as one.
    shortcut.events = {
        TerminalShortcutEvent(stepID, 0, "", false, std::nullopt, {}),
        TerminalShortcutEvent(QUuid::createUuid(), 0, {}, true, QString(), {}),
        TerminalShortcutEvent(QUuid::createUuid(), 0, {}, true, QStringLiteral(" "), {}),
        TerminalShortcutEvent(QUuid::createUuid(), 900000, "a", false, std::nullopt, {}),
    };
    // Assigned to the field directly, so normalized() meets the raw value whatever the constructor
    // makes of it.
    shortcut.events[3].delayMilliseconds = 900000;
    TerminalShortcutEvent negative(QUuid::createUuid(), 0, "b", false, std::nullopt, {});
    // Only a direct assignment can produce -5 here, since the constructor would already have
    // raised it to zero.
    negative.delayMilliseconds = -5;
    shortcut.events.append(negative);
    // Deliberately at odds with the steps: normalized() must work the flag out from the echo-off
    // step that survives, not copy it.
    shortcut.hasProtectedInput = false;

    const TerminalShortcut cleaned = shortcut.normalized();
    EXPECT_EQ(cleaned.title, L10n::string(QStringLiteral("shortcut.default_title")));
    EXPECT_EQ(cleaned.durationMilliseconds, 0);
    // Stops the test here on a wrong count, because at(2) below needs three steps.
    ASSERT_EQ(cleaned.eventCount(), 3);
    EXPECT_TRUE(cleaned.events.at(0).requiresEchoOff);  // the reference " " is a payload
    EXPECT_TRUE(cleaned.hasProtectedInput);
    EXPECT_EQ(cleaned.events.at(1).delayMilliseconds, TerminalShortcut::maxDelayMilliseconds);
    EXPECT_EQ(cleaned.events.at(2).delayMilliseconds, 0);
    // Cleaning is not an edit, so the identity and the update time must come through untouched.
    EXPECT_EQ(cleaned.id, shortcut.id);
    EXPECT_EQ(cleaned.updatedAt, shortcut.updatedAt);

    shortcut.events = {TerminalShortcutEvent(stepID, 0, "", false, std::nullopt, {})};
    EXPECT_FALSE(shortcut.normalized().hasEvents());
    EXPECT_FALSE(shortcut.normalized().hasProtectedInput);
}

TEST(TerminalShortcutTest, TitlesAreCutAtEightyUserPerceivedCharacters)
{
    TerminalShortcut shortcut = sample();
    // Blanks must go before the cut. Cutting first would spend two of the 80 places on the leading
    // spaces and leave only 78 letters.
    shortcut.title = QStringLiteral("  ") + QString(81, QLatin1Char('x')) + QStringLiteral("\n");
    EXPECT_EQ(shortcut.normalized().title, QString(80, QLatin1Char('x')));
    // A family emoji of seven code points counts once.
    const QString family = QStringLiteral("👩‍👩‍👧‍👦");
    // 79 letters and the emoji make 80 characters, so only the z goes. The emoji takes 11 UTF-16
    // units, and a cut by QString length would keep just the first of them, half a surrogate pair.
    shortcut.title = QString(79, QLatin1Char('y')) + family + QStringLiteral("z");
    EXPECT_EQ(shortcut.normalized().title, QString(79, QLatin1Char('y')) + family);
}

TEST(TerminalShortcutTest, LineEndingsBecomeOneCarriageReturn)
{
    // A pair of carriage return and line feed becomes one carriage return, and a lone one of
    // either kind becomes one too. So "\r\r\n" gives two: the first stands alone and the other two
    // bytes form a pair.
    const std::pair<QByteArray, QByteArray> cases[] = {
        {"a\r\nb", "a\rb"}, {"\n\n", "\r\r"}, {"\r\r\n", "\r\r"}, {"", ""}, {"x\ry", "x\ry"},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(normalizeShortcutLineEndings(in), out) << in.toHex().constData();
}

TEST(TerminalShortcutTest, EventEqualityIncludesTransientBytes)
{
    const TerminalShortcutEvent a(stepID, 0, {}, true, std::nullopt, "one");
    const TerminalShortcutEvent b(stepID, 0, {}, true, std::nullopt, "two");
    // The two differ only in bytes that are never written to JSON, so equality in memory is
    // stricter than equality of the saved form.
    EXPECT_NE(a, b);
    EXPECT_EQ(a, TerminalShortcutEvent(stepID, 0, {}, true, std::nullopt, "one"));
}

TEST(TerminalShortcutProtectedInputTest, DefaultAccountIsThisShortcutsUpperCaseNamespace)
{
    // Shortcut id and step id are both QUuid, so swapping them would still compile. The account
    // text checked below shows which comes first.
    TerminalShortcutProtectedInput input{shortcutID, "Deploy", stepID, 2, TerminalShortcut::defaultAccount(shortcutID, stepID)};
    EXPECT_EQ(input.account, QStringLiteral("terminal-shortcut/0A0B0C0D-2222-4E5F-8A9B-ABCDEFABCDEF/"
                                            "6F1C1B0E-1111-4A3B-9C2D-0123456789AB"));
    EXPECT_TRUE(input.usesDefaultAccount());
    // The id joins shortcut, step and account with colons, so the same step under another account
    // gets a different id.
    EXPECT_EQ(input.id(), QStringLiteral("0A0B0C0D-2222-4E5F-8A9B-ABCDEFABCDEF:6F1C1B0E-1111-4A3B-9C2D-0123456789AB:")
                              + input.account);
    // The comparison is case-sensitive: the same two ids in lower case no longer count as the
    // default account.
    input.account = input.account.toLower();
    EXPECT_FALSE(input.usesDefaultAccount());
    // Right form and right step, but another shortcut's namespace, so this is not the default
    // either.
    input.account = TerminalShortcut::defaultAccount(QUuid::createUuid(), stepID);
    EXPECT_FALSE(input.usesDefaultAccount());
}

}  // namespace
