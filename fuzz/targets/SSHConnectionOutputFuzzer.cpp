// What ssh prints before and after login (its own messages, and a server's banner, which the
// server chooses): the failure classification, the disconnect reason and the host-key repair
// command, which must stay one ssh-keygen command whatever the output names.
// Input: records of a header byte and its bytes; header bit 0 set: the session is up from
// this record on; the other bits: the length.
#include "FuzzEnvironment.h"

#include "ssh/SSHConnectionIssueRepairGuide.h"
#include "ssh/SSHConnectionOutputMonitor.h"

#include <cstdint>

namespace {

// The rest of the text after one single-quoted shell word at its start; nothing when it does
// not start with one ('...' pieces joined by \' escapes, as the app writes them).
std::optional<QString> afterQuotedWord(QString text)
{
    if (!text.startsWith(QLatin1Char('\'')))
        return std::nullopt;
    for (;;) {
        const qsizetype close = text.indexOf(QLatin1Char('\''), 1);
        if (close < 0)
            return std::nullopt;
        text = text.mid(close + 1);
        if (!text.startsWith(QStringLiteral("\\''")))
            return text;
        text = text.mid(2);
    }
}

void checkRemovalCommand(const QString &command)
{
    QString rest = command;
    if (rest.startsWith(QStringLiteral("ssh-keygen -f "))) {
        const std::optional<QString> afterFile = afterQuotedWord(rest.mid(14));
        if (!afterFile || !afterFile->startsWith(QStringLiteral(" -R ")))
            FuzzEnvironment::fail("removal command: quoted file then -R");
        rest = afterFile->mid(4);
    } else if (rest.startsWith(QStringLiteral("ssh-keygen -R "))) {
        rest = rest.mid(14);
    } else {
        FuzzEnvironment::fail("removal command starts with ssh-keygen");
    }
    const std::optional<QString> end = afterQuotedWord(rest);
    if (!end || !end->isEmpty())
        FuzzEnvironment::fail("removal command ends with one quoted host");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzEnvironment::prepare();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    SSHConnectionOutputMonitor monitor;
    QString everything;
    std::size_t at = 0;
    while (at < size) {
        const std::uint8_t header = data[at++];
        const std::size_t length = std::min<std::size_t>(header >> 1, size - at);
        const QString text = QString::fromUtf8(FuzzEnvironment::bytes(data + at, length));
        at += length;
        if (header & 1)
            monitor.markSessionUp();
        (void)monitor.append(text);
        everything += text;
    }
    (void)monitor.disconnectReason(255);
    (void)monitor.disconnectReason(std::nullopt);
    SSHConnectionProfile profile;
    profile.host = QStringLiteral("db1.example");
    profile.port = 2222;
    if (const std::optional<SSHConnectionHostKeyRepairGuide> guide =
            SSHConnectionIssueRepairGuide::hostKeyRepairGuide(profile, everything)) {
        checkRemovalCommand(guide->removalCommand);
        (void)guide->localizedMessage();
    }
    return 0;
}
