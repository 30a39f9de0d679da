// Input on its way to real programs: big and small writes arrive whole and in order however
// fast the child reads, what reached the terminal is reported before the end, and a terminal
// closed with input still waiting neither hangs nor leaves its threads behind.
#include "pty/PseudoTerminal.h"

#include "PseudoTerminalTestSupport.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>

using namespace terminal;
using namespace terminal::testing;

namespace {

constexpr int transferMs = 180000;

QByteArray randomBytes(qsizetype size, quint32 seed)
{
    QByteArray data(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    generator.fillRange(reinterpret_cast<quint32 *>(data.data()), size / 4);
    return data;
}

// Threads of this process with the given name (as the kernel knows them).
int threadsNamed(const QByteArray &name)
{
    int count = 0;
    const QStringList tasks = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &task : tasks) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name)
            ++count;
    }
    return count;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

}  // namespace

// Raw and without echo every byte value reaches the child unchanged; its checksum of what it
// read must be the checksum of what was queued, in one big write or in many small ones queued
// while the earlier ones are still being written.
TEST(PseudoTerminalInput, WritesOfEverySizeArriveWholeAndInOrder)
{
    struct Case {
        const char *name;
        qsizetype total;
        qsizetype largestPiece;  // 0: one write of everything
    };
    const Case cases[] = {
        {"one write of 64 MiB", 64 * 1024 * 1024, 0},
        {"4 MiB in pieces of 1 to 4096 bytes", 4 * 1024 * 1024, 4096},
        {"1 MiB in pieces of 1 to 16 bytes", 1024 * 1024, 16},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray data = randomBytes(c.total, quint32(c.total));
        ChildRun run;
        run.start(bash(QStringLiteral("stty raw -echo; echo ready; head -c %1 | sha256sum").arg(c.total)));
        ASSERT_TRUE(run.waitForOutput("ready\n"));
        if (c.largestPiece == 0) {
            ASSERT_TRUE(run.terminal->write(data));
        } else {
            QRandomGenerator sizes(7);
            for (qsizetype offset = 0, pieces = 0; offset < c.total; ++pieces) {
                const qsizetype size = std::min<qsizetype>(sizes.bounded(1, int(c.largestPiece) + 1), c.total - offset);
                ASSERT_TRUE(run.terminal->write(data.mid(offset, size)));
                offset += size;
                if (pieces % 512 == 0)
                    QCoreApplication::processEvents();
            }
        }
        ASSERT_TRUE(waitUntil([&] { return run.exit.has_value(); }, transferMs)) << failureContext(run).constData();
        const QByteArray digest = QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
        EXPECT_TRUE(run.output.contains(digest + "  -")) << failureContext(run).constData();
        EXPECT_EQ(run.written, c.total) << "every byte the child read was reported, before the end";
        EXPECT_EQ(run.terminal->pendingWriteBytes(), 0);
    }
}

// A child that reads a byte at a time (bash's read on a terminal) while input and answers keep
// being queued behind what it has not read yet: every line arrives once, in queued order.
TEST(PseudoTerminalInput, InputQueuedWhileTheChildReadsSlowlyKeepsItsOrder)
{
    const QString target = TestEnvironment::home() + QStringLiteral("/slow-lines");
    ChildRun run;
    run.start(bash(QStringLiteral("stty raw -echo; echo ready; "
                                  "while IFS= read -r line && [ \"$line\" != end ]; do printf '%s\\n' \"$line\"; done > \"$1\""),
                   {QStringLiteral("bash"), target}));
    ASSERT_TRUE(run.waitForOutput("ready\n"));

    QByteArray expected;
    qint64 queued = 0;
    for (int batch = 0; batch < 80; ++batch) {
        for (int line = 0; line < 250; ++line) {
            const QByteArray text = QByteArray("typed ") + QByteArray::number(batch) + ' ' + QByteArray::number(line) + '\n';
            if (line % 50 == 49) {
                ASSERT_TRUE(run.terminal->writeReply("answer " + text));
                expected += "answer " + text;
                queued += text.size() + 7;
            } else {
                ASSERT_TRUE(run.terminal->write(text));
                expected += text;
                queued += text.size();
            }
        }
        QCoreApplication::processEvents();
    }
    EXPECT_GT(run.terminal->pendingWriteBytes(), 0) << "the child reads slower than input is queued";
    ASSERT_TRUE(run.terminal->write("end\n"));
    queued += 4;

    ASSERT_TRUE(waitUntil([&] { return run.exit.has_value(); }, transferMs)) << failureContext(run).constData();
    EXPECT_EQ(run.exit->exitCode, 0);
    const QByteArray received = readFile(target);
    EXPECT_EQ(received.size(), expected.size());
    EXPECT_TRUE(received == expected) << "first difference at "
                                      << std::mismatch(received.begin(), received.end(), expected.begin(), expected.end()).first - received.begin();
    EXPECT_EQ(run.written, queued);
    EXPECT_EQ(run.terminal->pendingReplyBytes(), 0);
}

// The end comes while input still waits: the child took part of it and exited, or the
// terminal is destroyed (the tab closed) while its child reads nothing. Neither hangs, what
// the child read is exactly the start of the queued input, and no thread of the terminal is
// left behind.
TEST(PseudoTerminalInput, EndingWithInputWaitingNeitherHangsNorLeavesThreads)
{
    const QString target = TestEnvironment::home() + QStringLiteral("/part");
    const QByteArray data = randomBytes(16 * 1024 * 1024, 11);
    const int writersBefore = threadsNamed("pty writer");
    const int readersBefore = threadsNamed("pty reader");

    struct Case {
        const char *name;
        QString script;
        bool destroy;  // destroy the terminal instead of waiting for the child's end
    };
    const Case cases[] = {
        {"the child reads 1000 bytes and exits", QStringLiteral("stty raw -echo; echo ready; head -c 1000 > \"$1\""), false},
        {"the terminal is destroyed, its child reads nothing",
         QStringLiteral("trap '' HUP; stty raw -echo; echo ready; sleep 600"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(target);
        auto run = std::make_unique<ChildRun>();
        run->start(bash(c.script, {QStringLiteral("bash"), target}));
        ASSERT_TRUE(run->waitForOutput("ready\n"));
        ASSERT_TRUE(run->terminal->write(data));
        EXPECT_EQ(threadsNamed("pty writer"), writersBefore + 1);
        if (c.destroy) {
            // The terminal took what it holds and the writer waits for room when it is stopped.
            ASSERT_TRUE(waitUntil([&] { return run->terminal->pendingWriteBytes() < data.size(); }));
            const qint64 pid = run->pid;
            run.reset();
            EXPECT_TRUE(waitUntil([&] { return !QFile::exists(QStringLiteral("/proc/%1").arg(pid)); }));
        } else {
            ASSERT_TRUE(run->waitForExit()) << failureContext(*run).constData();
            EXPECT_EQ(run->exit->exitCode, 0);
            EXPECT_TRUE(readFile(target) == data.left(1000));
            EXPECT_GE(run->written, 1000);
            EXPECT_LT(run->written, data.size());
            EXPECT_EQ(run->terminal->pendingWriteBytes(), 0) << "input for a child that ended is dropped";
            EXPECT_FALSE(run->terminal->write("late"));
        }
        EXPECT_EQ(threadsNamed("pty writer"), writersBefore);
        EXPECT_EQ(threadsNamed("pty reader"), readersBefore);
    }
}
