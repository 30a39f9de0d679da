/*
 * Covers the parts of an update check that need no network: ordering versions, building the feed's
 * address and reading the feed. SoftwareVersion::parse() gives nothing for text without a number,
 * so its result is checked before it is used. AppcastFeed::parse() turns the document into items
 * plus an error text, and newestUpdate() picks from those items by the same version order. The
 * tables at the top are value-parameterised tests, so each row passes or fails by itself.
 */
#include "app/HalvonUpdateConfiguration.h"
#include "platform/AppcastFeed.h"
#include "platform/SoftwareVersion.h"

#include <gtest/gtest.h>

namespace {

struct OrderCase {
    const char *lower;
    const char *higher;
};

// GoogleTest finds this by argument-dependent lookup and names a failing row with it instead of
// dumping its bytes. It has to stay in the namespace of OrderCase.
void PrintTo(const OrderCase &row, std::ostream *out) { *out << row.lower << " < " << row.higher; }

class SoftwareVersionOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(SoftwareVersionOrder, OrdersAsPeopleReadReleases)
{
    const auto lower = SoftwareVersion::parse(QString::fromLatin1(GetParam().lower));
    const auto higher = SoftwareVersion::parse(QString::fromLatin1(GetParam().higher));
    // Reading an empty optional is undefined, so a row that doesn't parse has to stop the test
    // here.
    ASSERT_TRUE(lower && higher);
    EXPECT_LT(*lower, *higher);
    EXPECT_GT(*higher, *lower);
}

// A pre-release comes before its release, and inside the suffix numbers compare by value too: rc6
// is below rc10, though "6" sorts after "1" as text. The last pair is beyond 64 bits, which end
// near 1.8e19, so a parser that stores parts in a fixed-size integer would fail on it.
INSTANTIATE_TEST_SUITE_P(Pairs, SoftwareVersionOrder,
                         ::testing::Values(OrderCase{"1.243.0", "1.244.0"},
                                           // Numbers compare by value, not as text.
                                           OrderCase{"1.9.0", "1.10.0"},
                                           OrderCase{"1.243.0-rc6", "1.243.0"},
                                           OrderCase{"1.243.0-rc6", "1.243.0-rc10"},
                                           OrderCase{"1.243.0-beta.2", "1.243.0-rc1"},
                                           OrderCase{"1.243.0-rc", "1.243.0-rc1"},
                                           OrderCase{"1.243", "1.243.1"},
                                           OrderCase{"v2.0", "2.0.1"},
                                           OrderCase{"1.243.0-rc6", "1.244.0-alpha"},
                                           OrderCase{"99999999999999999999", "100000000000000000000.1"}));

TEST(SoftwareVersion, TreatsMissingNumbersAsZeroAndIgnoresBuildData)
{
    EXPECT_EQ(*SoftwareVersion::parse("1.2"), *SoftwareVersion::parse("1.2.0"));
    // The leading "v" and everything from the plus sign on have no say in the comparison.
    EXPECT_EQ(*SoftwareVersion::parse("v1.2.0+build.7"), *SoftwareVersion::parse("1.2.0"));
    EXPECT_FALSE(SoftwareVersion::parse(""));
    EXPECT_FALSE(SoftwareVersion::parse("release"));
    EXPECT_FALSE(SoftwareVersion::parse("v"));
}

struct FeedAddressCase {
    const char *base;
    const char *feed;  // empty: no feed
};

void PrintTo(const FeedAddressCase &row, std::ostream *out) { *out << '"' << row.base << '"'; }

class HalvonFeedAddress : public ::testing::TestWithParam<FeedAddressCase> {};

TEST_P(HalvonFeedAddress, IsTheBaseWithTheFeedPathAndTheThreeQueryItems)
{
    // A refused base gives a URL whose text is empty, so one comparison serves both the accepted
    // and the refused rows.
    EXPECT_EQ(HalvonUpdateConfiguration::feedURL(QString::fromLatin1(GetParam().base)).toString(),
              QString::fromLatin1(GetParam().feed));
}

// In the second row the blanks around the address go and the port 8443 stays, while "/old/path",
// "x=1" and "top" disappear. The two http rows differ only in their host: loopback is accepted,
// another computer is not.
INSTANTIATE_TEST_SUITE_P(
    Bases, HalvonFeedAddress,
    ::testing::Values(
        FeedAddressCase{"https://updates.example.com",
                        "https://updates.example.com/api/v1/public/app-updates/appcast.xml"
                        "?app_id=orvex&platform=linux&channel=stable"},
        // Any path, query or fragment of the base is replaced.
        FeedAddressCase{" https://updates.example.com:8443/old/path?x=1#top ",
                        "https://updates.example.com:8443/api/v1/public/app-updates/appcast.xml"
                        "?app_id=orvex&platform=linux&channel=stable"},
        // Plain http only to this computer.
        FeedAddressCase{"http://127.0.0.1:8000",
                        "http://127.0.0.1:8000/api/v1/public/app-updates/appcast.xml"
                        "?app_id=orvex&platform=linux&channel=stable"},
        FeedAddressCase{"http://updates.example.com", ""}, FeedAddressCase{"ftp://updates.example.com", ""},
        FeedAddressCase{"", ""}, FeedAddressCase{"not a url", ""}));

// Each item tries one rule. The version may be an element of the item or an attribute of the
// enclosure, and the system is named on the enclosure. The two highest versions, 9.0.0 and 9.1.0,
// are on items that must be dropped, so keeping either by mistake would also change which release
// is the newest.
const QByteArray sampleFeed = R"(<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0" xmlns:u="http://example.com/update-namespace">
  <channel>
    <title>Tidewell</title>
    <item>
      <title>Tidewell 1.250.0</title>
      <u:shortVersionString>1.250.0</u:shortVersionString>
      <description><![CDATA[<ul><li>Faster tabs</li></ul>]]></description>
      <enclosure url="https://downloads.example.com/tidewell-1.250.0.tar.gz" u:os="linux" length="10"/>
    </item>
    <item>
      <title>Older</title>
      <enclosure url="https://downloads.example.com/tidewell-1.244.0.tar.gz" u:shortVersionString="1.244.0"/>
      <u:releaseNotesLink>https://example.com/notes/1.244.0</u:releaseNotesLink>
    </item>
    <item>
      <title>For another system</title>
      <enclosure url="https://downloads.example.com/tidewell-9.0.0.dmg" u:os="macos" u:version="9.0.0"/>
    </item>
    <item>
      <title>A link that is no web address</title>
      <u:version>9.1.0</u:version>
      <enclosure url="file:///etc/passwd"/>
      <link>javascript:alert(1)</link>
    </item>
    <item>
      <title>No version</title>
      <enclosure url="https://downloads.example.com/nothing.tar.gz"/>
    </item>
    <item>
      <title>A page instead of a download</title>
      <u:version>1.245.0</u:version>
      <link>https://example.com/releases/1.245.0</link>
    </item>
  </channel>
</rss>)";

