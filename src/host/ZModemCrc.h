#pragma once

#include <QtGlobal>

// The check sums of ZMODEM headers and data subpackets, in the form receivers run them: the
// sum over a frame's bytes followed by its check bytes comes out as a fixed residue when the
// frame is whole (0 for the 16-bit sum, `crc32Residue` for the 32-bit one).
namespace ZModemCrc {

inline constexpr quint32 crc32Start = 0xFFFFFFFFu;
inline constexpr quint32 crc32Residue = 0xDEBB20E3u;

// CRC-16 (polynomial 0x1021, starting at 0) with one more byte.
quint16 update16(quint16 crc, quint8 byte);
// CRC-32 (the reflected polynomial 0xEDB88320) with one more byte.
quint32 update32(quint32 crc, quint8 byte);

}  // namespace ZModemCrc
