// Pictures from programs in a view with a real bash on a pseudo-terminal: the Sixel, kitty and
// iTerm2 output of chafa and img2sixel shows the picture's quadrants on screen; a hostile file
// shown with cat opens no file the picture names; picture work flooding one tab leaves
// another tab's typing and painting to go on; a picture that ends the output shows without
// waiting for more; a program flooding a tab with picture work is held back by what that
// work costs, so Ctrl-C shows the prompt after little more of it; and compositions that cannot
// be gathered are shed rather than holding a key's echo.
#include "ShellViewFixture.h"
#include "TestEnvironment.h"

#include "screen/Cell.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace terminal;

namespace {

const QString quadrants = TestEnvironment::sourcePath(QStringLiteral("tests/terminal/images/quadrants.png"));

// The first picture on the view's screen: where its placement's top left cell is and where
// the picture is drawn in it, in the view's pixels.
struct ShownPicture {
    bool found = false;
    QRectF area;
};

ShownPicture firstPicture(LocalProcessTerminalView &view)
{
    const TerminalEmulator &emulator = view.emulator();
    const TerminalScreen &screen = emulator.screen();
    const QSize cell = view.cellSize();
    for (int r = 0; r < screen.size().rows; ++r) {
        const Row &row = screen.row(r);
        for (int c = 0; c < row.columns(); ++c) {
            if (!(row.cells[std::size_t(c)].flags & CellFlag::Image))
                continue;
            const CellExtra *extra = row.extra(c);
            const ImagePlacement *placement = extra ? emulator.images().placement(extra->image.placement) : nullptr;
            if (!placement)
                continue;
            const double fx = double(cell.width()) / placement->cellWidth;
            const double fy = double(cell.height()) / placement->cellHeight;
            const int left = (c - extra->image.column) * cell.width(), top = (r - extra->image.row) * cell.height();
            const PixelRect &t = placement->target;
            return {true, QRectF(left + t.x * fx, top + t.y * fy, t.width * fx, t.height * fy)};
        }
    }
    return {};
}

// The colour on screen at a point of the area given as fractions of its width and height.
QColor colourIn(LocalProcessTerminalView &view, const QRectF &area, double fx, double fy)
{
    QImage image(view.viewport()->size(), QImage::Format_ARGB32);
    view.viewport()->render(&image);
    return image.pixelColor(QPointF(area.x() + fx * area.width(), area.y() + fy * area.height()).toPoint());
}

// Near enough for a quantized or dithered picture.
bool near(const QColor &seen, const QColor &expected)
{
    return std::abs(seen.red() - expected.red()) < 64 && std::abs(seen.green() - expected.green()) < 64
        && std::abs(seen.blue() - expected.blue()) < 64;
}

struct ProgramCase {
    const char *name;
    const char *command;  // run with the picture's path after it
};

class PicturesFromPrograms : public testing::TestWithParam<ProgramCase> {};

TEST_P(PicturesFromPrograms, ShowThePictureOnScreen)
{
    ShellFixture f;
    ASSERT_TRUE(f.started);
    ASSERT_TRUE(f.shows(QStringLiteral("ready$")));
    f.type(QStringLiteral("clear; %1 %2; echo; echo picture-$((6*7))").arg(QString::fromUtf8(GetParam().command), quadrants));
    ASSERT_TRUE(f.shows(QStringLiteral("picture-42")));
    ShownPicture shown;
    ASSERT_TRUE(waitUntil([&] { return (shown = firstPicture(f.view)).found; }, 10000)) << f.view.visibleText().toStdString();
    // Red at the top left, green at the top right, blue at the bottom left, white below right.
    const struct {
        double x, y;
        QColor colour;
    } corners[] = {{0.2, 0.2, Qt::red}, {0.8, 0.2, Qt::green}, {0.2, 0.8, Qt::blue}, {0.8, 0.8, Qt::white}};
    for (const auto &corner : corners) {
        QColor seen;
        EXPECT_TRUE(waitUntil([&] { return near(seen = colourIn(f.view, shown.area, corner.x, corner.y), corner.colour); },
                              5000))
            << corner.x << "," << corner.y << " is " << seen.name().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, PicturesFromPrograms,
                         testing::Values(ProgramCase {"chafa_sixel", "chafa -f sixel --size 8x4"},
                                         ProgramCase {"chafa_kitty", "chafa -f kitty --size 8x4"},
                                         ProgramCase {"chafa_iterm", "chafa -f iterm --size 8x4"},
                                         ProgramCase {"img2sixel", "img2sixel"}),
                         [](const testing::TestParamInfo<ProgramCase> &info) { return std::string(info.param.name); });

// Opens the FIFO for writing once `armed` times out, so that a reader waiting for a writer is
// let go and the test ends even where the terminal opened it.
class FifoGuard {
public:
    FifoGuard(QString fifo, std::chrono::seconds after)
        : m_thread([this, fifo = std::move(fifo), after] {
            std::unique_lock lock(m_mutex);
            if (m_wake.wait_for(lock, after, [this] { return m_done; }))
                return;
            m_released = true;
            while (!m_done) {
                const int writer = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
                if (writer >= 0)
                    ::close(writer);
                m_wake.wait_for(lock, std::chrono::milliseconds(50), [this] { return m_done; });
            }
        })
    {
    }
    ~FifoGuard()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }
    bool released() const { return m_released; }

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_done = false;
    std::atomic<bool> m_released = false;
    std::thread m_thread;
};

// cat of a file holding SVG pictures, as an inline file and as a kitty PNG, whose <image>
// names a FIFO: the terminal shows notices and goes on, never waiting on the FIFO.
TEST(HostilePictureFiles, ShownWithCatOpenNothingTheyName)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QByteArray svg = QStringLiteral("<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
                                          "width='40' height='30'><image width='40' height='30' xlink:href='%1'/></svg>")
                               .arg(fifo)
                               .toUtf8()
                               .toBase64();
    QFile hostile(dir.filePath(QStringLiteral("hostile.txt")));
    ASSERT_TRUE(hostile.open(QIODevice::WriteOnly));
    hostile.write("\x1b]1337;File=inline=1:" + svg + "\x07\r\n\x1b_Ga=T,f=100,q=2;" + svg + "\x1b\\\r\nafter-hostile\r\n");
    hostile.close();

