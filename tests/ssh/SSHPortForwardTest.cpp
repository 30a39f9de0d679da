/*
 * Checks how SSH port forwards are read from text, shown to the user and stored as JSON. Tables of
 * cases cover single endpoints and whole editor lines, and a round trip checks that a displayed
 * editor line can be read back. Further tests look at the lists a profile builds from its
 * forwards, where unusable forwards drop out and equal addresses merge. Reading is lenient about
 * upper port limits, while the texts shown are already clamped.
 */
#include "platform/L10n.h"
#include "ssh/SSHConnectionProfile.h"

#include "SSHTestPrinters.h"

#include <gtest/gtest.h>

#include <QJsonObject>

namespace SSHPortForwardTestCases {

// Takes the ports as 64-bit numbers, so the tests can build forwards with values such as 0 or
// 99999. The id is new on each call, so two forwards built alike still differ in it.
SSHPortForward forward(SSHPortForwardKind kind, const QString &bindHost, qint64 bindPort,
                       const QString &destinationHost = {}, qint64 destinationPort = 0)
{
    return {QUuid::createUuid(), kind, bindHost, bindPort, destinationHost, destinationPort};
}

// An empty host and port 0 are what the parser gives for parts it could not read.
struct EndpointCase {
    const char *text;
    const char *host;
    qint64 port;
};

class ParseForwardEndpoint : public ::testing::TestWithParam<EndpointCase>
{
};

TEST_P(ParseForwardEndpoint, ReadsHostAndPort)
{
    const SSHForwardEndpoint endpoint = parseForwardEndpoint(QString::fromUtf8(GetParam().text));
    EXPECT_EQ(endpoint.host, QString::fromUtf8(GetParam().host)) << GetParam().text;
    EXPECT_EQ(endpoint.port, GetParam().port) << GetParam().text;
}

// Without brackets the last colon separates the port, so "fe80::1:8080" gives host "fe80::1" and
// port 8080. With brackets a colon must follow them: "[::1]22" yields nothing. A port that is no
// number becomes 0 but keeps its host, as in "db:http". The largest 64-bit value is still read,
// whereas twenty nines overflow and give 0.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseForwardEndpoint,
    ::testing::Values(EndpointCase{"", "", 0}, EndpointCase{" \n", "", 0}, EndpointCase{"8080", "", 8080},
                      EndpointCase{" +80 ", "", 80}, EndpointCase{"-5", "", -5},
                      EndpointCase{"10.0.0.5:5432", "10.0.0.5", 5432}, EndpointCase{"[::1]:22", "::1", 22},
                      EndpointCase{"[::1]22", "", 0}, EndpointCase{"[::1]", "", 0},
                      EndpointCase{"fe80::1:8080", "fe80::1", 8080}, EndpointCase{"db:http", "db", 0},
                      EndpointCase{"db:", "db", 0}, EndpointCase{"99999999999999999999", "", 0},
                      EndpointCase{"9223372036854775807", "", 9223372036854775807LL},
                      EndpointCase{"8o80", "", 0}));

struct EditorCase {
    const char *line;
    // When this is false the line must be refused, and the remaining fields of the row are fillers
    // that are not compared.
    bool reads;
    SSHPortForwardKind kind;
    const char *bindHost;
    qint64 bindPort;
    const char *destinationHost;
    qint64 destinationPort;
};

class ParseEditorLine : public ::testing::TestWithParam<EditorCase>
{
};

TEST_P(ParseEditorLine, ReadsOnlyCompleteLines)
{
    const EditorCase &row = GetParam();
    const std::optional<SSHPortForward> parsed = SSHPortForward::parseEditorLine(QString::fromUtf8(row.line));
    ASSERT_EQ(parsed.has_value(), row.reads) << row.line;
    // A refused line has no forward to look at; going on would dereference an empty optional.
    if (!parsed)
        return;
    EXPECT_EQ(parsed->kind, row.kind) << row.line;
    EXPECT_EQ(parsed->bindHost, row.bindHost) << row.line;
    EXPECT_EQ(parsed->bindPort, row.bindPort) << row.line;
    EXPECT_EQ(parsed->destinationHost, row.destinationHost) << row.line;
    EXPECT_EQ(parsed->destinationPort, row.destinationPort) << row.line;
    // The text carries no id, so the parser has to supply one.
    EXPECT_FALSE(parsed->id.isNull());
}

constexpr auto L = SSHPortForwardKind::local;
constexpr auto R = SSHPortForwardKind::remote;
constexpr auto D = SSHPortForwardKind::dynamic;

