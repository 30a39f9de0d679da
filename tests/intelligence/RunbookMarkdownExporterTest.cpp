/*
 * Runs the runbook exporter on a tab and hand-made command blocks and checks the Markdown text it
 * returns. The fixture supplies the tab, the options and a fixed generation time; a test changes
 * the options, exports, and then searches the string for whole passages, line breaks included.
 * File names, status texts and file writing are checked without rendering. Two tests go one step
 * further and pipe the document through the cmark program, since the HTML shows whether fences,
 * code spans and escapes hold for a Markdown parser.
 */
#include "intelligence/RunbookMarkdownExporter.h"

#include "session/TerminalSession.h"

#include "DiagnosticBlocks.h"
#include "IntelligenceTestPrinters.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using namespace DiagnosticBlocks;
namespace Exporter = RunbookMarkdownExporter;

TerminalLaunchConfiguration sshLaunch(const QString &name)
{
    SSHConnectionProfile profile;
    profile.name = name;
    profile.host = QStringLiteral("db.example.com");
    profile.user = QStringLiteral("ana");
    profile.environment = TerminalEnvironmentKind::production;
    return TerminalLaunchConfiguration::ssh(profile);
}

// Empty lines are kept, so positions in the list count the blank lines of the document too.
QStringList linesOf(const QString &markdown) { return markdown.split(QLatin1Char('\n')); }

bool hasLineStartingWith(const QString &markdown, const QString &prefix)
{
    for (const QString &line : linesOf(markdown)) {
        if (line.startsWith(prefix))
            return true;
    }
    return false;
}

// GoogleTest builds a new fixture for each test, so option changes last within one test but do not
// reach the next. Redaction is on unless a test turns it off, and the masking tests rely on that
// default.
class Runbook : public ::testing::Test
{
protected:
    TerminalSession tab{1, sshLaunch(QStringLiteral("Prod `db`"))};
    RunbookExportOptions options;
    const QDateTime now = epoch.addSecs(3600);
};

TEST_F(Runbook, NoBlocksGiveAnEmptyDocument) { EXPECT_EQ(Exporter::markdown(tab, {}, options), QString()); }

TEST_F(Runbook, ARunningBlockWithoutOutput)
{
    const QString doc = Exporter::markdown(tab, {running(QStringLiteral("make test"), 5)}, options, now);
    const QStringList lines = linesOf(doc);
    // Outside a code span the backticks in the tab name are escaped; unescaped they would open a
    // code span.
    EXPECT_EQ(lines.mid(0, 7), (QStringList{"# Command Runbook", "", "- Tab: Prod \\`db\\`", "- Target: ana@db.example.com",
                                           "- Environment: Production", "- Generated at: 2026-03-01T10:30:00.000Z",
                                           "- Commands: 1"}));
    EXPECT_TRUE(doc.contains(QStringLiteral("\n\n## 1. make test\n\n- Started: 2026-03-01T09:30:05.000Z\n- Status: running\n")));
    EXPECT_FALSE(hasLineStartingWith(doc, QStringLiteral("- Ended")));
    EXPECT_FALSE(hasLineStartingWith(doc, QStringLiteral("- Duration")));
    EXPECT_FALSE(doc.contains(QStringLiteral("### Output Tail")));
    EXPECT_TRUE(doc.endsWith(QStringLiteral("### Command\n```bash\nmake test\n```\n")));
    EXPECT_FALSE(doc.endsWith(QStringLiteral("\n\n")));
}