    ShellFixture f;
    ASSERT_TRUE(f.started);
    ASSERT_TRUE(f.shows(QStringLiteral("ready$")));
    FifoGuard guard(fifo, std::chrono::seconds(15));
    f.type(QStringLiteral("cat %1").arg(hostile.fileName()));
    EXPECT_TRUE(f.shows(QStringLiteral("after-hostile"), 30000));
    EXPECT_FALSE(guard.released()) << "the terminal waited on the FIFO the picture named";
    // The screen's rows joined: the notices wrap on this narrow screen.
    const QString shown = f.view.visibleText().remove(QLatin1Char('\n'));
    EXPECT_EQ(shown.count(QStringLiteral("[Picture not shown: the terminal does not draw this file format]")), 2)
        << shown.toStdString();
}

// Builds a kitty stream as a client sends it: a 2000 x 2000 picture in chunks, a second frame,
// then `composes` compositions of the second frame blended onto the first, by turns all of it
// but its last row and all of it but its first (the same composition again, or a whole frame
// replaced, would gather into the one before), all quiet.
QByteArray composeFlood(int composes)
{
    const QByteArray pixels = qCompress(QByteArray(2000 * 2000 * 4, '\x20')).mid(4).toBase64();  // zlib, no length prefix
    QByteArray stream;
    for (qsizetype at = 0; at < pixels.size(); at += 4096) {
        const bool last = at + 4096 >= pixels.size();
        stream += "\x1b_G" + QByteArray(at == 0 ? "a=t,f=32,s=2000,v=2000,o=z,i=9,q=2," : "") + (last ? "m=0;" : "m=1;")
            + pixels.mid(at, 4096) + "\x1b\\";
    }
    stream += "\x1b_Ga=f,i=9,c=1,q=2\x1b\\";
    for (int i = 0; i < composes; ++i)
        stream += i % 2 ? "\x1b_Ga=c,i=9,r=1,c=2,h=1999,y=1,Y=1,q=2\x1b\\" : "\x1b_Ga=c,i=9,r=1,c=2,h=1999,q=2\x1b\\";
    return stream + "flood-done\r\n";
}

