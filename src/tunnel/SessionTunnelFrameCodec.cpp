/*
 * Writes tunnel messages as JSON lines and recovers them from a byte stream that may be cut
 * anywhere. The decoder splits chunks at line feeds, carries an unfinished tail over to the next
 * call, and tries each completed line as a frame before looking for the token in it. One decoder
 * must therefore get the chunks of one stream in order. After an overlong tail it also remembers
 * to discard input up to the next line feed.
 */
#include "tunnel/SessionTunnelFrameCodec.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace SessionTunnelFrameCodec {

namespace {

// JSON string escaping: quote, backslash and control characters; the rest as UTF-8.
void appendString(QByteArray &out, const QString &text)
{
    out += '"';
    const QByteArray utf8 = text.toUtf8();
    for (const char c : utf8) {
        // Where char is signed, UTF-8 bytes from 0x80 up would be negative and be taken for
        // control characters; the cast prevents that.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            static constexpr char hex[] = "0123456789abcdef";
            out += "\\u00";
            out += hex[byte >> 4];
            out += hex[byte & 0xF];
        } else {
            out += c;
        }
    }
    out += '"';
}

std::optional<qint64> integer(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // 9007199254740992 is 2^53, up to which a double holds every integer exactly. The range is
    // tested before the cast, which is undefined for values that do not fit; 3.0 is accepted as 3,
    // 1.5 is refused.
    if (!std::isfinite(number) || std::trunc(number) != number || std::fabs(number) > 9007199254740992.0)
        return std::nullopt;
    return static_cast<qint64>(number);
}

}  // namespace

QByteArray encode(const SessionTunnelProtocolMessage &message)
{
    QByteArray out;
    out.reserve(64 + message.token.size() + (message.data ? message.data->size() : 0));
    out += "{\"v\":";
    out += QByteArray::number(message.version);
    out += ",\"token\":";
    appendString(out, message.token);
    out += ",\"type\":";
    appendString(out, message.type);
    if (message.channel) {
        out += ",\"channel\":";
        out += QByteArray::number(*message.channel);
    }
    if (message.data) {
        out += ",\"data\":";
        appendString(out, *message.data);
    }
    if (message.message) {
        out += ",\"message\":";
        appendString(out, *message.message);
    }
    out += "}\n";
    return out;
}

// The brace must be the line's very first byte. A frame printed behind a prompt on the same line
// is not read, but decodeLine still reports it if it names the token.
std::optional<SessionTunnelProtocolMessage> parseLine(QByteArrayView line)
{
    // Cheap test first: most lines of a shell's output are no JSON object at all.
    if (line.isEmpty() || line.front() != '{')
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(line.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const std::optional<qint64> version = integer(object.value(QLatin1String("v")));
    const QJsonValue token = object.value(QLatin1String("token"));
    const QJsonValue type = object.value(QLatin1String("type"));
    if (!version || !token.isString() || !type.isString())
        return std::nullopt;
    SessionTunnelProtocolMessage message;
    message.version = *version;
    message.token = token.toString();
    message.type = type.toString();
    // Only an absent key counts as no channel; a null or a text under it refuses the whole frame.
    if (const QJsonValue channel = object.value(QLatin1String("channel")); !channel.isUndefined()) {
        const std::optional<qint64> number = integer(channel);
        // Checked before narrowing, since 4294967296 would otherwise turn into channel 0.
        if (!number || *number < 0 || *number > 4294967295LL)
            return std::nullopt;
        message.channel = static_cast<quint32>(*number);
    }
    for (const auto &[key, field] : {std::pair{QLatin1String("data"), &message.data},
                                     std::pair{QLatin1String("message"), &message.message}}) {
        const QJsonValue value = object.value(key);
        if (value.isUndefined())
            continue;
        if (!value.isString())
            return std::nullopt;
        *field = value.toString();
    }
    return message;
}

void Decoder::decodeLine(QByteArrayView line, qsizetype end, QList<Item> &items) const
{
    if (line.endsWith('\r'))
        line.chop(1);
    if (line.isEmpty())
        return;
    // A frame is passed on whatever token it carries; comparing it with the expected one is left
    // to the caller.
    if (std::optional<SessionTunnelProtocolMessage> frame = parseLine(line)) {
        items.append({Item::Kind::frame, std::move(*frame), end});
        return;
    }
    // An empty token is contained in every line, so without the first test each ordinary line
    // would be reported.
    if (!m_token.isEmpty() && line.contains(QByteArrayView(m_token)))
        items.append({Item::Kind::unreadableLine, {}, end});
}

QList<Item> Decoder::decode(QByteArrayView chunk)
{
    QList<Item> items;
    qsizetype offset = 0;
    while (offset < chunk.size()) {
        const QByteArrayView rest = chunk.sliced(offset);
        const qsizetype length = rest.indexOf('\n');
        if (length < 0) {
            if (!m_skippingLine)
                m_buffer.append(rest);
            // The tail is dropped and reported once: 262144 bytes are kept, 262145 are not. Later
            // chunks add nothing to the buffer until a line feed comes, and the item's end is the
            // chunk's size because the line has not ended yet.
            if (m_buffer.size() > bufferLimit) {
                m_buffer.clear();
                m_skippingLine = true;
                items.append({Item::Kind::overlongLine, {}, chunk.size()});
            }
            break;
        }
        const QByteArrayView piece = rest.first(length);
        offset += length + 1;
        // This line feed only closes a line already reported as overlong, so its remaining bytes
        // are discarded without a second item.
        if (m_skippingLine) {
            m_skippingLine = false;
            continue;
        }
        // A line that lies wholly inside the chunk is read in place and not measured against
        // bufferLimit.
        if (m_buffer.isEmpty()) {
            decodeLine(piece, offset, items);
        } else {
            m_buffer.append(piece);
            // A line that only just passed the limit is as suspect as one cut away before.
            if (m_buffer.size() > bufferLimit)
                items.append({Item::Kind::overlongLine, {}, offset});
            else
                decodeLine(m_buffer, offset, items);
            // Cleared only after decodeLine, which reads the line through a view into this buffer.
            m_buffer.clear();
        }
    }
    return items;
}

}  // namespace SessionTunnelFrameCodec
