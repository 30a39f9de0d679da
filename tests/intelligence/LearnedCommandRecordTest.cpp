/*
 * Checks the record of a learned command: how its ID is derived, when it may be recommended, how
 * its subtitle reads and which JSON it writes and accepts. Records come from the shared fixtures,
 * and the tests alter a few fields of them. The JSON tests start from one record with both
 * optional dates set, send it through toJson and fromJson, and then break one value at a time, so
 * that a rejection points at that value.
 */
#include "intelligence/LearnedCommandRecord.h"

#include "IntelligenceTestPrinters.h"
#include "LearnedCommandFixtures.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QRegularExpression>

namespace {

using namespace LearnedCommandFixtures;

TEST(LearnedCommandRecordID, IsTheDigestOfCommandAndScope)
{
    // Fixed vector: files written by earlier runs must keep matching their records.
    EXPECT_EQ(LearnedCommandRecord::makeID(QStringLiteral("make test"), context()),
              QStringLiteral("e04bbae2215ecccd39c68243a1ea39156a694f6c8c5f1c7c209827e953486626"));
    // No second fixed digest is pinned here, only the form (64 lowercase hex digits) and the fact
    // that another context argument gives another ID for the same command.
    const QString elsewhere = LearnedCommandRecord::makeID(QStringLiteral("make test"), context(QStringLiteral("/srv/web")));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(elsewhere).hasMatch());
    EXPECT_NE(elsewhere, LearnedCommandRecord::makeID(QStringLiteral("make test"), context()));

    // Host, confidence and capture time are not part of the place.
    TerminalExecutionContext samePlace = context();
    // All three fields change at once, so the IDs can be equal only if none of them enters the
    // digest.
    samePlace.host = QStringLiteral("other");
    samePlace.confidence = TerminalExecutionContextConfidence::inferred;
    samePlace.capturedAt = noon.addDays(3);
    EXPECT_EQ(LearnedCommandRecord::makeID(QStringLiteral("make test"), samePlace),
              LearnedCommandRecord::makeID(QStringLiteral("make test"), context()));
}

TEST(LearnedCommandRecord, RecommendableNeedsThreeRunsTwoSuccessesAndNoDismissal)
{
    struct Case {
        qint64 successes, failures;
        bool pinned, dismissed, recommendable;
    };
    // The rows sit on the edges. 1 success in 5 runs fails for want of successes, 2 + 0 for want
    // of runs, and 2 + 1 is the smallest mix that passes. Three clean successes pass too, so a
    // failure is not required. Dismissal turns the passing 2 + 1 into a refusal.
    const Case cases[] = {{1, 4, false, false, false}, {2, 1, false, false, true}, {2, 1, true, false, true},
                          {2, 1, false, true, false},  {2, 0, false, false, false}, {3, 0, false, false, true}};
    for (const Case &row : cases) {
        LearnedCommandRecord subject = record(QStringLiteral("make"), row.successes, row.failures);
        subject.isPinned = row.pinned;
        subject.isDismissed = row.dismissed;
        EXPECT_EQ(subject.isRecommendable(), row.recommendable)
            << row.successes << "/" << row.failures << " pinned " << row.pinned << " dismissed " << row.dismissed;
    }
    // 1 success out of 1 + 3 runs is 0.25.
    EXPECT_DOUBLE_EQ(record(QStringLiteral("make"), 1, 3).successRate(), 0.25);
    // With no runs the rate is defined as 0, as dividing 0.0 by 0.0 would give NaN, which equals
    // nothing.
    EXPECT_DOUBLE_EQ(record(QStringLiteral("make"), 0, 0).successRate(), 0.0);
}

TEST(LearnedCommandRecord, SubtitleJoinsCountCategoryAndPlace)
{
    LearnedCommandRecord subject = record(QStringLiteral("git status"), 3, 1);
    subject.category = LearnedCommandCategory::git;
    // The count covers failures as well: 3 + 1 gives "4 times". The place is taken from the
    // context itself, so this test does not depend on how a context is worded.
    EXPECT_EQ(subject.subtitle(), QStringLiteral("Learned 4 times \u00B7 Git \u00B7 ") + subject.context.summaryText());
}

// Both optional dates are set because toJson leaves out an unset one; the full key list below and
// the base for the rejected records need them present.
LearnedCommandRecord fullRecord()
{
    LearnedCommandRecord subject = record(QStringLiteral("make test"), 3, 1);
    subject.category = LearnedCommandCategory::build;
    subject.lastFailureAt = noon.addSecs(-30);
    subject.lastExecutedAt = noon.addSecs(-10);
    subject.isPinned = true;
    return subject;
}

