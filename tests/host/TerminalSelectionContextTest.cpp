// What the context menu learns from a selection.
#include "host/TerminalSelectionContext.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

using Context = TerminalSelectionContext;

// Unwraps the optional so the tests can read fields directly. If no context comes back, the
// expectation fails with the text in its message and an empty Context is returned, so the
// remaining checks still run. Use it only for texts that must give a context.
Context make(const QString &text)
{
    const std::optional<Context> context = Context::make(text, ShellSyntax::posixAnsiC);
    EXPECT_TRUE(context) << text.toStdString();
    return context.value_or(Context{});
}

TEST(TerminalSelectionContext, BlankSelectionsHaveNoContextAndLineBreaksStayOnlyInTheRawText)
{
    // Called directly, since the helper above would count the expected empty result as a failure.
    // A missing selection and one of nothing but white space are treated alike.
    EXPECT_FALSE(Context::make(std::nullopt, ShellSyntax::posixAnsiC));
    EXPECT_FALSE(Context::make(QStringLiteral(" \n\t\r\n "), ShellSyntax::posixAnsiC));
    // Breaks at the end are trimmed before the text is judged to be one line, so singleLineText is
    // set here although rawText holds two breaks.
    const Context trailing = make(QStringLiteral("README.md\n\n"));
    EXPECT_EQ(trailing.rawText, QStringLiteral("README.md\n\n"));
    EXPECT_EQ(trailing.trimmedText, QStringLiteral("README.md"));
    EXPECT_EQ(trailing.singleLineText, QStringLiteral("README.md"));

    // Either line alone would match something: the first gives a URL and a port, the second a
    // process id and a hash. The break between them leaves singleLineText empty, and with it these
    // single-line readings.
    const Context twoLines = make(QStringLiteral("localhost:3000\n1234567"));
    EXPECT_FALSE(twoLines.singleLineText);
    EXPECT_FALSE(twoLines.normalizedURL || twoLines.port || twoLines.pid || twoLines.gitHash);
    EXPECT_FALSE(twoLines.searchArgument());
    EXPECT_FALSE(twoLines.looksLikePath());
    // JSON is recognised across line breaks, unlike the readings above.
    EXPECT_TRUE(make(QStringLiteral("{\n  \"a\": 1\n}")).prettyJSON);
}

TEST(TerminalSelectionContext, AddressesPortsProcessesAndHashes)
{
    // One selection and all that should be derived from it. An empty optional means the reading
    // must be absent, so each row also checks what a text must not be taken for.
    struct Case {
        const char *text;
        const char *url;  // nullptr: none
        std::optional<int> port;
        std::optional<qint32> pid;
        bool gitHash;
    };
    // The rows sit at the edges of the rules. Port 70000 is above 65535 and port 0 is refused. A
    // bare 8080 is a process id; only the colon makes it a port. 2147483648 is one more than a
    // qint32 holds, so it is no process id, yet its ten digits still pass as a hash. Six hex
    // digits are too few for a hash and seven are enough, which is why 1234567 is both.
    const Case cases[] = {
        {"localhost:3000", "http://localhost:3000", 3000, std::nullopt, false},
        {":8080", nullptr, 8080, std::nullopt, false},
        {"8080", nullptr, std::nullopt, 8080, false},
        {"main.c:12", nullptr, std::nullopt, std::nullopt, false},
        {"app.py:3:7", nullptr, std::nullopt, std::nullopt, false},
        {"10.0.0.1:5432", "http://10.0.0.1:5432", 5432, std::nullopt, false},
        {"https://example.com/a?b=1", "https://example.com/a?b=1", std::nullopt, std::nullopt, false},
        {"ftp://example.com", nullptr, std::nullopt, std::nullopt, false},
        {"localhost:70000", nullptr, std::nullopt, std::nullopt, false},
        {":0", nullptr, std::nullopt, std::nullopt, false},
        {"abc1234", nullptr, std::nullopt, std::nullopt, true},
        {"abc123", nullptr, std::nullopt, std::nullopt, false},
        {"1234567", nullptr, std::nullopt, 1234567, true},
        {"2147483648", nullptr, std::nullopt, std::nullopt, true},
        {"0", nullptr, std::nullopt, std::nullopt, false},
    };
    for (const Case &c : cases) {
        const Context context = make(QString::fromLatin1(c.text));
        if (c.url)
            EXPECT_EQ(context.normalizedURL, QUrl(QString::fromLatin1(c.url))) << c.text;
        else
            EXPECT_FALSE(context.normalizedURL) << c.text;
        EXPECT_EQ(context.port, c.port) << c.text;
        EXPECT_EQ(context.pid, c.pid) << c.text;
        // Only the presence of a hash is compared, not its text.
        EXPECT_EQ(context.gitHash.has_value(), c.gitHash) << c.text;
    }
    // The letter a is a hex digit, so only the length can rule this out: 41 is one more than a
    // full SHA-1 hash has.
    EXPECT_FALSE(make(QString(41, QLatin1Char('a'))).gitHash);
    // QUrl by itself would read "localhost" as the scheme of this text, so http has to be added
    // before parsing.
    EXPECT_EQ(make(QStringLiteral("localhost:3000")).normalizedURL->scheme(), QStringLiteral("http"));
}

