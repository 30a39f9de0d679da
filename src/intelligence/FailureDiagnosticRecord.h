#pragma once

#include <QString>
#include <QUuid>

#include <optional>

struct TerminalCommandBlock;

// The diagnostic facts of one failed command block: its diagnostic line, that line's failure
// fingerprint, where the line stands in the block's output tail, and where the block ran.
struct FailureDiagnosticRecord {
    QUuid commandID;
    std::optional<QString> workingDirectory;
    QString diagnostic;
    QString fingerprint;
    std::optional<qint64> outputTailLineNumber;
    std::optional<QString> outputTailLineText;

    // Nothing when the block has no diagnostic line. The exit status is not looked at: callers
    // pass failed blocks. Texts are masked when `redact` is set; the fingerprint is made from
    // the (masked) diagnostic, the tail line is located with the unmasked one.
    static std::optional<FailureDiagnosticRecord> fromCommandBlock(const TerminalCommandBlock &block, bool redact);

    bool operator==(const FailureDiagnosticRecord &other) const = default;
};