// One tab busy with seconds of picture work; another tab's typed command is echoed and shown
// while that work is still going on.
TEST(PictureWork, LeavesOtherTabsTypingAndPaintingFree)
{
    QTemporaryDir dir;
    QFile flood(dir.filePath(QStringLiteral("flood.txt")));
    ASSERT_TRUE(flood.open(QIODevice::WriteOnly));
    flood.write(composeFlood(100));
    flood.close();

    ShellFixture busy;
    ShellFixture other;
    ASSERT_TRUE(busy.started && other.started);
    ASSERT_TRUE(busy.shows(QStringLiteral("ready$")));
    ASSERT_TRUE(other.shows(QStringLiteral("ready$")));
    busy.type(QStringLiteral("cat %1").arg(flood.fileName()));
    // The busy tab has taken the stream and works on it.
    ASSERT_TRUE(waitUntil([&] { return busy.view.readEngineAsItStands([](const TerminalEmulator &) {}); }, 20000));
    other.type(QStringLiteral("echo typed-$((6*7))"));
    ASSERT_TRUE(other.shows(QStringLiteral("typed-42")));
    EXPECT_TRUE(busy.view.readEngineAsItStands([](const TerminalEmulator &) {}))
        << "the other tab's command showed only once the picture work was done";
    EXPECT_TRUE(busy.shows(QStringLiteral("flood-done"), 120000));
}

// A picture a program writes last, with nothing after it, is shown while the program waits,
// and the end of a program whose last output is a picture is reported.
TEST(PictureWork, APictureThatEndsTheOutputIsShownAndTheEndFollows)
{
    const struct {
        const char *name;
        const char *after;
        bool ends;
    } cases[] = {
        {"waiting for a key", "; read line", false},
        {"ending", "", true},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        ShellFixture f(false);
        // One write: a red picture over two cells, its command the last bytes.
        const QString script =
            QStringLiteral("printf '\\033_Ga=T,q=2,f=24,s=1,v=1,c=2,r=1;/wAA\\033\\\\'%1").arg(QLatin1String(row.after));
        ASSERT_TRUE(
            f.view.startProcess(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script}, {}, QStringLiteral("sh")));
        ShownPicture shown;
        EXPECT_TRUE(waitUntil([&] { return (shown = firstPicture(f.view)).found; }, 10000)) << "no picture shown";
        if (shown.found) {
            EXPECT_TRUE(near(colourIn(f.view, shown.area, 0.5, 0.5), Qt::red));
        }
        if (row.ends) {
            EXPECT_TRUE(waitUntil([&] { return f.delegate.ended; }, 10000));
        }
    }
}

const QString composeWriter = TestEnvironment::sourcePath(QStringLiteral("tests/terminal/view/fixtures/compose-flood.py"));

// Whether the process's output is read straight onto the output thread (as in a local tab), or
// handed to the view's own thread first (as in an SSH tab).
class PictureFlood : public testing::TestWithParam<bool> {
protected:
    PictureFlood()
    {
        f.view.setOutputPassing(GetParam());
    }
    ShellFixture f;
};

// A program writing compositions of nearly a whole frame (cheap to write, each a millisecond or
// more of work) is held back by the terminal: what it manages to write past the last composition the
// terminal answered stays far below the bytes the reading thread and the output thread may
// hold of plain text.
TEST_P(PictureFlood, HoldsTheWriterBackByTheWorkItAsksFor)
{
    ASSERT_TRUE(f.started);
    ASSERT_TRUE(f.shows(QStringLiteral("ready$")));
    constexpr qsizetype limit = 256 * 1024;
    f.type(QStringLiteral("/usr/bin/python3 %1 500 600 %2").arg(composeWriter).arg(limit));
    QRegularExpressionMatch result;
    ASSERT_TRUE(waitUntil(
        [&] {
            result = QRegularExpression(QStringLiteral("answered (\\d+) of 600, at most (\\d+) bytes ahead"))
                         .match(f.view.visibleText().remove(QLatin1Char('\n')));
            return result.hasMatch();
        },
        60000));
    EXPECT_EQ(result.captured(1).toInt(), 600) << "ran more than " << limit << " bytes ahead of the terminal";
    EXPECT_LE(result.captured(2).toLongLong(), limit);
}

