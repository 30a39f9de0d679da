#include "shortcuts/TerminalShortcutTextCodec.h"

#include "platform/HexDigit.h"

#include <QStringList>

#include <optional>

namespace TerminalShortcutTextCodec {
namespace {

// Bytes that are shown as themselves: printable ASCII but the backslash, and every byte of a
// multi-byte UTF-8 sequence (a broken sequence shows as U+FFFD).
bool isPlain(unsigned char byte) { return (byte >= 0x20 && byte <= 0x7e && byte != 0x5c) || byte >= 0x80; }

QString escapeFor(unsigned char byte)
{
    switch (byte) {
    case 0x09: return QStringLiteral("\\t");
    case 0x0a: return QStringLiteral("\\n");
    case 0x0d: return QStringLiteral("\\r");
    case 0x1b: return QStringLiteral("\\e");
    case 0x5c: return QStringLiteral("\\\\");
    case 0x7f: return QStringLiteral("\\b");
    default: break;
    }
    return QString::asprintf("\\x%02X", byte);
}

// The code points of a text, in order, each as a text of its own. Not user-perceived
// characters: a combining mark after an escape ("\\r" then U+0301) would join the escape's
// letter and hide it.
QStringList codePoints(const QString &text)
{
    QStringList result;
    for (const char32_t codePoint : text.toUcs4())
        result.append(QString::fromUcs4(&codePoint, 1));
    return result;
}

int hexDigit(const QString &character)
{
    return character.size() == 1 ? hexDigitValue(character.front().toLatin1()) : -1;
}

// The two characters after "\x" read as an unsigned byte in base 16, the way the usual
// integer parsers do: a leading "+" is allowed, and "-" only before a zero.
std::optional<unsigned char> hexByte(const QString &first, const QString &second)
{
    const int low = hexDigit(second);
    if (low < 0)
        return std::nullopt;
    if (first == QLatin1String("+"))
        return static_cast<unsigned char>(low);
    if (first == QLatin1String("-"))
        return low == 0 ? std::optional<unsigned char>(0) : std::nullopt;
    const int high = hexDigit(first);
    if (high < 0)
        return std::nullopt;
    return static_cast<unsigned char>(high * 16 + low);
}

}  // namespace

QString encode(const QByteArray &bytes)
{
    QString text;
    qsizetype runStart = 0;
    const auto flush = [&](qsizetype end) {
        if (end > runStart)
            text += QString::fromUtf8(bytes.constData() + runStart, end - runStart);
    };
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes.at(i));
        if (isPlain(byte))
            continue;
        flush(i);
        text += escapeFor(byte);
        runStart = i + 1;
    }
    flush(bytes.size());
    return text;
}

QByteArray decode(const QString &text)
{
    const QStringList characters = codePoints(text);
    QByteArray bytes;
    for (qsizetype i = 0; i < characters.size(); ++i) {
        const QString &character = characters.at(i);
        if (character == QStringLiteral("\u0008")) {
            bytes.append('\x7f');
            continue;
        }
        if (character != QLatin1String("\\")) {
            bytes.append(character.toUtf8());
            continue;
        }
        if (i + 1 == characters.size()) {
            bytes.append('\\');
            continue;
        }
        const QString &next = characters.at(++i);
        if (next == QLatin1String("\\"))
            bytes.append('\\');
        else if (next == QLatin1String("n"))
            bytes.append('\n');
        else if (next == QLatin1String("r"))
            bytes.append('\r');
        else if (next == QLatin1String("t"))
            bytes.append('\t');
        else if (next == QLatin1String("e") || next == QLatin1String("E"))
            bytes.append('\x1b');
        else if (next == QLatin1String("b"))
            bytes.append('\x7f');
        else if (next == QLatin1String("x")) {
            const std::optional<unsigned char> value =
                i + 2 < characters.size() ? hexByte(characters.at(i + 1), characters.at(i + 2)) : std::nullopt;
            if (value) {
                bytes.append(static_cast<char>(*value));
                i += 2;
            } else {
                // Not an escape after all: the backslash and x are text, and what follows
                // them is read as usual.
                bytes.append("\\x");
            }
        } else {
            bytes.append('\\');
            bytes.append(next.toUtf8());
        }
    }
    return bytes;
}

}  // namespace TerminalShortcutTextCodec
