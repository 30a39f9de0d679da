// The shell-integration report parser, fed a tab's output in reads cut where the input says.
// Input: one byte choosing the cuts, then the output; "@N@" stands for the launch's nonce.
#include "FuzzEnvironment.h"

#include "session/TerminalShellIntegrationParser.h"

#include <cstdint>

namespace {

const QByteArray nonce = "8f14e45fceea167a5a36dedd4bea2543";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    QByteArray output = FuzzEnvironment::bytes(data + 1, size - 1);
    output.replace("@N@", nonce);
    TerminalShellIntegrationParser parser(nonce);
    std::uint32_t cut = 0x2545F491u ^ data[0];
    qsizetype at = 0;
    while (at < output.size()) {
        cut = cut * 1664525u + 1013904223u;
        const qsizetype length = std::min<qsizetype>(output.size() - at, 1 + (cut >> 16) % 300);
        QList<qsizetype> ends;
        const QList<TerminalShellIntegrationEvent> events = parser.feed(QByteArrayView(output).sliced(at, length), &ends);
        if (ends.size() != events.size())
            FuzzEnvironment::fail("one end offset per event");
        qsizetype previous = 0;
        for (const qsizetype end : ends) {
            if (end < previous || end > length)
                FuzzEnvironment::fail("end offsets in order and inside the read");
            previous = end;
        }
        if (parser.buffer().size() > TerminalShellIntegrationParser::maxPendingSequence + nonce.size() + 64)
            FuzzEnvironment::fail("kept output bounded");
        at += length;
    }
    (void)TerminalShellIntegrationParser::decodePayload(QByteArrayView(output));
    return 0;
}
