/*
 * Checks how lsof's field output becomes rows, directories and service names, without running
 * lsof. Tables of small inputs pin the single rules, captured output checks the parsers on real
 * text, and truncated and random text checks that damaged input yields no impossible rows. The
 * last tests cover what a row offers to its users: its identity, its address and the search over
 * its fields. Only the captured fixtures and /etc/services are read from outside the code.
 */
#include "sidebar/LocalServiceScanner.h"

#include "SidebarTestPrinters.h"
#include "TestEnvironment.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace {

// "pid command endpoint port [service] [cwd]" of each entry, for compact expectations.
QStringList summary(const QList<LocalListeningPort> &ports)
{
    // One line for each row, in the order given, so comparing the lists checks the sorting as well
    // as the values.
    QStringList lines;
    for (const LocalListeningPort &port : ports)
        lines.append(QStringLiteral("%1 %2 %3 %4 %5").arg(port.pid).arg(port.command, port.protocolName, port.endpoint).arg(port.port));
    return lines;
}

struct ParseCase {
    // Becomes the end of the test's name, so it must be unique in its suite and hold only letters,
    // digits and underscores.
    const char *name;
    const char *output;
    // The lines summary() gives, in the order the parser must return them.
    QStringList expected;
};

class ListeningOutput : public ::testing::TestWithParam<ParseCase>
{
};