TEST(TerminalSelectionContext, PathsAndFileNames)
{
    // Judged by form: a leading dot, an extension, a slash or a tilde. The test creates none of
    // these files.
    for (const char *name : {"README.md", ".env", "archive.tar.gz", "src/main.cpp", "./run.sh", "~/notes"})
        EXPECT_TRUE(make(QString::fromLatin1(name)).looksLikePath()) << name;
    // Near misses: numbers with dots, a 13-letter ending too long for an extension, plain words,
    // and a URL in spite of its slashes.
    for (const char *name : {"3.14", "10.0.0.1", "name.abcdefghijklm", "hello", "abc1234", "https://x.org/a/b"})
        EXPECT_FALSE(make(QString::fromLatin1(name)).looksLikePath()) << name;

    // Quotes and backslashes are resolved as a shell would, without running one. An apostrophe
    // inside a word is kept as it stands, but a quote opened at the start and never closed gives
    // no path, and neither does the $'…' form.
    EXPECT_EQ(Context::expandPath(QStringLiteral("'My Folder'/file.txt")), QStringLiteral("My Folder/file.txt"));
    EXPECT_EQ(Context::expandPath(QStringLiteral("My\\ Folder")), QStringLiteral("My Folder"));
    EXPECT_EQ(Context::expandPath(QStringLiteral("it's")), QStringLiteral("it's"));
    EXPECT_EQ(Context::expandPath(QStringLiteral("'unclosed")), std::nullopt);
    EXPECT_EQ(Context::expandPath(QStringLiteral("$'a\\nb'")), std::nullopt);
    EXPECT_EQ(Context::expandPath(QStringLiteral("~/x")), QDir::homePath() + QStringLiteral("/x"));

    // The existence checks ask the file system, so a real folder is needed. The space in its name
    // makes the escaped argument need quotes.
    QTemporaryDir folder;
    const QString spaced = folder.filePath(QStringLiteral("my dir"));
    ASSERT_TRUE(QDir().mkpath(spaced));
    const Context directory = make(spaced);
    EXPECT_TRUE(directory.isExistingDirectory());
    EXPECT_TRUE(directory.looksLikePath());
    // The "--" ends rm's options, so a name starting with a dash cannot be read as one, and -i
    // makes rm ask first.
    EXPECT_EQ(directory.removeCommand(), QStringLiteral("rm -i -- ") + *directory.escapedPathArgument);
    EXPECT_EQ(directory.escapedPathArgument, QStringLiteral("'") + spaced + QStringLiteral("'"));
    EXPECT_FALSE(make(folder.filePath(QStringLiteral("missing"))).pathExists());
}

TEST(TerminalSelectionContext, JsonEncodingsAndSearch)
{
    const Context json = make(QStringLiteral("{\"b\":1,\"a\":[true]}"));
    // An assertion, because the next line dereferences the optional.
    ASSERT_TRUE(json.prettyJSON);
    // The keys come out sorted: "b" is first in the input, "a" in the result.
    EXPECT_LT(json.prettyJSON->indexOf(QStringLiteral("\"a\"")), json.prettyJSON->indexOf(QStringLiteral("\"b\"")));
    EXPECT_TRUE(json.markdownCodeBlock().startsWith(QStringLiteral("```json\n")));
    const Context broken = make(QStringLiteral("{not json"));
    EXPECT_FALSE(broken.prettyJSON);
    EXPECT_EQ(broken.markdownCodeBlock(), QStringLiteral("```text\n{not json\n```"));

    // Eight characters without padding, then eight with one pad. Both lengths are multiples of
    // four, which the decoder insists on, as the seven-character case shows.
    EXPECT_EQ(make(QStringLiteral("aGVsbG8h")).base64DecodedText(), QStringLiteral("hello!"));
    EXPECT_EQ(make(QStringLiteral("aGVsbG8=")).base64DecodedText(), QStringLiteral("hello"));
    EXPECT_FALSE(make(QStringLiteral("aGVsbG8")).base64DecodedText());    // 7 characters
    EXPECT_FALSE(make(QStringLiteral("AAECAwQF")).base64DecodedText());   // control bytes
    EXPECT_FALSE(make(QStringLiteral("aGVsb===")).base64DecodedText());   // three pads
    EXPECT_EQ(make(QStringLiteral("hi there")).base64EncodedText(), QStringLiteral("aGkgdGhlcmU="));

    // Only the space is escaped; the ampersand passes through unchanged.
    EXPECT_EQ(make(QStringLiteral("a b&c")).urlEncodedText(), QStringLiteral("a%20b&c"));
    EXPECT_EQ(make(QStringLiteral("plain")).urlEncodedText(), QStringLiteral("plain"));
    // Decoding gives nothing when there is no escape to decode, whereas encoding hands back an
    // unchanged text.
    EXPECT_FALSE(make(QStringLiteral("plain")).urlDecodedText());
    EXPECT_EQ(make(QStringLiteral("a%20b")).urlDecodedText(), QStringLiteral("a b"));

    // Quoted, so that the shell passes both words as one argument. A bare number and a text of 241
    // characters give no search argument.
    EXPECT_EQ(make(QStringLiteral("TODO fix")).searchArgument(), QStringLiteral("'TODO fix'"));
    EXPECT_FALSE(make(QStringLiteral("8080")).searchArgument());
    EXPECT_FALSE(make(QString(241, QLatin1Char('x'))).searchArgument());
    EXPECT_TRUE(Context::containsControlCharacters(QStringLiteral("a\x01")));
    // Tab and line feed are let through, although their codes lie in the control range.
    EXPECT_FALSE(Context::containsControlCharacters(QStringLiteral("a\tb\nc")));
}

}  // namespace
