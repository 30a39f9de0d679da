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

// Every credential form, in a line longer than the end asked for, with the cut swept over it
// from before its first word to past its end: masked, the end shows no part of the secret,
// whatever the cut parted (a client's name from its password, a name from its value).
TEST(SensitiveTail, NoCutLeavesAPartOfACredential)
{
    const QStringList forms{
        "mysql -u root -pcutSECRET", "curl -s -u admin:cutSECRET https://h", "sshpass -p cutSECRET ssh h",
        "lftp -u user,cutSECRET sftp://h", "sqlcmd -S db -U sa -P cutSECRET", "az login -u me -p cutSECRET",
        "docker login -u ci -p cutSECRET r.example.com", "redis-cli -h c -a cutSECRET ping",
        "ssh h 'mysql -u root -pcutSECRET -e status'", "bash -c \"mysql -pcutSECRET\"", "DB_PASSWORD=cutSECRET",
        "Authorization: Bearer cutSECRET", "git clone https://ana:cutSECRET@h/r.git",
        "machine h login ana password cutSECRET", "<password>cutSECRET</password>", R"({"password":"cutSECRET"})",
        R"(request={\"token\":\"cutSECRET\"})",
    };
    for (const QString &form : forms) {
        const QString before(300, QLatin1Char('y'));
        const QString text = before + QLatin1Char(' ') + form + QLatin1Char(' ') + QString(200, QLatin1Char('z'));
        // The end asked for starts from the last characters before the form to just past it.
        for (qsizetype start = before.size() - 2; start <= before.size() + form.size() + 2; ++start) {
            const QString tail = SensitiveTextTail::of(text, text.size() - start);
            ASSERT_TRUE(text.endsWith(tail));
            EXPECT_FALSE(RunbookSensitiveRedactor::redact(tail).contains(QLatin1String("SECRET")))
                << form.toStdString() << " cut at " << start - before.size() << ": " << tail.left(60).toStdString();
        }
    }
}

// A secret longer than the text masked around a cut is followed to its end.
TEST(SensitiveTail, ALongSecretIsFollowedToItsEnd)
{
    const QString text = QStringLiteral("password=") + QString(5000, QLatin1Char('s')) + QStringLiteral(" after");
    EXPECT_EQ(SensitiveTextTail::of(text, 3000), QStringLiteral(" after"));
}

}  // namespace