// Ctrl-C ends an endless flood of compositions (about 40 bytes each), and the prompt after it
// shows once the terminal has worked off what it had read by then: a few hundred of them at
// most, not the tens of thousands in what could be read ahead of text.
TEST_P(PictureFlood, CtrlCShowsThePromptAfterLittleMoreWork)
{
    ASSERT_TRUE(f.started);
    ASSERT_TRUE(f.shows(QStringLiteral("ready$")));
    // The largest number a title carried: the one cut off by Ctrl-C may carry none.
    const auto composed = [&] {
        int most = 0;
        for (const QString &title : std::as_const(f.delegate.titles))
            most = std::max(most, title.toInt());
        return most;
    };
    f.type(QStringLiteral("/usr/bin/python3 %1 500 2>/dev/null").arg(composeWriter));
    ASSERT_TRUE(waitUntil([&] { return composed() >= 50; }, 60000));
    QTest::keyClick(&f.view, Qt::Key_C, Qt::ControlModifier);
    const int atCtrlC = composed();
    f.type(QStringLiteral("echo interrupted-$((6*7))"));
    // Past Ctrl-C the terminal itself still holds what its line discipline had taken in (4 KiB,
    // a hundred compositions); what was read ahead of the work adds a few reads at most.
    constexpr int few = 800;
    ASSERT_TRUE(waitUntil([&] { return composed() - atCtrlC > few || f.view.visibleText().contains(QStringLiteral("interrupted-42")); },
                          60000));
    EXPECT_LE(composed() - atCtrlC, few) << "compositions worked through after Ctrl-C";
}

const QString countedCompositions =
    TestEnvironment::sourcePath(QStringLiteral("tests/terminal/view/fixtures/counted-compositions.py"));

struct CountedCase {
    const char *kind;
    double x, y;  // where on the picture every composition draws, as fractions of its size
};

class CompositionsThatCannotBeGathered : public testing::TestWithParam<CountedCase> {};

// A program writes compositions that cannot be gathered into one another, each a few
// milliseconds of drawing, waits for a key and answers it. Keys do not wait behind the drawing:
// compositions drawn over before they were drawn are shed, so the key's echo comes while the
// picture shows far fewer of them than were sent (each one drawn adds one to its grey).
TEST_P(CompositionsThatCannotBeGathered, AreShedRatherThanHoldingTheKeys)
{
    ShellFixture f;
    ASSERT_TRUE(f.started);
    ASSERT_TRUE(f.shows(QStringLiteral("ready$")));
    constexpr int sent = 60;
    f.type(QStringLiteral("clear; /usr/bin/python3 %1 %2 1000 %3").arg(countedCompositions, QLatin1String(GetParam().kind)).arg(sent));
    ASSERT_TRUE(waitUntil([&] { return !f.delegate.titles.isEmpty(); }, 60000)) << f.view.visibleText().toStdString();
    QTest::keyClick(&f.view, 'x');
    ASSERT_TRUE(f.shows(QStringLiteral("echo-x"), 60000));
    ASSERT_TRUE(f.shows(QStringLiteral("ready$"), 60000));
    ASSERT_TRUE(waitUntil([&] { return !f.view.readEngineAsItStands([](const TerminalEmulator &) {}); }, 60000));
    ShownPicture shown;
    ASSERT_TRUE(waitUntil([&] { return (shown = firstPicture(f.view)).found; }, 10000)) << f.view.visibleText().toStdString();
    const int drawn = colourIn(f.view, shown.area, GetParam().x, GetParam().y).red() - 1;
    EXPECT_GE(drawn, 1) << "the last composition is drawn";
    EXPECT_LT(drawn, sent) << "every composition was drawn before the key's echo";
}

INSTANTIATE_TEST_SUITE_P(Kinds, CompositionsThatCannotBeGathered,
                         testing::Values(CountedCase {"turns", 0.5, 0.5}, CountedCase {"halves", 0.75, 0.5},
                                         CountedCase {"shifts", 0.3, 0.5}),
                         [](const testing::TestParamInfo<CountedCase> &info) { return std::string(info.param.kind); });

INSTANTIATE_TEST_SUITE_P(Reading, PictureFlood, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "straightToTheOutputThread" : "throughTheView");
                         });

}  // namespace
