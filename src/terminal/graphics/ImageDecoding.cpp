#include "graphics/ImageDecoding.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <utility>

namespace terminal::ImageDecoding {

std::string joined(std::vector<std::string> pieces)
{
    if (pieces.size() == 1)
        return std::move(pieces.front());
    std::size_t size = 0;
    for (const std::string &piece : pieces)
        size += piece.size();
    std::string whole;
    whole.reserve(size);
    for (std::string &piece : pieces)
        whole += std::exchange(piece, {});
    return whole;
}

std::optional<std::string> fromBase64(std::string_view text)
{
    const auto result = QByteArray::fromBase64Encoding(QByteArray::fromRawData(text.data(), qsizetype(text.size())),
                                                       QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return std::nullopt;
    return result.decoded.toStdString();
}

namespace {

// Inflates zlib `data` into the room `space(produced)` gives, `produced` being the bytes it
// inflated to so far; their count in all, or nothing when the data is damaged or inflates past
// `maxBytes`.
template<typename Space>
std::optional<std::size_t> inflateWith(std::string_view data, std::size_t maxBytes, Space space)
{
    z_stream stream {};
    if (inflateInit(&stream) != Z_OK)
        return std::nullopt;
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
    stream.avail_in = uInt(data.size());
    std::size_t produced = 0;
    int status = Z_OK;
    while (status == Z_OK) {
        const auto [at, room] = space(produced);
        const uInt given = uInt(std::min<std::size_t>(room, std::numeric_limits<uInt>::max()));
        stream.next_out = reinterpret_cast<Bytef *>(at);
        stream.avail_out = given;
        status = ::inflate(&stream, Z_NO_FLUSH);
        produced += given - stream.avail_out;
        if (produced > maxBytes) {
            status = Z_BUF_ERROR;
            break;
        }
        if (status == Z_BUF_ERROR && stream.avail_in == 0)
            break;  // the data ended before the stream did
    }
    inflateEnd(&stream);
    if (status != Z_STREAM_END)
        return std::nullopt;
    return produced;
}

// RGBA read as a little-endian word is 0xAABBGGRR: red and blue change places.
std::uint32_t swapRedAndBlue(std::uint32_t word) { return (word & 0xFF00FF00u) | (word >> 16 & 0xFFu) | (word & 0xFFu) << 16; }

// Raw pixels of 3 or 4 bytes each into pixels; `bytes` may be where the pixels go (their start).
void convertRaw(const unsigned char *bytes, std::uint32_t *pixels, std::size_t count, int bytesPerPixel)
{
    if (bytesPerPixel == 4 && std::endian::native == std::endian::little) {
        if (static_cast<const void *>(bytes) != pixels)
            std::memcpy(pixels, bytes, count * 4);
        // In blocks of a fixed size, which the compiler turns into vector instructions: five
        // times as fast as pixel by pixel.
        constexpr std::size_t block = 16;
        std::size_t i = 0;
        for (; i + block <= count; i += block)
            for (std::size_t j = 0; j < block; ++j)
                pixels[i + j] = swapRedAndBlue(pixels[i + j]);
        for (; i < count; ++i)
            pixels[i] = swapRedAndBlue(pixels[i]);
        return;
    }
    if (bytesPerPixel == 4) {
        for (std::size_t i = 0; i < count; ++i) {
            const unsigned char *p = bytes + i * 4;
            pixels[i] = std::uint32_t(p[3]) << 24 | std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
        }
        return;
    }
    // Each pixel grows by a byte: from the last, so that in place none is overwritten before it
    // is read.
    for (std::size_t i = count; i-- > 0;) {
        const unsigned char *p = bytes + i * 3;
        pixels[i] = 0xFF000000u | std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
    }
}

}  // namespace

std::optional<std::string> inflate(std::string_view data, std::size_t maxBytes)
{
    constexpr std::size_t step = 65536;
    std::string out;
    const std::optional<std::size_t> produced = inflateWith(data, maxBytes, [&](std::size_t produced) {
        out.resize(produced + step);
        return std::pair(out.data() + produced, step);
    });
    if (!produced)
        return std::nullopt;
    out.resize(*produced);
    return out;
}

TerminalImage fromRaw(std::string_view data, int width, int height, int bytesPerPixel)
{
    TerminalImage image;
    if (width <= 0 || height <= 0 || width > maxSide || height > maxSide)
        return image;
    const std::size_t count = std::size_t(width) * std::size_t(height);
    if (data.size() / std::size_t(bytesPerPixel) < count)
        return image;
    image.width = width;
    image.height = height;
    image.pixels.resize(count);
    convertRaw(reinterpret_cast<const unsigned char *>(data.data()), image.pixels.data(), count, bytesPerPixel);
    return image;
}

std::optional<TerminalImage> fromRawInflated(std::string_view data, int width, int height, int bytesPerPixel,
                                             std::size_t maxBytes)
{
    TerminalImage image;
    if (width <= 0 || height <= 0 || width > maxSide || height > maxSide)
        return image;
    const std::size_t count = std::size_t(width) * std::size_t(height);
    const std::size_t needed = count * std::size_t(bytesPerPixel);
    image.pixels.resize(count);
    auto *bytes = reinterpret_cast<char *>(image.pixels.data());
    // zlib copies the short repeats that flat pictures compress to a byte at a time (a tenth of
    // a second for 3000x3000); libdeflate copies them a word at a time.
    const std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor *)> decompressor(
        libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
    if (!decompressor)
        throw std::bad_alloc();
    std::size_t produced = 0;
    switch (libdeflate_zlib_decompress(decompressor.get(), data.data(), data.size(), bytes, needed, &produced)) {
    case LIBDEFLATE_SUCCESS:
        if (produced < needed)
            return TerminalImage {};
        break;
    case LIBDEFLATE_INSUFFICIENT_SPACE: {
        // More than the pixels: the rest is inflated only to check the stream, and its size.
        char rest[65536];
        const std::optional<std::size_t> all = inflateWith(data, maxBytes, [&](std::size_t produced) {
            return produced < needed ? std::pair(bytes + produced, needed - produced) : std::pair(rest, sizeof rest);
        });
        if (!all)
            return std::nullopt;
        break;
    }
    default:
        return std::nullopt;
    }
    convertRaw(reinterpret_cast<const unsigned char *>(bytes), image.pixels.data(), count, bytesPerPixel);
    image.width = width;
    image.height = height;
    return image;
}

namespace {

// Whether every chunk of a PNG lies within the data. The PNG reader allocates (and fills) a
// chunk's declared length before it finds the data too short, so a few hundred bytes
// declaring a gigabyte-long chunk would cost that much memory. Data that is no PNG passes.
bool pngChunksFit(std::string_view data)
{
    constexpr std::string_view signature("\x89PNG\r\n\x1a\n", 8);
    if (data.substr(0, signature.size()) != signature)
        return true;
    std::size_t at = signature.size();
    // Each chunk: length (4 bytes, big-endian), type (4), the data, its checksum (4).
    while (data.size() - at >= 8) {
        const auto byte = [&](std::size_t i) { return std::uint32_t(std::uint8_t(data[at + i])); };
        const std::uint32_t length = byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
        if (data.substr(at + 4, 4) == "IEND")
            return true;  // what follows the end is not read
        if (length > data.size() - at - 8)
            return false;
        at += 8 + std::size_t(length);
        at = std::min(at + 4, data.size());
    }
    return true;
}

// The format the file's first bytes name, when it is one `accepted` allows (empty otherwise).
// Qt's readers are never asked to guess: guessing would hand the bytes to every installed
// plugin, SVG's among them, which follows the file names a picture holds.
QByteArray formatOf(std::string_view data, EncodedFormats accepted)
{
    const auto startsWith = [&](std::string_view magic, std::size_t at = 0) {
        return data.size() >= at + magic.size() && data.substr(at, magic.size()) == magic;
    };
    if (startsWith(std::string_view("\x89PNG\r\n\x1a\n", 8)))
        return "png";
    if (accepted == EncodedFormats::Png)
        return {};
    if (startsWith("\xff\xd8\xff"))
        return "jpeg";
    if (startsWith("GIF87a") || startsWith("GIF89a"))
        return "gif";
    if (startsWith("BM"))
        return "bmp";
    if (startsWith(std::string_view("II*\0", 4)) || startsWith(std::string_view("MM\0*", 4)))
        return "tiff";
    if (startsWith("RIFF") && startsWith("WEBP", 8))
        return "webp";
    return {};
}

}  // namespace

Decoded fromEncoded(std::string_view data, std::size_t maxBytes, EncodedFormats accepted)
{
    Decoded result;
    const QByteArray format = formatOf(data, accepted);
    if (format.isEmpty() || !QImageReader::supportedImageFormats().contains(format)) {
        result.problem = DecodeProblem::UnsupportedFormat;
        return result;
    }
    result.problem = DecodeProblem::Unreadable;
    if (!pngChunksFit(data))
        return result;
    QByteArray bytes = QByteArray::fromRawData(data.data(), qsizetype(data.size()));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAutoDetectImageFormat(false);
    // The size from the header first: a picture too large is never decoded.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > maxSide || size.height() > maxSide
        || std::size_t(size.width()) * std::size_t(size.height()) * 4 > maxBytes)
        return result;
    reader.setAllocationLimit(int(std::min<std::size_t>(maxBytes / (1024 * 1024) + 1, 1024)));
    QImage decoded = reader.read();
    if (decoded.isNull() || decoded.size() != size)
        return result;
    decoded.convertTo(QImage::Format_ARGB32);
    TerminalImage &image = result.image;
    image.width = decoded.width();
    image.height = decoded.height();
    image.pixels.resize(std::size_t(image.width) * std::size_t(image.height));
    for (int y = 0; y < image.height; ++y) {
        const auto *line = reinterpret_cast<const std::uint32_t *>(decoded.constScanLine(y));
        std::copy_n(line, image.width, image.pixels.data() + std::size_t(y) * std::size_t(image.width));
    }
    result.problem = DecodeProblem::None;
    return result;
}

}  // namespace terminal::ImageDecoding
