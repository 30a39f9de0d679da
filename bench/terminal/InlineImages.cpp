// Pictures: decoding and placing a 1920x1080 picture sent as Sixel and as a PNG through kitty
// graphics (the median of several runs), painting the screen that shows it, and the memory
// a loop of 1000 distinct pictures leaves while the image cache limit holds.
//
//   cmake --build build --target bench_terminal_images && QT_QPA_PLATFORM=offscreen build/bin/bench_terminal_images
#include "emulator/TerminalEmulator.h"
#include "view/TerminalView.h"
#include "ResidentMemory.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

// Shared by the picture, its Sixel form and the view. At the 10x20 cells set below, 1920x1080
// fills a 192x54 screen exactly, and 1080 rows make 180 full Sixel bands of six.
constexpr int width = 1920, height = 1080;

// A photo-like picture: smooth colour fields with grain.
QImage photo(std::uint32_t seed)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // A linear congruential step; the unsigned product wraps modulo 2^32, so a given seed
            // yields the same picture on every run and timings stay comparable.
            seed = seed * 1664525u + 1013904223u;
            // The top four bits give 0 to 15, so grain runs from -8 to 7. Without the clamps
            // below, a red of -8 at the left edge would be masked by qRgb to 248, a bright speck.
            const int grain = int(seed >> 28) - 8;
            line[x] = qRgb(std::clamp(x * 255 / width + grain, 0, 255), std::clamp(y * 255 / height + grain, 0, 255),
                           std::clamp(128 + int(60 * std::sin(x / 90.0 + y / 70.0)) + grain, 0, 255));
        }
    }
    return image;
}

// Sixel with 256 colours (3-3-2 bits), a colour's runs per band as a Sixel encoder writes them.
std::string sixel(const QImage &image)
{
    // The raster attributes state a 1:1 pixel aspect and the full size before any pixel data
    // comes.
    std::string out = "\x1BPq\"1;1;" + std::to_string(width) + ';' + std::to_string(height);
    // Sixel colour levels are percentages, so each field of the index is scaled to 0-100. Index 37
    // is 001 001 01 in bits: red 1 * 100 / 7 = 14, green 14, blue 1 * 100 / 3 = 33.
    for (int c = 0; c < 256; ++c)
        out += '#' + std::to_string(c) + ";2;" + std::to_string((c >> 5) * 100 / 7) + ';'
            + std::to_string(((c >> 2) & 7) * 100 / 7) + ';' + std::to_string((c & 3) * 100 / 3);
    std::vector<std::uint8_t> index(std::size_t(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const QRgb p = image.pixel(x, y);
            // Must pack the bits just as the palette loop above unpacks them. For (200, 100, 50):
            // 6 << 5 | 3 << 2 | 0 = 204.
            index[std::size_t(y) * width + x] = std::uint8_t((qRed(p) >> 5) << 5 | (qGreen(p) >> 5) << 2 | qBlue(p) >> 6);
        }
    for (int band = 0; band < height; band += 6) {
        // Colours missing from a band are skipped, which saves a scan of the whole width for each
        // and keeps blank passes out of the output.
        std::vector<bool> present(256);
        for (int y = band; y < std::min(band + 6, height); ++y)
            for (int x = 0; x < width; ++x)
                present[index[std::size_t(y) * width + x]] = true;
        for (int c = 0; c < 256; ++c) {
            if (!present[std::size_t(c)])
                continue;
            out += '#' + std::to_string(c);
            // Builds one Sixel character for column x: the band's top pixel is bit 0, and '?' is
            // added to reach the printable range. If the first and third rows have this colour, b
            // is 1 + 4 = 5 and the character is 'D'. Rows below the picture count as unset.
            auto bits = [&](int x) {
                int b = 0;
                for (int i = 0; i < 6 && band + i < height; ++i)
                    if (index[std::size_t(band + i) * width + x] == c)
                        b |= 1 << i;
                return char('?' + b);
            };
            for (int x = 0; x < width;) {
                const char s = bits(x);
                int run = 1;
                while (x + run < width && bits(x + run) == s)
                    ++run;
                // The repeat form takes at least three characters, so it pays from a run of four
                // on: "!4~" against "~~~~".
                out += run > 3 ? '!' + std::to_string(run) + s : std::string(std::size_t(run), s);
                x += run;
            }
            // '$' returns to the left edge of the same band so that the next colour is laid over
            // this one; the '-' after the loop moves down to the next band.
            out += '$';
        }
        out += '-';
    }
    return out + "\x1B\\";
}

// Encodes the picture as PNG and splits its base64 into kitty chunks. The first chunk carries the
// keys: transmit and display, PNG format, no replies, and the id. Later ones carry just m, which
// is 1 until the closing chunk.
std::string kittyPng(const QImage &image, int id)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    const QByteArray data = png.toBase64();
    std::string out;
    for (qsizetype at = 0; at < data.size(); at += 4096) {
        // Data of exactly 8192 characters makes two chunks: at 4096 the sum reaches the size, so
        // that chunk gets m=0 and no empty third one follows.
        const bool last = at + 4096 >= data.size();
        out += "\x1B_G" + std::string(at == 0 ? "a=T,f=100,q=2,i=" + std::to_string(id) + "," : "") + (last ? "m=0" : "m=1")
            + ';' + data.mid(at, 4096).toStdString() + "\x1B\\";
    }
    return out;
}

