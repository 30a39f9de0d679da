// A tab's session between the keyboard and the shell: what the user types (the typed-line
// reader, with the terminal's echo state) and what the shell writes back (reports, echo and
// output), interleaved as the input says, with the command blocks checked after each step.
//
// Input: records of a header byte and its bytes. Header bit 0: typed (1) or output (0);
// bit 1: the terminal echoes; the other six bits: the length. "@N@" in output stands for the
// launch's nonce.
#include "FuzzEnvironment.h"

#include "session/TerminalSession.h"

#include <QThreadPool>

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzEnvironment::prepare();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    TerminalSession session(1);
    const QByteArray nonce = session.prepareLaunch();
    std::size_t at = 0;
    while (at < size) {
        const std::uint8_t header = data[at++];
        const std::size_t length = std::min<std::size_t>(header >> 2, size - at);
        QByteArray bytes = FuzzEnvironment::bytes(data + at, length);
        at += length;
        if (header & 1) {
            session.trackInput(bytes, header & 2);
        } else {
            bytes.replace("@N@", nonce);
            session.receiveOutput(bytes);
        }
        const QList<TerminalCommandBlock> &blocks = session.commandBlocks();
        if (blocks.size() > TerminalSession::maxCommandBlocks)
            FuzzEnvironment::fail("block count bounded");
        int running = 0;
        for (const TerminalCommandBlock &block : blocks) {
            running += !block.endedAt;
            if (block.command.trimmed().isEmpty() || block.command.size() > TerminalSession::maxCommandCharacters)
                FuzzEnvironment::fail("block command empty or too long");
            if (block.outputTail.size() > TerminalSession::maxCommandOutputTailCharacters)
                FuzzEnvironment::fail("output tail bounded");
        }
        if (running > 1)
            FuzzEnvironment::fail("at most one block runs");
    }
    session.updateOutput(QStringLiteral("history"));
    session.finishActiveCommandBlock(0, TerminalCommandCompletionSource::processExit);
    // The output summaries are made on pool threads: they end with their input, not while the
    // process is already tearing down what they use.
    QThreadPool::globalInstance()->waitForDone();
    return 0;
}
