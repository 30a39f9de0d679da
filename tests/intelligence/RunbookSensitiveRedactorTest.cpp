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
        // A name that ends in a key word is a secret's too.
        RedactCase{"KeyWordGluedToAWord", QStringLiteral("MYPASSWORD=hunter2"), QStringLiteral("MYPASSWORD=[REDACTED]")},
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
        RedactCase{"OptionAtStart", QStringLiteral("--password 'pa ss'"), QStringLiteral("--password [REDACTED]")},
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

// Secrets as configuration files, environments and protocols write them: each case names the
// form it stands for.
INSTANTIATE_TEST_SUITE_P(
    Forms, Redaction,
    ::testing::Values(
        // JSON: quoted keys, values with blanks and escaped quotes; the other members stay.
        RedactCase{"JsonNamedKey", QStringLiteral(R"({"db_password":"hunter2"})"), QStringLiteral(R"({"db_password":[REDACTED]})")},
        RedactCase{"JsonKeyWordWithBlank", QStringLiteral(R"({"api_key": "abcdef123"})"),
                   QStringLiteral(R"({"api_key": [REDACTED]})")},
        RedactCase{"JsonCamelCaseAmongOthers", QStringLiteral(R"({"user":"ana","accessToken":"a b","port":5432})"),
                   QStringLiteral(R"({"user":"ana","accessToken":[REDACTED],"port":5432})")},
        RedactCase{"JsonEscapedQuote", QStringLiteral(R"({"password": "pa\"ss word", "next": 1})"),
                   QStringLiteral(R"({"password": [REDACTED], "next": 1})")},
        // YAML: plain, quoted and dashed keys, camel case.
        RedactCase{"YamlPlain", QStringLiteral("database:\n  password: hunter2\n  host: db\n"),
                   QStringLiteral("database:\n  password: [REDACTED]\n  host: db\n")},
        RedactCase{"YamlQuotedKeyAndValue", QStringLiteral("'client_secret': 'two words'\nname: x"),
                   QStringLiteral("'client_secret': [REDACTED]\nname: x")},
        RedactCase{"YamlDashedKey", QStringLiteral("db-password: \"hunter two\""), QStringLiteral("db-password: [REDACTED]")},
        RedactCase{"YamlCamelCase", QStringLiteral("apiKey: abc123\ndbPassword: x"),
                   QStringLiteral("apiKey: [REDACTED]\ndbPassword: [REDACTED]")},
        // Environment files and shells.
        RedactCase{"EnvQuotedWithBlank", QStringLiteral("DB_PASSWORD=\"hunter two\" next"),
                   QStringLiteral("DB_PASSWORD=[REDACTED] next")},
        RedactCase{"EnvNameEndingInKeyWord", QStringLiteral("PGPASSWORD=x psql -h db"), QStringLiteral("PGPASSWORD=[REDACTED] psql -h db")},
        RedactCase{"EnvShortWordAsPart", QStringLiteral("export MYSQL_PWD='s3 cr3t'"), QStringLiteral("export MYSQL_PWD=[REDACTED]")},
        RedactCase{"EnvCamelCaseOption", QStringLiteral("app --dbPassword=x --port=1"), QStringLiteral("app --dbPassword=[REDACTED] --port=1")},
        RedactCase{"EnvCloudSecret", QStringLiteral("AWS_SECRET_ACCESS_KEY=wJalrXUtnFEMI/K7MDENG/bPxRfiCY"),
                   QStringLiteral("AWS_SECRET_ACCESS_KEY=[REDACTED]")},
        RedactCase{"CloudKeyGluedBefore", QStringLiteral("0000AKIA") + repeated('Q', 16), QStringLiteral("0000[REDACTED]")},
        RedactCase{"CloudKeyGluedToLowerCase", QStringLiteral("id=xASIA") + repeated('7', 16) + QStringLiteral("abc"),
                   QStringLiteral("id=x[REDACTED]abc")},
        // URLs.
        RedactCase{"UrlDatabase", QStringLiteral("postgres://app:p%40ss@db:5432/main"),
                   QStringLiteral("postgres://app:[REDACTED]@db:5432/main")},
        RedactCase{"UrlWithoutUserName", QStringLiteral("redis://:s3cret@cache:6379/0"),
                   QStringLiteral("redis://:[REDACTED]@cache:6379/0")},
        RedactCase{"UrlQueryToken", QStringLiteral("GET /cb?access_token=abc123 HTTP/1.1"),
                   QStringLiteral("GET /cb?access_token=[REDACTED] HTTP/1.1")},
        // Headers.
        RedactCase{"HeaderApiKey", QStringLiteral("X-API-Key: abc123"), QStringLiteral("X-API-Key: [REDACTED]")},
        RedactCase{"HeaderAuthToken", QStringLiteral("x-auth-token: abc123"), QStringLiteral("x-auth-token: [REDACTED]")},
        RedactCase{"HeaderTokenScheme", QStringLiteral("Authorization: token 0123abcdef"),
                   QStringLiteral("Authorization: token [REDACTED]")},
        RedactCase{"HeaderProxyBasic", QStringLiteral("Proxy-Authorization: Basic YW5hOng="),
                   QStringLiteral("Proxy-Authorization: Basic [REDACTED]")},
        // XML.
        RedactCase{"XmlElement", QStringLiteral("<password>x</password>"), QStringLiteral("<password>[REDACTED]</password>")},
        RedactCase{"XmlElementOverLines", QStringLiteral("<db>\n  <dbPassword>\n    two words\n  </dbPassword>\n</db>"),
                   QStringLiteral("<db>\n  <dbPassword>[REDACTED]</dbPassword>\n</db>")},
        RedactCase{"XmlElementWithPrefixAndAttributes", QStringLiteral("<cfg:secret id=\"1\">abc</cfg:secret>"),
                   QStringLiteral("<cfg:secret id=\"1\">[REDACTED]</cfg:secret>")},
        RedactCase{"XmlAttribute", QStringLiteral("<user name=\"ana\" password=\"hunter two\"/>"),
                   QStringLiteral("<user name=\"ana\" password=[REDACTED]/>")},
        // JSON escaped inside a string, as container and request logs print a body.
        RedactCase{"JsonInsideAString", QStringLiteral(R"({"body":"{\"password\":\"escSECRET1\"}"})"),
                   QStringLiteral(R"({"body":"{\"password\":[REDACTED]}"})")},
        RedactCase{"JsonInsideAStringAfterAName", QStringLiteral(R"(request={\"token\":\"escSECRET4\"} done)"),
                   QStringLiteral(R"(request={\"token\":[REDACTED]} done)")},
        RedactCase{"JsonInsideAStringWithAQuoteInTheValue",
                   QStringLiteral(R"({\"dbPassword\": \"esc\\\"SECRET5\", \"port\": 1})"),
                   QStringLiteral(R"({\"dbPassword\": [REDACTED], \"port\": 1})")},
        // A quote after a bare value closes the text around it.
        RedactCase{"ClosingQuoteOfAYamlLine", QStringLiteral("echo 'private_key: pkSECRET'"),
                   QStringLiteral("echo 'private_key: [REDACTED]'")},
        RedactCase{"ClosingQuoteOfAHeader", QStringLiteral("curl -H 'X-Api-Key: akSECRET' url"),
                   QStringLiteral("curl -H 'X-Api-Key: [REDACTED]' url")},
        RedactCase{"ClosingQuoteOfAConnectionString", QStringLiteral("psql \"host=db password=pgSECRET\""),
                   QStringLiteral("psql \"host=db password=[REDACTED]\"")}),
    [](const auto &info) { return std::string(info.param.name); });

