/*
 * Runs a table of UTF-16 texts through the parser and compares each outcome with the expected
 * 64-bit value, or with no value where the text must be refused. A failing row prints its own
 * text.
 */
#include "platform/DecimalInteger.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(DecimalInteger, TakesASignAndDigitsOnlyWithin64Bits)
{
    const struct {
        const char16_t *text;
        // Empty means refused, which keeps a refusal apart from a parsed zero: "0" must give 0,
        // while "" must give nothing.
        std::optional<qint64> value;
    } cases[] = {
        {u"0", 0},
        {u"42", 42},
        {u"+7", 7},
        {u"-7", -7},
        {u"007", 7},
        {u"9223372036854775807", std::numeric_limits<qint64>::max()},
        {u"-9223372036854775808", std::numeric_limits<qint64>::min()},
        {u"9223372036854775808", std::nullopt},
        {u"", std::nullopt},
        {u"+", std::nullopt},
        {u"-", std::nullopt},
        {u"+-1", std::nullopt},
        {u" 1", std::nullopt},
        {u"1 ", std::nullopt},
        {u"0x10", std::nullopt},
        {u"1_000", std::nullopt},
        {u"1e3", std::nullopt},
        // Digits of other scripts are digits to Qt, but not to a port or a tab number.
        {u"\uFF11\uFF12", std::nullopt},
        {u"\u0661", std::nullopt},
    };
    for (const auto &row : cases)
        EXPECT_EQ(DecimalInteger::parse(QStringView(row.text)), row.value) << QString::fromUtf16(row.text).toStdString();
}

}  // namespace