TEST_F(Runbook, FiltersAndSensitiveOutputsInTheHeader)
{
    options.query = QStringLiteral("   ");
    options.redactSensitiveData = false;
    // The exit code is 0 and the output holds one token. Sensitive outputs are counted whether or
    // not masking is on, so the count is 1 in both exports.
    const TerminalCommandBlock leaky = finished(QStringLiteral("env"), 0, QStringLiteral("API_TOKEN=abc123"), 1);
    QString doc = Exporter::markdown(tab, {leaky}, options, now);
    EXPECT_FALSE(hasLineStartingWith(doc, QStringLiteral("- Filter:")));
    EXPECT_TRUE(doc.contains(QStringLiteral("- Outputs with sensitive data: 1\n- Redaction: off")));
    EXPECT_TRUE(doc.contains(QStringLiteral("```text\nAPI_TOKEN=abc123\n```")));

    // The query contains single backticks, so its code span needs a delimiter of two. The space at
    // each end keeps the inner backtick apart from the delimiter, and a Markdown parser strips it
    // again.
    options.query = QStringLiteral(" state:failed `x` ");
    // The flag is reported in the header but does not drop blocks here: the one with exit code 0
    // still counts below.
    options.failuresOnly = true;
    options.redactSensitiveData = true;
    doc = Exporter::markdown(tab, {leaky}, options, now);
    EXPECT_TRUE(doc.contains(QStringLiteral("- Filter: `` state:failed `x` ``\n- Failures only: yes\n")));
    EXPECT_TRUE(doc.contains(QStringLiteral("- Outputs with sensitive data: 1\n- Redaction: on")));
    EXPECT_FALSE(doc.contains(QStringLiteral("abc123")));
}

TEST_F(Runbook, FencesOutgrowEveryBacktickRunAndHeadingsStayOneLine)
{
    // A fence must be longer than any backtick run inside it, or the content could close it early.
    // The first command holds three backticks and gets a fence of four; its output holds four and
    // gets five.
    const QString doc = Exporter::markdown(
        tab,
        {finished(QStringLiteral("printf '```\\n'"), 0, QStringLiteral("````\nquoted"), 1),
         finished(QStringLiteral("# ## x"), 0, {}, 2), finished(QStringLiteral(" \t "), 0, {}, 3),
         finished(QStringLiteral("for f in *; do\n  echo $f\ndone"), 0, {}, 4)},
        options, now);
    EXPECT_TRUE(doc.contains(QStringLiteral("````bash\nprintf '```\\n'\n````")));
    EXPECT_TRUE(doc.contains(QStringLiteral("`````text\n````\nquoted\n`````")));
    EXPECT_TRUE(doc.contains(QStringLiteral("## 2. \\# \\#\\# x\n")));
    // A command of blanks gets a placeholder as its heading, while its fence keeps the spaces and
    // tab as they were.
    EXPECT_TRUE(doc.contains(QStringLiteral("## 3. (empty command)\n")));
    EXPECT_TRUE(doc.contains(QStringLiteral("```bash\n \t \n```")));
    // Line breaks and indentation shrink to single spaces, because a Markdown heading of this kind
    // ends at the first newline.
    EXPECT_TRUE(doc.contains(QStringLiteral("## 4. for f in \\*; do echo $f done\n")));
}

TEST_F(Runbook, RedactionMasksHeadingsFencesNotesAndDiagnostics)
{
    options.note = QStringLiteral("  first line\nrotate token=abc123 later  ");
    const QString doc = Exporter::markdown(
        tab, {failed(QStringLiteral("deploy --password hunter2"), QStringLiteral("error: password=hunter2 rejected"), 1)},
        options, now);
    EXPECT_FALSE(doc.contains(QStringLiteral("hunter2")));
    EXPECT_FALSE(doc.contains(QStringLiteral("abc123")));
    // Masking comes before escaping: the brackets of the marker are escaped in the heading but
    // stand bare in the fence, where a backslash would show.
    EXPECT_TRUE(doc.contains(QStringLiteral("## 1. deploy --password \\[REDACTED\\]\n")));
    EXPECT_TRUE(doc.contains(QStringLiteral("```bash\ndeploy --password [REDACTED]\n```")));
    EXPECT_TRUE(doc.contains(QStringLiteral("## Notes\n\nfirst line\nrotate token=[REDACTED] later\n")));
    EXPECT_TRUE(doc.contains(QStringLiteral("- Latest failure: `error: password=[REDACTED] rejected`")));
    EXPECT_TRUE(doc.contains(QStringLiteral("- Failed commands: 1\n")));
    EXPECT_TRUE(doc.contains(QStringLiteral("- Suggested next action ID: inspect_local_context\n")));
    EXPECT_TRUE(doc.contains(QStringLiteral("- Suggested next action asks for confirmation: yes\n")));
    // A note of blanks counts as no note, so the heading is left out as well.
    options.note = QStringLiteral(" \n ");
    EXPECT_FALSE(Exporter::markdown(tab, {running(QStringLiteral("x"), 1)}, options, now).contains(QStringLiteral("## Notes")));
}

