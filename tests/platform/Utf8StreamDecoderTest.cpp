#include "platform/Utf8StreamDecoder.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Streams that end on a whole character read as the stream decoded at once, wherever they
// are cut: at every two-way cut, and byte by byte.
TEST(Utf8StreamDecoder, ReadsTheSameAtEveryCut)
{
    const QByteArray streams[] = {
        "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x90\xa7",
        "x\xc3" "Ay",          // a character cut off, then text
        "x\xf0\x9f" "Ay",      // a longer one
        "x\xe2\x82\xc3\xa9",  // cut off, then another character
        "\x80\xbf" "a\xff\xf5" "b",  // bytes no character starts with
        "\xe0\x80\x80" "a\xed\xa0\x80" "b",  // an overlong form and a surrogate
    };
    for (const QByteArray &stream : streams) {
        const QString whole = QString::fromUtf8(stream);
        for (qsizetype cut = 0; cut <= stream.size(); ++cut) {
            Utf8StreamDecoder decoder;
            QString text = decoder.decode(stream.first(cut));
            text += decoder.decode(stream.sliced(cut));
            EXPECT_EQ(text, whole) << stream.toHex().constData() << " cut at " << cut;
        }
        Utf8StreamDecoder bytewise;
        QString text;
        for (const char c : stream)
            text += bytewise.decode(QByteArrayView(&c, 1));
        EXPECT_EQ(text, whole) << stream.toHex().constData() << " byte by byte";
    }
}

TEST(Utf8StreamDecoder, RandomStreamsReadTheSameInRandomPieces)
{
    const QList<QByteArray> pieces = {"a", " ", "\n", "\xc3\xa9", "\xe2\x9c\x93", "\xf0\x9f\x98\x80", "\xc3",
                                      "\xe2\x9c", "\xf0\x9f\x98", "\x80", "\xff", "\xc0", "\xf5"};
    std::mt19937 random(3);
    for (int round = 0; round < 300; ++round) {
        QByteArray stream;
        for (int i = int(random() % 40); i > 0; --i)
            stream += pieces.at(random() % pieces.size());
        stream += "end";
        Utf8StreamDecoder decoder;
        QString text;
        for (qsizetype at = 0; at < stream.size();) {
            const qsizetype length = std::min<qsizetype>(1 + random() % 6, stream.size() - at);
            text += decoder.decode(QByteArrayView(stream).sliced(at, length));
            at += length;
        }
        ASSERT_EQ(text, QString::fromUtf8(stream)) << stream.toHex().constData();
    }
}

TEST(Utf8StreamDecoder, ResetForgetsACharacterHeldBack)
{
    Utf8StreamDecoder decoder;
    EXPECT_EQ(decoder.decode("a\xe2\x82"), QStringLiteral("a"));
    decoder.reset();
    EXPECT_EQ(decoder.decode("\xac" "b"), QStringLiteral(u"\uFFFD" "b"));
}

}  // namespace
