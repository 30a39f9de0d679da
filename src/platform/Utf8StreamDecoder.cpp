#include "platform/Utf8StreamDecoder.h"

#include <cstdint>
#include <utility>

namespace {

// How many bytes a UTF-8 character that starts with `lead` takes: 1 for ASCII and for a byte
// no character starts with.
int utf8Length(std::uint8_t lead)
{
    if (lead >= 0xc2 && lead <= 0xdf)
        return 2;
    if (lead >= 0xe0 && lead <= 0xef)
        return 3;
    if (lead >= 0xf0 && lead <= 0xf4)
        return 4;
    return 1;
}

// How many bytes at the end of `bytes` start a character whose other bytes have not come yet.
qsizetype unfinishedTail(QByteArrayView bytes)
{
    for (qsizetype back = 1; back <= 3 && back <= bytes.size(); ++back) {
        const auto byte = std::uint8_t(bytes.at(bytes.size() - back));
        if ((byte & 0xc0) == 0x80)
            continue;
        return utf8Length(byte) > back ? back : 0;
    }
    return 0;
}

}  // namespace

QString Utf8StreamDecoder::decode(QByteArrayView bytes)
{
    if (m_unfinished.isEmpty()) {
        const qsizetype held = unfinishedTail(bytes);
        m_unfinished = bytes.last(held).toByteArray();
        return QString::fromUtf8(bytes.chopped(held));
    }
    QByteArray joined = std::exchange(m_unfinished, {});
    joined.append(bytes);
    const qsizetype held = unfinishedTail(joined);
    m_unfinished = joined.last(held);
    joined.chop(held);
    return QString::fromUtf8(joined);
}
