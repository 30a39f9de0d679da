#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

// Reads what the remote side sends after a transfer ended before the remote tool did (a cancel,
// a stall, a failure), to tell where the remote tool's bytes end and the shell's begin. The
// tool may still be sending data that was on its way, and what it says as it ends (its answer
// to the abort, the rest of its buffer) can come in any order; then the shell writes its prompt.
// - The tools escape every control character they send (the download's `sz` is started with
//   -e, a receiver sends only headers), so a raw ESC is the shell's at once: its integration
//   report, its line editor's set-up or its prompt's colours.
// - A plain prompt ("$ " of a shell without integration) has no ESC. Once the remote side has
//   gone quiet, the bytes that end the stream are the shell's when they are the prompt the
//   shell showed before the transfer.
class ZModemRemoteDrain
{
public:
    // `prompt`: the text before the cursor on the shell's line when the transfer was asked for
    // (empty when not known).
    explicit ZModemRemoteDrain(QByteArray prompt = {});

    // The shell's part of the chunk, from its first ESC; none while all of it is the tool's.
    std::optional<QByteArray> take(QByteArrayView chunk);
    // Once the remote side is quiet: the shell's prompt that ends what was taken, if it does.
    std::optional<QByteArray> promptAtEnd() const;

private:
    QByteArray m_prompt;
    // The last bytes taken, as long as the prompt and its blanks can be.
    QByteArray m_tail;
};