// Credentials given as command-line options and arguments, as users type them and as `ps`
// shows them, and the near names and headers that hold secrets.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, Redaction,
    ::testing::Values(
        RedactCase{"MysqlGluedPassword", QStringLiteral("mysql -u root -pmyPWSECRET shop"),
                   QStringLiteral("mysql -u root -p[REDACTED] shop")},
        RedactCase{"MysqlDumpQuotedPassword", QStringLiteral("/usr/bin/mysqldump -uroot -p'my secret' db > d.sql"),
                   QStringLiteral("/usr/bin/mysqldump -uroot -p[REDACTED] db > d.sql")},
        RedactCase{"MysqlInAProcessList", QStringLiteral("root  4121  0.0 mariadb -h db -pS3cret -e status"),
                   QStringLiteral("root  4121  0.0 mariadb -h db -p[REDACTED] -e status")},
        RedactCase{"MysqlAfterAnotherCommand", QStringLiteral("cd /srv && mysql -pAbc; ssh -p 22 host"),
                   QStringLiteral("cd /srv && mysql -p[REDACTED]; ssh -p 22 host")},
        RedactCase{"CurlUserAndPassword", QStringLiteral("curl -u admin:basicSECRET https://example.com"),
                   QStringLiteral("curl -u admin:[REDACTED] https://example.com")},
        RedactCase{"CurlLongUserOption", QStringLiteral("curl -s --user 'bob:two words' -X POST url"),
                   QStringLiteral("curl -s --user 'bob:[REDACTED]' -X POST url")},
        RedactCase{"CurlUserWithEquals", QStringLiteral("curl --user=bob:pw1 url"), QStringLiteral("curl --user=bob:[REDACTED] url")},
        RedactCase{"CurlGluedUser", QStringLiteral("curl -ubob:pw1 url"), QStringLiteral("curl -ubob:[REDACTED] url")},
        RedactCase{"CurlProxyUser", QStringLiteral("curl -U proxy:pw2 -x p:3128 url"),
                   QStringLiteral("curl -U proxy:[REDACTED] -x p:3128 url")},
        RedactCase{"CurlCookie", QStringLiteral("curl -b 'session=abc123; theme=dark' url"),
                   QStringLiteral("curl -b [REDACTED] url")},
        RedactCase{"HttpieAuth", QStringLiteral("http -a ana:pw3 GET example.com"),
                   QStringLiteral("http -a ana:[REDACTED] GET example.com")},
        RedactCase{"SshpassPassword", QStringLiteral("sshpass -p secret ssh -p 22 ana@host"),
                   QStringLiteral("sshpass -p [REDACTED] ssh -p 22 ana@host")},
        RedactCase{"SshpassGlued", QStringLiteral("sshpass -psecret scp f host:"), QStringLiteral("sshpass -p[REDACTED] scp f host:")},
        RedactCase{"RedisPassword", QStringLiteral("redis-cli -h cache -a s3cr3t ping"),
                   QStringLiteral("redis-cli -h cache -a [REDACTED] ping")},
        RedactCase{"SambaUserAndPassword", QStringLiteral("smbclient //srv/share -U ana%pw4"),
                   QStringLiteral("smbclient //srv/share -U ana%[REDACTED]")},
        RedactCase{"OpensslPassphrase", QStringLiteral("openssl rsa -in k.pem -passin pass:pw5 -passout env:PW"),
                   QStringLiteral("openssl rsa -in k.pem -passin pass:[REDACTED] -passout env:PW")},
        RedactCase{"RegistryLogin", QStringLiteral("docker login -u ci -p pw6 registry.example.com"),
                   QStringLiteral("docker login -u ci -p [REDACTED] registry.example.com")},
        RedactCase{"ShortPasswordName", QStringLiteral("login pw=hunter2 user=ana"), QStringLiteral("login pw=[REDACTED] user=ana")},
        RedactCase{"KeyNamedByItsUse", QStringLiteral("ssh_key=AAAAC3Nz sort_key=name"),
                   QStringLiteral("ssh_key=[REDACTED] sort_key=name")},
        RedactCase{"PrivateKeyCamelCase", QStringLiteral("privateKey=MC4CAQAw next"), QStringLiteral("privateKey=[REDACTED] next")},
        RedactCase{"PrivateKeyYaml", QStringLiteral("tls:\n  private_key: MC4CAQAw\n  public_key: AAAA\n"),
                   QStringLiteral("tls:\n  private_key: [REDACTED]\n  public_key: AAAA\n")},
        RedactCase{"CookieHeader", QStringLiteral("curl -H 'Cookie: session=abc; csrf=x' url"),
                   QStringLiteral("curl -H 'Cookie: [REDACTED]' url")},
        RedactCase{"SetCookieHeader", QStringLiteral("< Set-Cookie: sid=31d4d96e; Path=/; HttpOnly\n< Server: x"),
                   QStringLiteral("< Set-Cookie: [REDACTED]\n< Server: x")},
        RedactCase{"ProviderKeyWithProjectWord", QStringLiteral("OPENAI=sk-proj-") + repeated('a', 30),
                   QStringLiteral("OPENAI=[REDACTED]")},
        RedactCase{"LftpUserAndPassword", QStringLiteral("lftp -u user,lfSECRET sftp://files.example.com"),
                   QStringLiteral("lftp -u user,[REDACTED] sftp://files.example.com")},
        RedactCase{"SqlcmdPassword", QStringLiteral("sqlcmd -S db -U sa -P sqSECRET -Q 'select 1' || true"),
                   QStringLiteral("sqlcmd -S db -U sa -P [REDACTED] -Q 'select 1' || true")},
        RedactCase{"SqlcmdGluedPassword", QStringLiteral("sqlcmd -S db -U sa -PsqSECRET"),
                   QStringLiteral("sqlcmd -S db -U sa -P[REDACTED]")},
        RedactCase{"CloudCliLogin", QStringLiteral("az login -u me -p azSECRET --tenant t"),
                   QStringLiteral("az login -u me -p [REDACTED] --tenant t")},
        // A client in an argument that another program runs as a command line.
        RedactCase{"ClientInsideAQuotedArgument", QStringLiteral("ssh h 'mysql -u root -pquotedSECRET -e status'"),
                   QStringLiteral("ssh h 'mysql -u root -p[REDACTED] -e status'")},
        RedactCase{"ClientInAShellsCommandString", QStringLiteral("bash -c \"mysql -pw6SECRET\""),
                   QStringLiteral("bash -c \"mysql -p[REDACTED]\"")},
        RedactCase{"ClientQuotedTwice", QStringLiteral("ssh h \"sh -c 'sshpass -p nestSECRET scp f x:'\""),
                   QStringLiteral("ssh h \"sh -c 'sshpass -p [REDACTED] scp f x:'\"")},
        RedactCase{"ClientQuotedInsideAValue", QStringLiteral("curl -u 'u:mysql -pvSECRET' url"),
                   QStringLiteral("curl -u 'u:[REDACTED]' url")}),
    [](const auto &info) { return std::string(info.param.name); });

