/*
 * Pins down how tunnel messages become single JSON lines and how they are picked out of a
 * terminal's mixed output again. encode and parseLine are checked on single lines, and Decoder on
 * streams that also hold prompts, noise and damaged lines. A Decoder keeps an unfinished line
 * between decode calls, so the pieces of one stream must go to the same instance in order. The
 * expected frames come from a helper that builds the JSON by hand, so encode is compared with
 * independent text.
 */
#include "tunnel/SessionTunnelFrameCodec.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <random>

namespace SessionTunnelFrameCodecTestCases {

using namespace SessionTunnelFrameCodec;

const QByteArray token = "0123456789abcdef0123456789abcdef";

// `extra` is spliced in before the closing brace, so it must bring its own leading comma. The
// result ends in a newline; callers of parseLine cut it off with chopped(1).
QByteArray line(const QByteArray &type, const QByteArray &extra = {})
{
    return "{\"v\":1,\"token\":\"" + token + "\",\"type\":\"" + type + "\"" + extra + "}\n";
}

// Flattens items to one list, with placeholders for the two error kinds, so a single comparison
// checks kind, order and count.
QList<QString> types(const QList<Item> &items)
{
    QList<QString> out;
    for (const Item &item : items)
        out.append(item.kind == Item::Kind::frame ? item.frame.type
                   : item.kind == Item::Kind::unreadableLine ? QStringLiteral("<unreadable>")
                                                             : QStringLiteral("<overlong>"));
    return out;
}

TEST(SessionTunnelFrameCodecTest, EncodesCompactJsonWithOnlyPresentFields)
{
    SessionTunnelProtocolMessage message;
    message.token = QString::fromLatin1(token);
    message.type = QStringLiteral("ping");
    // An exact byte comparison: it also fixes the key order and the absence of unset fields.
    EXPECT_EQ(encode(message), line("ping"));
    message.type = QStringLiteral("data");
    message.channel = 4294967295u;
    message.data = QStringLiteral("QUJD/+==");
    // The line break inside the text must come out escaped, since a raw one would split the frame
    // in two; the count of one newline below checks that.
    message.message = QStringLiteral("quote \" backslash \\ line\n tab\t é");
    const QByteArray encoded = encode(message);
    ASSERT_TRUE(encoded.endsWith('\n'));
    EXPECT_EQ(encoded.count('\n'), 1);
    const QJsonObject object = QJsonDocument::fromJson(encoded).object();
    EXPECT_EQ(object.value("channel").toInteger(), 4294967295LL);
    EXPECT_EQ(object.value("message").toString(), *message.message);
    EXPECT_EQ(parseLine(encoded.chopped(1)), message);
}

TEST(SessionTunnelFrameCodecTest, ReadsOnlyWellFormedFrames)
{
    EXPECT_TRUE(parseLine(line("pong", ",\"extra\":[1,2]").chopped(1)));
    EXPECT_EQ(parseLine(line("data", ",\"channel\":0").chopped(1))->channel, 0u);
    // The channel must be a whole number from 0 to 4294967295, so 4294967296 is one too many. The
    // last entry is a valid frame spoiled only by the prompt before it.
    for (const QByteArray &bad : {line("data", ",\"channel\":-1"), line("data", ",\"channel\":4294967296"),
                                  line("data", ",\"channel\":1.5"), line("data", ",\"channel\":\"1\""),
                                  line("data", ",\"data\":5"), QByteArray("{\"v\":\"1\",\"token\":\"t\",\"type\":\"x\"}\n"),
                                  QByteArray("{\"token\":\"t\",\"type\":\"x\"}\n"), QByteArray("[1]\n"),
                                  QByteArray("prompt$ ") + line("ping")})
        EXPECT_FALSE(parseLine(bad.chopped(1))) << bad.toStdString();
}

TEST(SessionTunnelFrameCodecTest, PicksFramesOutOfTerminalOutputAcrossChunks)
{
    Decoder decoder(token);
    EXPECT_TRUE(decoder.decode({}).isEmpty());
    // loader_ready loses its bare newline and gets a carriage return and newline instead, as a
    // terminal may send it; both endings must read.
    const QByteArray stream = "user@host:~$ echo hi\r\nhi\r\n" + line("platform", ",\"data\":\"Linux|x86_64\"") + "\r\n"
        + line("loader_ready").chopped(1) + "\r\n" + "\r\n" + line("ready") + line("pong");
    // Whole, byte by byte, and at random cuts: always the same frames, each once.
    const QList<QString> expected{"platform", "loader_ready", "ready", "pong"};
    EXPECT_EQ(types(Decoder(token).decode(stream)), expected);
    Decoder single(token);
    QList<Item> items;
    for (const char byte : stream)
        items += single.decode(QByteArrayView(&byte, 1));
    EXPECT_EQ(types(items), expected);
    // The fixed seed repeats the same cuts, of 1 to 40 bytes, on every run.
    std::mt19937 random(7);
    for (int round = 0; round < 50; ++round) {
        Decoder cut(token);
        QList<Item> found;
        for (qsizetype at = 0; at < stream.size();) {
            const qsizetype size = std::min<qsizetype>(stream.size() - at, 1 + random() % 40);
            found += cut.decode(QByteArrayView(stream).sliced(at, size));
            at += size;
        }
        EXPECT_EQ(types(found), expected);
    }
}

TEST(SessionTunnelFrameCodecTest, ReportsLinesThatNameTheTokenButDoNotRead)
{
    Decoder decoder(token);
    QByteArray damaged = line("data", ",\"channel\":3,\"data\":\"QUJD\"");
    // Cuts the last D and its closing quote: the line keeps its token and newline but is no longer
    // JSON.
    damaged.remove(damaged.size() - 4, 2);
    EXPECT_EQ(types(decoder.decode("noise without it\n" + damaged + line("ping") + "prompt " + line("pong"))),
              (QList<QString>{"<unreadable>", "ping", "<unreadable>"}));
    // Without a token to look for, damaged lines are just output.
    EXPECT_EQ(types(Decoder().decode(damaged + line("ping"))), (QList<QString>{"ping"}));
}

TEST(SessionTunnelFrameCodecTest, ReadsEveryCompleteLineOfAChunkHoweverLarge)
{
    // A terminal read may hand over far more than the buffer limit at once: all of its frames
    // count. Only an unfinished line is bounded.
    QByteArray chunk;
    int frames = 0;
    // Stops only past the limit by over 50000 bytes, so several whole frames lie beyond it.
    while (chunk.size() <= Decoder::bufferLimit + 50000) {
        chunk += line("data", ",\"channel\":1,\"data\":\"" + QByteArray(16384, 'A') + "\"");
        ++frames;
    }
    Decoder decoder(token);
    EXPECT_EQ(decoder.decode(chunk).size(), frames);
    EXPECT_TRUE(decoder.buffer().isEmpty());
}

TEST(SessionTunnelFrameCodecTest, DropsAnOverlongLineUpToItsEndAndGoesOn)
{
    Decoder decoder(token);
    // Reported at once, without waiting for a newline, and although the line never names the
    // token.
    EXPECT_EQ(types(decoder.decode(QByteArray(Decoder::bufferLimit + 1, 'x'))), (QList<QString>{"<overlong>"}));
    EXPECT_TRUE(decoder.buffer().isEmpty());
    // The rest of that line is not read as a line of its own.
    EXPECT_EQ(types(decoder.decode("more of it" + token + "\n" + line("ping"))), (QList<QString>{"ping"}));
    // A line that crosses the limit only with its last piece is cut away too.
    Decoder late(token);
    // Ten bytes under the limit gives nothing yet; the next twenty make the line ten too long,
    // even though its newline comes in the same piece.
    EXPECT_TRUE(late.decode(QByteArray(Decoder::bufferLimit - 10, 'y')).isEmpty());
    EXPECT_EQ(types(late.decode(QByteArray(20, 'y') + "\n" + line("ping"))), (QList<QString>{"<overlong>", "ping"}));
}

}  // namespace SessionTunnelFrameCodecTestCases