TEST(AppcastFeed, KeepsOnlyReleasesForThisSystemWithAVersionAndAWebAddress)
{
    const AppcastFeed::ParseResult feed = AppcastFeed::parse(sampleFeed, "linux");
    ASSERT_TRUE(feed.error.isEmpty()) << feed.error.toStdString();
    // Three of six remain: the macOS item, the one without a web address and the one without a
    // version are gone. The others keep the order of the document, with 1.244.0 ahead of 1.245.0.
    ASSERT_EQ(feed.items.size(), 3);
    EXPECT_EQ(feed.items[0].version, "1.250.0");
    EXPECT_EQ(feed.items[0].notes, "<ul><li>Faster tabs</li></ul>");
    EXPECT_EQ(feed.items[0].downloadURL.toString(), "https://downloads.example.com/tidewell-1.250.0.tar.gz");
    // This enclosure names no system, which counts as fitting this one.
    EXPECT_EQ(feed.items[1].version, "1.244.0");
    EXPECT_EQ(feed.items[1].releaseNotesURL.toString(), "https://example.com/notes/1.244.0");
    // Without an enclosure, the item's link serves as the download address.
    EXPECT_EQ(feed.items[2].downloadURL.toString(), "https://example.com/releases/1.245.0");
}

TEST(AppcastFeed, OffersTheNewestReleaseAboveTheCurrentVersion)
{
    const QList<AppcastItem> items = AppcastFeed::parse(sampleFeed, "linux").items;
    // All three items are above 1.243.0-rc6, so the highest has to win, not just the first that is
    // newer.
    EXPECT_EQ(AppcastFeed::newestUpdate(items, *SoftwareVersion::parse("1.243.0-rc6"))->version, "1.250.0");
    // The newest release is no update to itself.
    EXPECT_FALSE(AppcastFeed::newestUpdate(items, *SoftwareVersion::parse("1.250.0")));
    EXPECT_FALSE(AppcastFeed::newestUpdate(items, *SoftwareVersion::parse("2.0")));
}

TEST(AppcastFeed, RefusesDocumentsThatAreNoFeed)
{
    // Being well-formed is not enough: the HTML page has the wrong root element and the third
    // document has no channel. The last one has a complete feed followed by a second root, which
    // XML forbids, and must yield an error as well.
    for (const QByteArray &document :
         {QByteArray("<rss><channel><item><title>cut short"), QByteArray("<html><body>Not found</body></html>"),
          QByteArray("<rss version=\"2.0\"></rss>"), QByteArray(""), QByteArray("{\"version\": \"2.0\"}"),
          QByteArray("<rss><channel></channel></rss><rss/>")}) {
        const AppcastFeed::ParseResult feed = AppcastFeed::parse(document, "linux");
        EXPECT_FALSE(feed.error.isEmpty()) << document.toStdString();
        EXPECT_TRUE(feed.items.isEmpty()) << document.toStdString();
    }
    // A channel without items is a valid feed that offers nothing, which callers must be able to
    // tell from a broken one.
    EXPECT_TRUE(AppcastFeed::parse("<rss><channel></channel></rss>", "linux").error.isEmpty());
}

}  // namespace
