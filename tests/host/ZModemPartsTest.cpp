// The small parts of ZMODEM transfers, without a terminal: the probe's verdicts, the upload
// header detector, the progress parser, the download plan, the tool lookup and the bridge
// around a real child process.
#include "host/AutomaticZModemUploadDetector.h"
#include "host/PendingZModemProbe.h"
#include "host/ZModemBridgeProcess.h"
#include "host/ZModemCrc.h"
#include "host/ZModemDownloadPlan.h"
#include "host/ZModemLocalTool.h"
#include "host/ZModemOfferFilter.h"
#include "host/ZModemProgressParser.h"
#include "host/ZModemRemoteDrain.h"
#include "host/ZModemToolEndMarker.h"
#include "host/ZModemSessionEnd.h"
#include "host/ZModemToolFailure.h"
#include "platform/L10n.h"

#include "ScopedEnvironmentVariable.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <mutex>

#include <sys/stat.h>
#include <sys/statfs.h>

namespace {

const QString ready = QStringLiteral("__READY__");
const QString missing = QStringLiteral("__MISSING__");

PendingZModemProbe probe()
{
    return PendingZModemProbe(TerminalFileTransferKind::download, "probe\n", ready, missing, {},
                              QStringLiteral("__UNREADABLE__"));
}

using Result = PendingZModemProbe::Result;
using Verdict = PendingZModemProbe::Verdict;

TEST(PendingZModemProbe, DecidesOnlyOnMarkersPrintedAtALineStart)
{
    const QByteArray echo = "if command -v sz; then if [ -r f ]; then printf '\\n__READY__\\n'; else printf "
                            "'\\n__UNREADABLE__\\n'; fi; else printf '\\n__MISSING__\\n'; fi\r\n";
    const struct {
        const char *name;
        QList<QByteArray> chunks;
        std::optional<Result> verdict;
    } cases[] = {
        {"the echo alone decides nothing", {echo}, std::nullopt},
        {"ready after the echo, with the header behind it",
         {echo, "\r\n__READY__\r\n**\x18" "B0100"},
         Result{Verdict::ready, "\r\n**\x18" "B0100"}},
        {"ready at the very end", {echo + "\r\n__READY__"}, Result{Verdict::ready, {}}},
        {"a marker split across chunks", {echo + "\r\n__REA", "DY__\r\n"}, Result{Verdict::ready, "\r\n"}},
        {"missing, with the prompt after it", {echo, "\r\n__MISSING__\r\n$ "}, Result{Verdict::missing, "\r\n$ "}},
        {"missing wins over ready", {"\n__READY__\r\n\n__MISSING__\r\n"}, Result{Verdict::missing, "\r\n"}},
        {"a file that cannot be read", {echo, "\r\n__UNREADABLE__\r\n$ "}, Result{Verdict::unreadable, "\r\n$ "}},
        {"a marker in the middle of a line", {"text __READY__ more\r\n"}, std::nullopt},
    };
    for (const auto &row : cases) {
        PendingZModemProbe subject = probe();
        std::optional<Result> verdict;
        for (const QByteArray &chunk : row.chunks)
            verdict = subject.consume(chunk);
        EXPECT_EQ(verdict, row.verdict) << row.name;
    }
}

TEST(PendingZModemProbe, KeepsOnlyTheNewestBytes)
{
    PendingZModemProbe subject = probe();
    // The marker's first half falls off the front of the buffer.
    EXPECT_FALSE(subject.consume(QByteArray("\n__REA") + QByteArray(20000, 'x')));
    EXPECT_FALSE(subject.consume("DY__\r\n"));
    EXPECT_EQ(subject.consume("\n__READY__"), (Result{Verdict::ready, {}}));
}

using Request = AutomaticZModemUploadDetector::Request;

Request uploadRequest(const QByteArray &bytes) { return {TerminalFileTransferKind::upload, bytes}; }

TEST(AutomaticZModemUploadDetector, FindsTheHeaderFromItsFirstAsterisk)
{
    AutomaticZModemUploadDetector detector;
    EXPECT_FALSE(detector.consume("ordinary text\r\n"));
    EXPECT_EQ(detector.consume("rz waiting\r\n**\x18" "B0100000023be50\r\n"), uploadRequest("**\x18" "B0100000023be50\r\n"));
    detector.reset();
    // A remote sender's request for a receiver asks for a download.
    EXPECT_EQ(detector.consume("rz\r**\x18" "B00000000000000\r\x8a\x11"),
              (Request{TerminalFileTransferKind::download, "**\x18" "B00000000000000\r\x8a\x11"}));
    detector.reset();

    // The printable look-alike without the escape byte is text, wherever it stands.
    EXPECT_FALSE(detector.consume(QByteArray(289, 'a') + "**B01000000"));
    EXPECT_FALSE(detector.consume("**B0100000000\r\n**B01000000000000\r\n"));
    detector.reset();

    // Split across chunks: found once its last byte arrives.
    EXPECT_FALSE(detector.consume("abc**\x18"));
    EXPECT_FALSE(detector.consume("B0"));
    EXPECT_EQ(detector.consume("1"), uploadRequest("**\x18" "B01"));
    detector.reset();
    // Another frame type, or the header without its zeros, is no request.
    EXPECT_FALSE(detector.consume("**\x18" "B08**B0100"));
}

// Output that passes by the main thread is taken in as consume() takes it, up to the chunk that
// completes a header, which is left whole to consume(): the header is found there all the same.
TEST(AutomaticZModemUploadDetector, LeavesTheChunkThatCompletesAHeaderToConsume)
{
    AutomaticZModemUploadDetector detector;
    EXPECT_TRUE(detector.passOver(QByteArray(1000, 'x')));
    EXPECT_TRUE(detector.passOver("ordinary text\r\nabc**\x18"));
    EXPECT_TRUE(detector.passOver("B0"));
    EXPECT_FALSE(detector.passOver("1"));
    EXPECT_FALSE(detector.passOver("1"));
    EXPECT_EQ(detector.consume("1"), uploadRequest("**\x18" "B01"));
}

TEST(ZModemProgressParser, ReadsTheNewestStatusLine)
{
    ZModemProgressParser parser;
    EXPECT_FALSE(parser.consume(""));
    EXPECT_FALSE(parser.consume("\x1b[K  \r\n"));
    const auto named = parser.consume("Sending: /tmp/report final.pdf\n");
    ASSERT_TRUE(named);
    EXPECT_EQ(named->fileName, QStringLiteral("report final.pdf"));
    EXPECT_FALSE(named->percent);
    // The name comes from the earlier line; the figures from the newest.
    const auto counted = parser.consume("Bytes Sent:   1024/   4096   BPS:8000\r");
    ASSERT_TRUE(counted);
    EXPECT_EQ(counted->percent, 0.25);
    EXPECT_EQ(counted->fileName, QStringLiteral("report final.pdf"));
    EXPECT_EQ(counted->detail, QStringLiteral("Bytes Sent: 1024/ 4096 BPS:8000"));
    // A line of escape sequences and blanks only leaves the previous line the status line.
    EXPECT_EQ(parser.consume("\x1b[2K \x1b[0m \r")->detail, counted->detail);

    const struct {
        const char *line;
        std::optional<double> percent;
    } figures[] = {
        {"45.7%\n", 0.45},
        {"done 250%\n", 1.0},
        {"0/0\n", std::nullopt},
        {"Receiving: a:b:c.txt 3/4\n", 0.75},
    };
    for (const auto &row : figures) {
        ZModemProgressParser fresh;
        EXPECT_EQ(fresh.consume(row.line)->percent, row.percent) << row.line;
    }
    EXPECT_EQ(ZModemProgressParser::announcedFileName(QStringLiteral("receiving: dir/a:b.txt")),
              QStringLiteral("a:b.txt"));
    // Not UTF-8: read as Latin-1.
    EXPECT_EQ(ZModemProgressParser().consume("Sending: caf\xe9\n")->fileName, QStringLiteral("caf\u00e9"));
}

// A ZFIN hex header as lrzsz writes it, with its line end.
const QByteArray finish = QByteArray("**\x18" "B0800000000022d\r\x8a");

// Feeds the remote chunks one by one: what went to the local tool and what to the shell.
std::pair<QByteArray, QByteArray> splitRemote(ZModemSessionEnd &end, const QList<QByteArray> &chunks)
{
    QByteArray session;
    QByteArray shell;
    for (const QByteArray &chunk : chunks) {
        const ZModemSessionEnd::Split split = end.takeRemote(chunk);
        session += split.session;
        shell += split.shell;
    }
    return {session, shell};
}

// What a remote tool still sends after a transfer ended early, then the shell: where the shell
// begins, chunk by chunk, and, once the remote side is quiet, what the shell wrote after the
// tool's last bytes, whatever its prompt (the tails of real `sz` and `rz` runs cut short).
TEST(ZModemRemoteDrain, FindsWhereTheShellBegins)
{
    const QByteArray cancel = QByteArray(10, '\x18') + QByteArray(10, '\x08');
    const struct {
        const char *label;
        QList<QByteArray> chunks;
        std::optional<QByteArray> shell;
        QByteArray shellAtEnd;
    } cases[] = {
        {"a prompt with colours", {"data\x18\xd5", "\x18Y\x1b[1mtw> "}, "\x1b[1mtw> ", {}},
        {"after a data subpacket's end and its check sum", {"\xd0\x18\xd6\xed5\xff\x18in/\xffv", "[128] $ "}, {}, "[128] $ "},
        {"after a check sum with escaped bytes", {"\xf1" + cancel + "\x18h\xe7\x18Fk\x18\xd1[128] $ "}, {}, "[128] $ "},
        {"after a receiver's cancel", {"rz waiting\r\n**\x18" "B0100000023be50\r\x8a\x11" + cancel, "[130] $ "}, {},
         "[130] $ "},
        {"after a header's line end", {"**\x18" "B0800000000022d\r\x8a$ "}, {}, "$ "},
        {"data cut short, ending in a byte text never holds", {"\xbfL\xcc[1", "28] $ "}, {}, "[128] $ "},
        {"a prompt of two lines", {"\x18h\xe7\x18Fk\x18\xd1user@host /srv\r\n$ "}, {}, "user@host /srv\r\n$ "},
        {"a prompt of other letters", {"\x18jab\x18Xd➜  srv "}, {}, "➜  srv "},
        {"only the tool's bytes", {"\x18\xdfW\x18i1234"}, {}, ""},
    };
    for (const auto &row : cases) {
        ZModemRemoteDrain drain;
        std::optional<QByteArray> shell;
        for (const QByteArray &chunk : row.chunks) {
            ASSERT_FALSE(shell) << row.label << ": the shell had begun already";
            shell = drain.take(chunk);
        }
        EXPECT_EQ(shell, row.shell) << row.label;
        if (!shell) {
            EXPECT_EQ(drain.shellAtEnd(), row.shellAtEnd) << row.label;
        }
    }
}

// The line a chosen transfer's probe prints once the remote tool has ended: cut out wherever the
// chunks cut it, the bytes before it the tool's, those after it the shell's.
TEST(ZModemToolEndMarker, CutsThePrintedLineAndSplitsTheStreamThere)
{
    const QString marker = QStringLiteral("__DONE__");
    const struct {
        const char *label;
        QList<QByteArray> chunks;
        QByteArray before;
        std::optional<QByteArray> after;
    } cases[] = {
        {"in one chunk", {"data OO\r\n__DONE__\r\n[0] $ "}, "data OO", "[0] $ "},
        {"cut everywhere", {"data\r", "\n__DO", "NE__\r", "\n[0] $ "}, "data", "[0] $ "},
        {"the line end still coming", {"\x18\x18\r\n__DONE__", "\r\n$ "}, "\x18\x18", "$ "},
        // Only a line of its own counts: the shell's echo of the command holds the text too.
        {"in the middle of a line", {"echo; echo __DONE__; fi\r\n", "$ "}, "echo; echo __DONE__; fi\r\n$ ", std::nullopt},
        // What may begin the line waits for the next chunk.
        {"a line break at the end", {"data\r\n"}, "data", std::nullopt},
    };
    for (const auto &row : cases) {
        ZModemToolEndMarker end(marker);
        QByteArray before;
        std::optional<QByteArray> after;
        for (const QByteArray &chunk : row.chunks) {
            ASSERT_FALSE(after) << row.label << ": found already";
            const ZModemToolEndMarker::Split split = end.take(chunk);
            before += split.before;
            after = split.after;
        }
        EXPECT_EQ(before, row.before) << row.label;
        EXPECT_EQ(after, row.after) << row.label;
    }
}

TEST(ZModemSessionEnd, ADownloadsRemoteSideEndsAfterItsFinishAndClosingWords)
{
    const struct {
        const char *label;
        QList<QByteArray> chunks;
        QByteArray session;
        QByteArray shell;
        bool ends;
    } cases[] = {
        {"over and out, then the prompt", {"data" + finish + "OOtw> "}, "data" + finish + "OO", "tw> ", true},
        {"cut everywhere", {"da", "ta**\x18" "B08000", "00000022d\r", "\x8aO", "Otw", "> "},
         "data" + finish + "OO", "tw> ", true},
        // The "OO" lost on the way: the shell's first byte ends the session all the same.
        {"no over and out", {"\r" + finish + finish, "\x1b[?2004htw> "}, "\r" + finish + finish, "\x1b[?2004htw> ", true},
        {"a prompt starting with O", {finish + "OK> "}, finish, "OK> ", true},
        // "OO" in file data, or a header whose check sum is wrong, is no end.
        {"no valid finish", {"OO**\x18" "B0800000000ffff\r\x8aOO"}, "OO**\x18" "B0800000000ffff\r\x8aOO", "", false},
        // Undecided at the chunk's end: kept back.
        {"a header still coming", {finish + "**\x18" "B08"}, finish, "", false},
    };
    for (const auto &row : cases) {
        ZModemSessionEnd end(TerminalFileTransferKind::download);
        const auto [session, shell] = splitRemote(end, row.chunks);
        EXPECT_EQ(session, row.session) << row.label;
        EXPECT_EQ(shell, row.shell) << row.label;
        EXPECT_EQ(end.hasRemoteEnded(), row.ends) << row.label;
    }
    ZModemSessionEnd end(TerminalFileTransferKind::download);
    splitRemote(end, {finish + "O"});
    EXPECT_EQ(end.takePendingRemote(), "O");
}

TEST(ZModemSessionEnd, ADownloadsLocalAnswerGoesOnceWithItsLineEnd)
{
    ZModemSessionEnd end(TerminalFileTransferKind::download);
    const QByteArray readyToReceive = "**\x18" "B0100000023be50\r\x8a\x11";
    EXPECT_EQ(end.localSessionOutput(readyToReceive), readyToReceive);
    EXPECT_EQ(end.localSessionOutput(finish.left(9)), finish.left(9));
    EXPECT_EQ(end.localSessionOutput(finish.mid(9) + finish), finish.mid(9));
    EXPECT_TRUE(end.hasLocalEnded());
    EXPECT_EQ(end.localSessionOutput(finish), "");
}

// The sender answers every header that reaches it before the receiver's ZFIN with another
// ZFIN. A receiver that has emptied its input to answer takes a repeat for garbage and waits
// seconds more for the "OO", holding the terminal: the repeats stay here, however they come.
TEST(ZModemSessionEnd, AnUploadsSenderSaysItsFinishOnceAndThenOverAndOut)
{
    const QByteArray data = "file data OO";
    const struct {
        const char *label;
        QList<QByteArray> chunks;
    } cases[] = {
        {"all at once", {data + finish + finish + finish + "OO"}},
        {"a repeat at a time", {data + finish, finish, finish, "OO"}},
        {"cut inside the headers", {data + finish.left(5), finish.mid(5) + finish.left(7), finish.mid(7) + "O", "O"}},
        {"the over and out cut", {data + finish + finish + "O", "O"}},
        {"no repeat", {data + finish, "OO"}},
    };
    for (const auto &row : cases) {
        ZModemSessionEnd end(TerminalFileTransferKind::upload);
        QByteArray out;
        for (const QByteArray &chunk : row.chunks)
            out += end.localSessionOutput(chunk);
        EXPECT_EQ(out, data + finish + "OO") << row.label;
        EXPECT_TRUE(end.hasLocalEnded()) << row.label;
        EXPECT_EQ(end.localSessionOutput(finish + "late"), "") << row.label;
    }
}

// A remote tool that gives up sends a run of CANs: the remote side has ended there, its
// backspaces with it, and nothing of the local tool goes out any more (it would reach the shell
// as a command line).
TEST(ZModemSessionEnd, ARemoteCancelEndsTheSessionBothWays)
{
    const QByteArray cancel = QByteArray(10, '\x18') + QByteArray(10, '\x08');
    const QByteArray request = "rz\r**\x18" "B00000000000000\r\x8a\x11";
    for (const TerminalFileTransferKind kind : {TerminalFileTransferKind::download, TerminalFileTransferKind::upload}) {
        const struct {
            const char *label;
            QList<QByteArray> chunks;
        } cases[] = {
            {"in one chunk", {request + "sz: cannot open x\n" + cancel + "\r\nCan't open any requested files.\r\n$ "}},
            {"cut inside the run", {request + "sz: cannot open x\n\x18\x18\x18", cancel.mid(3) + "\r\nCan't open any requested files.\r\n$ "}},
        };
        for (const auto &row : cases) {
            ZModemSessionEnd end(kind);
            const auto [session, shell] = splitRemote(end, row.chunks);
            EXPECT_EQ(session, request + "sz: cannot open x\n" + cancel) << row.label;
            EXPECT_EQ(shell, "\r\nCan't open any requested files.\r\n$ ") << row.label;
            EXPECT_TRUE(end.hasRemoteEnded() && end.wasCancelledByRemote()) << row.label;
            EXPECT_EQ(end.localSessionOutput("**\x18" "B0100000023be50\r\x8a\x11"), "") << row.label;
        }
    }
    // Escaped CANs in file data are no cancel.
    ZModemSessionEnd end(TerminalFileTransferKind::download);
    splitRemote(end, {"\x18X\x18X\x18X\x18X\x18X\x18X"});
    EXPECT_FALSE(end.hasRemoteEnded());
}

TEST(ZModemSessionEnd, AnUploadEndsOnceTheLocalOverAndOutIsOut)
{
    ZModemSessionEnd end(TerminalFileTransferKind::upload);
    EXPECT_EQ(end.localSessionOutput("file data OO" + finish + "O"), "file data OO" + finish);
    EXPECT_FALSE(end.hasLocalEnded());
    EXPECT_EQ(end.takeRemote(finish).session, finish);
    EXPECT_FALSE(end.hasRemoteEnded());
    EXPECT_EQ(end.localSessionOutput("Olate"), "OO");
    EXPECT_TRUE(end.hasLocalEnded());
    EXPECT_EQ(end.localSessionOutput("late"), "");
    // A repeat of the remote answer still goes to the tool; the prompt after it is the shell's.
    const ZModemSessionEnd::Split split = end.takeRemote(finish + "tw> ");
    EXPECT_EQ(split.session, finish);
    EXPECT_EQ(split.shell, "tw> ");
    EXPECT_TRUE(end.hasRemoteEnded());
    EXPECT_EQ(end.takeRemote("more").shell, "more");
}

TEST(ZModemToolFailure, SaysWhatWentWrongInWords)
{
    const struct {
        QStringList messages;
        qint32 status;
        QString reason;
    } cases[] = {
        {{"Receiving: ../data/x", "rz: Security Violation", "rz: caught signal -1; exiting"}, 127,
         L10n::string(QStringLiteral("file_transfer.error.unsafe_remote_name"))},
        {{"Sending: a.bin", "Bytes Sent: 1024/ 4096", "sz: cannot open a.bin: Permission denied"}, 1,
         L10n::format(QStringLiteral("file_transfer.error.tool_said"), "cannot open a.bin: Permission denied", 1)},
        {{"Receiving: x", "Bytes received: 10/ 20"}, 128, L10n::format(QStringLiteral("file_transfer.error.local_exit"), 128)},
        {{}, 2, L10n::format(QStringLiteral("file_transfer.error.local_exit"), 2)},
    };
    for (const auto &row : cases)
        EXPECT_EQ(ZModemToolFailure::reason(row.messages, row.status), row.reason) << row.messages.join('|').toStdString();
}

TEST(ZModemDownloadPlan, TakesTheLastComponentOfTheRemotePath)
{
    const struct {
        QString path;
        QString basename;
    } cases[] = {
        {QStringLiteral("/home/user/logs/"), QStringLiteral("logs")},
        {QStringLiteral("  report.txt\n"), QStringLiteral("report.txt")},
        {QStringLiteral("a b/c d"), QStringLiteral("c d")},
        {QStringLiteral("/"), QString()},
        {QStringLiteral("/home/user/.."), QString()},
        {QStringLiteral("dir/."), QString()},
        {QStringLiteral(" \n"), QString()},
    };
    for (const auto &row : cases)
        EXPECT_EQ(ZModemDownloadPlan::remoteBasename(row.path), row.basename) << row.path.toStdString();

    ZModemDownloadPlan::Error error;
    EXPECT_FALSE(ZModemDownloadPlan::make(QStringLiteral("/"), QStringLiteral("/tmp/x"), &error));
    EXPECT_EQ(error.code, ZModemDownloadPlan::remoteBasenameErrorCode);
    EXPECT_EQ(error.description, L10n::string(QStringLiteral("file_transfer.error.remote_basename")));
}

class ZModemDownloadPlanFiles : public ::testing::Test
{
protected:
    ZModemDownloadPlan plan(const QString &remote = QStringLiteral("dir/report.txt"))
    {
        return *ZModemDownloadPlan::make(remote, destination);
    }
    QTemporaryDir home;
    QString destination = home.filePath(QStringLiteral("saved/report copy.txt"));
};

TEST_F(ZModemDownloadPlanFiles, StagesInAPrivateFolderOfItsOwn)
{
    const ScopedEnvironmentVariable runtime("XDG_RUNTIME_DIR", QFile::encodeName(home.path()));
    const ZModemDownloadPlan first = plan();
    const ZModemDownloadPlan second = plan();
    EXPECT_NE(first.temporaryDirectory(), second.temporaryDirectory());
    EXPECT_EQ(QFileInfo(first.temporaryDirectory()).absolutePath(), home.path());
    struct stat folder {};
    ASSERT_EQ(::stat(QFile::encodeName(first.temporaryDirectory()).constData(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    first.removeTemporaryDirectory();
    second.removeTemporaryDirectory();
    EXPECT_FALSE(QFileInfo::exists(first.temporaryDirectory()));
}

TEST_F(ZModemDownloadPlanFiles, MovesTheReceivedFileOverAnExistingDestination)
{
    const ZModemDownloadPlan subject = plan();
    TestFiles::write(QDir(subject.temporaryDirectory()).filePath(QStringLiteral("report.txt")), "new");
    TestFiles::write(destination, "old");
    ZModemDownloadPlan::Error error;
    ASSERT_TRUE(subject.moveIntoDestination(&error)) << error.description.toStdString();
    EXPECT_EQ(TestFiles::read(destination), "new");
    subject.removeTemporaryDirectory();
}

TEST_F(ZModemDownloadPlanFiles, TakesAFileReceivedUnderAnotherName)
{
    const ZModemDownloadPlan subject = plan();
    TestFiles::write(QDir(subject.temporaryDirectory()).filePath(QStringLiteral(".hidden")), "hidden");
    TestFiles::write(QDir(subject.temporaryDirectory()).filePath(QStringLiteral("report.txt.1")), "renamed");
    ASSERT_TRUE(subject.moveIntoDestination());
    EXPECT_EQ(TestFiles::read(destination), "renamed");
    subject.removeTemporaryDirectory();
}

TEST_F(ZModemDownloadPlanFiles, NothingReceivedLeavesTheDestinationAlone)
{
    const ZModemDownloadPlan subject = plan();
    QDir(subject.temporaryDirectory()).mkdir(QStringLiteral("a folder"));
    TestFiles::write(destination, "old");
    ZModemDownloadPlan::Error error;
    EXPECT_FALSE(subject.moveIntoDestination(&error));
    EXPECT_EQ(error.code, ZModemDownloadPlan::downloadMissingErrorCode);
    EXPECT_EQ(error.description, L10n::string(QStringLiteral("file_transfer.error.download_missing")));
    EXPECT_EQ(TestFiles::read(destination), "old");
    subject.removeTemporaryDirectory();
}

// Staging on the destination's own file system (a rename) and on another one (a copy): /dev/shm
// is a tmpfs, the temporary folder a disk in these tests. Empty when no such pair is there.
QList<QString> stagingRoots(const QString &destinationFolder)
{
    QList<QString> roots{destinationFolder};
    struct statfs shared {};
    struct statfs destination {};
    if (::statfs("/dev/shm", &shared) == 0 && ::statfs(QFile::encodeName(destinationFolder).constData(), &destination) == 0
        && shared.f_type != destination.f_type && QFileInfo(QStringLiteral("/dev/shm")).isWritable())
        roots.append(QStringLiteral("/dev/shm"));
    return roots;
}

mode_t currentUmask()
{
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

TEST_F(ZModemDownloadPlanFiles, TheReceivedFileKeepsOnlyTheModesTheUsersUmaskAllows)
{
    for (const QString &root : stagingRoots(home.path())) {
        SCOPED_TRACE(root.toStdString());
        QTemporaryDir staging(root + QStringLiteral("/zmodem-staging-XXXXXX"));
        const ScopedEnvironmentVariable runtime("XDG_RUNTIME_DIR", QFile::encodeName(staging.path()));
        const ZModemDownloadPlan subject = plan();
        const QString received = QDir(subject.temporaryDirectory()).filePath(QStringLiteral("report.txt"));
        TestFiles::write(received, "new");
        // What the local rz leaves behind for a remote file of mode 6777.
        ASSERT_EQ(::chmod(QFile::encodeName(received).constData(), 06777), 0);
        ZModemDownloadPlan::Error error;
        ASSERT_TRUE(subject.moveIntoDestination(&error)) << error.description.toStdString();
        struct stat saved {};
        ASSERT_EQ(::lstat(QFile::encodeName(destination).constData(), &saved), 0);
        EXPECT_TRUE(S_ISREG(saved.st_mode));
        EXPECT_EQ(saved.st_mode & 07777, 0777 & ~currentUmask());
        EXPECT_EQ(TestFiles::read(destination), "new");
        subject.removeTemporaryDirectory();
        QFile::remove(destination);
    }
}

// A link standing at the destination is replaced by the file, never written through: what it
// points to stays as it was, and a dangling link's target is not created.
TEST_F(ZModemDownloadPlanFiles, ALinkAtTheDestinationIsReplacedNotFollowed)
{
    const QString victim = home.filePath(QStringLiteral("victim.txt"));
    const QString absent = home.filePath(QStringLiteral("absent.txt"));
    for (const QString &root : stagingRoots(home.path())) {
        for (const QString &target : {victim, absent}) {
            SCOPED_TRACE(root.toStdString() + " -> " + target.toStdString());
            TestFiles::write(victim, "the victim's own");
            QDir().mkpath(QFileInfo(destination).absolutePath());
            ASSERT_TRUE(QFile::link(target, destination));
            QTemporaryDir staging(root + QStringLiteral("/zmodem-staging-XXXXXX"));
            const ScopedEnvironmentVariable runtime("XDG_RUNTIME_DIR", QFile::encodeName(staging.path()));
            const ZModemDownloadPlan subject = plan();
            TestFiles::write(QDir(subject.temporaryDirectory()).filePath(QStringLiteral("report.txt")), "downloaded");
            ZModemDownloadPlan::Error error;
            ASSERT_TRUE(subject.moveIntoDestination(&error)) << error.description.toStdString();
            EXPECT_EQ(TestFiles::read(victim), "the victim's own");
            EXPECT_FALSE(QFileInfo::exists(absent));
            EXPECT_FALSE(QFileInfo(destination).isSymLink());
            EXPECT_EQ(TestFiles::read(destination), "downloaded");
            // Nothing was left beside it.
            EXPECT_EQ(QDir(QFileInfo(destination).absolutePath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                      QStringList{QFileInfo(destination).fileName()});
            subject.removeTemporaryDirectory();
            QFile::remove(destination);
        }
    }
}

// The files a remote `sz` sent go into the chosen folder, on its file system and across
// another: none replaces or writes through what stands there (a file keeps its text, a link
// its target), a taken name gets a number, and only regular files go.
TEST_F(ZModemDownloadPlanFiles, FilesForAFolderNeverReplaceWhatStandsThere)
{
    const QString folder = home.filePath(QStringLiteral("Downloads"));
    const QString victim = home.filePath(QStringLiteral("victim.txt"));
    for (const QString &root : stagingRoots(home.path())) {
        SCOPED_TRACE(root.toStdString());
        QDir(folder).removeRecursively();
        TestFiles::write(QDir(folder).filePath(QStringLiteral("a.txt")), "the user's own");
        TestFiles::write(QDir(folder).filePath(QStringLiteral("a.txt.1")), "also the user's");
        TestFiles::write(victim, "the victim's own");
        ASSERT_TRUE(QFile::link(victim, QDir(folder).filePath(QStringLiteral("b c.bin"))));
        QTemporaryDir staging(root + QStringLiteral("/zmodem-staging-XXXXXX"));
        const ScopedEnvironmentVariable runtime("XDG_RUNTIME_DIR", QFile::encodeName(staging.path()));
        ZModemDownloadPlan::Error error;
        const std::optional<ZModemDownloadPlan> subject = ZModemDownloadPlan::makeForFolder(folder, &error);
        ASSERT_TRUE(subject) << error.description.toStdString();
        const QDir received(subject->temporaryDirectory());
        TestFiles::write(received.filePath(QStringLiteral("a.txt")), "sent a");
        TestFiles::write(received.filePath(QStringLiteral("b c.bin")), "sent b");
        TestFiles::write(received.filePath(QStringLiteral(".hidden")), "hidden");
        received.mkdir(QStringLiteral("sub"));
        const std::optional<QStringList> saved = subject->moveIntoFolder(&error);
        ASSERT_TRUE(saved) << error.description.toStdString();
        EXPECT_EQ(*saved, (QStringList{"a.txt.2", "b c.bin.1"}));
        EXPECT_EQ(TestFiles::read(QDir(folder).filePath(QStringLiteral("a.txt"))), "the user's own");
        EXPECT_EQ(TestFiles::read(QDir(folder).filePath(QStringLiteral("a.txt.1"))), "also the user's");
        EXPECT_EQ(TestFiles::read(QDir(folder).filePath(QStringLiteral("a.txt.2"))), "sent a");
        EXPECT_EQ(TestFiles::read(victim), "the victim's own");
        EXPECT_EQ(TestFiles::read(QDir(folder).filePath(QStringLiteral("b c.bin.1"))), "sent b");
        EXPECT_FALSE(QFileInfo::exists(QDir(folder).filePath(QStringLiteral(".hidden"))));
        EXPECT_FALSE(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("sub"))));
        subject->removeTemporaryDirectory();
    }
}

TEST(ZModemLocalTool, SearchesThePathThenTheFixedFoldersOnce)
{
    QTemporaryDir folders;
    const QString early = folders.filePath(QStringLiteral("early"));
    const QString late = folders.filePath(QStringLiteral("late"));
    QDir().mkpath(early);
    QDir().mkpath(late);
    const ScopedEnvironmentVariable path(
        "PATH", QFile::encodeName(early + QStringLiteral("::/usr/bin:/usr/bin/:") + late));
    EXPECT_EQ(ZModemLocalTool::searchDirectories(),
              (QStringList{early, QStringLiteral("/usr/bin"), late, QStringLiteral("/opt/homebrew/bin"),
                           QStringLiteral("/usr/local/bin"), QStringLiteral("/bin")}));

    // A tool that is there but not executable is passed over.
    TestFiles::write(QDir(early).filePath(QStringLiteral("zmtool")), "#!/bin/sh\n");
    TestFiles::write(QDir(late).filePath(QStringLiteral("zmtool")), "#!/bin/sh\n");
    QFile::setPermissions(QDir(late).filePath(QStringLiteral("zmtool")), QFile::ReadOwner | QFile::ExeOwner);
    EXPECT_EQ(ZModemLocalTool::executablePath(QStringLiteral("zmtool")), QDir(late).filePath(QStringLiteral("zmtool")));
    EXPECT_FALSE(ZModemLocalTool::executablePath(QStringLiteral("no-such-zmodem-tool")));
}

// What a bridge reported, gathered from its thread.
struct BridgeReports {
    std::mutex mutex;
    QByteArray output;
    int exits = 0;
    std::optional<qint32> status;
    std::optional<ZModemBridgeEndReason> reason;
    bool outputAfterExit = false;

    ZModemBridgeProcess::Callbacks callbacks()
    {
        ZModemBridgeProcess::Callbacks callbacks;
        callbacks.onOutput = [this](const QByteArray &bytes) {
            const std::lock_guard lock(mutex);
            output += bytes;
            outputAfterExit = outputAfterExit || exits > 0;
        };
        callbacks.onExit = [this](qint32 exitStatus, ZModemBridgeEndReason endReason) {
            const std::lock_guard lock(mutex);
            ++exits;
            status = exitStatus;
            reason = endReason;
        };
        return callbacks;
    }
    bool waitForExit()
    {
        return QTest::qWaitFor([this] {
            const std::lock_guard lock(mutex);
            return exits > 0;
        }, 60000);
    }
};

std::unique_ptr<ZModemBridgeProcess> shell(const QString &script, BridgeReports &reports, double idleTimeout = 30)
{
    return ZModemBridgeProcess::launch(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script}, std::nullopt,
                                       idleTimeout, reports.callbacks());
}

TEST(ZModemBridgeProcess, PassesBytesThroughAndReportsTheLastOutputBeforeTheEnd)
{
    BridgeReports reports;
    auto bridge = shell(QStringLiteral("head -c 5; printf ' and the last words'; exit 3"), reports);
    ASSERT_TRUE(bridge);
    bridge->writeRemoteBytes("hel");
    bridge->writeRemoteBytes("lo");
    ASSERT_TRUE(reports.waitForExit());
    const std::lock_guard lock(reports.mutex);
    EXPECT_EQ(reports.output, "hello and the last words");
    EXPECT_EQ(reports.status, 3);
    EXPECT_EQ(reports.reason, ZModemBridgeEndReason::none);
    EXPECT_FALSE(reports.outputAfterExit);
}

TEST(ZModemBridgeProcess, CancelKeepsTheFirstReasonAndSendsTheAbortEachTime)
{
    BridgeReports reports;
    auto bridge = shell(QStringLiteral("cat >/dev/null"), reports);
    ASSERT_TRUE(bridge);
    bridge->cancel(ZModemBridgeEndReason::userCancelled);
    bridge->cancel(ZModemBridgeEndReason::timedOut);
    EXPECT_EQ(bridge->endReason(), ZModemBridgeEndReason::userCancelled);
    // Dropped: the transfer is over.
    bridge->writeRemoteBytes("late");
    ASSERT_TRUE(reports.waitForExit());
    const std::lock_guard lock(reports.mutex);
    EXPECT_EQ(reports.output, ZModemBridgeProcess::abortSequence() + ZModemBridgeProcess::abortSequence());
    EXPECT_EQ(reports.exits, 1);
    EXPECT_EQ(reports.reason, ZModemBridgeEndReason::userCancelled);
    EXPECT_EQ(ZModemBridgeProcess::abortSequence(), "*" + QByteArray(8, '\x18') + QByteArray(9, '\x08'));
}

TEST(ZModemBridgeProcess, AnIdleToolIsEndedAsTimedOut)
{
    BridgeReports reports;
    auto bridge = shell(QStringLiteral("cat >/dev/null"), reports, 0.5);
    ASSERT_TRUE(bridge);
    ASSERT_TRUE(reports.waitForExit());
    EXPECT_EQ(bridge->endReason(), ZModemBridgeEndReason::timedOut);
    // A later cancel keeps the watchdog's reason.
    bridge->cancel(ZModemBridgeEndReason::userCancelled);
    EXPECT_EQ(bridge->endReason(), ZModemBridgeEndReason::timedOut);
    const std::lock_guard lock(reports.mutex);
    EXPECT_EQ(reports.reason, ZModemBridgeEndReason::timedOut);
    EXPECT_TRUE(reports.output.startsWith(ZModemBridgeProcess::abortSequence()));
}

TEST(ZModemBridgeProcess, ALaunchThatFailsReportsWhyAndCallsNothing)
{
    BridgeReports reports;
    QString error;
    EXPECT_FALSE(ZModemBridgeProcess::launch(QStringLiteral("/nonexistent/sz"), {}, std::nullopt, 30,
                                             reports.callbacks(), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(ZModemBridgeProcess::launch(QStringLiteral("/bin/sh"), {}, QStringLiteral("/nonexistent/folder"), 30,
                                             reports.callbacks(), &error));
    EXPECT_EQ(reports.exits, 0);
}

// A tool that writes more than its consumer takes is paused, not buffered without end.
TEST(ZModemBridgeProcess, OutputWaitsForTheConsumer)
{
    BridgeReports reports;
    auto bridge = shell(QStringLiteral("head -c 8000000 /dev/zero"), reports);
    ASSERT_TRUE(bridge);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const std::lock_guard lock(reports.mutex);
        return reports.output.size() >= ZModemBridgeProcess::maxUnacknowledgedOutputBytes;
    }, 60000));
    // Without acknowledgements it reads at most one block past the bound.
    {
        const std::lock_guard lock(reports.mutex);
        EXPECT_LE(reports.output.size(), ZModemBridgeProcess::maxUnacknowledgedOutputBytes + 65536);
    }
    while (!QTest::qWaitFor([&] {
        const std::lock_guard lock(reports.mutex);
        return reports.exits > 0;
    }, 10)) {
        bridge->acknowledgeOutput(1 << 20);
    }
    const std::lock_guard lock(reports.mutex);
    EXPECT_EQ(reports.output.size(), 8000000);
}

}  // namespace

namespace {

// Every byte value, ZMODEM's control bytes among them.
QByteArray randomBytes(qsizetype size, quint32 seed)
{
    QByteArray bytes((size + 3) / 4 * 4, Qt::Uninitialized);
    QRandomGenerator(seed).fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    bytes.truncate(size);
    return bytes;
}

// A real `sz` in a folder of its own, sending to a real `rz` through the offer filter, the way
// a download runs: the filter's answers go back to the sender, the receiver's answers too.
struct FilteredTransfer {
    QTemporaryDir sending;
    QTemporaryDir receiving;
    std::unique_ptr<ZModemOfferFilter> filter;
    QProcess sender;
    std::unique_ptr<ZModemBridgeProcess> receiver;
    BridgeReports reports;
    QByteArray skips;

