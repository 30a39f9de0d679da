// What decides when ssh startup text is typed, fed an ssh session's output: questions on
// screen, prompt reports with the nonce and the echo of typed lines.
// Input: records of a header byte and its bytes; header bit 0 set: a line typed (the bytes
// are its text), else output; the other bits: the length. "@N@" stands for the nonce.
#include "FuzzEnvironment.h"

#include "ssh/RemoteSessionReadiness.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray nonce = "n0nce";
    RemoteSessionReadiness readiness;
    readiness.setReportNonce(nonce);
    readiness.noteLocalTerminalMode(true, 0);
    std::size_t at = 0;
    qint64 now = 0;
    while (at < size) {
        const std::uint8_t header = data[at++];
        const std::size_t length = std::min<std::size_t>(header >> 1, size - at);
        QByteArray bytes = FuzzEnvironment::bytes(data + at, length);
        at += length;
        now += 100;
        if (header & 1) {
            readiness.noteTyped(bytes, now);
        } else {
            bytes.replace("@N@", nonce);
            readiness.noteOutput(bytes, now);
        }
        const std::optional<qint64> wait = readiness.millisecondsUntilUp(now);
        if (wait && (*wait < 0 || *wait > RemoteSessionReadiness::quietMilliseconds))
            FuzzEnvironment::fail("wait within the quiet time");
        (void)readiness.hasTypedLineRun(now);
    }
    return 0;
}
