/*
 * Table-driven checks of how a tunnel configuration is validated and shown, and of how a tunnel
 * status behaves as a value. Each table row goes through one parameterised test: a row with an
 * error expects exactly that error, and a row without one expects a trimmed copy with its ports
 * unchanged. The plain tests below build configurations and statuses in place and share nothing,
 * so no order of running is needed.
 */
#include "tunnel/SessionTunnelConfiguration.h"
#include "tunnel/SessionTunnelStatus.h"

#include "platform/L10n.h"

#include <gtest/gtest.h>

namespace {

struct ValidationCase {
    const char *name;
    SessionTunnelConfiguration configuration;
    // Empty means that the configuration must pass. Only then is validatedHost compared, which is
    // why the failing rows leave it as {}.
    std::optional<SessionTunnelConfigurationError> error;
    QString validatedHost;
    // gtest finds this by argument-dependent lookup and prints the row's name instead of a dump of
    // the object's bytes.
    friend void PrintTo(const ValidationCase &value, std::ostream *out) { *out << value.name; }
};

class SessionTunnelValidationTest : public ::testing::TestWithParam<ValidationCase> {};

TEST_P(SessionTunnelValidationTest, ReportsTheFirstFailingCheckOrTrims)
{
    const ValidationCase &c = GetParam();
    SessionTunnelConfigurationError error{};
    const std::optional<SessionTunnelConfiguration> valid = c.configuration.validated(&error);
    // This has to be an ASSERT: the lines below dereference valid or c.error, and the two must
    // agree first on which of them holds a value.
    ASSERT_EQ(valid.has_value(), !c.error.has_value());
    if (c.error) {
        EXPECT_EQ(error, *c.error);
        return;
    }
    EXPECT_EQ(valid->targetHost, c.validatedHost);
    // A name is never a reason to fail in this table: "   " passes and comes back empty.
    EXPECT_EQ(valid->name, c.configuration.name.trimmed());
    EXPECT_EQ(valid->targetPort, c.configuration.targetPort);
    EXPECT_EQ(valid->localPort, c.configuration.localPort);
}

using E = SessionTunnelConfigurationError;
// Rows with several faults pin the order of the checks: missing host, malformed host, target port,
// local port. "a b" with ports 0 and 0 gives invalidTargetHost, and target port 0 with local port
// 70000 gives invalidTargetPort. The ports 1 and 65535 pass while 0 and 65536 fail, and a label of
// 64 letters is one over the DNS limit of 63.
INSTANTIATE_TEST_SUITE_P(
    Cases, SessionTunnelValidationTest,
    ::testing::Values(
        ValidationCase{"BlankHostAndZeroPorts", {"db", "   ", 0, 0}, E::missingTargetHost, {}},
        ValidationCase{"TargetPortZeroWithBadLocalPort", {"", "db", 0, 70000}, E::invalidTargetPort, {}},
        ValidationCase{"TargetPortTooHigh", {"", "db", 65536, 1}, E::invalidTargetPort, {}},
        ValidationCase{"LocalPortZero", {"", "db", 5432, 0}, E::invalidLocalPort, {}},
        ValidationCase{"Extremes", {"  x ", "\tdb.internal\n", 1, 65535}, std::nullopt, "db.internal"},
        ValidationCase{"SpacesOnlyName", {"   ", "10.0.0.5", 22, 2222}, std::nullopt, "10.0.0.5"},
        ValidationCase{"Ipv6", {"", " fe80::1 ", 22, 2222}, std::nullopt, "fe80::1"},
        ValidationCase{"BracketedIpv6LosesBrackets", {"", "[::1]", 3306, 13306}, std::nullopt, "::1"},
        ValidationCase{"UnderscoreAndTrailingDot", {"", "db_primary.corp.", 5432, 15432}, std::nullopt,
                       "db_primary.corp."},
        ValidationCase{"QuoteInHost", {"", "db'; rm -rf ~", 5432, 15432}, E::invalidTargetHost, {}},
        ValidationCase{"ControlCharacterInHost", {"", "db\x1b[2J", 5432, 15432}, E::invalidTargetHost, {}},
        ValidationCase{"SpaceInsideHost", {"", "db internal", 5432, 15432}, E::invalidTargetHost, {}},
        ValidationCase{"BadIpv4", {"", "300.1.1.1", 5432, 15432}, E::invalidTargetHost, {}},
        ValidationCase{"LabelTooLong", {"", QString(64, u'a') + ".com", 80, 8080}, E::invalidTargetHost, {}},
        ValidationCase{"HyphenAtLabelStart", {"", "-db.local", 80, 8080}, E::invalidTargetHost, {}},
        ValidationCase{"NonAsciiName", {"", "bücher.example", 80, 8080}, E::invalidTargetHost, {}},
        ValidationCase{"BadHostBeforeBadPort", {"", "a b", 0, 0}, E::invalidTargetHost, {}}),
    [](const ::testing::TestParamInfo<ValidationCase> &info) { return std::string(info.param.name); });

// The endpoints are built from unvalidated fields, so remoteEndpoint has to trim by itself, and
// must bracket an IPv6 address exactly once whether or not it was typed with brackets.
TEST(SessionTunnelConfigurationTest, NamesAndEndpoints)
{
    EXPECT_EQ((SessionTunnelConfiguration{"  ", "db", 1, 2}.displayName()),
              L10n::string(QStringLiteral("session_tunnel.default_name")));
    EXPECT_EQ((SessionTunnelConfiguration{" MySQL ", "db", 1, 2}.displayName()), "MySQL");
    EXPECT_EQ((SessionTunnelConfiguration{"", "db", 1, 13306}.localEndpoint()), "127.0.0.1:13306");
    EXPECT_EQ((SessionTunnelConfiguration{"", " fe80::1 ", 22, 1}.remoteEndpoint()), "[fe80::1]:22");
    EXPECT_EQ((SessionTunnelConfiguration{"", "[::1]", 3306, 1}.remoteEndpoint()), "[::1]:3306");
    EXPECT_EQ((SessionTunnelConfiguration{"", "example", 80, 1}.remoteEndpoint()), "example:80");
    // Equality is over the fields as stored.
    EXPECT_NE((SessionTunnelConfiguration{"a", "db", 1, 2}), (SessionTunnelConfiguration{"a ", "db", 1, 2}));
}

TEST(SessionTunnelStatusTest, OccupiesTheTerminalUnlessFailedAndComparesClientsInOrder)
{
    SessionTunnelStatus status = SessionTunnelStatus::starting({"", "db", 1, 2});
    // Going through allCases means that a phase added later is checked too, and has to occupy the
    // terminal unless this test is changed.
    for (const SessionTunnelPhase phase : allCases<SessionTunnelPhase>()) {
        status.phase = phase;
        EXPECT_EQ(status.occupiesTerminal(), phase != SessionTunnelPhase::failed) << rawValue(phase).toStdString();
    }
    const SessionTunnelClientSnapshot a{1, "127.0.0.1:1", QDateTime::fromSecsSinceEpoch(1), 3, 4};
    const SessionTunnelClientSnapshot b{2, "127.0.0.1:2", QDateTime::fromSecsSinceEpoch(2), 5, 6};
    SessionTunnelStatus first = status;
    first.clients = {a, b};
    SessionTunnelStatus second = status;
    second.clients = {b, a};
    // Both statuses are copies of the same one and hold the same two clients, so only the order of
    // the list can make them differ.
    EXPECT_NE(first, second);
    first.uploadedBytes = 10;
    first.downloadedBytes = 32;
    EXPECT_EQ(first.totalTransferredBytes(), 42);
    EXPECT_EQ(fromRawValue<SessionTunnelPhase>("stopping"), SessionTunnelPhase::stopping);
    // Raw values are matched with regard to case, and an unknown one gives an empty optional
    // instead of a default phase.
    EXPECT_EQ(fromRawValue<SessionTunnelPhase>("Stopping"), std::nullopt);
}

}  // namespace
