/*
 * Tests how terminal output is turned into insights (errors, warnings, paths, links, hashes, JSON,
 * YAML) and into a summary of the same text. Most tests pass a short input to insights(), then
 * reduce the result with kindsOf or valuesOf to plain lists that can be compared whole, so order
 * and surplus entries matter too. Rules with many variants are tables of named rows run through
 * parameterized fixtures. The OutputSummary tests cover the summary itself: its texts, its primary
 * line and its JSON form.
 */
#include "intelligence/TerminalOutputInsightAnalyzer.h"
#include "platform/L10n.h"

#include "IntelligenceTestPrinters.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

using Kind = TerminalOutputInsightKind;
namespace Analyzer = TerminalOutputInsightAnalyzer;

// Order and repeats are kept, so a line with two hashes gives commitHash twice and a comparison
// also checks how the insights are sorted.
QList<Kind> kindsOf(const QList<TerminalOutputInsight> &insights)
{
    QList<Kind> kinds;
    for (const TerminalOutputInsight &insight : insights)
        kinds.append(insight.kind);
    return kinds;
}

// An empty result means that the kind was not found; insights of other kinds are ignored.
QStringList valuesOf(const QList<TerminalOutputInsight> &insights, Kind kind)
{
    QStringList values;
    for (const TerminalOutputInsight &insight : insights) {
        if (insight.kind == kind)
            values.append(insight.value);
    }
    return values;
}

TEST(OutputInsights, EmptyOrBlankOutputFindsNothing)
{
    // The second text has several lines made only of spaces, a tab and both styles of line break,
    // so there are lines but none has content.
    for (const QString &text : {QString(), QStringLiteral("  \n\r\n\t ")}) {
        EXPECT_TRUE(Analyzer::insights(text).isEmpty());
        EXPECT_FALSE(Analyzer::summarize(text));
        // QString() compares equal to any empty string, so null and empty results both pass.
        EXPECT_EQ(Analyzer::insightText(text), QString());
    }
}

TEST(OutputInsights, CompilerLineGivesErrorAndRelativePathWithPosition)
{
    const QString line = QStringLiteral("src/main.rs:42:7: error: cannot find value `x` in this scope");
    const QList<TerminalOutputInsight> found = Analyzer::insights(line);
    // The error comes first although the path stands earlier in the line: insights are ordered by
    // kind, not by position in the text.
    EXPECT_EQ(kindsOf(found), (QList<Kind>{Kind::error, Kind::filePath}));
    EXPECT_EQ(found.first().value, line);
    // Line and column stay with the path, but the colon that leads into the message does not.
    EXPECT_EQ(valuesOf(found, Kind::filePath), QStringList{QStringLiteral("src/main.rs:42:7")});
    const std::optional<TerminalOutputSummary> summary = Analyzer::summarize(line);
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->insightKinds, (QList<Kind>{Kind::error, Kind::filePath}));
    EXPECT_EQ(summary->primaryLine(), line);
}

TEST(OutputInsights, AtMostThreeOfAKindAndRepeatsCountOnce)
{
    // Repeats must be removed before the limit of three is applied. Counting first would spend two
    // places on "error one" and lose "error three"; as it is, only the fourth and fifth distinct
    // errors fall away.
    const QString text = QStringLiteral("error one\nerror one\nerror two\nerror three\nerror four\nerror five");
    const QList<TerminalOutputInsight> found = Analyzer::insights(text);
    EXPECT_EQ(valuesOf(found, Kind::error),
              (QStringList{QStringLiteral("error one"), QStringLiteral("error two"), QStringLiteral("error three")}));
    EXPECT_EQ(Analyzer::summarize(text)->errorLine, QStringLiteral("error one"));
}