// A line reads "kind|bind|destination", with case and surrounding blanks ignored. Local and remote
// forwards need a destination with both host and port, so "local|8080|:80" is refused. A dynamic
// forward ignores whatever follows its second field. A bind port of 0 is refused, but 70000
// passes.
INSTANTIATE_TEST_SUITE_P(
    Lines, ParseEditorLine,
    ::testing::Values(EditorCase{"local|8080|localhost:80", true, L, "", 8080, "localhost", 80},
                      EditorCase{" LOCAL | 8080 | localhost:80 ", true, L, "", 8080, "localhost", 80},
                      EditorCase{"remote|127.0.0.1:9000|db:5432", true, R, "127.0.0.1", 9000, "db", 5432},
                      EditorCase{"local|[::1]:8080|[fe80::2]:80", true, L, "::1", 8080, "fe80::2", 80},
                      // No upper bound while reading; cleaning clamps later.
                      EditorCase{"local|70000|h:1", true, L, "", 70000, "h", 1},
                      EditorCase{"dynamic|1080|ignored:22|more", true, D, "", 1080, "", 0},
                      EditorCase{"Dynamic|0.0.0.0:1080", true, D, "0.0.0.0", 1080, "", 0},
                      EditorCase{"local|8080", false, L, "", 0, "", 0},
                      EditorCase{"remote|8080|", false, L, "", 0, "", 0},
                      EditorCase{"local|8080|localhost", false, L, "", 0, "", 0},
                      EditorCase{"local|8080|:80", false, L, "", 0, "", 0},
                      EditorCase{"local|0|h:80", false, L, "", 0, "", 0},
                      EditorCase{"local||h:80", false, L, "", 0, "", 0},
                      EditorCase{"tcp|8080|h:80", false, L, "", 0, "", 0},
                      EditorCase{"dynamic|[::1]1080", false, L, "", 0, "", 0},
                      EditorCase{"dynamic", false, L, "", 0, "", 0}, EditorCase{"", false, L, "", 0, "", 0}));

struct DisplayCase {
    SSHPortForward forward;
    const char *listener;
    // Empty for a remote forward, whose listener is on the server, so there is no local address to
    // open.
    std::optional<const char *> accessURL;
    const char *editorLine;
};

class SSHPortForwardTexts : public ::testing::TestWithParam<DisplayCase>
{
};

TEST_P(SSHPortForwardTexts, ListenerAccessURLAndEditorLine)
{
    const DisplayCase &row = GetParam();
    EXPECT_EQ(row.forward.listenerDisplay(), QString::fromUtf8(row.listener));
    // Converts the row's optional C string first, so that texts are compared and an absent address
    // stays distinct from an empty one.
    EXPECT_EQ(row.forward.accessURLString(),
              row.accessURL ? std::optional(QString::fromUtf8(*row.accessURL)) : std::nullopt);
    EXPECT_EQ(row.forward.editorLine(), QString::fromUtf8(row.editorLine));
    // The editor line reads back into a forward with the same editor line.
    const std::optional<SSHPortForward> back = SSHPortForward::parseEditorLine(row.forward.editorLine());
    // The lines are compared and not the forwards themselves, because parsing cannot restore the
    // id and the text may already be cleaned: port 0 is written as 1 and 99999 as 65535.
    ASSERT_TRUE(back);
    EXPECT_EQ(back->editorLine(), row.forward.editorLine());
    EXPECT_EQ(back->kind, row.forward.kind);
}

INSTANTIATE_TEST_SUITE_P(
    Forwards, SSHPortForwardTexts,
    ::testing::Values(
        DisplayCase{forward(L, "", 8080, "localhost", 80), "localhost:8080", "http://localhost:8080",
                    "local|8080|localhost:80"},
        DisplayCase{forward(L, " 127.0.0.1 ", 8443, "web", 443), "127.0.0.1:8443", "https://127.0.0.1:8443",
                    "local|127.0.0.1:8443|web:443"},
        DisplayCase{forward(L, "", 443, "web", 8080), "localhost:443", "https://localhost:443",
                    "local|443|web:8080"},
        DisplayCase{forward(D, "0.0.0.0", 1080), "0.0.0.0:1080", "socks5://localhost:1080", "dynamic|0.0.0.0:1080"},
        DisplayCase{forward(R, "", 9000, "db", 5432), "localhost:9000", std::nullopt, "remote|9000|db:5432"},
        DisplayCase{forward(L, "*", 8080, "h", 80), "*:8080", "http://localhost:8080", "local|*:8080|h:80"},
        DisplayCase{forward(L, "::", 8080, "h", 80), "[::]:8080", "http://localhost:8080", "local|[::]:8080|h:80"},
        DisplayCase{forward(L, "::1", 8080, "fe80::1", 80), "[::1]:8080", "http://[::1]:8080",
                    "local|[::1]:8080|[fe80::1]:80"},
        DisplayCase{forward(D, "[::1]", 1080), "[::1]:1080", "socks5://[::1]:1080", "dynamic|[::1]:1080"},
        DisplayCase{forward(L, "", 0, "h", 99999), "localhost:1", "http://localhost:1", "local|1|h:65535"}));

