#include "platform/StrictUtf8.h"

#include <gtest/gtest.h>

namespace {

TEST(StrictUtf8, GivesTextOnlyForBytesThatAreValidThroughout)
{
    EXPECT_EQ(strictUtf8(QByteArrayView("")), QString());
    EXPECT_EQ(strictUtf8(QByteArrayView("caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x90\xa7")), QStringLiteral(u"café € 🐧"));
    EXPECT_EQ(strictUtf8(QByteArrayView("a\0b", 3)), QString(QStringLiteral(u"a")) + QChar(0) + QChar(u'b'));
    const char *invalid[] = {
        "\xff",              // never part of UTF-8
        "a\x80",             // a lone continuation byte
        "\xc0\xaf",          // an overlong slash
        "\xed\xa0\x80",      // a surrogate
        "\xf4\x90\x80\x80",  // above U+10FFFF
        "ok\xe2\x82",        // a character cut off at the end
    };
    for (const char *bytes : invalid)
        EXPECT_FALSE(strictUtf8(QByteArrayView(bytes))) << QByteArray(bytes).toHex().constData();
}

}  // namespace
