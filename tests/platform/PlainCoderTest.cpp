/*
 * Checks the text form of UUIDs and the conversion between dates and seconds since the start of
 * 2001, in both directions and with input that must give no value.
 */
#include "platform/PlainCoder.h"

#include <gtest/gtest.h>

namespace {

TEST(PlainCoder, WritesUpperCaseUuidsAndReadsOnlyTheHyphenatedForm)
{
    const QUuid uuid = QUuid::fromString(QStringLiteral("{0f8fad5b-d9cb-469f-a165-70867728950e}"));
    EXPECT_EQ(PlainCoder::uuidText(uuid), "0F8FAD5B-D9CB-469F-A165-70867728950E");
    EXPECT_EQ(PlainCoder::uuidFromText("0f8fad5b-d9cb-469f-a165-70867728950e"), uuid);
    EXPECT_EQ(PlainCoder::uuidFromText("0F8FAD5B-D9CB-469F-A165-70867728950E"), uuid);
    // QUuid::fromString takes the form in braces, as above, but uuidFromText must refuse it, along
    // with missing hyphens, a leading space, a last digit that is not hexadecimal and an empty
    // text.
    for (const char *text : {"{0f8fad5b-d9cb-469f-a165-70867728950e}", "0f8fad5bd9cb469fa16570867728950e",
                             " 0f8fad5b-d9cb-469f-a165-70867728950e", "0f8fad5b-d9cb-469f-a165-70867728950g", ""})
        EXPECT_FALSE(PlainCoder::uuidFromText(text)) << text;
}

TEST(PlainCoder, CountsSecondsFromTheStartOf2001)
{
    const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    EXPECT_DOUBLE_EQ(PlainCoder::referenceSeconds(reference), 0);
    // 2024-01-01T00:00:00Z is 1704067200 Unix seconds; 2001 starts at 978307200.
    const QDateTime newYear = QDateTime::fromSecsSinceEpoch(1704067200, Qt::UTC);
    EXPECT_DOUBLE_EQ(PlainCoder::referenceSeconds(newYear), 1704067200.0 - 978307200.0);
    // 1704067200 - 978307200 is 725760000, and the .25 must survive as 250 ms.
    EXPECT_EQ(PlainCoder::dateFromReferenceSeconds(725760000.25), newYear.addMSecs(250));
    EXPECT_EQ(PlainCoder::dateFromReferenceSeconds(-86400), reference.addDays(-1));
    // Neither of these can be expressed as a date, so the result is empty rather than some
    // arbitrary day.
    EXPECT_FALSE(PlainCoder::dateFromReferenceSeconds(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE(PlainCoder::dateFromReferenceSeconds(1e300));
}

}  // namespace