    void run(const QStringList &files, const QByteArray &requested)
    {
        filter = std::make_unique<ZModemOfferFilter>(requested);
        ZModemBridgeProcess::Callbacks callbacks = reports.callbacks();
        QObject context;
        callbacks.onOutput = [this, &context](const QByteArray &bytes) {
            QMetaObject::invokeMethod(&context, [this, bytes] { sender.write(bytes); }, Qt::QueuedConnection);
        };
        receiver = ZModemBridgeProcess::launch(ZModemLocalTool::executablePath(QStringLiteral("rz")).value_or(QString()),
                                               {QStringLiteral("-E")}, receiving.path(), 30, std::move(callbacks));
        ASSERT_TRUE(receiver);
        ASSERT_TRUE(receiver->limitFileSize(0));
        sender.setWorkingDirectory(sending.path());
        QObject::connect(&sender, &QProcess::readyReadStandardOutput, &context, [this] {
            const bool accepted = filter->acceptedSize().has_value();
            const ZModemOfferFilter::Output output = filter->take(sender.readAllStandardOutput());
            if (!accepted && filter->acceptedSize())
                receiver->limitFileSize(*filter->acceptedSize());
            receiver->writeRemoteBytes(output.toReceiver);
            skips += output.toSender;
            sender.write(output.toSender);
        });
        sender.start(QStringLiteral("sz"), QStringList{QStringLiteral("-e"), QStringLiteral("--")} + files);
        ASSERT_TRUE(sender.waitForStarted());
        ASSERT_TRUE(reports.waitForExit());
        ASSERT_TRUE(sender.state() == QProcess::NotRunning || sender.waitForFinished(10000));
        receiver.reset();
    }
};

// Frames as a sender writes them, every control character escaped.
QByteArray escapedBytes(QByteArrayView bytes)
{
    QByteArray out;
    for (const char c : bytes) {
        if ((quint8(c) & 0x60) == 0)
            out += QByteArray("\x18") + char(quint8(c) ^ 0x40);
        else
            out += c;
    }
    return out;
}

QByteArray checkSum32(QByteArrayView bytes)
{
    quint32 crc = ZModemCrc::crc32Start;
    for (const char c : bytes)
        crc = ZModemCrc::update32(crc, quint8(c));
    crc = ~crc;
    const char sum[] = {char(crc), char(crc >> 8), char(crc >> 16), char(crc >> 24)};
    return QByteArray(sum, sizeof sum);
}

// A binary header with a CRC-32: the type and a position (or flags, ZF0 last).
QByteArray header32(quint8 type, quint32 position)
{
    const char bytes[] = {char(type), char(position), char(position >> 8), char(position >> 16), char(position >> 24)};
    const QByteArray body(bytes, sizeof bytes);
    return "*\x18" "C" + escapedBytes(body + checkSum32(body));
}

QByteArray subpacket32(const QByteArray &data, char end)
{
    return escapedBytes(data) + "\x18" + end + escapedBytes(checkSum32(data + end));
}

QByteArray offer(const QByteArray &name, int size)
{
    return header32(4, 0) + subpacket32(name + '\0' + QByteArray::number(size) + " 14 100644 0 1 " + QByteArray::number(size) + '\0', 'k');
}

// Every way of cutting the stream in two gives the same output as the whole stream.
ZModemOfferFilter::Output filtered(const QByteArray &stream, const QByteArray &requested, std::optional<qint64> *accepted = nullptr)
{
    ZModemOfferFilter whole(requested);
    const ZModemOfferFilter::Output expected = whole.take(stream);
    for (qsizetype cut = 1; cut < stream.size(); ++cut) {
        ZModemOfferFilter split(requested);
        ZModemOfferFilter::Output first = split.take(stream.first(cut));
        const ZModemOfferFilter::Output second = split.take(stream.sliced(cut));
        EXPECT_EQ(first.toReceiver + second.toReceiver, expected.toReceiver) << "cut at " << cut;
        EXPECT_EQ(first.toSender + second.toSender, expected.toSender) << "cut at " << cut;
    }
    if (accepted)
        *accepted = whole.acceptedSize();
    return expected;
}

TEST(ZModemOfferFilter, OffersOnlyTheRequestedFileAndAnswersEveryOtherOfferOnce)
{
    const QByteArray refused = offer("other.bin", 10);
    const QByteArray requested = offer("dir/data.bin", 5);
    const QByteArray data = header32(10, 0) + subpacket32("hello", 'h') + header32(11, 5);
    const QByteArray later = offer("after.bin", 3);
    std::optional<qint64> accepted;
    // The refused offer comes twice (the sender repeats it when a late answer reaches it).
    const ZModemOfferFilter::Output output =
        filtered("rz\r" + refused + refused + requested + data + later + header32(8, 0) + "OO", "data.bin", &accepted);
    EXPECT_EQ(output.toReceiver, "rz\r" + requested + data + header32(8, 0) + "OO");
    EXPECT_EQ(output.toSender, ZModemOfferFilter::skipHeader() + ZModemOfferFilter::skipHeader());
    EXPECT_EQ(accepted, 5);
    EXPECT_EQ(ZModemOfferFilter::skipHeader(), QByteArray("**\x18" "B05000000002357\r\x8a\x11"));
}

// The receiver passes over raw control characters once the sender said it escapes them all
// (ZSINIT), and takes them as data before: the same bytes are a sound offer to be refused in
// the one case, and a broken one the receiver turns down itself in the other.
TEST(ZModemOfferFilter, ReadsRawControlCharactersAsTheReceiverDoes)
{
    QByteArray refused = offer("other.bin", 10);
    refused.insert(refused.size() - 6, QByteArray("\x00\x01", 2));
    const QByteArray escapeAll = header32(2, quint32(0x40) << 24) + subpacket32(QByteArray(1, '\0'), 'k');
    const ZModemOfferFilter::Output escaping = filtered(escapeAll + refused, "data.bin");
    EXPECT_EQ(escaping.toReceiver, escapeAll);
    EXPECT_EQ(escaping.toSender, ZModemOfferFilter::skipHeader());

    const QByteArray plain = header32(2, 0) + subpacket32(QByteArray(1, '\0'), 'k');
    const ZModemOfferFilter::Output broken = filtered(plain + refused, "data.bin");
    EXPECT_EQ(broken.toReceiver, plain + refused);
    EXPECT_TRUE(broken.toSender.isEmpty());
}

TEST(ZModemOfferFilter, AnOfferHeldPastItsBoundStopsTheFilter)
{
    ZModemOfferFilter filter("data.bin");
    EXPECT_EQ(filter.take("rz\r").toReceiver, "rz\r");
    filter.take(header32(4, 0) + QByteArray(ZModemOfferFilter::maxHeldBytes, '\x11'));
    EXPECT_TRUE(filter.hasFailed());
    EXPECT_TRUE(filter.take(offer("data.bin", 5)).toReceiver.isEmpty());
}

TEST(ZModemOfferFilter, PassesOnlyTheRequestedFileBetweenRealTools)
{
    if (!QFile::exists(QStringLiteral("/usr/bin/sz")))
        GTEST_SKIP() << "lrzsz is not installed";
    FilteredTransfer transfer;
    const QDir sending(transfer.sending.path());
    TestFiles::write(sending.filePath(QStringLiteral("before.bin")), randomBytes(3'000'000, 1));
    const QByteArray data = randomBytes(300'000, 2);
    TestFiles::write(sending.filePath(QStringLiteral("data.bin")), data);
    TestFiles::write(sending.filePath(QStringLiteral("after.bin")), randomBytes(3'000'000, 3));
    transfer.run({QStringLiteral("before.bin"), QStringLiteral("data.bin"), QStringLiteral("after.bin")}, "data.bin");
    EXPECT_EQ(transfer.reports.status, 0);
    EXPECT_EQ(QDir(transfer.receiving.path()).entryList(QDir::Files), QStringList{QStringLiteral("data.bin")});
    EXPECT_EQ(TestFiles::read(QDir(transfer.receiving.path()).filePath(QStringLiteral("data.bin"))), data);
    EXPECT_EQ(transfer.filter->acceptedSize(), 300'000);
    EXPECT_EQ(transfer.skips, ZModemOfferFilter::skipHeader() + ZModemOfferFilter::skipHeader());
}

// A sender that takes a repeated first answer of its receiver for a stale one skips everything
// up to the next header. A receiver that refuses the offered name answers and gives up at once,
// so the abort that follows meets the sender skipping: it still ends there and then, without
// offering the file a second time.
TEST(ZModemBridgeProcess, TheAbortEndsASenderSkippingToTheNextHeader)
{
    if (!QFile::exists(QStringLiteral("/usr/bin/sz")))
        GTEST_SKIP() << "lrzsz is not installed";
    QTemporaryDir folder;
    TestFiles::write(QDir(folder.path()).filePath(QStringLiteral("x")), "remote data");
    QProcess sender;
    sender.setWorkingDirectory(folder.path());
    sender.start(QStringLiteral("sz"), {QStringLiteral("--"), QStringLiteral("x")});
    ASSERT_TRUE(sender.waitForStarted());
    QByteArray sent;
    const auto sends = [&](const QByteArray &bytes) {
        return QTest::qWaitFor([&] {
            sender.waitForReadyRead(100);
            sent += sender.readAllStandardOutput();
            return sent.contains(bytes);
        }, 10000);
    };
    // The receiver's readiness as a real one writes it (full duplex, 32-bit check sums, control
    // characters escaped), and the header of an offer.
    const QByteArray ready = "**\x18" "B0100000063f694\r\x8a\x11";
    const QByteArray offerHeader = header32(4, 0).first(5);
    ASSERT_TRUE(sends("**\x18" "B00"));
    sender.write(ready);
    ASSERT_TRUE(sends(offerHeader));
    sender.write(ready + ZModemBridgeProcess::abortSequence());
    // Past the sender's own wait for an answer, so a sender that missed the abort shows it.
    ASSERT_TRUE(sender.waitForFinished(90000));
    sent += sender.readAllStandardOutput();
    EXPECT_EQ(sent.count(offerHeader), 1) << sent.toHex(' ').toStdString();
}

}  // namespace
