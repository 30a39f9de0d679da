/*
 * Checks that the stream decoder turns provider bytes into text pieces and errors independently of
 * how the bytes are split. The decode helper feeds a stream in chunks, ends it, and gathers
 * everything reported into one Decoded. A table of streams runs through that helper whole, byte by
 * byte and with one cut at each position. Two separate tests cover JSON lines framing and the
 * limit on line length.
 */
#include "ai/AIStreamDecoder.h"

#include <gtest/gtest.h>

namespace {

using Family = AIStreamDecoder::Family;
using Framing = AIStreamDecoder::Framing;

// Gathers the output of all feed calls and of finish(). The error is the first one reported; later
// ones do not replace it.
struct Decoded {
    QStringList pieces;
    std::optional<AIExplainError> error;
    bool done = false;
};

// Feeds the stream cut at `cuts` (byte positions), then ends the body.
Decoded decode(Family family, const QByteArray &stream, const QList<qsizetype> &cuts = {},
               Framing framing = Framing::serverSentEvents)
{
    // The cuts must ascend and lie within the stream, because each chunk runs from the previous
    // end to the next. The size is appended as the last end: 10 bytes with a cut at 3 are fed as
    // bytes 0 to 2 and then 3 to 9.
    AIStreamDecoder decoder(family, framing);
    Decoded decoded;
    qsizetype from = 0;
    QList<qsizetype> ends = cuts;
    ends.append(stream.size());
    for (const qsizetype end : ends) {
        const AIStreamDecoder::Output output = decoder.feed(QByteArrayView(stream).sliced(from, end - from));
        decoded.pieces += output.pieces;
        // Feeding goes on after an error, so a piece wrongly delivered after a failure would
        // appear in the result and fail the comparison.
        if (output.error && !decoded.error)
            decoded.error = output.error;
        from = end;
    }
    // Ending the body matters for a last line without a line break, which the decoder can only
    // take as complete now. Its pieces and error count like those of feed().
    const AIStreamDecoder::Output last = decoder.finish();
    decoded.pieces += last.pieces;
    if (last.error && !decoded.error)
        decoded.error = last.error;
    decoded.done = decoder.isDone();
    return decoded;
}

// One row of the table: the bytes, the exact pieces expected and the kind of error. An empty error
// means that the stream must end without one.
struct StreamCase {
    const char *name;
    Family family;
    QByteArray stream;
    QStringList pieces;
    std::optional<AIExplainError::Kind> error;
};

// GoogleTest finds this overload through the namespace of StreamCase and prints the row's name in
// place of its bytes.
void PrintTo(const StreamCase &c, std::ostream *os) { *os << c.name; }

class StreamDecoding : public ::testing::TestWithParam<StreamCase>
{
};

// Every stream gives the same pieces whole, byte by byte and cut at any single point.
TEST_P(StreamDecoding, GivesThePiecesWhereverTheBytesAreCut)
{
    const StreamCase &c = GetParam();
    const Decoded whole = decode(c.family, c.stream);
    EXPECT_EQ(whole.pieces, c.pieces);
    // Has to be fatal: the kind is read from the error below, which requires that it exists
    // whenever the row expects one.
    ASSERT_EQ(whole.error.has_value(), c.error.has_value()) << (whole.error ? whole.error->text.toStdString() : "");
    if (c.error) {
        EXPECT_EQ(whole.error->kind, *c.error);
    }

    // Cuts at 1 up to size - 1 make each chunk a single byte, so line ends, field names and
    // multi-byte characters are all split.
    QList<qsizetype> everyByte;
    for (qsizetype i = 1; i < c.stream.size(); ++i)
        everyByte.append(i);
    const Decoded bytewise = decode(c.family, c.stream, everyByte);
    EXPECT_EQ(bytewise.pieces, c.pieces);
    EXPECT_EQ(bytewise.error.has_value(), c.error.has_value());
    // Here the chunks are long and may hold several records, which the bytewise run does not
    // exercise. The cuts also fall between \r and \n and inside the two bytes of ü or the three of
    // €. The first bad cut ends the test and is named in the message.
    for (qsizetype cut = 1; cut < c.stream.size(); ++cut) {
        const Decoded split = decode(c.family, c.stream, {cut});
        ASSERT_EQ(split.pieces, c.pieces) << "cut at " << cut;
        ASSERT_EQ(split.error.has_value(), c.error.has_value()) << "cut at " << cut;
    }
}

// The rows vary line ends (\r\n, \n and a bare \r), the optional space after "data:", comments,
// empty data and records without text. Parts within one gemini record form one piece, so "a" and
// "b" arrive as "ab", while separate records give separate pieces. Text behind [DONE] or behind an
// error record must not appear. A body without any "data:" line gives neither pieces nor an error
// in this framing.
INSTANTIATE_TEST_SUITE_P(
    AIStreamDecoder, StreamDecoding,
    ::testing::Values(
        StreamCase{"anthropic events", Family::anthropic,
                   "event: message_start\r\ndata: {\"type\":\"message_start\",\"message\":{}}\r\n\r\n"
                   "event: content_block_delta\r\ndata: {\"type\":\"content_block_delta\",\"delta\":{\"type\":\"text_delta\",\"text\":\"He\"}}\r\n\r\n"
                   "event: ping\r\ndata: {\"type\":\"ping\"}\r\n\r\n"
                   "data: {\"type\":\"content_block_delta\",\"delta\":{\"text\":\"llo\"}}\r\n\r\n"
                   "event: message_stop\r\ndata: {\"type\":\"message_stop\"}\r\n\r\n",
                   {"He", "llo"}, std::nullopt},
        StreamCase{"gemini parts run together", Family::gemini,
                   "data: {\"candidates\":[{\"content\":{\"parts\":[{\"text\":\"a\"},{\"text\":\"b\"}],\"role\":\"model\"}}]}\n\n"
                   "data: {\"candidates\":[{\"content\":{\"parts\":[{\"text\":\"ü€\"}]}}]}\n\n",
                   {"ab", "ü€"}, std::nullopt},
        StreamCase{"chat chunks, role only and null content deliver nothing", Family::chatCompletions,
                   "data: {\"choices\":[{\"delta\":{\"role\":\"assistant\"}}]}\n\n"
                   "data:{\"choices\":[{\"delta\":{\"content\":\"ls \"}}]}\n\n"
                   ": keep-alive comment\n\n"
                   "data: {\"choices\":[{\"delta\":{\"content\":null},\"finish_reason\":null}]}\n\n"
                   "data:    \n\n"
                   "data: {\"choices\":[{\"delta\":{\"content\":\"-la\"}}]}\r"
                   "\rdata: [DONE]\n\ndata: {\"choices\":[{\"delta\":{\"content\":\"after\"}}]}\n\n",
                   {"ls ", "-la"}, std::nullopt},
        StreamCase{"a chat error record fails the answer", Family::chatCompletions,
                   "data: {\"choices\":[{\"delta\":{\"content\":\"part\"}}]}\n\n"
                   "data: {\"error\":{\"message\":\"overloaded\",\"type\":\"server_error\"}}\n\n"
                   "data: {\"choices\":[{\"delta\":{\"content\":\"never\"}}]}\n\n",
                   {"part"}, AIExplainError::Kind::streamFailed},
        StreamCase{"an anthropic error event fails the answer", Family::anthropic,
                   "data: {\"delta\":{\"text\":\"x\"}}\n\n"
                   "event: error\ndata: {\"type\":\"error\",\"error\":{\"type\":\"overloaded_error\",\"message\":\"Overloaded\"}}\n\n",
                   {"x"}, AIExplainError::Kind::streamFailed},
        StreamCase{"a line that is not JSON fails", Family::gemini, "data: {\"candidates\": [\n\n", {},
                   AIExplainError::Kind::streamUndecodable},
        StreamCase{"a chat record without choices fails", Family::chatCompletions, "data: {\"id\":\"x\"}\n\n", {},
                   AIExplainError::Kind::streamUndecodable},
        StreamCase{"a last line without a line break is read", Family::chatCompletions,
                   "data: {\"choices\":[{\"delta\":{\"content\":\"end\"}}]}", {"end"}, std::nullopt},
        StreamCase{"a plain JSON body yields nothing", Family::chatCompletions,
                   "{\"choices\":[{\"message\":{\"content\":\"whole\"}}]}\n", {}, std::nullopt}));

TEST(AIStreamDecoder, ReadsNewlineDelimitedJSONRecords)
{
    // The first record ends in \r\n and is followed by an empty line, which must be skipped and
    // not reported as broken JSON. The error is a bare string here, not an object with a message,
    // and its text must still come through.
    const QByteArray stream = "{\"choices\":[{\"delta\":{\"content\":\"a\"}}]}\r\n\n"
                              "{\"choices\":[{\"delta\":{\"content\":\"b\"}}]}\n"
                              "{\"error\":\"quota exceeded\"}\n";
    for (qsizetype cut = 1; cut < stream.size(); ++cut) {
        const Decoded decoded = decode(Family::chatCompletions, stream, {cut}, Framing::jsonLines);
        ASSERT_EQ(decoded.pieces, (QStringList{"a", "b"})) << cut;
        ASSERT_TRUE(decoded.error) << cut;
        EXPECT_EQ(decoded.error->kind, AIExplainError::Kind::streamFailed);
        EXPECT_EQ(decoded.error->text, "quota exceeded");
    }
}

TEST(AIStreamDecoder, RefusesALineLongerThanItsLimit)
{
    AIStreamDecoder decoder(Family::chatCompletions);
    // Four chunks are bound to exceed the limit: with a limit of 100 each would have 26 bytes, 104
    // in all. As no line break ever comes, the decoder must refuse while the line is still
    // incomplete instead of buffering on.
    const QByteArray endless(AIStreamDecoder::maximumLineBytes / 4 + 1, 'x');
    std::optional<AIExplainError> error;
    // Stops at the first error; the fifth round is only headroom, so a decoder that never refuses
    // ends the loop and fails the assertion.
    for (int i = 0; i < 5 && !error; ++i)
        error = decoder.feed(endless).error;
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, AIExplainError::Kind::invalidResponse);
    EXPECT_TRUE(decoder.feed("data: {\"choices\":[]}\n").pieces.isEmpty()) << "nothing is read after a failure";
}

}  // namespace
