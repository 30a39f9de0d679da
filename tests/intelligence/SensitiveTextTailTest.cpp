#include "text/RunbookSensitiveRedactor.h"
#include "text/SensitiveTextTail.h"

#include <gtest/gtest.h>

namespace {

struct TailCase {
    const char *name;
    QString text;
    qsizetype limit;
    QString tail;
};

void PrintTo(const TailCase &row, std::ostream *out) { *out << row.name; }

class SensitiveTails : public ::testing::TestWithParam<TailCase>
{
};

TEST_P(SensitiveTails, StartWhereNothingIsPartedFromItsName)
{
    const TailCase &row = GetParam();
    EXPECT_EQ(SensitiveTextTail::of(row.text, row.limit).toStdString(), row.tail.toStdString());
}

INSTANTIATE_TEST_SUITE_P(
    Cuts, SensitiveTails,
    ::testing::Values(
        TailCase{"ShortTextIsWhole", QStringLiteral("a\nb"), 10, QStringLiteral("a\nb")},
        TailCase{"FirstLineStartInTheEnd", QStringLiteral("first line\nsecond\nthird"), 10, QStringLiteral("third")},
        TailCase{"LineStartRightAtTheCut", QStringLiteral("abc\ndef"), 3, QStringLiteral("def")},
        // Cut inside a name, a separator or a value: the tail starts after the secret.
        TailCase{"CutInAName", QStringLiteral("DB_PASSWORD=pw1 DB_PASSWORD=pw2"), 18, QStringLiteral(" DB_PASSWORD=pw2")},
        TailCase{"CutInAValue", QStringLiteral("x token=abcdef y"), 6, QStringLiteral(" y")},
        TailCase{"CutInAnOption", QStringLiteral("mysql -u root -pSECRET1 db"), 8, QStringLiteral(" db")},
        // A secret written over lines is not parted at a line start either.
        TailCase{"CutInAnElementOverLines", QStringLiteral("<db>\n<password>\ntwo words\n</password>\nend"), 25,
                 QStringLiteral("\nend")},
        TailCase{"CutBeforeASecretStaysPut", QStringLiteral("aaaa token=x"), 8, QStringLiteral(" token=x")},
        // A character as the user sees it (e and a combining accent) is not parted.
        TailCase{"CharacterKeptWhole", QStringLiteral("abce\u0301fg"), 3, QStringLiteral("fg")}),
    [](const auto &info) { return std::string(info.param.name); });

// A secret longer than the text masked around a cut is followed to its end.
TEST(SensitiveTail, ALongSecretIsFollowedToItsEnd)
{
    const QString text = QStringLiteral("password=") + QString(5000, QLatin1Char('s')) + QStringLiteral(" after");
    EXPECT_EQ(SensitiveTextTail::of(text, 3000), QStringLiteral(" after"));
}

}  // namespace