// A reader first meets the commands and how each ended, then each command's section; the
// diagnosis with its many fields comes after them all, under its own heading.
TEST_F(Runbook, StartsWithTheCommandsAndTheirOutcomes)
{
    const QString doc = Exporter::markdown(tab,
                                           {finished(QStringLiteral("make build"), 0, {}, 1),
                                            failed(QStringLiteral("make test"), QStringLiteral("error: 2 tests failed"), 2),
                                            running(QStringLiteral("tail -f log"), 3)},
                                           options, now);
    const QStringList lines = linesOf(doc);
    EXPECT_EQ(lines.mid(7, 6), (QStringList{"", "## Commands and Outcomes", "", "1. `make build` — ok", "2. `make test` — exit 1",
                                           "3. `tail -f log` — running"}))
        << doc.toStdString();
    // indexOf compares whole lines, so the numbered entries of the outcome list cannot be taken
    // for section headings. A missing heading gives -1, which fails the order checks below.
    const qsizetype firstSection = lines.indexOf(QStringLiteral("## 1. make build"));
    const qsizetype lastSection = lines.indexOf(QStringLiteral("## 3. tail -f log"));
    const qsizetype diagnosis = lines.indexOf(QStringLiteral("## Diagnosis"));
    ASSERT_GT(firstSection, 0) << doc.toStdString();
    EXPECT_GT(lastSection, firstSection);
    EXPECT_GT(diagnosis, lastSection) << doc.toStdString();
    // If the diagnosis were missing, its index would be -1 and this loop would run zero times; the
    // check above reports that case.
    for (qsizetype i = 0; i < diagnosis; ++i)
        EXPECT_FALSE(lines.at(i).startsWith(QStringLiteral("- Suggested next action"))) << lines.at(i).toStdString();
    EXPECT_TRUE(doc.contains(QStringLiteral("- Suggested next action ID: ")));
}

TEST_F(Runbook, OutputSummaryUsesLabelsAndMasksItsLines)
{
    TerminalCommandBlock block = failed(QStringLiteral("curl x"), {}, 1);
    // Set by hand, as the block has no output to summarize. The members are given by position: the
    // kinds first, then the error line, with the link in fourth place.
    block.outputSummary = TerminalOutputSummary{{TerminalOutputInsightKind::error, TerminalOutputInsightKind::url},
                                                QStringLiteral("error: token=abc rejected"), {}, QStringLiteral("https://x.io"),
                                                {}, {}, {}};
    const QString doc = Exporter::markdown(tab, {block}, options, now);
    EXPECT_TRUE(doc.contains(QStringLiteral("### Output Summary\n```text\nFindings: Error, Link\nError: error: token=[REDACTED] "
                                            "rejected\nLink: https://x.io\n```")));
}

