#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// A shell session recorded on a real pseudo-terminal by fixtures/record-shell-session.py:
// what was typed (with the terminal's echo state), what the shell wrote, and how it ended.
struct ShellTranscript {
    struct Record {
        enum class Kind { input, output };
        Kind kind = Kind::output;
        QByteArray bytes;
        bool echoEnabled = true;
    };

    // The nonce the recording's startup files put in their reports.
    static inline const QByteArray recordedNonce = "8f14e45fceea167a5a36dedd4bea2543";

    QList<Record> records;
    std::optional<int> exitStatus;

    // Reads tests/session/fixtures/<name>.transcript; an unreadable file gives no records.
    static ShellTranscript load(const QString &name);
    // The same session with every report's nonce replaced, for a session with its own.
    ShellTranscript withNonce(const QByteArray &nonce) const;
    // The longest stretch of output between two inputs.
    qsizetype longestOutputRun() const;
};
