/*
 * Rebuilds the line a user is typing from the raw input bytes and holds it back until the
 * terminal's output has shown it. `feed` passes each byte through an escape-sequence state
 * machine, then through the paste or key rules, and Return hands the line to `submit`. A line
 * whose echo is already complete is reported at once; otherwise it queues in `m_waiting`, where
 * `observeOutput` resolves or drops it. Both sides share `m_echo` and the queue, so input and
 * output have to be given in the order they happen.
 */
#include "session/TerminalTypedLineReader.h"

#include "platform/ControlCharacter.h"

namespace {

using ControlCharacter::escape;
constexpr char interrupt = 0x03;
constexpr char killLine = 0x15;
// Further parameter bytes are dropped, but the sequence is still followed to its final byte.
constexpr qsizetype maxSequenceBytes = 32;

// UTF-8 bytes of the form 10xxxxxx, which never start a character.
bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xc0) == 0x80; }

bool startsString(char c) { return c == ']' || c == 'P' || c == 'X' || c == '^' || c == '_'; }

// The key of a keyboard-protocol report "CSI code ; modifiers u", when it is one.
struct ReportedKey {
    int code = 0;
    bool control = false;
    bool otherModifier = false;
};

// Reads the first subfield of each field. The modifier field is one more than a bit mask: "13;5"
// gives 5 - 1 = 4, Control alone, while "99;6" gives 5, Control plus another modifier. A missing
// modifier field means none; a code or modifier that is not a number gives no key.
std::optional<ReportedKey> reportedKey(const QByteArray &parameters)
{
    const QList<QByteArray> fields = parameters.split(';');
    bool ok = false;
    ReportedKey key;
    key.code = fields.value(0).split(':').value(0).toInt(&ok);
    if (!ok)
        return std::nullopt;
    if (fields.size() > 1) {
        const int modifiers = fields.at(1).split(':').value(0).toInt(&ok) - 1;
        if (!ok || modifiers < 0)
            return std::nullopt;
        key.control = modifiers & 4;
        key.otherModifier = modifiers & ~4;
    }
    return key;
}

}  // namespace

// The state outlives the call, so a sequence or character split between two calls is still read
// whole.
TerminalTypedLineReader::Result TerminalTypedLineReader::feed(QByteArrayView bytes)
{
    Result result;
    for (const char c : bytes)
        takeByte(c, result);
    return result;
}

void TerminalTypedLineReader::takeByte(char c, Result &result)
{
    const auto byte = static_cast<unsigned char>(c);
    switch (m_escape) {
    case Escape::none:
        break;
    case Escape::escape:
        m_sequence.clear();
        if (c == '[') {
            m_escape = Escape::controlSequence;
        } else if (c == 'O') {
            m_escape = Escape::singleShift;
        } else if (startsString(c)) {
            m_escape = Escape::string;
        } else {
            // Alt with a key (or a second ESC): editing the shell does not show us.
            result.keystroke = true;
            m_reliable = false;
            m_escape = c == escape ? Escape::escape : Escape::none;
        }
        return;
    case Escape::controlSequence:
        // A byte from 0x40 to 0x7e ends the sequence; what came before it is kept as parameters.
        if (byte >= 0x40 && byte <= 0x7e)
            finishEscape(c, result);
        else if (m_sequence.size() < maxSequenceBytes)
            m_sequence.append(c);
        return;
    case Escape::singleShift:
        m_escape = Escape::none;
        result.keystroke = true;
        if (c == 'M')  // Enter on the keypad in application mode
            submit(result);
        else
            m_reliable = false;  // arrows, Home, End and function keys
        return;
    case Escape::string:
        if (c == 0x07)
            m_escape = Escape::none;
        else if (c == escape)
            m_escape = Escape::stringEscape;
        return;
    case Escape::stringEscape:
        m_escape = Escape::none;
        // Only a backslash completes the terminator. Otherwise the ESC began a new sequence and
        // this byte is read again as its second one.
        if (c != '\\') {
            m_escape = Escape::escape;
            takeByte(c, result);
        }
        return;
    case Escape::mouseBytes:
        // These raw bytes may have any value, so they are counted off and never read as keys.
        if (--m_mouseBytesLeft <= 0)
            m_escape = Escape::none;
        return;
    }

    if (c == escape) {
        m_escape = Escape::escape;
        return;
    }
    result.keystroke = true;
    if (m_inPaste) {
        // A pasted line break is part of the text: the shell waits for Return.
        const bool afterCarriageReturn = m_pasteCarriageReturn;
        // CR LF becomes one line break: CR adds it and the LF right after is skipped. A lone LF
        // adds its own.
        m_pasteCarriageReturn = c == '\r';
        if (c == '\r' || (c == '\n' && !afterCarriageReturn))
            append('\n');
        else if (c == '\t' || byte >= 0x20)
            append(c);
        return;
    }
    switch (c) {
    case interrupt:
        // Lines still waiting for their echo are given up too, and are not reported.
        m_waiting.clear();
        result.steps.append({Step::Kind::interrupted, {}, true});
        resetLine();
        return;
    case '\b':
    case 0x7f:
        // Removes a whole UTF-8 character: for C3 A9 the loop drops A9 and the next step C3.
        // `m_echo` still expects the erased character.
        while (!m_pending.isEmpty() && isContinuationByte(m_pending.back()))
            m_pending.chop(1);
        if (!m_pending.isEmpty())
            m_pending.chop(1);
        return;
    case '\r':
    case '\n':
        submit(result);
        return;
    case killLine:
        m_pending.clear();
        return;
    default:
        break;
    }
    if (byte < 0x20) {
        // Tab completion and the line-editing keys (Ctrl-A, Ctrl-R, Ctrl-W, ...).
        m_reliable = false;
        return;
    }
    append(c);
}

