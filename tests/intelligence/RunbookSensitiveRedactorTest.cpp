#include "text/RunbookSensitiveRedactor.h"

#include "IntelligenceTestPrinters.h"

#include <gtest/gtest.h>

namespace {

// Token-shaped values are assembled from parts so that the source holds no complete token.
QString repeated(char c, int count) { return QString(count, QLatin1Char(c)); }

struct RedactCase {
    const char *name;
    QString input;
    QString expected;
};

void PrintTo(const RedactCase &row, std::ostream *out) { *out << row.name; }

class Redaction : public ::testing::TestWithParam<RedactCase>
{
};

TEST_P(Redaction, MasksExactlyTheSecret)
{
    const RedactCase &row = GetParam();
    EXPECT_EQ(RunbookSensitiveRedactor::redact(row.input), row.expected);
    EXPECT_EQ(RunbookSensitiveRedactor::containsSensitiveData(row.input), row.input != row.expected);
    // Masked text is a fixed point, so a masked copy never reports secrets again.
    EXPECT_EQ(RunbookSensitiveRedactor::redact(row.expected), row.expected);
    EXPECT_FALSE(RunbookSensitiveRedactor::containsSensitiveData(row.expected));
}

const QString pemBody = QStringLiteral("MIIEowIBAAKCAQEA\nq83hd7s==\n");

INSTANTIATE_TEST_SUITE_P(
    Rules, Redaction,
    ::testing::Values(
        RedactCase{"Empty", QString(), QString()},
        RedactCase{"PlainText", QStringLiteral("make test && ls -la"), QStringLiteral("make test && ls -la")},
        RedactCase{"PrivateKeyBlockOnly",
                   QStringLiteral("before\n-----BEGIN RSA PRIVATE KEY-----\n") + pemBody
                       + QStringLiteral("-----END RSA PRIVATE KEY-----\nafter"),
                   QStringLiteral("before\n[REDACTED]\nafter")},
        RedactCase{"TwoKeyBlocks",
                   QStringLiteral("-----BEGIN PRIVATE KEY-----\nA\n-----END PRIVATE KEY-----\n"
                                  "-----BEGIN OPENSSH PRIVATE KEY-----\nB\n-----END OPENSSH PRIVATE KEY-----"),
                   QStringLiteral("[REDACTED]\n[REDACTED]")},
        // A key cut off before its closing line loses its material, not the lines after it.
        RedactCase{"KeyBlockWithoutEnd", QStringLiteral("-----BEGIN EC PRIVATE KEY-----\nabc+/9=\nMHcCAQ\n$ ls\nout"),
                   QStringLiteral("[REDACTED]\n$ ls\nout")},
        RedactCase{"EncryptedKeyWithoutEnd",
                   QStringLiteral("x\n-----BEGIN RSA PRIVATE KEY-----\nProc-Type: 4,ENCRYPTED\nDEK-Info: AES-128-CBC,AB12\n\nMIIE"),
                   QStringLiteral("x\n[REDACTED]")},
        // A key whose start was cut off (a tail) loses the material above its closing line.
        RedactCase{"KeyBlockWithoutBegin",
                   QStringLiteral("$ tail -3 id\nQyNTUxOQ\nAAAEC==\n-----END OPENSSH PRIVATE KEY-----\nafter"),
                   QStringLiteral("$ tail -3 id\n[REDACTED]\nafter")},
        RedactCase{"TwoOpeningsOneClosing",
                   QStringLiteral("-----BEGIN PRIVATE KEY-----\nA\n-----BEGIN PRIVATE KEY-----\nB\n-----END PRIVATE KEY-----\nC"),
                   QStringLiteral("[REDACTED]\nC")},
        RedactCase{"BearerKeepsHeaderAsWritten", QStringLiteral("curl -H 'authorization: bearer abc.DEF/x=' host"),
                   QStringLiteral("curl -H 'authorization: bearer [REDACTED]' host")},
        RedactCase{"BearerStopsAtSpace", QStringLiteral("Authorization: Bearer abc def"),
                   QStringLiteral("Authorization: Bearer [REDACTED] def")},
        RedactCase{"KeyValueQuotesGoWithValue", QStringLiteral("API-KEY = \"s3cr3t\" next"),
                   QStringLiteral("API-KEY = [REDACTED] next")},
        RedactCase{"KeyValueColon", QStringLiteral("password:hunter2"), QStringLiteral("password:[REDACTED]")},
        RedactCase{"KeyWordGluedToWordIsKept", QStringLiteral("MYPASSWORD=hunter2"), QStringLiteral("MYPASSWORD=hunter2")},
        RedactCase{"NamedPasswordAssignment", QStringLiteral("export DB_PASSWORD='hunter2' && run"),
                   QStringLiteral("export DB_PASSWORD=[REDACTED] && run")},
        RedactCase{"NamedTokenAssignment", QStringLiteral("GITHUB_TOKEN=abc123 make release"),
                   QStringLiteral("GITHUB_TOKEN=[REDACTED] make release")},
        RedactCase{"SecretWordInTheMiddle", QStringLiteral("aws_secret_access_key = wJalrXUtnFEMI/K7MDENG+bPxRfiCY"),
                   QStringLiteral("aws_secret_access_key = [REDACTED]")},
        RedactCase{"ApiThenKey", QStringLiteral("STRIPE_API_KEY: \"abc\""), QStringLiteral("STRIPE_API_KEY: [REDACTED]")},
        // A secret after another NAME=value in one comma list.
        RedactCase{"SecondOfACommaList", QStringLiteral("helm upgrade --set image_tag=v1.2,db_password=hunter2 app"),
                   QStringLiteral("helm upgrade --set image_tag=v1.2,db_password=[REDACTED] app")},
        RedactCase{"SecondOfAnEnvironmentList", QStringLiteral("docker run -e APP_ENV=prod,DB_PASSWORD=x img"),
                   QStringLiteral("docker run -e APP_ENV=prod,DB_PASSWORD=[REDACTED] img")},
        RedactCase{"ValueThatLooksLikeAnAssignment", QStringLiteral("X_Y=GH_TOKEN=abc"),
                   QStringLiteral("X_Y=GH_TOKEN=[REDACTED]")},
        RedactCase{"OtherNamesAreKept", QStringLiteral("max_tokens: 100 TOKENS_USED=5 build_dir=/tmp"),
                   QStringLiteral("max_tokens: 100 TOKENS_USED=5 build_dir=/tmp")},
        RedactCase{"BasicAuthorization", QStringLiteral("Authorization: Basic YW5hOnMzY3JldA== next"),
                   QStringLiteral("Authorization: Basic [REDACTED] next")},
        RedactCase{"NetrcLine", QStringLiteral("machine api.example.com login ana password s3cr3t!"),
                   QStringLiteral("machine api.example.com login ana password [REDACTED]")},
        RedactCase{"NetrcAcrossLines", QStringLiteral("machine h\n  login ana\n  password pa55\n"),
                   QStringLiteral("machine h\n  login ana\n  password [REDACTED]\n")},
        RedactCase{"OptionWithBlank", QStringLiteral("login --token abc123 --verbose"),
                   QStringLiteral("login --token [REDACTED] --verbose")},
        RedactCase{"OptionAtStart", QStringLiteral("--password 'pa ss'"), QStringLiteral("--password [REDACTED] ss'")},
        RedactCase{"OptionWithEqualsMaskedOnce", QStringLiteral("tool --api-key=abc"),
                   QStringLiteral("tool --api-key=[REDACTED]")},
        RedactCase{"OptionGluedIsKept", QStringLiteral("x--secret value"), QStringLiteral("x--secret value")},
        RedactCase{"UrlPassword", QStringLiteral("git clone https://ana:pa55@example.com/repo"),
                   QStringLiteral("git clone https://ana:[REDACTED]@example.com/repo")},
        RedactCase{"UrlWithoutPassword", QStringLiteral("ssh://ana@example.com"), QStringLiteral("ssh://ana@example.com")},
        RedactCase{"UrlPasswordAfterADottedWord", QStringLiteral("see a.b.git+ssh://ana:pa55@host"),
                   QStringLiteral("see a.b.git+ssh://ana:[REDACTED]@host")},
        RedactCase{"CloudKeyExactLength", QStringLiteral("id AKIA") + repeated('B', 16) + QStringLiteral(" end"),
                   QStringLiteral("id [REDACTED] end")},
        RedactCase{"CloudKeyTooShort", QStringLiteral("AKIA") + repeated('B', 15), QStringLiteral("AKIA") + repeated('B', 15)},
        RedactCase{"CloudKeyTooLong", QStringLiteral("ASIA") + repeated('B', 17), QStringLiteral("ASIA") + repeated('B', 17)},
        RedactCase{"TemporaryCloudKey", QStringLiteral("ASIA") + repeated('7', 16), QStringLiteral("[REDACTED]")},
        RedactCase{"ClassicHubToken", QStringLiteral("ghp_") + repeated('a', 20), QStringLiteral("[REDACTED]")},
        RedactCase{"ClassicHubTokenTooShort", QStringLiteral("gho_") + repeated('a', 19),
                   QStringLiteral("gho_") + repeated('a', 19)},
        RedactCase{"FineGrainedHubToken", QStringLiteral("github_pat_") + repeated('Z', 22), QStringLiteral("[REDACTED]")},
        RedactCase{"ModelProviderKey", QStringLiteral("sk-") + repeated('x', 24), QStringLiteral("[REDACTED]")},
        RedactCase{"PaymentKey", QStringLiteral("rk_live_") + repeated('9', 16), QStringLiteral("[REDACTED]")},
        RedactCase{"PaymentKeyTooShort", QStringLiteral("sk_test_") + repeated('9', 15),
                   QStringLiteral("sk_test_") + repeated('9', 15)},
        RedactCase{"MapsKey", QStringLiteral("AIza") + repeated('-', 34) + QLatin1Char('k'), QStringLiteral("[REDACTED]")},
        RedactCase{"PackageToken", QStringLiteral("npm_") + repeated('q', 36), QStringLiteral("[REDACTED]")},
        RedactCase{"ChatTokenAnyCase", QStringLiteral("XOXB-") + repeated('1', 20), QStringLiteral("[REDACTED]")},
        RedactCase{"WebTokenThreeSegments",
                   QStringLiteral("eyJ") + repeated('h', 10) + QLatin1Char('.') + repeated('p', 10) + QLatin1Char('.')
                       + repeated('s', 10),
                   QStringLiteral("[REDACTED]")},
        RedactCase{"WebTokenAfterFalseStarts",
                   QStringLiteral("x-eyJ-eyJ-eyJ") + repeated('h', 10) + QLatin1Char('.') + repeated('p', 10)
                       + QLatin1Char('.') + repeated('s', 10),
                   QStringLiteral("x-[REDACTED]")},
        RedactCase{"WebTokenShortSegment",
                   QStringLiteral("eyJ") + repeated('h', 9) + QLatin1Char('.') + repeated('p', 10) + QLatin1Char('.')
                       + repeated('s', 10),
                   QStringLiteral("eyJ") + repeated('h', 9) + QLatin1Char('.') + repeated('p', 10) + QLatin1Char('.')
                       + repeated('s', 10)}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Redaction, LongOutputIsMaskedWithoutGivingUp)
{
    QString text;
    for (int line = 0; line < 4000; ++line)
        text += QStringLiteral("line %1 token=abc%1 ordinary words\n").arg(line);
    const QString masked = RunbookSensitiveRedactor::redact(text);
    EXPECT_FALSE(masked.contains(QStringLiteral("token=abc")));
    EXPECT_EQ(masked.count(QStringLiteral("token=[REDACTED]")), 4000);
}

// Past the engine's backtracking limit a search fails rather than finding nothing; the text
// must then be masked whole instead of leaving the rest of it unexamined.
TEST(Redaction, MasksEverythingWhenTheEngineGivesUp)
{
    const QString text = QStringLiteral("token=abc\nAuthorization: Bearer") + repeated(' ', 12'000'000);
    EXPECT_EQ(RunbookSensitiveRedactor::redact(text), QStringLiteral("[REDACTED]"));
}

// Many opening lines and no closing one: each key is masked on its own, the text between
// stays, and the work grows with the text (the old pattern searched to the end from each one).
TEST(Redaction, ManyOpeningLinesWithoutClosingOnes)
{
    QString text;
    for (int i = 0; i < 20000; ++i)
        text += QStringLiteral("-----BEGIN RSA PRIVATE KEY-----\nMIIE%1\nnote %1\n").arg(i);
    const QString masked = RunbookSensitiveRedactor::redact(text);
    EXPECT_EQ(masked.count(QStringLiteral("[REDACTED]\nnote ")), 20000);
    EXPECT_FALSE(masked.contains(QStringLiteral("MIIE")));
}

}  // namespace
