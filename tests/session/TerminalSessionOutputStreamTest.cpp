#include "session/TerminalSessionOutputStream.h"
#include "text/SensitiveTextTail.h"

#include "SessionTestPrinters.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace TerminalSessionOutputStreamTestCases {

using Piece = TerminalSessionOutputStream::Piece;

const QByteArray nonce = "0123abcd";

QByteArray report(const QByteArray &payload) { return "\x1b]777;Tidewell;" + nonce + ";" + payload + "\a"; }

// What the session does with a piece's text: the rest of the line here, the lines as built.
void applyTo(TerminalOutputTail &tail, const Piece &piece)
{
    tail.append(piece.restOfLine());
    tail.appendBuiltAfterLineFeed(piece.lines);
}

// A tail as the session had it before the output: a partial line, and whether a carriage
// return waits.
TerminalOutputTail startingTail(bool carriageReturnWaits)
{
    TerminalOutputTail tail;
    tail.append(carriageReturnWaits ? u"$ make\nbuilding \U0001F600 50%\r" : u"$ make\nbuilding \U0001F600");
    return tail;
}

struct TailCase {
    const char *name;
    QByteArray output;
};

void PrintTo(const TailCase &row, std::ostream *out) { *out << row.name; }

class OutputStreamTail : public ::testing::TestWithParam<TailCase>
{
};

// The tail built from the stream's pieces (the lines off the thread that reads the output)
// is the tail the characters make one by one, whatever the split and the tail before it.
TEST_P(OutputStreamTail, PiecesMakeTheTailTheCharactersMake)
{
    const TailCase &row = GetParam();
    for (const bool carriageReturnWaits : {false, true}) {
        TerminalOutputTextFilter filter;
        TerminalOutputTail expected = startingTail(carriageReturnWaits);
        expected.append(filter.filter(row.output));
        const auto check = [&](TerminalOutputTail tail, const std::string &split) {
            EXPECT_EQ(tail.text(), expected.text()) << split << ", carriage return waits " << carriageReturnWaits;
            EXPECT_EQ(tail.characters(), expected.characters()) << split;
            // A carriage return still waiting (or not) shows in what comes next.
            TerminalOutputTail after = expected;
            after.append(u"next");
            tail.append(u"next");
            EXPECT_EQ(tail.text(), after.text()) << split << ", then more";
        };
        for (qsizetype cut = 0; cut <= row.output.size(); ++cut) {
            TerminalSessionOutputStream stream;
            stream.restart(nonce);
            TerminalOutputTail tail = startingTail(carriageReturnWaits);
            for (const Piece &piece : stream.read(row.output.first(cut)))
                applyTo(tail, piece);
            for (const Piece &piece : stream.read(row.output.sliced(cut)))
                applyTo(tail, piece);
            check(tail, "cut at " + std::to_string(cut));
        }
        TerminalSessionOutputStream bytewise;
        TerminalOutputTail tail = startingTail(carriageReturnWaits);
        for (const char c : row.output) {
            for (const Piece &piece : bytewise.read(QByteArrayView(&c, 1)))
                applyTo(tail, piece);
        }
        check(tail, "byte by byte");
    }
}

INSTANTIATE_TEST_SUITE_P(
    LineEdits, OutputStreamTail,
    ::testing::Values(TailCase{"Lines", "one\r\ntwo\r\nthree"},
                      TailCase{"ProgressOnTheLineBefore", " 75%\r100%\r\ndone\r\n"},
                      TailCase{"BackspacesIntoTheLineBefore", "\b\b\bxy\r\nnext\b\b\r\n"},
                      TailCase{"BackspacesAfterALineFeed", "\n\b\bab\b\r\r\nc"},
                      TailCase{"CarriageReturnLast", "line\r\nprogress 10%\r"},
                      TailCase{"SurrogatesAndColours",
                               "\x1b[31m\xf0\x9f\x98\x80\x1b[0m ok\b\b\b\r\n\xf0\x9f\x98\x80\b\r\n"},
                      TailCase{"OnlyLineFeeds", "\n\n\n"}));

// The rules of the tail, one character at a time: a carriage return makes the next text
// overwrite the line, a backspace takes back a character of the line (a surrogate pair whole),
// a line feed ends the line; the count is that of the characters shown.
struct CharacterTail {
    QString text;
    qint64 characters = 0;
    bool atLineStart = false;

    void append(QStringView added)
    {
        for (const QChar c : added) {
            if (c == u'\r') {
                atLineStart = true;
            } else if (c == u'\b') {
                if (!text.isEmpty() && !text.endsWith(u'\n')) {
                    text.chop(text.back().isLowSurrogate() && text.size() > 1 ? 2 : 1);
                    --characters;
                }
            } else {
                if (atLineStart && c != u'\n') {
                    const qsizetype lineStart = text.lastIndexOf(u'\n') + 1;
                    for (qsizetype i = lineStart; i < text.size(); ++i)
                        characters -= !text.at(i).isLowSurrogate();
                    text.truncate(lineStart);
                }
                atLineStart = false;
                text.append(c);
                characters += !c.isLowSurrogate();
            }
        }
    }
};