// Text that looks near a secret but holds none stays as it is.
class NearMiss : public ::testing::TestWithParam<const char *>
{
};

TEST_P(NearMiss, StaysUnmasked)
{
    const QString text = QString::fromUtf8(GetParam());
    EXPECT_EQ(RunbookSensitiveRedactor::redact(text), text);
    EXPECT_FALSE(RunbookSensitiveRedactor::containsSensitiveData(text));
}

INSTANTIATE_TEST_SUITE_P(
    Forms, NearMiss,
    ::testing::Values(R"({"max_tokens": 100, "user": "ana"})", "TOKENS_USED=5 build_dir=/tmp", "tokenizer=bpe",
                      "secretary: Jane", "passwordless=true", "OLDPWD=/home/ana keyboard=us monkey: banana",
                      R"({"password": ""})", "password:", "echo $DB_PASSWORD", "cat --password-file /run/pw",
                      "Enter the password for ana: ", "https://example.com:8443/path?page=2",
                      "ssh://ana@example.com", "Content-Type: application/json", "<passwordPolicy/>",
                      "<token></token>", "<password>x</secret>", "AKIAABCDEFGHIJKLMNOPQ", "xAKIAABCDEFGHIJKLMNO"));

// Ordinary options and names that only look like the forms above.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, NearMiss,
    ::testing::Values("mkdir -p /srv/app", "ssh -p 22 ana@host", "tar -xpf a.tar", "mysql -u root -p shop",
                      "curl -u root https://example.com", "sudo -u root -p prompt id", "docker run -p 8080:80 nginx",
                      "curl -b cookies.txt url", "openssl enc -pass file:/run/pw", "ps -p 42 -u root",
                      "debug1: kex: host key algorithm: sk-ssh-ed25519-cert-v01@openssh.com",
                      "sk-ecdsa-sha2-nistp256-cert-v01@openssh.com", "token_count=5", "password_file=/run/pw",
                      "public_key: AAAA sort_key=name", "monkey: banana keyboard=us", "apt install mysql-client -y",
                      "sk-long-hyphenated-words-are-never-a-key", "lftp -u anonymous ftp://mirror.example.com",
                      "lftp -p 2121 files.example.com", "sqlcmd -S db -E -p -Q 'select 1'", "az login --use-device-code",
                      "az vm list -p table", "ssh h 'ls -p /srv'", "bash -c \"mkdir -p /srv/app\"",
                      R"({"body":"{\"user\":\"ana\"}"})", R"(request={\"token_count\":5})",
                      "echo 'private_key_file: /etc/ssl/k.pem'", "echo 'mysql -p' > notes"));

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