// Sorting and taking the middle keeps one slow run from shifting the figure. Seven runs give the
// fourth smallest time; an even count would give the upper of the two middle ones. `runs` must be
// at least 1.
double medianMs(int runs, const std::function<void()> &run)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        run();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QImage picture = photo(1);
    const std::string six = sixel(picture);
    const std::string png = kittyPng(picture, 1);
    std::printf("1920x1080 picture: Sixel %.1f MB, PNG in kitty chunks %.1f MB of base64\n", six.size() / 1048576.0,
                png.size() / 1048576.0);
    // Each run gets a new emulator, so no picture from an earlier run is there already; its
    // construction and destruction are part of the time. The bytes go in pieces of 64 KB, which
    // cut sequences at arbitrary points.
    auto feedInto = [](const std::string &bytes) {
        terminal::TerminalEmulator emulator({192, 54});
        emulator.setCellPixelSize(10, 20);
        for (std::size_t at = 0; at < bytes.size(); at += 65536)
            emulator.feed(std::string_view(bytes).substr(at, 65536));
    };
    std::printf("decode and place, Sixel:            %7.1f ms (median of 7)\n", medianMs(7, [&] { feedInto(six); }));
    std::printf("decode and place, PNG through kitty: %7.1f ms (median of 7)\n", medianMs(7, [&] { feedInto(png); }));

    terminal::TerminalView view;
    view.resize(width, height);
    view.show();
    view.feed(QByteArray::fromStdString(six));
    QImage frame(view.viewport()->size(), QImage::Format_ARGB32);
    std::printf("paint a screen showing it:           %7.1f ms (median of 7, %dx%d viewport)\n", medianMs(7, [&] {
                    // The painter lives for one run: it must end before the next run begins
                    // another on the same frame.
                    QPainter painter(&frame);
                    view.viewport()->render(&painter);
                }),
                view.viewport()->width(), view.viewport()->height());

    // 1000 distinct 256x256 RGBA pictures (256 KB each, 250 MB in all) through a 128 MB cache.
    const qint64 before = residentKilobytes();
    {
        // The starting figure was read before this emulator existed, so its own memory counts as
        // growth, while the view and the strings above are already in the baseline.
        terminal::TerminalEmulator emulator({192, 54});
        emulator.setCellPixelSize(10, 20);
        emulator.setImageCacheLimit(128u * 1024 * 1024);
        std::string pixels(256 * 256 * 4, '\0');
        qint64 peak = 0;
        for (int i = 1; i <= 1000; ++i) {
            for (std::size_t p = 0; p < pixels.size(); ++p)
                pixels[p] = char((p * 7 + std::size_t(i) * 13) & 0xFF);
            // 262144 bytes become 349528 base64 characters, hence 86 chunks, the last with 1368
            // characters.
            const QByteArray data = QByteArray::fromStdString(pixels).toBase64();
            std::string sequence;
            // In the kitty protocol, sending an id again replaces its picture, so each picture has
            // its own.
            for (qsizetype at = 0; at < data.size(); at += 4096)
                sequence += "\x1B_G" + std::string(at == 0 ? "a=T,f=32,s=256,v=256,q=2,i=" + std::to_string(i) + "," : "")
                    + (at + 4096 >= data.size() ? "m=0" : "m=1") + ';' + data.mid(at, 4096).toStdString() + "\x1B\\";
            emulator.feed(sequence);
            // Sampled after each picture, not at the end, so memory that is given back later still
            // shows in the peak.
            peak = std::max(peak, residentKilobytes());
        }
        std::printf("1000 distinct pictures: cache %.1f MB of %.0f MB, %zu pictures kept; resident %.0f MB before, "
                    "peak %.0f MB (growth %.0f MB)\n",
                    emulator.images().usedBytes() / 1048576.0, emulator.images().limitBytes() / 1048576.0,
                    emulator.images().imageCount(), before / 1024.0, peak / 1024.0, (peak - before) / 1024.0);
    }
    return 0;
}
