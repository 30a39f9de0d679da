/*
 * Checks the functions that read single option values: ProxyJump lists, forward endpoints,
 * ControlPersist times and percent tokens. Each has a table of rows, a PrintTo that names the
 * failing row, and one parameterised test that calls the function and compares the result. The
 * functions take plain text and need no parsed configuration; only the token test depends on the
 * surroundings, through the home folder.
 */
#include "ssh/OpenSSHConfigImporter.h"

#include "platform/AppPaths.h"

#include <gtest/gtest.h>

namespace OpenSSHConfigValueReadersTestCases {

using namespace OpenSSHConfigImporter;

// Flattens the hops to "[user|host|port]", so an empty list becomes an empty text. An unset port
// prints as "-", which keeps it apart from a port written as 22.
std::string describe(const QList<JumpEntry> &entries)
{
    std::string text;
    for (const JumpEntry &entry : entries) {
        text += "[" + entry.user.toStdString() + "|" + entry.host.toStdString() + "|"
            + (entry.port ? std::to_string(*entry.port) : std::string("-")) + "]";
    }
    return text;
}

struct JumpCase {
    const char *value;
    const char *expected;  // [user|host|port] per hop, "-" for a port left to the hop's configuration
};

void PrintTo(const JumpCase &row, std::ostream *out) { *out << '[' << row.value << ']'; }

class ProxyJumpValues : public ::testing::TestWithParam<JumpCase>
{
};

TEST_P(ProxyJumpValues, GiveTheHopsInOrder)
{
    EXPECT_EQ(describe(parseProxyJump(QString::fromUtf8(GetParam().value))), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ProxyJumpValues,
    ::testing::Values(
        JumpCase{"", ""},
        JumpCase{"  none ", ""},
        JumpCase{"NONE", ""},
        JumpCase{"bastion", "[|bastion|-]"},
        JumpCase{"ops@bastion:2222,[fe80::1]:22", "[ops|bastion|2222][|fe80::1|22]"},
        JumpCase{"admin@[fe80::1]:2222,bastion,", "[admin|fe80::1|2222][|bastion|-]"},
        JumpCase{"u@[2001:db8::7]", "[u|2001:db8::7|-]"},
        JumpCase{"fe80::1", "[|fe80::1|-]"},
        JumpCase{"bastion:", "[|bastion:|-]"},
        JumpCase{"bastion:ssh", "[|bastion:ssh|-]"},
        JumpCase{"bastion:+22", "[|bastion|22]"},
        JumpCase{"ops@", ""},
        JumpCase{"[]:22,[fe80::1,[::1]x,[::1]:,[::1]:x", ""},
        // The user runs up to the last "@", as ssh reads it.
        JumpCase{"a@b@c:7", "[a@b|c|7]"},
        JumpCase{"ssh://ops@gw.example:2022/,ssh://gw2", "[ops|gw.example|2022][|gw2|-]"}));

struct EndpointCase {
    const char *text;
    // True for the listening side, where "8080" or ":8080" without a host is enough; a destination
    // has to name its host.
    bool bareportAccepted;
    // nullopt means that the text must be refused.
    std::optional<SSHForwardEndpoint> expected;
};

void PrintTo(const EndpointCase &row, std::ostream *out)
{
    *out << '[' << row.text << (row.bareportAccepted ? "] listener" : "] destination");
}

class ForwardEndpoints : public ::testing::TestWithParam<EndpointCase>
{
};

TEST_P(ForwardEndpoints, ReadHostAndPort)
{
    const EndpointCase &row = GetParam();
    const std::optional<SSHForwardEndpoint> endpoint = parseEndpoint(QString::fromUtf8(row.text), row.bareportAccepted);
    // Comparing presence first, and stopping on a difference, makes it valid to read both values
    // below.
    ASSERT_EQ(endpoint.has_value(), row.expected.has_value());
    if (endpoint) {
        EXPECT_EQ(endpoint->host, row.expected->host);
        EXPECT_EQ(endpoint->port, row.expected->port);
    }
}

// Shortens the table rows; an empty host stands for a listener without an address.
SSHForwardEndpoint at(const char *host, qint64 port) { return {QString::fromUtf8(host), port}; }

// The last colon separates the port, so "::1:8080" is read as ::1 and 8080 even without brackets.
// Blanks around the text are dropped and "*" is kept as a host. Empty brackets are refused even
// for a listener, unlike ":8080".
INSTANTIATE_TEST_SUITE_P(
    Table, ForwardEndpoints,
    ::testing::Values(EndpointCase{"8080", true, at("", 8080)},
                      EndpointCase{"8080", false, std::nullopt},
                      EndpointCase{":8080", true, at("", 8080)},
                      EndpointCase{":8080", false, std::nullopt},
                      EndpointCase{"*:8080", true, at("*", 8080)},
                      EndpointCase{" localhost:8080 ", true, at("localhost", 8080)},
                      EndpointCase{"127.0.0.1:8080", false, at("127.0.0.1", 8080)},
                      EndpointCase{"[::1]:8080", false, at("::1", 8080)},
                      EndpointCase{"::1:8080", false, at("::1", 8080)},
                      EndpointCase{"[::1]", true, std::nullopt},
                      EndpointCase{"[]:80", true, std::nullopt},
                      EndpointCase{"[::1]:x", true, std::nullopt},
                      EndpointCase{"db:", false, std::nullopt},
                      EndpointCase{"db:http", false, std::nullopt},
                      EndpointCase{"", true, std::nullopt},
                      EndpointCase{"/tmp/socket", true, std::nullopt}));

struct PersistCase {
    const char *value;
    // nullopt when the value gives no positive time: yes, zero, or text that cannot be read.
    std::optional<qint64> minutes;
};

void PrintTo(const PersistCase &row, std::ostream *out) { *out << '[' << row.value << ']'; }

class ControlPersistValues : public ::testing::TestWithParam<PersistCase>
{
};

TEST_P(ControlPersistValues, ReadOpenSSHTimes)
{
    EXPECT_EQ(persistMinutes(QString::fromUtf8(GetParam().value)), GetParam().minutes);
}

// A plain number is in seconds and parts add up, with the total rounded up to whole minutes: 601
// gives 11, and "1h30" is 3600 + 30 = 3630 seconds, so 61. The largest int, 2147483647 seconds,
// gives 35791395 minutes, and one second more is refused. There is no cap at a day here, as "1w"
// gives 10080.
INSTANTIATE_TEST_SUITE_P(
    Table, ControlPersistValues,
    ::testing::Values(PersistCase{"yes", std::nullopt},
                      PersistCase{"true", std::nullopt},
                      PersistCase{"0", std::nullopt},
                      PersistCase{"0m", std::nullopt},
                      PersistCase{"600", 10},
                      PersistCase{"601", 11},
                      PersistCase{"59s", 1},
                      PersistCase{"30", 1},
                      PersistCase{"61", 2},
                      PersistCase{"10m", 10},
                      PersistCase{"2h", 120},
                      PersistCase{"1h30m", 90},
                      PersistCase{"1h30", 61},
                      PersistCase{"1d", 1440},
                      PersistCase{"1w", 10080},
                      PersistCase{"5m5m", 10},
                      PersistCase{"h", std::nullopt},
                      PersistCase{"10x", std::nullopt},
                      PersistCase{"-5", std::nullopt},
                      PersistCase{"1 h", std::nullopt},
                      PersistCase{"", std::nullopt},
                      // ssh refuses totals beyond the largest int.
                      PersistCase{"9999999999h", std::nullopt},
                      PersistCase{"2147483647", 35791395},
                      PersistCase{"2147483648", std::nullopt}));

// The expected text may contain HOME, which the test replaces with the real home folder.
struct TokenCase {
    const char *text;
    const char *expected;
};

void PrintTo(const TokenCase &row, std::ostream *out) { *out << '[' << row.text << ']'; }

class PercentTokens : public ::testing::TestWithParam<TokenCase>
{
};

TEST_P(PercentTokens, AreFilledInOrKept)
{
    // Replaces HOME wherever it occurs, so a row cannot expect those letters literally.
    const QString expected = QString::fromUtf8(GetParam().expected).replace(QStringLiteral("HOME"), AppPaths::home());
    // The values for %n, %h and %r, in that order. The blanks around "web" and the newline after
    // "ops" must be trimmed before they are filled in.
    EXPECT_EQ(expandTokens(QString::fromUtf8(GetParam().text), QStringLiteral(" web "),
                           QStringLiteral("web.internal"), QStringLiteral("ops\n")),
              expected);
}

// The text is read once from left to right, so "%%h" becomes "%h" and is not filled in again.
// Tokens without a value here, such as %p, and a lone "%" at the end stay as they are. Blanks in
// the text itself are kept, unlike those around the filled-in values.
INSTANTIATE_TEST_SUITE_P(Table, PercentTokens,
                         ::testing::Values(TokenCase{"%n.internal", "web.internal"},
                                           TokenCase{"~/.ssh/id_%r@%h", "~/.ssh/id_ops@web.internal"},
                                           TokenCase{"%d/.ssh/key", "HOME/.ssh/key"},
                                           TokenCase{"100%%", "100%"},
                                           TokenCase{"%%h", "%h"},
                                           TokenCase{"%p %C %u", "%p %C %u"},
                                           TokenCase{"end%", "end%"},
                                           TokenCase{" keep blanks ", " keep blanks "}));

}  // namespace OpenSSHConfigValueReadersTestCases