TEST_P(ListeningOutput, ParsesWhatItCanAndSkipsTheRest)
{
    EXPECT_EQ(summary(LocalServiceScanner::parseListeningPorts(QString::fromUtf8(GetParam().output))), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ListeningOutput,
    ::testing::Values(
        ParseCase{"empty", "", {}},
        ParseCase{"one", "p12\ncnode\nPTCP\nn127.0.0.1:3000\n", {"12 node TCP 127.0.0.1:3000 3000"}},
        ParseCase{"ipv4AndIpv6AtOnePortStayInLsofOrder",
                  "p7\ncpython3\nPTCP\nn127.0.0.1:8000\nPTCP\nn[::1]:8000\n",
                  {"7 python3 TCP 127.0.0.1:8000 8000", "7 python3 TCP [::1]:8000 8000"}},
        ParseCase{"theSameLinesTwiceGiveOneEntry", "p7\ncx\nPTCP\nn*:80\np7\ncx\nPTCP\nn*:80\n", {"7 x TCP *:80 80"}},
        ParseCase{"nameBeforeAnyProcessIsIgnored", "n127.0.0.1:1\np3\ncok\nn127.0.0.1:2\n", {"3 ok TCP 127.0.0.1:2 2"}},
        ParseCase{"nameAfterAnUnreadablePidIsIgnoredUntilTheNextPid",
                  "pabc\ncbad\nn*:10\np\nn*:11\np99999999999\nn*:12\np4\ncgood\nn*:13\n", {"4 good TCP *:13 13"}},
        ParseCase{"signedPidsAreRead", "p+5\ncplus\nn*:20\np-6\ncminus\nn*:21\n",
                  {"5 plus TCP *:20 20", "-6 minus TCP *:21 21"}},
        ParseCase{"aNewProcessResetsCommandAndProtocol", "p1\ncfirst\nPUDP\nn*:30\np2\nn*:31\n",
                  {"1 first UDP *:30 30", "2  TCP *:31 31"}},
        ParseCase{"anEmptyProtocolCountsAsTcp", "p1\ncx\nP\nn*:40\n", {"1 x TCP *:40 40"}},
        ParseCase{"portsOutOfRangeOrMissingGiveNoEntry",
                  "p1\ncx\nn*:0\nn*:65536\nn*:*\nn127.0.0.1\nn[fe80::1]:\nn*:65535\nn[fe80::1%eth0]:22\n",
                  {"1 x TCP [fe80::1%eth0]:22 22", "1 x TCP *:65535 65535"}},
        ParseCase{"digitsAfterTheLastColonThenOtherText", "p1\ncx\nn127.0.0.1:8080 (LISTEN)\n",
                  {"1 x TCP 127.0.0.1:8080 (LISTEN) 8080"}},
        ParseCase{"aHugePortIsUnreadable", "p1\ncx\nn*:123456789012345678901234567890\n", {}},
        ParseCase{"otherLettersAreIgnored", "p1\nf5\ncx\nu1000\ntIPv4\nn*:50\n", {"1 x TCP *:50 50"}},
        ParseCase{"everyKindOfLineBreak", "p1\r\ncx\rn*:60\vn*:61\fn*:62\u0085n*:63\u2028n*:64\u2029n*:65\n\n\n",
                  {"1 x TCP *:60 60", "1 x TCP *:61 61", "1 x TCP *:62 62", "1 x TCP *:63 63", "1 x TCP *:64 64",
                   "1 x TCP *:65 65"}},
        ParseCase{"sortedByPortThenCommandThenPid",
                  "p30\ncNode\nn*:8080\np20\ncjava\nn*:8080\np9\ncsshd\nn*:22\np11\ncnginx\nn*:80\np8\ncnginx\nn*:80\n",
                  {"9 sshd TCP *:22 22", "8 nginx TCP *:80 80", "11 nginx TCP *:80 80", "20 java TCP *:8080 8080",
                   "30 Node TCP *:8080 8080"}},
        ParseCase{"commandsDifferingOnlyInCaseKeepLsofOrder", "p9\ncNode\nn*:9\np3\ncnode\nn*:9\n",
                  {"9 Node TCP *:9 9", "3 node TCP *:9 9"}},
        ParseCase{"theCommandIsUnescapedButTheEndpointIsNot", "p1\ncmy\\x20srv\\\\x\nn/a\\x20b:70\n",
                  {"1 my srv\\x TCP /a\\x20b:70 70"}}),
    [](const auto &info) { return std::string(info.param.name); });

struct UnescapeCase {
    const char *name;
    // The text as lsof prints it; the doubled backslashes in the cases below are C++ escapes for
    // single ones.
    const char *field;
    const char *expected;
};

class UnescapedField : public ::testing::TestWithParam<UnescapeCase>
{
};

TEST_P(UnescapedField, UndoesLsofsEscapes)
{
    EXPECT_EQ(LocalServiceScanner::unescapeField(QString::fromUtf8(GetParam().field)), QString::fromUtf8(GetParam().expected));
}

// Escapes give bytes, not characters, and the bytes are decoded as UTF-8 together: \xc3\xa9
// becomes one é, while a lone \xff becomes U+FFFD. Octal takes up to three digits and keeps the
// low eight bits: \501 is 321, less 256 is 65, an "A"; \1014 is "A" followed by a plain 4. A
// doubled backslash is used up as a pair, so the x41 after it stays text.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnescapedField,
    ::testing::Values(UnescapeCase{"plain", "node", "node"}, UnescapeCase{"hexSpace", "a\\x20b", "a b"},
                      UnescapeCase{"upperHexMark", "a\\X2Fb", "a/b"},
                      UnescapeCase{"hexWithOneDigitStays", "a\\x2", "a\\x2"},
                      UnescapeCase{"hexWithoutDigitsStays", "a\\xzz", "a\\xzz"},
                      UnescapeCase{"octalLetter", "\\101BC", "ABC"}, UnescapeCase{"octalTakesThreeDigitsAtMost", "\\1014", "A4"},
                      UnescapeCase{"octalCutToEightBits", "\\501", "A"},
                      UnescapeCase{"backslashBeforeALetterStays", "tab\\tend", "tab\\tend"},
                      UnescapeCase{"trailingBackslashStays", "end\\", "end\\"},
                      // lsof doubles a backslash of the name itself.
                      UnescapeCase{"doubledBackslash", "srv\\\\tool", "srv\\tool"},
                      UnescapeCase{"doubledBackslashBeforeHexText", "\\\\x41", "\\x41"},
                      UnescapeCase{"bytesMakeUtf8", "caf\\xc3\\xa9", "caf\u00e9"},
                      UnescapeCase{"invalidBytesBecomeReplacementCharacters", "a\\xffb", "a\ufffdb"},
                      UnescapeCase{"textOutsideAsciiStays", "\u65e5\u672c\U0001F600", "\u65e5\u672c\U0001F600"}),
    [](const auto &info) { return std::string(info.param.name); });

// A later n line of the same process replaces an earlier one, so 13 ends with /two. The empty name
// of 12 and the readlink error of 1 give no entry, and "pjunk" drops the current process, so
// /ignored is not credited to 13.
TEST(WorkingDirectoryOutput, ReadsDirectoriesByPidAndSkipsWhatIsNoDirectory)
{
    const QHash<qint32, QString> directories = LocalServiceScanner::parseWorkingDirectories(QStringLiteral(
        "n/before/any\np10\nn/srv/app\np11\nfcwd\nn/home/ana/my\\x20site\np12\nn\np13\nn/one\nn/two\n"
        "pjunk\nn/ignored\np1\nn/proc/1/cwd (readlink: Permission denied)\n"));
    const QHash<qint32, QString> expected{{10, QStringLiteral("/srv/app")},
                                          {11, QStringLiteral("/home/ana/my site")},
                                          {13, QStringLiteral("/two")}};
    EXPECT_EQ(directories, expected);
}