// Acts on a finished control sequence. The paste markers are tested first because the closing one
// must work while `m_inPaste` is set; other sequences inside a paste change nothing in the line.
void TerminalTypedLineReader::finishEscape(char final, Result &result)
{
    m_escape = Escape::none;
    if (final == '~' && m_sequence == "200") {
        result.keystroke = true;
        m_inPaste = true;
        m_pasteCarriageReturn = false;
        return;
    }
    if (final == '~' && m_sequence == "201") {
        m_inPaste = false;
        return;
    }
    // Focus reports and mouse reports come from the terminal, not from the keyboard.
    if (m_sequence.isEmpty() && (final == 'I' || final == 'O'))
        return;
    if (m_sequence.isEmpty() && final == 'M') {
        m_escape = Escape::mouseBytes;
        m_mouseBytesLeft = 3;
        return;
    }
    if (m_sequence.startsWith('<') && (final == 'M' || final == 'm'))
        return;
    result.keystroke = true;
    if (m_inPaste)
        return;
    if (final == 'u') {
        if (const auto key = reportedKey(m_sequence)) {
            if (key->code == 13 && !key->control && !key->otherModifier) {
                submit(result);
                return;
            }
            if ((key->code == 'c' || key->code == 'C') && key->control && !key->otherModifier) {
                // `m_escape` is already `none` and no paste is open, so this reaches the interrupt
                // case.
                takeByte(interrupt, result);
                return;
            }
        }
    }
    m_reliable = false;
}

void TerminalTypedLineReader::append(char c)
{
    m_pending.append(c);
    // The oldest bytes go first; `m_echo` still expects the whole line.
    if (m_pending.size() > maxPendingBytes)
        m_pending.remove(0, m_pending.size() - maxPendingBytes);
    if (c == '\n')
        ++m_echo.lineBreaks;
    // Blanks and control characters are not awaited in the echo.
    if (static_cast<unsigned char>(c) <= 0x20)
        return;
    // Fed one byte at a time, the decoder yields a multi-byte character only with its last byte.
    const QString decoded = m_echoDecoder.decode(QByteArrayView(&c, 1));
    for (const QChar character : decoded) {
        if (!character.isSpace())
            m_echo.expected.append(character);
    }
}

void TerminalTypedLineReader::submit(Result &result)
{
    const Step step{Step::Kind::submitted, m_pending, m_reliable, ++m_submittedLines};
    result.submitted.append(step.serial);
    // An earlier line still waiting holds this one back as well, which keeps the reports in typing
    // order. An empty line expects nothing, so it counts as echoed.
    if (m_echo.complete() && m_waiting.isEmpty()) {
        result.steps.append(step);
    } else {
        // A full queue loses its oldest line without `hidden` learning of it.
        if (m_waiting.size() == maxWaitingLines)
            m_waiting.removeFirst();
        m_waiting.append({step, m_echo});
    }
    resetLine();
}

void TerminalTypedLineReader::resetLine()
{
    m_pending.clear();
    m_reliable = true;
    m_echo = {};
    m_echoDecoder.reset();
}

// Matches output against the oldest waiting line only, and against the line being typed once none
// waits. Other characters in between, such as a prompt, are passed over.
QList<TerminalTypedLineReader::Step> TerminalTypedLineReader::observeOutput(QStringView text, QList<Step> *hidden,
                                                                           QList<qsizetype> *echoEnds)
{
    QList<Step> resolved;
    for (qsizetype at = 0; at < text.size(); ++at) {
        const QChar c = text.at(at);
        if (m_waiting.isEmpty()) {
            // Nothing waits for its echo any more: the rest of a flood of output is not read.
            if (m_echo.complete())
                break;
            m_echo.observe(c);
            continue;
        }
        WaitingLine &first = m_waiting.first();
        first.echo.observe(c);
        if (first.echo.complete()) {
            resolved.append(first.step);
            if (echoEnds)
                echoEnds->append(at + 1);
            m_waiting.removeFirst();
        } else if (c == QLatin1Char('\n') && first.echo.lineBreaks-- == 0) {
            // The output moved on without showing the line.
            if (hidden)
                hidden->append(first.step);
            m_waiting.removeFirst();
        }
    }
    return resolved;
}

void TerminalTypedLineReader::clear()
{
    // `m_submittedLines` runs on, so a serial is not used twice.
    resetLine();
    m_waiting.clear();
    m_inPaste = false;
    m_escape = Escape::none;
}