// Random text of plain runs, line edits, tabs, accents, CJK and surrogate pairs, appended in
// random pieces: the tail (which passes over plain text several characters at a time) ends
// as the character rules make it, at every alignment of the edits.
TEST(OutputTail, AppendingFollowsTheRulesOfEachCharacter)
{
    const QList<QString> atoms{u"a"_s, u"word"_s, u"longer plain text "_s, u"\r"_s, u"\n"_s, u"\b"_s, u"\t"_s,
                               u"\u00e9"_s, u"\u4e2d"_s, u"\U0001F600"_s, u"\r\n"_s, u"\uff01"_s};
    QRandomGenerator random(18);
    for (int round = 0; round < 3000; ++round) {
        QString text;
        const int count = random.bounded(1, 60);
        for (int i = 0; i < count; ++i)
            text += atoms.at(random.bounded(4) == 0 ? random.bounded(atoms.size()) : random.bounded(3));
        CharacterTail expected;
        expected.append(text);
        TerminalOutputTail tail;
        for (qsizetype at = 0; at < text.size();) {
            const qsizetype piece = std::min<qsizetype>(text.size() - at, random.bounded(1, 40));
            tail.append(QStringView(text).sliced(at, piece));
            at += piece;
        }
        ASSERT_EQ(tail.text(), expected.text) << "round " << round << ": " << text.toStdString();
        ASSERT_EQ(tail.characters(), expected.characters) << "round " << round;
        // A carriage return still waiting (or not) shows in what comes next.
        expected.append(u"next");
        tail.append(u"next");
        ASSERT_EQ(tail.text(), expected.text) << "round " << round << ", then more: " << text.toStdString();
    }
}

TEST(OutputStream, ReportsComeAfterTheTextBeforeThemAndBeforeTheTextAfter)
{
    const QByteArray output = "$ " + report("start=" + QByteArray("ls").toHex()) + "a\r\nb\r\n" + report("end=0")
                              + report("context=" + QByteArray("/tmp").toHex() + ",,,,") + "$ ";
    for (qsizetype cut = 0; cut <= output.size(); ++cut) {
        TerminalSessionOutputStream stream;
        stream.restart(nonce);
        QList<Piece> pieces = stream.read(output.first(cut));
        pieces += stream.read(output.sliced(cut));
        QString text;
        QList<std::pair<QString, TerminalShellIntegrationEvent::Kind>> reports;
        for (const Piece &piece : pieces) {
            text += piece.text;
            if (piece.report)
                reports.append({text, piece.report->kind});
        }
        EXPECT_EQ(text, QStringLiteral("$ a\r\nb\r\n$ ")) << "cut at " << cut;
        using Kind = TerminalShellIntegrationEvent::Kind;
        const QList<std::pair<QString, Kind>> expected{{QStringLiteral("$ "), Kind::commandStarted},
                                                       {QStringLiteral("$ a\r\nb\r\n"), Kind::commandFinished},
                                                       {QStringLiteral("$ a\r\nb\r\n"), Kind::executionContext}};
        EXPECT_EQ(reports, expected) << "cut at " << cut;
    }
}

TEST(OutputStream, AFloodReadInSlicesKeepsTheTailAndCountsEveryCharacter)
{
    QByteArray flood;
    for (int i = 0; flood.size() < 3 * 1024 * 1024; ++i)
        flood += "line " + QByteArray::number(i) + (i % 7 == 0 ? " 50%\r100%" : "") + "\r\n";
    TerminalOutputTail expected;
    expected.append(TerminalOutputTextFilter().filter(flood));

    TerminalSessionOutputStream stream;
    TerminalOutputTail tail;
    for (qsizetype at = 0; at < flood.size();) {
        const qsizetype slice = std::min<qsizetype>(flood.size() - at, QRandomGenerator::global()->bounded(1, 70000));
        for (const Piece &piece : stream.read(QByteArrayView(flood).sliced(at, slice)))
            applyTo(tail, piece);
        at += slice;
    }
    EXPECT_EQ(tail.characters(), expected.characters());
    // Kept from the first line start among the last kept characters: a line (of at most 25
    // characters here) may be left out when the tail was trimmed just before the end.
    EXPECT_GT(tail.text().size(), TerminalOutputTail::keptCharacters - 25);
    EXPECT_LE(tail.text().size(), 2 * TerminalOutputTail::keptCharacters);
    EXPECT_EQ(SensitiveTextTail::of(tail.text(), TerminalOutputTail::keptCharacters),
              SensitiveTextTail::of(expected.text(), TerminalOutputTail::keptCharacters));
}

}  // namespace TerminalSessionOutputStreamTestCases