// Output captured from this machine by fixtures/lsof/capture.sh: python's http.server, a
// server on both loopbacks and on every address, nc, and nc named with a backslash.
TEST(CapturedLsofOutput, GivesEverySocketWithItsProcessAndDirectory)
{
    const QString fixtures = TestEnvironment::sourcePath(QStringLiteral("tests/sidebar/fixtures/lsof/"));
    QList<LocalListeningPort> ports =
        LocalServiceScanner::parseListeningPorts(QString::fromUtf8(TestFiles::read(fixtures + QStringLiteral("listening.txt"))));
    const QHash<qint32, QString> directories =
        LocalServiceScanner::parseWorkingDirectories(QString::fromUtf8(TestFiles::read(fixtures + QStringLiteral("cwd.txt"))));
    QStringList read;
    // Builds the columns of expected.tsv: process ID, command, endpoint, port and directory. A
    // process without a directory gets an empty last column.
    for (const LocalListeningPort &port : ports)
        read.append(QStringList{QString::number(port.pid), port.command, port.endpoint, QString::number(port.port),
                                directories.value(port.pid)}
                        .join(QLatin1Char('\t')));
    QStringList expected =
        QString::fromUtf8(TestFiles::read(fixtures + QStringLiteral("expected.tsv"))).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Without a minimum, two empty lists would compare equal and the test would pass on empty
    // fixtures.
    ASSERT_GE(expected.size(), 6);
    // The scanner sorts by port; the capture lists in lsof's order.
    std::sort(expected.begin(), expected.end(), [](const QString &a, const QString &b) {
        // Sections count from 0, so 3 is the port column. It is compared as a number, since as
        // text "80" would come before "9".
        return a.section(QLatin1Char('\t'), 3, 3).toInt() < b.section(QLatin1Char('\t'), 3, 3).toInt();
    });
    EXPECT_EQ(read, expected);
    // The command must hold a single backslash after unescaping; the tab shows that the column
    // ends there.
    EXPECT_TRUE(read.join(QLatin1Char('\n')).contains(QStringLiteral("srv\\tool\t")));
}

// A run cut off anywhere (lsof killed, a pipe closed early) yields rows it can read: each
// row belongs to a process of the whole output, and its name is the start of one there.
TEST(CapturedLsofOutput, EveryTruncationYieldsReadableRowsOnly)
{
    const QString text = QString::fromUtf8(
        TestFiles::read(TestEnvironment::sourcePath(QStringLiteral("tests/sidebar/fixtures/lsof/listening.txt"))));
    const QList<LocalListeningPort> whole = LocalServiceScanner::parseListeningPorts(text);
    // Runs from the empty text up to and including the whole one.
    for (qsizetype length = 0; length <= text.size(); ++length) {
        for (const LocalListeningPort &row : LocalServiceScanner::parseListeningPorts(text.left(length))) {
            const bool known = std::any_of(whole.begin(), whole.end(), [&row](const LocalListeningPort &full) {
                return full.pid == row.pid && full.command.startsWith(row.command) && full.endpoint.startsWith(row.endpoint);
            });
            ASSERT_TRUE(known) << "cut at " << length << ": " << row.id().toStdString();
        }
    }
}

TEST(MalformedLsofOutput, RandomTextNeverBreaksTheParsers)
{
    // A fixed seed gives the same texts on each run, so a failure can be repeated.
    QRandomGenerator random(20260301);
    // Made mostly of what the parsers react to, such as field letters, digits, colons, backslashes
    // and line breaks, so that random text often comes close to valid output.
    const QString alphabet = QStringLiteral("pcPnf0123456789:\\x*[]\n\r\v- A\u00e9\u2028");
    for (int round = 0; round < 3000; ++round) {
        QString text;
        // From 0 to 199 characters, so empty text occurs too.
        const int length = int(random.bounded(200));
        for (int i = 0; i < length; ++i)
            text.append(alphabet.at(random.bounded(alphabet.size())));
        for (const LocalListeningPort &row : LocalServiceScanner::parseListeningPorts(text)) {
            ASSERT_GE(row.port, 1);
            ASSERT_LE(row.port, 65535);
        }
        // The results are not looked at; these two calls only have to return on such input.
        LocalServiceScanner::parseWorkingDirectories(text);
        LocalServiceScanner::unescapeField(text);
    }
}

