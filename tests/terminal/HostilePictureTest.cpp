// Pictures from outside that try to make the terminal read local files: SVG files naming a
// PNG on this machine, or a FIFO (opening it waits for a writer), sent as an inline file and
// as a kitty PNG. The terminal draws only the bytes it received, in the formats the protocol
// allows: nothing is opened, and a notice stands where the picture would have been.
#include "KittyGraphicsTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <thread>

using namespace terminal;
using namespace terminaltest;

namespace {

// An SVG picture 40 x 30 pixels drawn from the file `path` names.
std::string svgShowing(const QString &path)
{
    return QStringLiteral("<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' width='40' "
                          "height='30'><image x='0' y='0' width='40' height='30' xlink:href='%1'/></svg>")
        .arg(path)
        .toStdString();
}

struct HostileFiles {
    HostileFiles()
    {
        png = dir.filePath(QStringLiteral("secret.png"));
        QFile file(png);
        if (file.open(QIODevice::WriteOnly))
            file.write(QByteArray::fromStdString(fixture("quadrants.png")));
        fifo = dir.filePath(QStringLiteral("fifo"));
        made = mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0;
    }
    QTemporaryDir dir;
    QString png;
    QString fifo;
    bool made = false;
};

// Feeds `bytes` on a thread of its own and waits for it at most 10 s: an emulator that opened
// the FIFO would wait there for a writer, so after that a writer comes and closes it, and the
// test ends either way. False when the feed had to be released so.
bool feedWithoutWaitingOnTheFifo(TerminalEmulator &emulator, const std::string &bytes, const QString &fifo)
{
    std::promise<void> fed;
    std::future<void> done = fed.get_future();
    std::thread feeder([&] {
        emulator.feed(bytes);
        fed.set_value();
    });
    const bool inTime = done.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    while (done.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
        const int writer = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close(writer);
    }
    feeder.join();
    return inTime;
}

// The notice, then the text that followed the picture.
const char *const unsupportedThenAfter = "[Picture not shown: the terminal does not draw this file format]after";

struct HostileCase {
    const char *name;
    bool kitty;      // sent as a kitty PNG (a=T), else as an inline file
    bool namesFifo;  // else the PNG
};

class HostilePictures : public testing::TestWithParam<HostileCase> {};

TEST_P(HostilePictures, OpenNoFileAndLeaveANotice)
{
    HostileFiles files;
    ASSERT_TRUE(files.made);
    const std::string svg = base64(svgShowing(GetParam().namesFifo ? files.fifo : files.png));
    const std::string sequence = GetParam().kitty ? apc("a=T,i=3,f=100,q=2", svg)
                                                  : "\x1B]1337;File=inline=1;size=" + std::to_string(svg.size()) + ":" + svg + "\x07";
    TerminalEmulator emulator({100, 6});
    emulator.setCellPixelSize(10, 10);
    EXPECT_TRUE(feedWithoutWaitingOnTheFifo(emulator, sequence + "after", files.fifo));
    EXPECT_EQ(emulator.images().imageCount(), 0u);
    EXPECT_EQ(emulator.screen().rowText(0), unsupportedThenAfter);
}

INSTANTIATE_TEST_SUITE_P(Cases, HostilePictures,
                         testing::Values(HostileCase {"inline file naming a PNG", false, false},
                                         HostileCase {"inline file naming a FIFO", false, true},
                                         HostileCase {"kitty PNG naming a PNG", true, false},
                                         HostileCase {"kitty PNG naming a FIFO", true, true}),
                         CaseName());

}  // namespace
