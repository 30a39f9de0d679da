#include "host/ZModemRemoteDrain.h"

namespace {

constexpr char zdle = '\x18';
// The four ways a data subpacket ends (ZDLE and one of ZCRCE, ZCRCG, ZCRCQ, ZCRCW); a 32-bit
// check sum follows, which our receiver asks for.
constexpr QByteArrayView frameEnds("hijk");
constexpr int checkSumBytes = 4;

// Bytes a shell's plain output holds: text, line ends, tabs and the bell.
bool isTextControl(unsigned char byte) { return byte == '\r' || byte == '\n' || byte == '\t' || byte == '\a'; }

// The length of a well-formed UTF-8 sequence starting at `at`, 0 when there is none.
qsizetype utf8SequenceLength(QByteArrayView data, qsizetype at)
{
    const auto lead = static_cast<unsigned char>(data.at(at));
    const qsizetype length = lead >= 0xf0 && lead <= 0xf4 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc2 && lead <= 0xdf ? 2 : 0;
    if (length == 0 || at + length > data.size())
        return 0;
    for (qsizetype next = at + 1; next < at + length; ++next) {
        if ((static_cast<unsigned char>(data.at(next)) & 0xc0) != 0x80)
            return 0;
    }
    return length;
}

}  // namespace

std::optional<QByteArray> ZModemRemoteDrain::take(QByteArrayView chunk)
{
    if (const qsizetype escape = chunk.indexOf('\x1b'); escape >= 0)
        return chunk.sliced(escape).toByteArray();
    m_tail.append(chunk.last(std::min(chunk.size(), maxTailBytes)));
    if (m_tail.size() > maxTailBytes)
        m_tail.remove(0, m_tail.size() - maxTailBytes);
    return std::nullopt;
}

QByteArray ZModemRemoteDrain::shellAtEnd() const { return m_tail.sliced(toolBytesEnd(m_tail)); }

qsizetype ZModemRemoteDrain::toolBytesEnd(QByteArrayView data)
{
    qsizetype end = 0;
    qsizetype at = 0;
    while (at < data.size()) {
        const auto byte = static_cast<unsigned char>(data.at(at));
        if (byte == zdle && at + 1 < data.size() && data.at(at + 1) == zdle) {
            // A cancel: a run of CANs, and the backspaces that wipe them off a screen.
            while (at < data.size() && data.at(at) == zdle)
                ++at;
            while (at < data.size() && data.at(at) == '\b')
                ++at;
            end = at;
        } else if (byte == zdle) {
            const bool frameEnd = at + 1 < data.size() && frameEnds.contains(data.at(at + 1));
            at = std::min(at + 2, data.size());
            if (frameEnd) {
                // The check sum, each of its bytes maybe escaped.
                for (int unit = 0; unit < checkSumBytes && at < data.size(); ++unit)
                    at = std::min(at + (data.at(at) == zdle ? 2 : 1), data.size());
            }
            end = at;
        } else if (byte < 0x20 || byte == 0x7f) {
            ++at;
            if (!isTextControl(byte))
                end = at;
        } else if (byte < 0x80) {
            ++at;
        } else if (const qsizetype length = utf8SequenceLength(data, at)) {
            at += length;
        } else {
            ++at;
            end = at;
        }
    }
    return end;
}