TEST(LearnedCommandRecordJson, RoundTripsWithWholeSecondDatesAndSortedKeys)
{
    LearnedCommandRecord subject = fullRecord();
    // 750 ms would round up to 12:00:01, so the expected 12:00:00 shows that the fraction is cut
    // off, not rounded.
    subject.lastSeenAt = noon.addMSecs(750);
    subject.context.capturedAt = noon.addMSecs(250);
    const QJsonObject json = subject.toJson();
    EXPECT_EQ(json.value(QStringLiteral("lastSeenAt")).toString(), QStringLiteral("2026-03-01T12:00:00Z"));
    EXPECT_EQ(json.value(QStringLiteral("context")).toObject().value(QStringLiteral("capturedAt")).toString(),
              QStringLiteral("2026-03-01T12:00:00Z"));
    // QJsonObject hands out its keys sorted, so this pins the complete set: a field that is added,
    // renamed or dropped in toJson fails here.
    EXPECT_EQ(json.keys(), (QStringList{"category", "command", "context", "failureCount", "firstSeenAt", "id", "isDismissed",
                                        "isPinned", "lastExecutedAt", "lastFailureAt", "lastSeenAt", "observationCount",
                                        "successCount"}));

    const auto read = LearnedCommandRecord::fromJson(json);
    ASSERT_TRUE(read.has_value());
    // The milliseconds are lost in the file, so the copy to compare with gets both times set back
    // to the whole second.
    LearnedCommandRecord expected = subject;
    expected.lastSeenAt = noon;
    expected.context.capturedAt = noon;
    EXPECT_EQ(*read, expected);

    subject.lastFailureAt.reset();
    subject.lastExecutedAt.reset();
    const QJsonObject withoutDates = subject.toJson();
    EXPECT_FALSE(withoutDates.contains(QStringLiteral("lastFailureAt")));
    EXPECT_FALSE(withoutDates.contains(QStringLiteral("lastExecutedAt")));
}

TEST(LearnedCommandRecordJson, RejectsRecordsThatBreakTheForm)
{
    const QJsonObject good = fullRecord().toJson();
    // Works on a copy of the good object, so changes never add up between rows. An undefined value
    // stands for "take the key out".
    const auto changed = [&good](const QString &key, const QJsonValue &value) {
        QJsonObject object = good;
        if (value.isUndefined())
            object.remove(key);
        else
            object.insert(key, value);
        return object;
    };
    // The context's date is one level down, out of reach of the helper above. toObject returns a
    // copy, so the edited context has to be inserted again.
    QJsonObject fractionalContext = good;
    QJsonObject contextObject = good.value(QStringLiteral("context")).toObject();
    contextObject.insert(QStringLiteral("capturedAt"), QStringLiteral("2026-03-01T12:00:00.500Z"));
    fractionalContext.insert(QStringLiteral("context"), contextObject);

    const std::pair<const char *, QJsonObject> rejected[] = {
        {"UnknownCategory", changed(QStringLiteral("category"), QStringLiteral("other"))},
        {"FractionalSeconds", changed(QStringLiteral("lastSeenAt"), QStringLiteral("2026-03-01T12:00:00.250Z"))},
        {"LocalTimeWithoutZone", changed(QStringLiteral("firstSeenAt"), QStringLiteral("2026-03-01T12:00:00"))},
        {"FractionalContextDate", fractionalContext},
        {"MissingPinned", changed(QStringLiteral("isPinned"), QJsonValue::Undefined)},
        {"CountAsText", changed(QStringLiteral("successCount"), QStringLiteral("3"))},
        {"ContextNotObject", changed(QStringLiteral("context"), QStringLiteral("local"))},
        {"BadOptionalDate", changed(QStringLiteral("lastExecutedAt"), QStringLiteral("yesterday"))},
    };
    for (const auto &[name, object] : rejected) {
        // Declared inside the loop so that a message left by an earlier row cannot satisfy the
        // check for this one.
        QString error;
        EXPECT_FALSE(LearnedCommandRecord::fromJson(object, &error).has_value()) << name;
        EXPECT_FALSE(error.isEmpty()) << name;
    }

    // An optional date may be null as well as absent, and both read as unset; text that is no date
    // is rejected, as the last row above shows.
    const auto nullDate = LearnedCommandRecord::fromJson(changed(QStringLiteral("lastFailureAt"), QJsonValue::Null));
    ASSERT_TRUE(nullDate.has_value());
    EXPECT_FALSE(nullDate->lastFailureAt.has_value());
    // Dates with an offset are accepted although toJson writes UTC: 13:00 at +01:00 is the same
    // instant as 12:00Z, and QDateTime compares instants.
    const auto offsetDate = LearnedCommandRecord::fromJson(changed(QStringLiteral("lastSeenAt"), QStringLiteral("2026-03-01T13:00:00+01:00")));
    ASSERT_TRUE(offsetDate.has_value());
    EXPECT_EQ(offsetDate->lastSeenAt, noon);
}

}  // namespace