TEST_F(Runbook, ReplaySectionLines)
{
    options.includeReplayScript = true;
    // The directory is relative: the script gets no line that changes into it, and the
    // parameterized form lists no RUNBOOK_WORKDIR.
    const QList<TerminalCommandBlock> blocks{finished(QStringLiteral("ls"), 0, {}, 1, QStringLiteral("relative/dir"))};
    QString doc = Exporter::markdown(tab, blocks, options, now);
    // The script ends in its own newline and the fence adds another, hence the blank line before
    // the closing backticks.
    EXPECT_TRUE(doc.contains(QStringLiteral("## Replay Script\n\n- Parameterized: no\n- Asks before each step: no\n\n```bash\n"
                                            "set -euo pipefail\nls\n\n```")));
    options.parameterizeReplayScript = true;
    doc = Exporter::markdown(tab, blocks, options, now);
    EXPECT_TRUE(doc.contains(QStringLiteral("- Parameterized: yes\n- Asks before each step: no\n- RUNBOOK_HOME: `$HOME`\n\n")));
    EXPECT_FALSE(doc.contains(QStringLiteral("RUNBOOK_WORKDIR:")));
    // Only blank commands: the fence holds an empty line.
    doc = Exporter::markdown(tab, {finished(QStringLiteral("  "), 0, {}, 1)}, options, now);
    EXPECT_TRUE(doc.contains(QStringLiteral("```bash\n\n```")));
}

TEST_F(Runbook, RepeatedFailureIdentifiersShareOneCodeSpan)
{
    QList<TerminalCommandBlock> blocks;
    // Three equal failures make a streak. They end 0, 1 and 2 s after epoch, which gives the
    // window from 09:30:00 to 09:30:02.
    for (int i = 0; i < 3; ++i)
        blocks.append(failed(QStringLiteral("make"), QStringLiteral("make: *** [all] Error 2"), i));
    const QString doc = Exporter::markdown(tab, blocks, options, now);
    const QString ids = QStringLiteral("`%1, %2, %3`")
                            .arg(blocks[0].id.toString(QUuid::WithoutBraces).toUpper(),
                                 blocks[1].id.toString(QUuid::WithoutBraces).toUpper(),
                                 blocks[2].id.toString(QUuid::WithoutBraces).toUpper());
    EXPECT_TRUE(doc.contains(QStringLiteral("- Repeated failure command IDs: ") + ids + '\n'));
    EXPECT_TRUE(doc.contains(QStringLiteral("- Repeated failure: 3× `make: *** [all] Error 2`\n")));
    EXPECT_TRUE(doc.contains(QStringLiteral("- Repeated failure window: 2026-03-01T09:30:00.000Z to 2026-03-01T09:30:02.000Z\n")));
}

TEST_F(Runbook, SuggestedFileNames)
{
    // Single-digit parts must be padded: 8:05:09 becomes 080509, so names for the same tab sort by
    // time.
    const QDateTime local(QDate(2026, 7, 4), QTime(8, 5, 9));
    TerminalSession named{2, sshLaunch(QStringLiteral("Build Box"))};
    EXPECT_EQ(Exporter::suggestedFileName(named, local), QStringLiteral("tidewell-build-box-20260704-080509.md"));
    // Nothing in this name is a letter or digit, so a fixed word takes its place.
    TerminalSession odd{3, sshLaunch(QStringLiteral("--..§§..--"))};
    EXPECT_EQ(Exporter::suggestedFileName(odd, local), QStringLiteral("tidewell-runbook-20260704-080509.md"));
}

TEST_F(Runbook, StatusTexts)
{
    EXPECT_EQ(Exporter::statusText(running(QStringLiteral("x"), 1)), QStringLiteral("running"));
    EXPECT_EQ(Exporter::statusText(finished(QStringLiteral("x"), std::nullopt, {}, 1)), QStringLiteral("done"));
    EXPECT_EQ(Exporter::statusText(finished(QStringLiteral("x"), 0, {}, 1)), QStringLiteral("ok"));
    EXPECT_EQ(Exporter::statusText(finished(QStringLiteral("x"), -2, {}, 1)), QStringLiteral("exit -2"));
}

TEST_F(Runbook, FilesAreWrittenWholeAndPrivate)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("runbook.md"));
    QString error;
    ASSERT_TRUE(Exporter::writeFile(path, QStringLiteral("# Ünïcode\n"), &error)) << error.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()), QStringLiteral("# Ünïcode\n"));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    // The mask drops the file type bits; 0600 lets only the owner read and write.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_FALSE(Exporter::writeFile(dir.filePath(QStringLiteral("missing/runbook.md")), QStringLiteral("x"), &error));
    EXPECT_FALSE(error.isEmpty());
}

