/*
 * Checks which characters LineBreaks takes for a line end, and that contains and split agree on
 * them.
 */
#include "platform/LineBreaks.h"

#include <gtest/gtest.h>

namespace {

TEST(LineBreaks, EveryUnicodeLineEndCountsAndNothingElse)
{
    for (const char16_t unit : {u'\n', u'\v', u'\f', u'\r', u'\u0085', u'\u2028', u'\u2029'}) {
        const QString text = QStringLiteral("a") + QChar(unit) + QStringLiteral("b");
        EXPECT_TRUE(LineBreaks::contains(text)) << int(unit);
        EXPECT_EQ(LineBreaks::split(text), QStringList({"a", "b"})) << int(unit);
    }
    for (const char16_t unit : {u'\t', u' ', u'\0', u'\u001e', u'\u00a0', u'\u200b'})
        EXPECT_FALSE(LineBreaks::contains(QStringLiteral("a") + QChar(unit) + QStringLiteral("b"))) << int(unit);

    // Carriage return and line feed count as two breaks, which leaves an empty piece between a and
    // b; the final line feed leaves another.
    EXPECT_EQ(LineBreaks::split(QStringLiteral("a\r\nb\n")), QStringList({"a", "", "b", ""}));
    EXPECT_EQ(LineBreaks::split(QStringLiteral("a\r\nb\n"), Qt::SkipEmptyParts), QStringList({"a", "b"}));
}

}  // namespace
