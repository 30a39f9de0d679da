// Real tools' failure output (captured by fixtures/capture-failures.sh) classified end to end:
// the block's output summary, its diagnostic line, and the tab's diagnosis.

#include "intelligence/CommandBlockDiagnostics.h"
#include "intelligence/TerminalOutputInsightAnalyzer.h"

#include "DiagnosticBlocks.h"
#include "IntelligenceTestPrinters.h"
#include "TestEnvironment.h"

#include <QFile>
#include <QHash>

#include <gtest/gtest.h>

namespace {

using Kind = TerminalOutputInsightKind;
using Category = CommandDiagnosticCategory;
using Confidence = CommandDiagnosticConfidence;
using Severity = CommandDiagnosticSeverity;

// One captured run: a row of index.tsv joined with the text file it names. The row's name is the
// key in captures() and is not kept here.
struct Capture {
    QString command;
    qint32 exitCode = 0;
    QString output;
};

QString fixturePath(const QString &name) { return TestEnvironment::sourcePath(QStringLiteral("tests/intelligence/fixtures/output/") + name); }

// Joins the index with the output files, keyed by fixture name. Nothing here reports an error: an
// unreadable index gives an empty map and a bad row is left out, so a test must check contains()
// before it uses a capture. Both suites call this once per case and read the files anew.
QHash<QString, Capture> captures()
{
    QHash<QString, Capture> found;
    QFile index(fixturePath(QStringLiteral("index.tsv")));
    if (!index.open(QIODevice::ReadOnly))
        return found;
    // A newline at the end of the file leaves one empty last piece; it splits into a single empty
    // field and the size check drops it.
    for (const QByteArray &line : index.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        // The columns are name, exit code and command. A command that holds a tab would make four
        // fields and lose its row.
        if (fields.size() != 3)
            continue;
        QFile output(fixturePath(QString::fromUtf8(fields[0]) + QStringLiteral(".txt")));
        if (!output.open(QIODevice::ReadOnly))
            continue;
        // The braces follow the order of Capture, not of the columns: fields demo, 2 and make all
        // become command make all, exitCode 2 and the text of demo.txt. If a name occurs twice,
        // the later row replaces the earlier one.
        found.insert(QString::fromUtf8(fields[0]),
                     {QString::fromUtf8(fields[2]), fields[1].toInt(), QString::fromUtf8(output.readAll())});
    }
    return found;
}

struct Expectation {
    const char *name;
    // Compared as a list, so the order counts too; the rows give error, then filePath, then
    // stackTrace.
    QList<Kind> kinds;
    const char *diagnostic;
    Category category;
    Confidence confidence;
    Severity severity;
};

void PrintTo(const Expectation &row, std::ostream *out) { *out << row.name; }

class RealFailures : public ::testing::TestWithParam<Expectation>
{
};

// Takes one capture through the steps in turn: summary of the output, diagnostic line of the
// block, then the diagnosis built from that block alone. The ASSERT checks stand where a later
// line would read a missing value.
TEST_P(RealFailures, AreClassifiedAsTheirKind)
{
    const Expectation &row = GetParam();
    const QHash<QString, Capture> all = captures();
    // value() returns a default Capture for an unknown name, so without this stop a missing
    // fixture would go on with empty output and exit code 0.
    ASSERT_TRUE(all.contains(QString::fromLatin1(row.name))) << "run fixtures/capture-failures.sh";
    const Capture capture = all.value(QString::fromLatin1(row.name));
    ASSERT_NE(capture.exitCode, 0);

    // As the session stores it: the output's summary with the block.
    TerminalCommandBlock block = DiagnosticBlocks::finished(capture.command, capture.exitCode, capture.output, 1);
    block.outputSummary = TerminalOutputInsightAnalyzer::summarize(capture.output);
    ASSERT_TRUE(block.outputSummary);
    EXPECT_EQ(block.outputSummary->insightKinds, row.kinds);
    EXPECT_TRUE(block.outputSummary->indicatesFailure());
    EXPECT_EQ(CommandBlockDiagnostics::failureDiagnosticLine(block), QString::fromUtf8(row.diagnostic));

    const CommandBlockDiagnostics d = CommandBlockDiagnostics::fromCommandBlocks({block}, true);
    EXPECT_EQ(d.diagnosticCategory, row.category);
    EXPECT_EQ(d.diagnosticCategoryConfidence, row.confidence);
    EXPECT_EQ(d.diagnosticSeverity, row.severity);
    // The same sentence has to come out of three places: the block's own diagnostic line above,
    // this field and the tail line text below.
    EXPECT_EQ(d.recentFailureDiagnostic, QString::fromUtf8(row.diagnostic));
    ASSERT_TRUE(d.recentFailureOutputTailLineText);
    EXPECT_EQ(*d.recentFailureOutputTailLineText, QString::fromUtf8(row.diagnostic));
    ASSERT_TRUE(d.suggestedNextAction);
    EXPECT_EQ(d.suggestedNextAction->sourceCategory, row.category);
}

// One tool can lead to different categories: gcc's missing header is a missingFile with high
// confidence, while its undeclared name fits no special category and stays generic with low
// confidence. The git rows expect medium. Severity is critical where the line says fatal and for
// Permission denied, and failed in the other rows. For a Python traceback the expected line is the
// exception, which Python prints last.
INSTANTIATE_TEST_SUITE_P(
    Tools, RealFailures,
    ::testing::Values(
        Expectation{"gcc-undeclared", {Kind::error, Kind::filePath},
                    "src/main.c:3:12: error: ‘missing_value’ undeclared (first use in this function)", Category::generic,
                    Confidence::low, Severity::failed},
        Expectation{"gcc-missing-header", {Kind::error, Kind::filePath},
                    "src/app.c:1:10: fatal error: config.h: No such file or directory", Category::missingFile,
                    Confidence::high, Severity::critical},
        Expectation{"gxx-not-a-member", {Kind::error, Kind::filePath},
                    "src/tool.cpp:3:10: error: ‘string’ is not a member of ‘std’", Category::generic, Confidence::low,
                    Severity::failed},
        Expectation{"python-traceback", {Kind::error, Kind::filePath, Kind::stackTrace},
                    "FileNotFoundError: [Errno 2] No such file or directory: 'config/settings.json'", Category::missingFile,
                    Confidence::high, Severity::failed},
        Expectation{"git-not-a-repository", {Kind::error},
                    "fatal: not a git repository (or any of the parent directories): .git", Category::git,
                    Confidence::medium, Severity::critical},
        Expectation{"git-unknown-branch", {Kind::error},
                    "error: pathspec 'release-9' did not match any file(s) known to git", Category::git,
                    Confidence::medium, Severity::failed},
        // Two "fatal: ..." lines read as key-value lines, but a key twice and a line of prose make
        // no YAML.
        Expectation{"git-push-no-remote", {Kind::error}, "fatal: 'origin' does not appear to be a git repository",
                    Category::git, Confidence::medium, Severity::critical},
        Expectation{"command-not-found", {Kind::error}, "bash: line 1: xtaskrunner: command not found",
                    Category::missingCommand, Confidence::high, Severity::failed},
        Expectation{"permission-denied", {Kind::error}, "bash: line 1: ./deploy.sh: Permission denied",
                    Category::permission, Confidence::high, Severity::critical},
        Expectation{"address-in-use", {Kind::error, Kind::filePath, Kind::stackTrace},
                    "OSError: [Errno 98] Address already in use", Category::portConflict, Confidence::high,
                    Severity::failed},
        Expectation{"npm-missing-package", {Kind::error, Kind::filePath},
                    "npm ERR! enoent ENOENT: no such file or directory, open '/home/ana/project/package.json'",
                    Category::missingFile, Confidence::high, Severity::failed},
        Expectation{"cargo-unknown-value", {Kind::error, Kind::filePath},
                    "error[E0425]: cannot find value `count` in this scope", Category::missingFile, Confidence::high,
                    Severity::failed}),
    [](const auto &info) {
        // GoogleTest allows only letters, digits and underscores in a test name, so gcc-undeclared
        // becomes gccundeclared. Two names that differ only in their dashes would collide.
        std::string name = info.param.name;
        std::erase(name, '-');
        return name;
    });

// ssh's own failures are about the connection: the diagnostic line is the one that says what
// failed (not a debug line or a path of the verbose output), the category is a connection
// failure (a refused login is no local file permission), and the suggestion checks that
// connection.
struct ConnectionExpectation {
    const char *name;
    const char *diagnostic;
    const char *command;
};

void PrintTo(const ConnectionExpectation &row, std::ostream *out) { *out << row.name; }

class RealConnectionFailures : public ::testing::TestWithParam<ConnectionExpectation>
{
};

// Takes the same path as AreClassifiedAsTheirKind but expects one category, confidence and action
// for the whole table; the rows differ only in the diagnostic line and the command.
TEST_P(RealConnectionFailures, AreConnectionFailuresWithAConnectionCheck)
{
    const ConnectionExpectation &row = GetParam();
    const QHash<QString, Capture> all = captures();
    ASSERT_TRUE(all.contains(QString::fromLatin1(row.name))) << "run fixtures/capture-failures.sh";
    const Capture capture = all.value(QString::fromLatin1(row.name));
    TerminalCommandBlock block = DiagnosticBlocks::finished(capture.command, capture.exitCode, capture.output, 1);
    block.outputSummary = TerminalOutputInsightAnalyzer::summarize(capture.output);
    EXPECT_EQ(CommandBlockDiagnostics::failureDiagnosticLine(block), QString::fromUtf8(row.diagnostic));

    const CommandBlockDiagnostics d = CommandBlockDiagnostics::fromCommandBlocks({block}, true);
    EXPECT_EQ(d.diagnosticCategory, Category::connection);
    EXPECT_EQ(d.diagnosticCategoryConfidence, Confidence::high);
    // The evidence is the whole diagnostic line, not just the words that matched.
    EXPECT_EQ(d.diagnosticCategoryEvidence, QString::fromUtf8(row.diagnostic));
    ASSERT_TRUE(d.recentFailureOutputTailLineText);
    EXPECT_EQ(*d.recentFailureOutputTailLineText, QString::fromUtf8(row.diagnostic));
    EXPECT_TRUE(d.diagnosticPriorityFactors.contains(CommandDiagnosticPriorityFactor::connectionCategory));
    ASSERT_TRUE(d.suggestedNextAction);
    EXPECT_EQ(d.suggestedNextAction->id, CommandDiagnosticActionID::inspectConnection);
    EXPECT_EQ(d.suggestedNextCommand, QString::fromUtf8(row.command));
}

// Host and port come out of the diagnostic line: port 38523 there becomes the last argument of nc,
// after the quoted host, so fixtures captured on another port need new rows here. Verbose rows
// expect the same text as their plain partners. A refused login looks at the local keys instead.
// For the changed host key, ssh-keygen -F needs the bracketed host with its port, as known-hosts
// files write it, while ssh-keyscan takes port and host apart.
INSTANTIATE_TEST_SUITE_P(
    SSH, RealConnectionFailures,
    ::testing::Values(
        ConnectionExpectation{"ssh-refused", "ssh: connect to host 127.0.0.1 port 38523: Connection refused",
                              "nc -vz -w 5 '127.0.0.1' 38523"},
        ConnectionExpectation{"ssh-verbose-refused", "ssh: connect to host 127.0.0.1 port 38523: Connection refused",
                              "nc -vz -w 5 '127.0.0.1' 38523"},
        ConnectionExpectation{"ssh-unresolved",
                              "ssh: Could not resolve hostname nonexistent.invalid: Name or service not known",
                              "getent ahosts 'nonexistent.invalid' || nslookup 'nonexistent.invalid'"},
        ConnectionExpectation{"ssh-denied", "root@127.0.0.1: Permission denied (publickey).",
                              "ls -la ~/.ssh; ssh-add -l"},
        ConnectionExpectation{"ssh-verbose-denied", "root@127.0.0.1: Permission denied (publickey).",
                              "ls -la ~/.ssh; ssh-add -l"},
        // The line before "Host key verification failed." names the host; the check reads the
        // known-hosts file ssh named, not the default one.
        ConnectionExpectation{"ssh-host-key-changed",
                              "Host key for [127.0.0.1]:38522 has changed and you have requested strict checking.",
                              "ssh-keygen -l -F '[127.0.0.1]:38522' -f '/home/ana/project/sshd/old_known_hosts'; "
                              "ssh-keyscan -p 38522 '127.0.0.1' | ssh-keygen -l -f -"}),
    [](const auto &info) {
        std::string name = info.param.name;
        std::erase(name, '-');
        return name;
    });

}  // namespace