// The document as a Markdown renderer reads it: every fence holds its block whole, and code
// spans keep their backticks.
TEST_F(Runbook, RendersWithCmarkAsWritten)
{
    const QString cmark = QStandardPaths::findExecutable(QStringLiteral("cmark"));
    if (cmark.isEmpty())
        GTEST_SKIP() << "cmark is not installed (scripts/install-deps installs it)";
    options.includeReplayScript = true;
    options.confirmReplaySteps = true;
    options.query = QStringLiteral("`tick`");
    const QString doc = Exporter::markdown(
        tab,
        {failed(QStringLiteral("printf '```\\nnot a fence end\\n'"), QStringLiteral("```\n# not a heading\n````"), 1),
         finished(QStringLiteral("echo done"), 0, QStringLiteral("done"), 2)},
        options, now);
    QProcess process;
    process.start(cmark, {});
    process.write(doc.toUtf8());
    // cmark reads standard input to its end; without closing the channel it would wait for more,
    // and the wait below would time out.
    process.closeWriteChannel();
    ASSERT_TRUE(process.waitForFinished(30000));
    const QString html = QString::fromUtf8(process.readAllStandardOutput());
    // Three fences with a bash command or script, two with output, none broken open.
    EXPECT_EQ(html.count(QStringLiteral("<pre><code class=\"language-bash\">")), 3) << html.toStdString();
    EXPECT_EQ(html.count(QStringLiteral("<pre><code class=\"language-text\">")), 2) << html.toStdString();
    // The closing tags follow straight after the last output line, so the fence neither ended
    // early nor took in more.
    EXPECT_TRUE(html.contains(QStringLiteral("```\n# not a heading\n````\n</code></pre>")));
    EXPECT_FALSE(html.contains(QStringLiteral("<h1>not a heading")));
    EXPECT_TRUE(html.contains(QStringLiteral("<h2>1. printf '```\\nnot a fence end\\n'</h2>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<code>`tick`</code>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<h2>2. echo done</h2>")));
}

// A tab named from outside, as a hostile host or directory would name it.
class HostileTab : public RunbookTab
{
public:
    // Mixes backticks, an HTML tag, emphasis and a link, so that leaving out one kind of escape
    // shows up in the HTML.
    QString tabTitle() const override { return QStringLiteral("q`<img src=x onerror=alert(1)>` *b* [l](javascript:x)"); }
    std::optional<QString> tabSubtitle() const override
    {
        // The line breaks would let an HTML block and a heading begin if they were kept. The
        // entities test the ampersand: unless it is escaped, a parser decodes them into angle
        // brackets.
        return QStringLiteral("ana@h\n<div>block</div>\n# forged &lt;b&gt; &#60;i> ~~s~~");
    }
    TerminalEnvironmentKind environmentKind() const override { return TerminalEnvironmentKind::production; }
};

