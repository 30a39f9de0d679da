// Links in terminal text: detected web addresses with their edges, and the hyperlinks
// programs set, opened with Ctrl+click through the delegate.
#include "ViewTestSupport.h"

#include "view/LinkDetector.h"

#include <gtest/gtest.h>

using namespace terminal;

namespace {

struct UrlCase {
    // Becomes part of the test's name, so it must be unique in the suite and hold only letters,
    // digits and underscores.
    const char *name;
    const char *text;
    std::vector<const char *> urls;
};

class UrlDetection : public ::testing::TestWithParam<UrlCase> {};

TEST_P(UrlDetection, FindsTheAddressesWithoutTheirSurroundings)
{
    const UrlCase &c = GetParam();
    const QString text = QString::fromUtf8(c.text);
    std::vector<QString> found;
    // Each range is an offset pair with the end excluded, so end - start is the length; comparing
    // the cut-out text makes a failure readable.
    for (const auto &[start, end] : LinkDetector::findUrls(text))
        found.push_back(text.mid(start, end - start));
    std::vector<QString> expected;
    for (const char *url : c.urls)
        expected.push_back(QString::fromUtf8(url));
    EXPECT_EQ(found, expected);
}

// The edges are the point here: the full stop after "b=1" and the parenthesis closing "(docs at"
// are left out, while the one in "Foo_(bar)" stays because its partner is inside the address. A
// scheme with nothing after it gives an empty list.
INSTANTIATE_TEST_SUITE_P(
    Texts, UrlDetection,
    ::testing::Values(
        UrlCase{"SentenceEnd", "see https://example.com/a?b=1.", {"https://example.com/a?b=1"}},
        UrlCase{"InParentheses", "(docs at http://x.org/page)", {"http://x.org/page"}},
        UrlCase{"BalancedParenthesesKept", "https://en.wikipedia.org/wiki/Foo_(bar)", {"https://en.wikipedia.org/wiki/Foo_(bar)"}},
        UrlCase{"QuotedAndTwo", "'https://a.io' and <ftp://b.io/f>", {"https://a.io", "ftp://b.io/f"}},
        UrlCase{"MailAndWww", "mail me: mailto:x@y.z, or www.example.org!", {"mailto:x@y.z", "www.example.org"}},
        UrlCase{"SchemeAlone", "https:// is not a link", {}}),
    [](const ::testing::TestParamInfo<UrlCase> &info) { return std::string(info.param.name); });

TEST(LinkDetector, BareWwwAddressOpensOverHttp)
{
    EXPECT_EQ(LinkDetector::toUrl(QStringLiteral("www.example.org/x")), QUrl(QStringLiteral("http://www.example.org/x")));
}

TEST(TerminalViewLinks, CtrlClickOpensADetectedAddressThroughTheDelegate)
{
    ViewFixture f;
    f.feed("docs: https://example.com/guide now");
    // "docs: " fills columns 0 to 5 and the address columns 6 to 30, so column 12 lies inside it.
    const QPoint onLink = cellCentre(f.view, 12, 0);
    QTest::mouseMove(f.view.viewport(), onLink);
    QTest::keyPress(&f.view, Qt::Key_Control, Qt::ControlModifier);
    QTest::mouseClick(f.view.viewport(), Qt::LeftButton, Qt::ControlModifier, onLink);
    QTest::keyRelease(&f.view, Qt::Key_Control);
    EXPECT_EQ(f.delegate.links, QList<QUrl>{QUrl(QStringLiteral("https://example.com/guide"))});
    // The click is used up by the link: nothing may reach the program as input.
    EXPECT_TRUE(f.delegate.sent.isEmpty());
}

TEST(TerminalViewLinks, CtrlClickOpensAProgramsHyperlinkNotItsText)
{
    ViewFixture f;
    // OSC 8 with an address opens the hyperlink and OSC 8 with an empty one closes it. The
    // sequences take no cells, so "the report" covers columns 4 to 13 and column 8 is its "r". A
    // hex escape swallows following hex digits; "\x07the" works because "t" is not one.
    f.feed("see \x1b]8;;file:///tmp/report.txt\x07the report\x1b]8;;\x07 here");
    const QPoint onLink = cellCentre(f.view, 8, 0);
    QTest::mouseMove(f.view.viewport(), onLink, -1);
    QTest::keyPress(&f.view, Qt::Key_Control, Qt::ControlModifier);
    QTest::mouseClick(f.view.viewport(), Qt::LeftButton, Qt::ControlModifier, onLink);
    // The address comes from the escape sequence; the text on screen holds none that could be
    // detected.
    EXPECT_EQ(f.delegate.links, QList<QUrl>{QUrl(QStringLiteral("file:///tmp/report.txt"))});
}

TEST(TerminalViewLinks, PlainClickOnALinkOpensNothing)
{
    ViewFixture f;
    f.feed("https://example.com");
    // Column 3 is inside the address, so the missing Ctrl is what keeps the link from opening.
    QTest::mouseClick(f.view.viewport(), Qt::LeftButton, {}, cellCentre(f.view, 3, 0));
    EXPECT_TRUE(f.delegate.links.isEmpty());
}

struct PolicyCase {
    const char *url;
    bool direct;
};

TEST(TerminalLinkPolicy, WebAndMailOpenDirectlyOtherSchemesAsk)
{
    for (const PolicyCase &c : {PolicyCase{"https://a.io", true}, PolicyCase{"HTTP://a.io", true},
                                PolicyCase{"mailto:x@y.z", true}, PolicyCase{"file:///etc/passwd", false},
                                PolicyCase{"ssh://host", false}, PolicyCase{"javascript:alert(1)", false}})
        EXPECT_EQ(TerminalLinkPolicy::opensWithoutAsking(QUrl(QString::fromUtf8(c.url))), c.direct) << c.url;
}

}  // namespace
