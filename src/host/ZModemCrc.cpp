#include "host/ZModemCrc.h"

#include <array>

namespace ZModemCrc {

namespace {

constexpr std::array<quint16, 256> table16()
{
    std::array<quint16, 256> table{};
    for (int i = 0; i < 256; ++i) {
        quint16 crc = quint16(i << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? quint16((crc << 1) ^ 0x1021) : quint16(crc << 1);
        table[std::size_t(i)] = crc;
    }
    return table;
}

constexpr std::array<quint32, 256> table32()
{
    std::array<quint32, 256> table{};
    for (quint32 i = 0; i < 256; ++i) {
        quint32 crc = i;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
        table[i] = crc;
    }
    return table;
}

constexpr std::array<quint16, 256> crc16Table = table16();
constexpr std::array<quint32, 256> crc32Table = table32();

}  // namespace

// The byte goes in at the low end and the high byte out through the table: run over a frame
// and its two check bytes, the sum is 0 exactly when they match.
quint16 update16(quint16 crc, quint8 byte) { return quint16(crc16Table[crc >> 8] ^ quint16(crc << 8) ^ byte); }

quint32 update32(quint32 crc, quint8 byte) { return crc32Table[(crc ^ byte) & 0xFF] ^ (crc >> 8); }

}  // namespace ZModemCrc
