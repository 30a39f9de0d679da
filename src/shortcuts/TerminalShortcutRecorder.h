#pragma once

#include "records/TerminalExecutionContext.h"
#include "shortcuts/TerminalShortcut.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

// Turns what the user types into one tab during a recording into the steps of a shortcut. A
// step ends at every CR or LF and whenever the echo state changes; it remembers the pause
// before its first byte. Input typed with echo off becomes a protected step whose bytes stay
// in memory until the store seals them in the vault. A recording holds at most 4000 steps and
// 65536 bytes; what comes later is dropped. Main thread only; one per recording tab.
class TerminalShortcutRecorder
{
public:
    static constexpr qsizetype maxEvents = 4000;
    static constexpr qint64 maxRecordedBytes = 65536;

    explicit TerminalShortcutRecorder(const QDateTime &startedAt);

    // One chunk of input that reached the terminal at `at`, with the terminal's echo state.
    void record(QByteArrayView bytes, bool echoEnabled, const QDateTime &at);
    // Makes the recorded steps [first, end) protected, as if typed with echo off: used when
    // a line turns out never to have been shown (a password prompt on a remote host, where
    // the local terminal cannot tell).
    void protectEvents(qsizetype first, qsizetype end);
    // Ends the recording: an unfinished group becomes the last step. Nothing when no step
    // was recorded; otherwise the normalized shortcut.
    std::optional<TerminalShortcut> finish(const QString &title, const QUuid &id,
                                           const std::optional<TerminalExecutionContext> &executionContext,
                                           const QDateTime &endedAt);

    QDateTime startedAt() const { return m_startedAt; }
    const QList<TerminalShortcutEvent> &events() const { return m_events; }
    qsizetype eventCount() const { return m_events.size(); }
    bool hasProtectedInput() const { return m_hasProtectedInput; }
    qint64 totalRecordedBytes() const { return m_totalRecordedBytes; }
    const QByteArray &pendingBytes() const { return m_pendingBytes; }

private:
    void flushPendingInput(const QDateTime &at);
    void clearPendingInput();
    void appendEvent(const QByteArray &bytes, bool echoEnabled, const QDateTime &groupStartedAt, const QDateTime &endedAt);

    const QDateTime m_startedAt;
    QDateTime m_lastRecordedInputAt;
    QList<TerminalShortcutEvent> m_events;
    bool m_hasProtectedInput = false;
    qint64 m_totalRecordedBytes = 0;
    QByteArray m_pendingBytes;
    std::optional<bool> m_pendingEchoEnabled;
    std::optional<QDateTime> m_pendingStartedAt;
};
