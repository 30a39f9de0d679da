// What reads an ssh session's output for the host that starts it, fed that output and the
// local terminal's mode: questions on screen, the launcher's strings, prompt reports with the
// nonce. Input: records of a header byte and its bytes; header bit 0 set: the local terminal's
// mode changes (raw when the record's first byte is even), else output; the other bits: the
// length. "@N@" stands for the nonce.
#include "FuzzEnvironment.h"

#include "ssh/RemoteSessionReadiness.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray nonce = "n0nce";
    RemoteSessionReadiness readiness;
    readiness.setReportNonce(nonce);
    std::size_t at = 0;
    qint64 now = 0;
    int prompts = 0;
    while (at < size) {
        const std::uint8_t header = data[at++];
        const std::size_t length = std::min<std::size_t>(header >> 1, size - at);
        QByteArray bytes = FuzzEnvironment::bytes(data + at, length);
        at += length;
        now += 100;
        if (header & 1) {
            readiness.noteLocalTerminalMode(bytes.isEmpty() || bytes.front() % 2 == 0, now);
        } else {
            bytes.replace("@N@", nonce);
            readiness.noteOutput(bytes, now);
        }
        const std::optional<qint64> wait = readiness.millisecondsUntilUp(now);
        if (wait && (*wait < 0 || *wait > RemoteSessionReadiness::quietMilliseconds))
            FuzzEnvironment::fail("wait within the quiet time");
        if (readiness.promptReports() < prompts)
            FuzzEnvironment::fail("prompt reports only grow");
        prompts = readiness.promptReports();
        if (readiness.lastRawTextAt() && (*readiness.lastRawTextAt() > now || !readiness.rawSince()))
            FuzzEnvironment::fail("text of the remote side only once raw");
        if (readiness.launchedShell() && !readiness.hasLauncherMarker())
            FuzzEnvironment::fail("a launched shell only after the launcher's marker");
        (void)readiness.isPromptDrawn(now);
    }
    return 0;
}
