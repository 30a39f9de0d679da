#pragma once

#include "session/TerminalShellIntegrationEvent.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

// Finds the shell-integration reports (ESC "]777;Tidewell;" nonce ";" payload, ended by BEL
// or ESC "\") in a tab's output, one run of bytes at a time. It works on bytes, so a report
// or a UTF-8 character split anywhere between two runs is still read whole. Reports that
// do not carry this launch's nonce are consumed and dropped: a program's output cannot
// forge them.
class TerminalShellIntegrationParser
{
public:
    static constexpr qsizetype maxIntroducerTail = 14;
    static constexpr qsizetype maxPendingSequence = 8192;

    explicit TerminalShellIntegrationParser(QByteArray nonce = {});

    // The events of every report this run completed, in output order. When `endOffsets` is
    // given, it receives for each event the offset in `bytes` just past its terminator, so a
    // caller can tell which output came before and after it.
    QList<TerminalShellIntegrationEvent> feed(QByteArrayView bytes, QList<qsizetype> *endOffsets = nullptr);

    // Output kept between runs: a partial introducer, or one unterminated report.
    const QByteArray &buffer() const { return m_buffer; }

    // The payload decoder, without the introducer, nonce and terminator.
    static std::optional<TerminalShellIntegrationEvent> decodePayload(QByteArrayView payload);
    // How the OSC payload of a prompt report with this nonce begins (the context report, which
    // a shell sends each time it comes back to its prompt, and once at its start).
    static QByteArray promptReportStart(const QByteArray &nonce);

private:
    QByteArray m_nonce;
    QByteArray m_buffer;
};