TEST(SSHPortForwardTexts, DestinationAndSummaryTexts)
{
    const SSHPortForward socks = forward(D, "", 1080);
    // A dynamic forward takes its destination from each SOCKS request, so there is no fixed one to
    // return.
    EXPECT_FALSE(socks.destinationEndpoint());
    EXPECT_EQ(socks.destinationDisplay(), L10n::string("ssh.port_forward.preview.socks"));
    EXPECT_EQ(socks.summaryLine(), L10n::format("ssh.port_forward.summary.dynamic", "localhost:1080"));

    // The blanks around the destination host must be gone from the texts below.
    const SSHPortForward back = forward(R, "", 9000, " db ", 5432);
    EXPECT_EQ(back.destinationDisplay(), "db:5432");
    EXPECT_EQ(back.accessEntryText(), L10n::string("ssh.port_forward.preview.no_local_entry"));
    EXPECT_EQ(back.summaryLine(), L10n::format("ssh.port_forward.summary.remote", "localhost:9000", "db:5432"));
    EXPECT_EQ(forward(L, "", 1, "h", 2).accessEntryText(), "http://localhost:1");
}

TEST(SSHPortForwardLists, SameURLGivesOneAccessEntryAndTheCopyTextHasBothParts)
{
    SSHConnectionProfile profile;
    profile.portForwards = {forward(L, "", 8080, "a", 80), forward(L, "localhost", 8080, "b", 80),
                            forward(R, "", 9000, "db", 5432), forward(D, "", 1080), forward(L, "", 7000, " ", 80)};
    const QList<SSHPortForwardAccessEntry> entries = profile.portForwardAccessEntries();
    ASSERT_EQ(entries.size(), 2);
    // The id joins the kind and the URL, so forwards with the same address share it.
    EXPECT_EQ(entries.at(0).id(), "local|http://localhost:8080");
    EXPECT_TRUE(entries.at(0).opensInBrowser());
    EXPECT_EQ(entries.at(1).id(), "dynamic|socks5://localhost:1080");
    // A SOCKS address is for a proxy setting; a browser cannot open it as a page.
    EXPECT_FALSE(entries.at(1).opensInBrowser());

    // Stops at the fourth forward: the fifth, with its blank destination, must not appear in the
    // summary.
    const QStringList summaries{profile.portForwards.at(0).summaryLine(), profile.portForwards.at(1).summaryLine(),
                                profile.portForwards.at(2).summaryLine(), profile.portForwards.at(3).summaryLine()};
    EXPECT_EQ(profile.portForwardSummary(), summaries.join('\n'));
    // The summaries come first, then an empty line, a heading and one line for each access entry.
    EXPECT_EQ(profile.portForwardCopyText(),
              summaries.join('\n') + "\n\n" + L10n::string("ssh.port_forward.access") + "\n"
                  + L10n::format("ssh.port_forward.access.local", "http://localhost:8080") + "\n"
                  + L10n::format("ssh.port_forward.access.dynamic", "socks5://localhost:1080"));

    // With no local entry the heading is left out as well, and the summary stands alone.
    profile.portForwards = {forward(R, "", 9000, "db", 5432)};
    EXPECT_EQ(profile.portForwardCopyText(), profile.portForwards.first().summaryLine());
    // If the only forward is unusable, all the texts are empty, with no heading or stray line
    // break.
    profile.portForwards = {forward(L, "", 8080, "", 80)};
    EXPECT_TRUE(profile.portForwardSummary().isEmpty());
    EXPECT_TRUE(profile.portForwardAccessEntries().isEmpty());
    EXPECT_TRUE(profile.portForwardCopyText().isEmpty());
}

class SSHPortForwardJson : public ::testing::TestWithParam<const char *>
{
};

TEST_P(SSHPortForwardJson, EverySixKeysIsRequired)
{
    QJsonObject object = forward(L, "", 8080, "h", 80).toJson();
    // Proves that the complete object is readable, so the later refusal can only come from the
    // missing key.
    ASSERT_TRUE(SSHPortForward::fromJson(object));
    object.remove(QString::fromLatin1(GetParam()));
    EXPECT_FALSE(SSHPortForward::fromJson(object)) << GetParam();
}

// Leaving out any of these keys makes the whole forward unreadable; no default is filled in.
INSTANTIATE_TEST_SUITE_P(Keys, SSHPortForwardJson,
                         ::testing::Values("id", "kind", "bindHost", "bindPort", "destinationHost", "destinationPort"));

}  // namespace SSHPortForwardTestCases
