// Hostile picture commands: what each costs in all, and the longest the engine is held while
// a tab parses it as the view does (decoding away from the engine lock, frame edits applied
// in steps). A few bytes may ask for a great deal; the work must follow the pixels really
// produced, and no hold may come near a frame (16 ms).
//
//   cmake --build build --target bench_terminal_hostile_pictures && build/bin/bench_terminal_hostile_pictures [words]
//
// With words, only the cases whose name holds them run.
#include "emulator/TerminalEmulator.h"

#include <zlib.h>

#include <QBuffer>
#include <QByteArray>
#include <QGuiApplication>
#include <QImage>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::string base64(const std::string &bytes)
{
    return QByteArray::fromStdString(bytes).toBase64().toStdString();
}

std::string zlib(const std::string &bytes)
{
    uLongf size = compressBound(uLong(bytes.size()));
    std::string out(size, '\0');
    compress(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(bytes.data()), uLong(bytes.size()));
    out.resize(size);
    return out;
}

// A kitty transmission in chunks of 4096 base64 characters, as clients send it.
std::string kittyChunks(const std::string &keys, const std::string &payload)
{
    const std::string data = base64(payload);
    std::string out;
    for (std::size_t at = 0; at < data.size(); at += 4096) {
        const bool last = at + 4096 >= data.size();
        out += "\x1B_G" + (at == 0 ? keys + "," : std::string()) + (last ? "m=0;" : "m=1;") + data.substr(at, 4096) + "\x1B\\";
    }
    return out;
}

struct Result {
    double totalMs = 0;
    double longestHoldMs = 0;
    int holds = 0;
};

// Parses `stream` as a tab's output thread does: up to picture work under the lock, the
// decoding without it, then the work's steps, each under the lock.
Result asTheViewDoes(terminal::TerminalEmulator &emulator, std::string_view stream)
{
    Result result;
    const auto start = Clock::now();
    auto hold = [&](const std::function<void()> &work) {
        const auto held = Clock::now();
        work();
        result.longestHoldMs = std::max(result.longestHoldMs, msSince(held));
        ++result.holds;
    };
    while (!stream.empty() || emulator.hasPictureWork()) {
        std::size_t taken = 0;
        hold([&] { taken = emulator.feedUntilPictureWork(stream); });
        stream.remove_prefix(taken);
        while (emulator.hasPictureWork()) {
            std::function<void()> decode;
            hold([&] { decode = emulator.takePictureDecoding(); });
            if (decode)
                decode();
            hold([&] { emulator.continuePictureWork(); });
        }
    }
    result.totalMs = msSince(start);
    return result;
}

struct Case {
    const char *name;
    std::function<std::string()> setup;   // fed first, not measured
    std::function<std::string()> stream;  // measured
};

}  // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const std::string opaque3000 = zlib(std::string(std::size_t(3000) * 3000 * 4, '\xFF'));
    const std::vector<Case> cases = {
        {"Sixel declaring 4000x4000, 100 times (22 bytes each)", [] { return std::string(); },
         [] {
             std::string s;
             for (int i = 0; i < 100; ++i)
                 s += "\x1BPq\"1;1;4000;4000#1~\x1B\\";
             return s;
         }},
        {"Sixel 9999 wide, band after band to 1686 rows", [] { return std::string(); },
         [] {
             std::string s = "\x1BPq#1;2;100;0;0";
             for (int band = 0; band < 281; ++band)
                 s += "!9999~-";
             return s + "\x1B\\";
         }},
        {"200 kitty compositions of a whole 3000x3000 frame",
         [&] { return kittyChunks("a=t,f=32,s=3000,v=3000,o=z,i=1,q=2", opaque3000) + "\x1B_Ga=f,i=1,c=1,q=2\x1B\\"; },
         [] {
             std::string s;
             for (int i = 0; i < 200; ++i)
                 s += "\x1B_Ga=c,i=1,r=1,c=2,q=2\x1B\\";
             return s;
         }},
        {"200 kitty compositions of one pixel on a 3000x3000 frame",
         [&] { return kittyChunks("a=t,f=32,s=3000,v=3000,o=z,i=1,q=2", opaque3000) + "\x1B_Ga=f,i=1,c=1,q=2\x1B\\"; },
         [] {
             std::string s;
             for (int i = 0; i < 200; ++i)
                 s += "\x1B_Ga=c,i=1,r=1,c=2,w=1,h=1,x=" + std::to_string(i) + ",q=2\x1B\\";
             return s;
         }},
        {"10 kitty transmissions of a 3000x3000 picture, compressed", [] { return std::string(); },
         [&] {
             std::string s;
             for (int i = 0; i < 10; ++i)
                 s += kittyChunks("a=t,f=32,s=3000,v=3000,o=z,i=1,q=2", opaque3000);
             return s;
         }},
        {"a 4000x4000 PNG shown as an inline file", [] { return std::string(); },
         [] {
             QImage image(4000, 4000, QImage::Format_RGB32);
             image.fill(Qt::darkCyan);
             QByteArray png;
             QBuffer buffer(&png);
             buffer.open(QIODevice::WriteOnly);
             image.save(&buffer, "PNG");
             return "\x1B]1337;File=inline=1:" + png.toBase64().toStdString() + "\x07";
         }},
        {"an SVG with a large blur, 50 times", [] { return std::string(); },
         [] {
             const std::string svg = base64("<svg xmlns='http://www.w3.org/2000/svg' width='4000' height='4000'><filter "
                                            "id='b'><feGaussianBlur stdDeviation='500'/></filter><rect width='4000' "
                                            "height='4000' filter='url(#b)'/></svg>");
             std::string s;
             for (int i = 0; i < 50; ++i)
                 s += "\x1B]1337;File=inline=1:" + svg + "\x07";
             return s;
         }},
    };
    std::printf("%-58s %10s %12s %16s %8s\n", "case", "bytes", "total ms", "longest hold ms", "holds");
    const std::string only = argc > 1 ? argv[1] : "";
    for (const Case &c : cases) {
        if (std::string_view(c.name).find(only) == std::string_view::npos)
            continue;
        terminal::TerminalEmulator emulator({1250, 60});  // 10000 pixels wide at 8 x 16
        emulator.setCellPixelSize(8, 16);
        emulator.setImageCacheLimit(std::size_t(512) * 1024 * 1024);
        emulator.feed(c.setup());
        const std::string stream = c.stream();
        const Result result = asTheViewDoes(emulator, stream);
        std::printf("%-58s %10zu %12.1f %16.2f %8d\n", c.name, stream.size(), result.totalMs, result.longestHoldMs, result.holds);
    }
    return 0;
}
