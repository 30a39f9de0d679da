/*
 * Collects typed bytes in a pending group and turns each group into a step when a line ends, the
 * echo state flips or the recording finishes. The pending bytes, their echo state and their start
 * time are set and cleared together. Every step passes through appendEvent, which enforces the
 * limits and moves the time from which the next pause is measured.
 */
#include "shortcuts/TerminalShortcutRecorder.h"

#include <algorithm>

TerminalShortcutRecorder::TerminalShortcutRecorder(const QDateTime &startedAt)
    : m_startedAt(startedAt)
    , m_lastRecordedInputAt(startedAt)
{
}

void TerminalShortcutRecorder::record(QByteArrayView bytes, bool echoEnabled, const QDateTime &at)
{
    if (bytes.isEmpty())
        return;
    // Closes the group before the new chunk is added, so that one step never mixes shown and
    // hidden input.
    if (m_pendingEchoEnabled && *m_pendingEchoEnabled != echoEnabled)
        flushPendingInput(at);
    for (const char byte : bytes) {
        // Pending bytes count too: with 65530 recorded and 6 pending, the next byte is dropped.
        if (m_pendingBytes.size() + m_totalRecordedBytes >= maxRecordedBytes)
            return;
        if (m_pendingBytes.isEmpty()) {
            m_pendingStartedAt = at;
            m_pendingEchoEnabled = echoEnabled;
        }
        m_pendingBytes.append(byte);
        // Each terminator ends a step by itself, so CR LF in one chunk gives a step ending in CR
        // and then one holding only LF.
        if (byte == '\r' || byte == '\n') {
            appendEvent(m_pendingBytes, m_pendingEchoEnabled.value_or(true), m_pendingStartedAt.value_or(at), at);
            clearPendingInput();
        }
    }
}

void TerminalShortcutRecorder::protectEvents(qsizetype first, qsizetype end)
{
    // Out-of-range indexes are cut to the list: -2 to 10 with 3 steps covers 0 to 3.
    first = std::max<qsizetype>(first, 0);
    end = std::min(end, m_events.size());
    for (qsizetype index = first; index < end; ++index) {
        TerminalShortcutEvent &event = m_events[index];
        if (event.requiresEchoOff)
            continue;
        event.transientProtectedBytes = event.bytes;
        event.bytes.clear();
        event.requiresEchoOff = true;
        m_hasProtectedInput = true;
    }
}

std::optional<TerminalShortcut> TerminalShortcutRecorder::finish(
    const QString &title, const QUuid &id, const std::optional<TerminalExecutionContext> &executionContext,
    const QDateTime &endedAt)
{
    // Must come before the test for steps, or a recording of one unfinished line would yield
    // nothing.
    flushPendingInput(endedAt);
    if (m_events.isEmpty())
        return std::nullopt;
    TerminalShortcut shortcut;
    shortcut.id = id;
    shortcut.title = title;
    shortcut.createdAt = m_startedAt;
    shortcut.updatedAt = endedAt;
    shortcut.durationMilliseconds = std::max<qint64>(m_startedAt.msecsTo(endedAt), 0);
    shortcut.events = m_events;
    shortcut.hasProtectedInput = m_hasProtectedInput;
    shortcut.executionContext = executionContext;
    return shortcut.normalized();
}

void TerminalShortcutRecorder::flushPendingInput(const QDateTime &at)
{
    if (!m_pendingBytes.isEmpty())
        appendEvent(m_pendingBytes, m_pendingEchoEnabled.value_or(true), m_pendingStartedAt.value_or(at), at);
    clearPendingInput();
}

void TerminalShortcutRecorder::clearPendingInput()
{
    m_pendingBytes.resize(0);  // keeps the capacity for the next group
    m_pendingEchoEnabled.reset();
    m_pendingStartedAt.reset();
}

void TerminalShortcutRecorder::appendEvent(const QByteArray &bytes, bool echoEnabled, const QDateTime &groupStartedAt,
                                           const QDateTime &endedAt)
{
    if (bytes.isEmpty() || m_events.size() >= maxEvents || m_totalRecordedBytes >= maxRecordedBytes)
        return;
    const QByteArray kept = bytes.left(maxRecordedBytes - m_totalRecordedBytes);
    if (kept.isEmpty())
        return;
    // Runs from the end of the previous step to the first byte of this one: a step that ends at
    // 900 ms and a group that starts at 1400 ms give 500. A clock set back gives 0, not a negative
    // pause.
    const qint64 delay = std::clamp<qint64>(m_lastRecordedInputAt.msecsTo(groupStartedAt), 0,
                                            TerminalShortcut::maxDelayMilliseconds);
    m_hasProtectedInput = m_hasProtectedInput || !echoEnabled;
    m_events.append(TerminalShortcutEvent(QUuid::createUuid(), delay, kept, !echoEnabled, std::nullopt, kept));
    m_totalRecordedBytes += kept.size();
    m_lastRecordedInputAt = endedAt;
}
