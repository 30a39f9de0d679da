/*
 * Checks the escape notation for shortcut bytes in both directions. Two tables pin exact pairs,
 * and a random round trip confirms that decoding undoes encoding. Decoding has no failure result:
 * whatever is not a known escape stays as the text it is. Bytes that are not valid UTF-8 turn into
 * U+FFFD and cannot be recovered, so the random test builds its input from whole characters only.
 */
#include "shortcuts/TerminalShortcutTextCodec.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

namespace {

struct EncodeCase {
    QByteArray bytes;
    QString text;
};

TEST(TerminalShortcutTextCodecTest, EncodesControlBytesAsEscapesOnOneLine)
{
    // Byte 0x7F gets the short form \b, while 0x08 is written as \x08. NUL needs the explicit
    // length, since it would otherwise end the literal. A broken UTF-8 lead byte must not swallow
    // the newline after it.
    const EncodeCase cases[] = {
        {"", ""},
        {"ls\r", "ls\\r"},
        {QByteArray("\x00\x08\x1f", 3), "\\x00\\x08\\x1F"},
        {"\x7f", "\\b"},
        {"\\", "\\\\"},
        {"\t\n\x1b[A", "\\t\\n\\e[A"},
        {"\xc3\xa9", QStringLiteral("é")},
        {"\xc3", QStringLiteral("\uFFFD")},
        {"\xc3\n", QStringLiteral("\uFFFD\\n")},
        {"\x03", "\\x03"},
    };
    for (const EncodeCase &row : cases)
        EXPECT_EQ(TerminalShortcutTextCodec::encode(row.bytes), row.text) << row.bytes.toHex().constData();
}

struct DecodeCase {
    QString text;
    QByteArray bytes;
};

TEST(TerminalShortcutTextCodecTest, DecodesEscapesAndTakesAnythingElseAsText)
{
    // The two characters after \x are read as a signed hex number: +A is 10, a line feed, and -0
    // is zero, but -1 is no byte and stays text. Of the upper-case letters only \E is an escape. A
    // raw U+0008 decodes to 0x7F, just as \b does.
    const DecodeCase cases[] = {
        {"", ""},
        {"ls\\r", "ls\r"},
        {"end\\", "end\\"},
        {"\\q", "\\q"},
        {"\\xZ", "\\xZ"},
        {"\\xZZ", "\\xZZ"},
        {"\\x41", "A"},
        {"\\xaf", "\xaf"},
        {"\\x+A", "\n"},
        {"\\x-0", QByteArray("\0", 1)},
        {"\\x-1", "\\x-1"},
        {"\\x4", "\\x4"},
        {"\\x", "\\x"},
        {"\\E\\e", "\x1b\x1b"},
        {"\\N\\R\\T\\B\\X41", "\\N\\R\\T\\B\\X41"},
        {QStringLiteral("\u0008"), "\x7f"},
        {"\\b", "\x7f"},
        {"\r\n", "\r\n"},
        {QStringLiteral("é🙂"), "\xc3\xa9\xf0\x9f\x99\x82"},
    };
    for (const DecodeCase &row : cases)
        EXPECT_EQ(TerminalShortcutTextCodec::decode(row.text), row.bytes) << row.text.toStdString();
}

// Any bytes whose plain runs are valid UTF-8 come back unchanged, and the text never holds a
// raw control character. A combining mark right after an escaped byte ("\\r" then U+0301)
// joins the escape's last character into one grapheme: it must still read as the escape.
TEST(TerminalShortcutTextCodecTest, RoundTripsRandomInput)
{
    // The fixed seed repeats the same sequence on each run, so a failure can be reproduced.
    QRandomGenerator random(27);
    const QByteArray alphabet = QByteArray("ab \\x\r\n\t\x1b\x7f\x03\x00\x1f", 13) + "é€🙂";
    for (int round = 0; round < 2000; ++round) {
        QByteArray bytes;
        const int length = random.bounded(24);
        for (int i = 0; i < length; ++i) {
            // Picks 0 to 12 take one byte from the alphabet and 13 to 16 a whole multi-byte
            // character, so no character is ever split. The alphabet holds a backslash and an x,
            // so input that itself looks like an escape turns up as well.
            const int pick = random.bounded(17);
            if (pick < 13)
                bytes.append(alphabet.at(pick));
            else
                bytes.append(QByteArray(pick == 13 ? "é" : pick == 14 ? "€" : pick == 15 ? "🙂" : "\u0301"));
        }
        const QString text = TerminalShortcutTextCodec::encode(bytes);
        for (const QChar c : text)
            ASSERT_FALSE(c.unicode() < 0x20 || c.unicode() == 0x7f) << bytes.toHex().constData();
        ASSERT_EQ(TerminalShortcutTextCodec::decode(text), bytes) << bytes.toHex().constData();
    }
}

}  // namespace