struct KeywordCase {
    const char *name;
    QString line;
    QList<Kind> kinds;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// KeywordCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const KeywordCase &row, std::ostream *out) { *out << row.name; }

class Keywords : public ::testing::TestWithParam<KeywordCase>
{
};

// The whole list is compared, so a row also fails when an extra kind turns up.
TEST_P(Keywords, FindTheKinds) { EXPECT_EQ(kindsOf(Analyzer::insights(GetParam().line)), GetParam().kinds); }

// A line yields at most one insight of kind error however many keywords it holds: "3 ERRORS,
// Exceptions: FAILED" gives one. It can still yield several kinds, as "warning: treated as error"
// does. The hash rows come as contrasts: 1a2b3c4d counts only with a word such as commit on the
// line, upper-case hex does not count even then, and seven plain digits are enough after rev. The
// row names become test names, so they must be unique and contain no spaces.
INSTANTIATE_TEST_SUITE_P(
    Lines, Keywords,
    ::testing::Values(
        KeywordCase{"ErrorAndWarningOnOneLine", QStringLiteral("warning: treated as error"), {Kind::error, Kind::warning}},
        KeywordCase{"KeywordsInsideWordsAnyCase", QStringLiteral("3 ERRORS, Exceptions: FAILED"), {Kind::error}},
        KeywordCase{"WarnColon", QStringLiteral("npm WARN: deprecated"), {Kind::warning}},
        KeywordCase{"CommandNotFoundIsAnError", QStringLiteral("bash: foo: command not found"), {Kind::error}},
        KeywordCase{"NoSuchFileIsAnError", QStringLiteral("cat: x: No such file or directory"), {Kind::error}},
        KeywordCase{"PermissionDeniedIsAnError", QStringLiteral("bash: ./x: Permission denied"), {Kind::error}},
        KeywordCase{"IndentedFrame", QStringLiteral("    At Object.run (node:internal)"), {Kind::stackTrace}},
        KeywordCase{"AtWithoutFrame", QStringLiteral("attention please"), {}},
        KeywordCase{"Traceback", QStringLiteral("Traceback (most recent call last):"), {Kind::stackTrace}},
        KeywordCase{"HashNeedsCommitWord", QStringLiteral("build 1a2b3c4d done"), {}},
        KeywordCase{"HashWithCommitWord", QStringLiteral("HEAD is now at commit 1a2b3c4d"), {Kind::commitHash}},
        KeywordCase{"UpperCaseHexIsNoHash", QStringLiteral("commit 1A2B3C4D"), {}},
        KeywordCase{"DigitsAreAHashOnACommitLine", QStringLiteral("rev 1234567"), {Kind::commitHash}}),
    [](const auto &info) { return std::string(info.param.name); });

struct ValueCase {
    const char *name;
    QString line;
    Kind kind;
    QStringList values;
};

void PrintTo(const ValueCase &row, std::ostream *out) { *out << row.name; }

class Values : public ::testing::TestWithParam<ValueCase>
{
};

TEST_P(Values, AreTheMatchesTrimmed)
{
    // Only the row's own kind is checked. The line with "Permission denied", for example, is also
    // an error, which does not matter here.
    EXPECT_EQ(valuesOf(Analyzer::insights(GetParam().line), GetParam().kind), GetParam().values);
}

// The extension rows guard against stopping at a shorter match, which would turn app.json into
// app.js and main.cpp into main.c. The absolute paths show where a match ends: "/etc/shadow:
// Permission denied" loses the colon, "/home/me/x.c:3:14: error" keeps the two numbers but not the
// last colon, and the words after app.log stay out. An empty list, as for the path inside a URL,
// means that nothing of that kind may be found.
INSTANTIATE_TEST_SUITE_P(
    Matches, Values,
    ::testing::Values(
        ValueCase{"UrlWithoutClosingPunctuation", QStringLiteral("see (https://example.com/docs)."), Kind::url,
                  {QStringLiteral("https://example.com/docs")}},
        ValueCase{"UrlHostIsNoPath", QStringLiteral("see https://example.com/a/b.json"), Kind::filePath, {}},
        ValueCase{"LongestExtensionJson", QStringLiteral("reading config/app.json"), Kind::filePath,
                  {QStringLiteral("config/app.json")}},
        ValueCase{"LongestExtensionCpp", QStringLiteral("in src/main.cpp:12"), Kind::filePath,
                  {QStringLiteral("src/main.cpp:12")}},
        ValueCase{"AbsolutePathStopsAtMessage", QStringLiteral("cat: /etc/shadow: Permission denied"), Kind::filePath,
                  {QStringLiteral("/etc/shadow")}},
        ValueCase{"AbsolutePathKeepsPosition", QStringLiteral("/home/me/x.c:3:14: error: oops"), Kind::filePath,
                  {QStringLiteral("/home/me/x.c:3:14")}},
        ValueCase{"AbsolutePathDoesNotSwallowWords",
                  QStringLiteral("open /var/log/app.log failed: read only file system"), Kind::filePath,
                  {QStringLiteral("/var/log/app.log")}},
        ValueCase{"TwoHashes", QStringLiteral("merge commit abcdef1 into 1234567abc"), Kind::commitHash,
                  {QStringLiteral("abcdef1"), QStringLiteral("1234567abc")}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(OutputInsights, LongLinesAreCutToTheirFirst180CharactersWhileTheSummaryKeepsTheLine)
{
    // Seven characters plus 200 make 207, so the insight loses the last 27 and the summary keeps
    // all of them.
    const QString line = QStringLiteral("error: ") + QString(200, QLatin1Char('x'));
    EXPECT_EQ(Analyzer::insights(line).first().value, line.left(180));
    EXPECT_EQ(Analyzer::summarize(line)->errorLine, line);
    // A cut never splits a character: 179 letters and an accented one made of two code points.
    const QString accented = QStringLiteral("error") + QString(174, QLatin1Char('a')) + QStringLiteral("e\u0301tail");
    // The e is the 180th code unit and its accent the 181st, so the value runs one unit past the
    // limit to keep the pair together.
    EXPECT_EQ(Analyzer::insights(accented).first().value, accented.left(181));
}

TEST(OutputInsights, WholeJsonDocumentIsFoundAndPrettyPrintedWithSortedKeys)
{
    const QString text = QStringLiteral("  {\"zeta\": 1, \"alpha\": {\"error\": \"boom\"}}\n");
    const QList<TerminalOutputInsight> found = Analyzer::insights(text);
    ASSERT_FALSE(found.isEmpty());
    // The value is the text as it was typed, without the outer blanks; the pretty form appears
    // only in insightText and formattedJSON.
    EXPECT_EQ(found.first(), (TerminalOutputInsight{Kind::json, QStringLiteral("JSON"), text.trimmed()}));
    // The lines inside are scanned too.
    EXPECT_TRUE(kindsOf(found).contains(Kind::error));
    const QString insightText = Analyzer::insightText(text);
    EXPECT_TRUE(insightText.startsWith(QStringLiteral("formattedJSON:\n{")));
    // The input has zeta first, so finding alpha ahead of it shows that the keys were sorted.
    EXPECT_LT(insightText.indexOf(QStringLiteral("\"alpha\"")), insightText.indexOf(QStringLiteral("\"zeta\"")));
    // A blank line parts the JSON block from the sections that follow it.
    EXPECT_TRUE(insightText.contains(QStringLiteral("}\n\nerror:\n- ")));
    // Text after a complete object disqualifies the input, and so does a bare string, although
    // that is a valid JSON value.
    EXPECT_FALSE(Analyzer::formattedJSON(QStringLiteral("{\"a\": 1} trailing")));
    EXPECT_FALSE(Analyzer::formattedJSON(QStringLiteral("\"just a string\"")));
}

TEST(OutputInsights, LongPrettyJsonIsCutInTheInsightText)
{
    QJsonObject object;
    // Even without indentation an entry takes at least 19 characters, as in "key000":"value 0"
    // with its comma, so 400 of them exceed 7,600 and pass the 6,000 limit.
    for (int i = 0; i < 400; ++i)
        object.insert(QStringLiteral("key%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("value %1").arg(i));
    const QString text = QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
    const QString insightText = Analyzer::insightText(text);
    const QString pretty = *Analyzer::formattedJSON(text);
    // Guards the next check: with a shorter text nothing would be cut and the marker would be
    // missing.
    ASSERT_GT(pretty.size(), 6000);
    EXPECT_TRUE(insightText.startsWith(QStringLiteral("formattedJSON:\n") + pretty.left(6000) + QStringLiteral("\n...\n\n")));
}

struct YamlCase {
    const char *name;
    QString text;
    bool yaml;
};

void PrintTo(const YamlCase &row, std::ostream *out) { *out << row.name; }

class Yaml : public ::testing::TestWithParam<YamlCase>
{
};

// Only the presence of yaml is compared, so a row such as "Error: it broke" may produce other
// kinds as well.
TEST_P(Yaml, IsTold) { EXPECT_EQ(kindsOf(Analyzer::insights(GetParam().text)).contains(Kind::yaml), GetParam().yaml); }

INSTANTIATE_TEST_SUITE_P(
    Documents, Yaml,
    ::testing::Values(YamlCase{"TwoKeyLines", QStringLiteral("name: web\nreplicas: 3"), true},
                      YamlCase{"ListItemKey", QStringLiteral("# comment\n- name: a\nimage: nginx"), true},
                      YamlCase{"OneKeyLine", QStringLiteral("name: web\nplain words"), false},
                      YamlCase{"CommentsDoNotCount", QStringLiteral("# a: b\n# c: d\nname: web"), false},
                      YamlCase{"OnlyTheFirstTwelveLines",
                               QStringLiteral("a\nb\nc\nd\ne\nf\ng\nh\ni\nj\nk\nl\nkey: 1\nother: 2"), false},
                      YamlCase{"ADocument",
                               QStringLiteral("apiVersion: v1\nkind: Pod\nmetadata:\n  name: web\n  labels:\n    app: web\n"
                                              "spec:\n  containers:\n  - image: nginx\n    name: web\n  - image: redis\n"
                                              "    name: cache"),
                               true},
                      YamlCase{"ABlockValue", QStringLiteral("name: job\nscript: |\n  make all\n  make test\n---\nname: next"),
                               true},
                      YamlCase{"GitStatus",
                               QStringLiteral("On branch main\nChanges not staged for commit:\n  (use \"git add <file>...\" to "
                                              "update what will be committed)\n\tmodified:   src/a.c\n\tmodified:   src/b.c"),
                               false},
                      YamlCase{"GitStatusWithoutItsHeader", QStringLiteral("\tmodified:   src/a.c\n\tmodified:   src/b.c"), false},
                      YamlCase{"VerboseSSH",
                               QStringLiteral("debug1: Reading configuration data /etc/ssh/ssh_config\n"
                                              "debug1: /etc/ssh/ssh_config line 19: include /etc/ssh/ssh_config.d/*.conf\n"
                                              "debug2: resolve_canonicalize: hostname 127.0.0.1 is address"),
                               false},
                      YamlCase{"KeysAndProse", QStringLiteral("Error: it broke\nCause: the disk\nPlease try again later."), false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(OutputInsights, InsightTextListsKindsInTheirOrder)
{
    // The input runs url, warning, error, the reverse of the expected sections, so neither text
    // order nor line order can pass by chance.
    const QString text = QStringLiteral("see https://example.com\nold warning\nnew error");
    EXPECT_EQ(Analyzer::insightText(text),
              QStringLiteral("error:\n- new error\nwarning:\n- old warning\nurl:\n- https://example.com"));
}

TEST(OutputSummary, TextsAndPrimaryLine)
{
    TerminalOutputSummary summary;
    EXPECT_TRUE(summary.isEmpty());
    // Seven fields are joined by six line breaks, and unset ones still take their place.
    EXPECT_EQ(summary.searchableText(), QStringLiteral("\n\n\n\n\n\n"));
    // Unlike the searchable text, the prompt text leaves unset fields out altogether.
    EXPECT_EQ(summary.promptText(), QString());
    EXPECT_FALSE(summary.primaryLine());

    summary.insightKinds = {Kind::warning, Kind::url};
    summary.warningLine = QStringLiteral("  ");
    summary.url = QStringLiteral(" https://x ");
    EXPECT_FALSE(summary.isEmpty());
    // A blank warning line is passed over.
    EXPECT_EQ(summary.primaryLine(), QStringLiteral("https://x"));
    // The prompt text keeps values as they are, including the blank warning and the spaces around
    // the URL, which primaryLine skips or trims.
    EXPECT_EQ(summary.promptText(),
              QStringLiteral("Output insight kinds: warning, url\nOutput warning:   \nOutput URL:  https://x "));
    EXPECT_EQ(summary.searchableText(), QStringLiteral("warning url\n\n  \n https://x \n\n\n"));
    EXPECT_FALSE(summary.indicatesFailure());
    // A stack trace line is enough to signal failure, even though insightKinds still lists only
    // warning and url.
    summary.stackTraceLine = QStringLiteral("at x");
    EXPECT_TRUE(summary.indicatesFailure());
}

TEST(OutputSummary, JsonRoundTripAndStrictKinds)
{
    const TerminalOutputSummary summary = *Analyzer::summarize(QStringLiteral("error: x in src/a.py\nwarning: y"));
    EXPECT_EQ(TerminalOutputSummary::fromJson(summary.toJson()), summary);
    // Unset fields are left out of the JSON instead of being written as empty.
    EXPECT_FALSE(summary.toJson().contains(QStringLiteral("url")));
    QString error;
    // insightKinds is required: without it the object is refused and the reason goes to the
    // optional error argument.
    EXPECT_FALSE(TerminalOutputSummary::fromJson(QJsonObject{{QStringLiteral("errorLine"), QStringLiteral("x")}}, &error));
    EXPECT_FALSE(error.isEmpty());
    // Raw kind names match by case, so "Error" makes the whole summary unreadable.
    EXPECT_FALSE(TerminalOutputSummary::fromJson(QJsonObject{{QStringLiteral("insightKinds"), QJsonArray{QStringLiteral("Error")}}}));
    EXPECT_FALSE(TerminalOutputInsight::fromJson(QJsonObject{{QStringLiteral("kind"), QStringLiteral("url")},
                                                              {QStringLiteral("value"), QStringLiteral("x")}}));
    EXPECT_FALSE(fromRawValue<Kind>(QStringLiteral("filepath")));
    EXPECT_EQ(localizationKey(Kind::commitHash), QStringLiteral("output_insight.commitHash"));
    // A lookup that gives back the key itself counts as a missing text, so a newly added kind
    // fails here until it has one.
    for (const Kind kind : allCases<Kind>())
        EXPECT_NE(L10n::string(localizationKey(kind)), localizationKey(kind)) << rawValue(kind).toStdString();
}

}  // namespace