TEST(ServiceNames, TheTableComesFirstThenTheServicesDatabase)
{
    // Adding a name to the table or removing one means changing this count.
    EXPECT_EQ(LocalServiceScanner::knownServiceNames().size(), 30);
    EXPECT_EQ(LocalServiceScanner::serviceName(8080, QStringLiteral("TCP")), QStringLiteral("http-alt"));
    EXPECT_EQ(LocalServiceScanner::serviceName(5173, QStringLiteral("TCP")), QStringLiteral("vite"));
    EXPECT_EQ(LocalServiceScanner::serviceName(5174, QStringLiteral("TCP")), QStringLiteral("vite"));
    EXPECT_EQ(LocalServiceScanner::serviceName(3000, QStringLiteral("TCP")), QStringLiteral("node-dev"));
    // /etc/services commonly calls port 53 "domain", so "dns" shows that the table is asked first.
    EXPECT_EQ(LocalServiceScanner::serviceName(53, QStringLiteral("TCP")), QStringLiteral("dns"));
    // A port of /etc/services that the table does not hold gets the file's name for it.
    QFile services(QStringLiteral("/etc/services"));
    ASSERT_TRUE(services.open(QIODevice::ReadOnly));
    // The name must start the line with a letter or digit, which leaves out comment lines, and
    // only tcp entries match: "ssh 22/tcp" captures ssh and 22.
    const QRegularExpression entry(QStringLiteral("^([A-Za-z0-9][^\\s]*)\\s+(\\d+)/tcp\\b"));
    int checked = 0;
    QSet<int> seen;
    while (!services.atEnd() && checked < 20) {
        const QRegularExpressionMatch match = entry.match(QString::fromUtf8(services.readLine()));
        const int port = match.hasMatch() ? match.captured(2).toInt() : 0;
        // Port 0 stands for a line that did not match. The first name listed for a port is the one
        // expected, so later lines for it are skipped, as are ports whose name comes from the
        // table.
        if (!port || seen.contains(port) || LocalServiceScanner::knownServiceNames().contains(port))
            continue;
        seen.insert(port);
        EXPECT_EQ(LocalServiceScanner::serviceName(port, QStringLiteral("TCP")), match.captured(1)) << port;
        ++checked;
    }
    // Fails when no line qualified, as the loop would then have compared nothing.
    EXPECT_GT(checked, 0);
    // 47999 is expected in neither source, and 70000 is above the largest port, 65535; both must
    // give no name.
    EXPECT_EQ(LocalServiceScanner::serviceName(47999, QStringLiteral("TCP")), std::nullopt);
    EXPECT_EQ(LocalServiceScanner::serviceName(70000, QStringLiteral("TCP")), std::nullopt);
}

LocalListeningPort sample()
{
    // The protocol name is not set here, so the "TCP" expected below is the default of the type.
    LocalListeningPort port;
    port.pid = 4242;
    port.command = QStringLiteral("Python3");
    port.endpoint = QStringLiteral("127.0.0.1:8000");
    port.port = 8000;
    port.serviceName = QStringLiteral("http-alt");
    // The slash at the end is deliberate: the folder's own name, "Website", must still be found as
    // a searchable field.
    port.workingDirectory = QStringLiteral("/home/ana/Projects/Website/");
    return port;
}

TEST(LocalListeningPort, IdentityAddressAndSearchableFields)
{
    const LocalListeningPort port = sample();
    EXPECT_EQ(port.id(), "4242-TCP-127.0.0.1:8000");
    EXPECT_EQ(port.url(), QUrl(QStringLiteral("http://127.0.0.1:8000")));
    EXPECT_EQ(port.searchableFields(), (QStringList{"4242", "Python3", "TCP", "127.0.0.1:8000", "8000", "http-alt",
                                                    "/home/ana/Projects/Website/", "Website"}));
    LocalListeningPort bare = port;
    bare.serviceName.reset();
    bare.workingDirectory.reset();
    // Of the eight fields, the service name, the path and the folder name taken from the path go,
    // which leaves five.
    EXPECT_EQ(bare.searchableFields().size(), 5);
}

struct SearchCase {
    const char *search;
    bool matches;
};

class PortSearch : public ::testing::TestWithParam<SearchCase>
{
};

TEST_P(PortSearch, EveryTermMustOccurIgnoringCase)
{
    EXPECT_EQ(sample().matchesSearch(QString::fromUtf8(GetParam().search)), GetParam().matches) << GetParam().search;
}

// Terms are split at whitespace, including the em space U+2003, and each may be found in a
// different field: "PYTHON 8000" matches command and port. "python node" fails because nothing
// holds node. A search without terms matches every row.
INSTANTIATE_TEST_SUITE_P(Cases, PortSearch,
                         ::testing::Values(SearchCase{"", true}, SearchCase{"   \t\n", true}, SearchCase{"python", true},
                                           SearchCase{"PYTHON 8000", true}, SearchCase{"website", true},
                                           SearchCase{"http-ALT", true}, SearchCase{"4242", true},
                                           SearchCase{"python node", false}, SearchCase{"8001", false},
                                           SearchCase{"projects\u2003tcp", true}, SearchCase{"udp", false}));

}  // namespace