// An empty result means that cmark did not start or did not finish in time; the caller asserts on
// it.
QString renderedWithCmark(const QString &markdown)
{
    QProcess process;
    // Unsafe: raw HTML is passed through, as the laxest viewer would show it.
    process.start(QStandardPaths::findExecutable(QStringLiteral("cmark")), {QStringLiteral("--unsafe")});
    process.write(markdown.toUtf8());
    process.closeWriteChannel();
    if (!process.waitForFinished(30000))
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Whatever the tab, its directories, commands and output hold, the rendered runbook has only the
// elements the exporter writes (headings, lists, code), and the outside text shows as text.
TEST(RunbookMarkup, OutsideTextRendersAsTextOnly)
{
    if (QStandardPaths::findExecutable(QStringLiteral("cmark")).isEmpty())
        GTEST_SKIP() << "cmark is not installed (scripts/install-deps installs it)";
    const QString hostileDirectory = QStringLiteral("/tmp/q`<img src=x onerror=alert(1)>`\n<div>dir</div>");
    // Each command aims at other constructs: an HTML tag in backticks, a heading after a line
    // break, inline markup with entities, and a list, quote and fence after a trailing backslash.
    const QStringList hostileCommands{
        QStringLiteral("cat q`<img src=x onerror=alert(1)>`"),
        QStringLiteral("true\n## 9. forged heading\n<script>alert(1)</script>"),
        QStringLiteral("echo *em* _u_ a_b_ **b** [link](http://x) ![i](http://x/i.png) <http://x> &amp; &#60;b> ~~s~~"),
        QStringLiteral("x \\\n- item\n> quote\n```\nfence"),
    };
    QList<TerminalCommandBlock> blocks;
    for (qsizetype i = 0; i < hostileCommands.size(); ++i)
        blocks.append(failed(hostileCommands.at(i), QStringLiteral("<img src=y onerror=alert(2)>\n</code></pre><b>x</b>"),
                             double(i + 1), hostileDirectory));
    blocks.last().outputSummary = TerminalOutputSummary{{TerminalOutputInsightKind::error}, QStringLiteral("error <b>"),
                                                        {}, {}, {}, {}, {}};
    RunbookExportOptions options;
    options.query = QStringLiteral("<img src=z> `q`");
    options.failuresOnly = true;
    options.includeReplayScript = true;
    options.parameterizeReplayScript = true;
    options.overrides = {QStringLiteral("/home/q`<img src=h>`"), QString()};
    const QString markdown = RunbookMarkdownExporter::markdown(HostileTab(), blocks, options, epoch);
    const QString html = renderedWithCmark(markdown);
    ASSERT_FALSE(html.isEmpty()) << markdown.toStdString();

    // Splits a tag into slash, name and attributes. Escaped text has no literal less-than sign, so
    // it does not match.
    static const QRegularExpression tag(QStringLiteral("<(/?)([A-Za-z][A-Za-z0-9]*)([^>]*)>"));
    static const QRegularExpression languageClass(QStringLiteral("^ class=\"language-(bash|text)\"$"));
    // Emphasis, links and images are not listed, so outside markup of those kinds that took effect
    // fails here.
    const QSet<QString> written{"h1", "h2", "h3", "ul", "ol", "li", "p", "pre", "code"};
    for (const QRegularExpressionMatch &match : tag.globalMatch(html)) {
        const QString name = match.captured(2).toLower();
        EXPECT_TRUE(written.contains(name)) << match.captured(0).toStdString();
        const QString attributes = match.captured(3);
        // Attributes are allowed on code alone, and there only the language class of a fence. The
        // pattern starts with a space because the captured text does.
        EXPECT_TRUE(attributes.isEmpty() || (name == "code" && languageClass.match(attributes).hasMatch()))
            << match.captured(0).toStdString();
    }
    // The overview, four sections with their own headings, the replay script and the diagnosis,
    // no forged one; the outside text is there as text.
    EXPECT_EQ(html.count(QStringLiteral("<h2>")), 1 + 4 + 1 + 1) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("q`&lt;img src=x onerror=alert(1)&gt;` *b* [l](javascript:x)")))
        << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("<code>/tmp/q`&lt;img src=x onerror=alert(1)&gt;` &lt;div&gt;dir&lt;/div&gt;</code>")))
        << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("true ## 9. forged heading &lt;script&gt;alert(1)&lt;/script&gt;</h2>")))
        << html.toStdString();
    // The entities were typed in the command and must show as typed, so their ampersands appear as
    // entities themselves in the HTML.
    EXPECT_TRUE(html.contains(QStringLiteral("&amp;amp; &amp;#60;b&gt; ~~s~~</h2>"))) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("&lt;/code&gt;&lt;/pre&gt;&lt;b&gt;x&lt;/b&gt;"))) << html.toStdString();
}

}  // namespace
