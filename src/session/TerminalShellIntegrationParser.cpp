/*
 * Turns a tab's raw output into shell-integration events. feed() appends each run to m_buffer,
 * cuts out what lies between an introducer and its terminator, checks the nonce and passes the
 * payload to decodePayload(), which chooses a decoder by the payload's prefix. What a later run
 * may still complete stays in m_buffer, so one parser must receive one tab's output, in order. A
 * payload that does not decode yields no event, and the scan goes on behind it.
 */
#include "session/TerminalShellIntegrationParser.h"

#include "platform/ControlCharacter.h"
#include "platform/StrictUtf8.h"

#include <algorithm>
#include <cctype>
#include <limits>

namespace {

using ControlCharacter::escape;
using ControlCharacter::bell;
// These are 15 bytes, and maxIntroducerTail is one less: the longest part that can wait at the end
// of a run without being a whole introducer. Change the two together.
constexpr QByteArrayView introducer("\x1b]777;Tidewell;");

std::optional<QString> hexDecoded(QByteArrayView text)
{
    text = text.trimmed();
    const auto isHexDigit = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    // Checked beforehand because fromHex skips characters that are not hex digits instead of
    // failing. "2f746d70" gives "/tmp"; an empty text or an odd number of digits gives nothing.
    if (text.isEmpty() || text.size() % 2 != 0 || !std::all_of(text.begin(), text.end(), isHexDigit))
        return std::nullopt;
    return strictUtf8(QByteArray::fromHex(text.toByteArray()));
}

// An optional sign, then one or more decimal digits and nothing else, within the range.
std::optional<qint64> decimal(QByteArrayView text, qint64 minimum, qint64 maximum)
{
    bool negative = false;
    if (!text.isEmpty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text = text.sliced(1);
    }
    if (text.isEmpty())
        return std::nullopt;
    // Accumulate towards the negative side, which holds one more value than the positive.
    qint64 value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        const int digit = c - '0';
        // Tests for overflow before it can happen. The division rounds towards zero, so with
        // -922337203685477580 so far, a digit 8 still fits and gives exactly the minimum, while a
        // digit 9 is refused.
        if (value < (std::numeric_limits<qint64>::min() + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (!negative) {
        // The minimum has no positive counterpart, so negating it would overflow.
        if (value == std::numeric_limits<qint64>::min())
            return std::nullopt;
        value = -value;
    }
    if (value < minimum || value > maximum)
        return std::nullopt;
    return value;
}

}  // namespace

TerminalShellIntegrationParser::TerminalShellIntegrationParser(QByteArray nonce)
    : m_nonce(std::move(nonce))
{
}

std::optional<TerminalShellIntegrationEvent> TerminalShellIntegrationParser::decodePayload(QByteArrayView payload)
{
    if (payload.startsWith("start=")) {
        const std::optional<QString> command = hexDecoded(payload.sliced(6));
        if (!command)
            return std::nullopt;
        return TerminalShellIntegrationEvent::commandStarted(command->trimmed());
    }
    if (payload.startsWith("end=")) {
        // The range is that of qint32, so the cast below cannot change the value.
        const std::optional<qint64> status = decimal(payload.sliced(4).trimmed(), std::numeric_limits<qint32>::min(),
                                                     std::numeric_limits<qint32>::max());
        if (!status)
            return std::nullopt;
        return TerminalShellIntegrationEvent::commandFinished(qint32(*status));
    }
    if (payload.startsWith("shell=")) {
        const QByteArrayView name = payload.sliced(6).trimmed();
        if (name.isEmpty())
            return std::nullopt;
        // The shell name is sent as plain text, not hex, and invalid UTF-8 in it is replaced
        // rather than refused.
        return TerminalShellIntegrationEvent::shellDetected(QString::fromUtf8(name));
    }
    if (payload.startsWith("context=")) {
        QList<QByteArrayView> parts;
        QByteArrayView rest = payload.sliced(8);
        for (;;) {
            // Hex digits and decimal numbers hold no comma, so a plain split is enough. Empty
            // fields are kept: ",,501,," still makes five parts, with only the uid filled.
            const qsizetype comma = rest.indexOf(',');
            if (comma < 0) {
                parts.append(rest);
                break;
            }
            parts.append(rest.first(comma));
            rest = rest.sliced(comma + 1);
        }
        if (parts.size() != 5)
            return std::nullopt;
        TerminalShellReportedContext context;
        // A field that does not decode is left without a value and does not spoil the others.
        context.workingDirectory = hexDecoded(parts[0]);
        context.user = hexDecoded(parts[1]);
        context.uid = decimal(parts[2], std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max());
        context.host = hexDecoded(parts[3]);
        context.shell = hexDecoded(parts[4]);
        if (context.isEmpty())
            return std::nullopt;
        return TerminalShellIntegrationEvent::executionContext(context);
    }
    return std::nullopt;
}

QByteArray TerminalShellIntegrationParser::promptReportStart(const QByteArray &nonce)
{
    // The introducer without ESC "]": what a terminal's OSC payload starts with.
    return introducer.sliced(2).toByteArray() + nonce + ";context=";
}

QList<TerminalShellIntegrationEvent> TerminalShellIntegrationParser::feed(QByteArrayView bytes,
                                                                          QList<qsizetype> *endOffsets)
{
    QList<TerminalShellIntegrationEvent> events;
    if (bytes.isEmpty())
        return events;
    // Taken before the append, to turn buffer positions into offsets in `bytes`: with 10 bytes
    // held over, a report ending at 25 in the buffer ends at offset 15.
    const qsizetype previousSize = m_buffer.size();
    m_buffer.append(bytes);

    qsizetype position = 0;
    for (;;) {
        const qsizetype start = m_buffer.indexOf(introducer, position);
        if (start < 0) {
            // Keep just enough to find an introducer split between this run and the next.
            m_buffer.remove(0, std::max(position, m_buffer.size() - maxIntroducerTail));
            return events;
        }
        const qsizetype payloadStart = start + introducer.size();
        qsizetype payloadEnd = -1;
        qsizetype end = -1;
        bool aborted = false;
        for (qsizetype i = payloadStart; i < m_buffer.size(); ++i) {
            const char c = m_buffer.at(i);
            if (c == bell) {
                payloadEnd = i;
                end = i + 1;
                break;
            }
            if (c == escape) {
                if (i + 1 >= m_buffer.size())
                    break;  // ESC at the very end: the next run says what it starts
                if (m_buffer.at(i + 1) == '\\') {
                    payloadEnd = i;
                    end = i + 2;
                } else {
                    // Any other escape cancels the report, as it does in the terminal: the
                    // report is dropped and the scan resumes at that escape.
                    aborted = true;
                    end = i;
                }
                break;
            }
        }
        if (aborted) {
            // The escape itself is not skipped, since it may begin the next introducer.
            position = end;
            continue;
        }
        if (end < 0) {
            // Unterminated: the report is moved to the front and scanned again from its introducer
            // on the next run. Past the limit the oldest bytes go, the introducer first, so an
            // overlong report is given up and memory stays bounded.
            m_buffer.remove(0, start);
            if (m_buffer.size() > maxPendingSequence)
                m_buffer.remove(0, m_buffer.size() - maxPendingSequence);
            return events;
        }
        const QByteArrayView sequence = QByteArrayView(m_buffer).sliced(payloadStart, payloadEnd - payloadStart);
        // An empty nonce refuses every report. The size test must precede at(), and the ";" test
        // rejects a longer nonce that merely begins with this one.
        if (!m_nonce.isEmpty() && sequence.size() > m_nonce.size() && sequence.startsWith(m_nonce)
            && sequence.at(m_nonce.size()) == ';') {
            if (const auto event = decodePayload(sequence.sliced(m_nonce.size() + 1))) {
                events.append(*event);
                if (endOffsets)
                    endOffsets->append(end - previousSize);
            }
        }
        position = end;
    }
}
