#include "session/TerminalOutputTextFilter.h"

#include "platform/ControlCharacter.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace {

using ControlCharacter::escape;
using ControlCharacter::bell;
// CAN and SUB abandon any sequence in progress.
bool cancels(char c) { return c == 0x18 || c == 0x1a; }
// Text, UTF-8 bytes and the controls that edit a line stay; other controls go.
bool keptInGround(char c) { return c == '\t' || c == '\n' || c == '\r' || c == '\b' || (c & 0x80) || (c >= 0x20 && c != 0x7f); }

constexpr std::uint64_t ones = 0x0101010101010101ULL;
constexpr std::uint64_t highBits = 0x8080808080808080ULL;

std::uint64_t wordAt(const char *at)
{
    std::uint64_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

// Whether eight bytes are all kept without a look at each: none below 0x20 (the controls
// and ESC) and none DEL. Bytes from 0x80 up (UTF-8) are kept.
bool isPlainWord(std::uint64_t word)
{
    const std::uint64_t belowSpace = (word - ones * 0x20) & ~word & highBits;
    const std::uint64_t notDelete = word ^ (ones * 0x7f);
    const std::uint64_t isDelete = (notDelete - ones) & ~notDelete & highBits;
    return (belowSpace | isDelete) == 0;
}

// The high bit of each byte of `word` that equals `value`, exactly (no borrow between bytes).
std::uint64_t bytesEqual(std::uint64_t word, char value)
{
    const std::uint64_t differ = word ^ (ones * std::uint8_t(value));
    return ~(((differ & ~highBits) + ~highBits) | differ) & highBits;
}

// The high bit of each byte of `word` that ends a run of kept text: ESC, DEL and the controls
// other than tab, line feed, carriage return and backspace.
std::uint64_t runEnds(std::uint64_t word)
{
    const std::uint64_t belowSpace = ~(((word & ~highBits) + ones * 0x60) | word) & highBits;
    const std::uint64_t keptControls = bytesEqual(word, '\t') | bytesEqual(word, '\n') | bytesEqual(word, '\r')
                                       | bytesEqual(word, '\b');
    return (belowSpace & ~keptControls) | bytesEqual(word, 0x7f);
}

}  // namespace

// The state after ESC and the byte that follows it.
TerminalOutputTextFilter::State TerminalOutputTextFilter::afterEscape(char c)
{
    if (c == '[')
        return State::controlSequence;
    if (c == ']' || c == 'P' || c == 'X' || c == '^' || c == '_')
        return State::string;
    if (c >= 0x20 && c <= 0x2f)
        return State::escapeIntermediate;
    if (c == escape)
        return State::escape;
    return State::ground;
}

// The alternate screen's modes: 47 and 1047 switch it, 1049 saves the cursor as well.
void TerminalOutputTextFilter::finishControlSequence(char final)
{
    if ((final == 'h' || final == 'l') && m_parameters.startsWith('?')) {
        for (const QByteArray &mode : m_parameters.sliced(1).split(';')) {
            if (mode == "47" || mode == "1047" || mode == "1049") {
                m_alternateScreen = final == 'h';
                m_alternateScreenRequests += m_alternateScreen ? 1 : 0;
            }
            if (mode == "2004") {
                m_pasteFrame = final == 'h';
                m_pasteFrameRequests += m_pasteFrame ? 1 : 0;
            }
        }
    }
    m_parameters.clear();
}

QString TerminalOutputTextFilter::filter(QByteArrayView bytes, QString *mainScreenText)
{
    // The kept text is gathered in place: it is never longer than the bytes. The main screen's
    // part is gathered apart only once the alternate screen shows in this run.
    QByteArray kept(bytes.size(), Qt::Uninitialized);
    char *keptEnd = kept.data();
    QByteArray main;
    bool mainDiffers = m_alternateScreen && mainScreenText;
    const auto keep = [&](const char *from, std::size_t count) {
        if (mainDiffers && !m_alternateScreen)
            main.append(from, qsizetype(count));
        std::memcpy(keptEnd, from, count);
        keptEnd += count;
    };
    const char *at = bytes.data();
    const char *const end = at + bytes.size();
    while (at < end) {
        if (m_state == State::ground) {
            // Text between sequences goes over a run at a time: output floods are mostly text.
            // Eight bytes at a time; a word with a line feed or a tab in it is looked at closer.
            const char *const run = at;
            while (end - at >= 8) {
                const std::uint64_t word = wordAt(at);
                if (isPlainWord(word)) {
                    at += 8;
                    continue;
                }
                if (const std::uint64_t ends = runEnds(word)) {
                    // The first byte of the eight is the lowest on a little-endian machine.
                    at += (std::endian::native == std::endian::little ? std::countr_zero(ends) : std::countl_zero(ends)) / 8;
                    break;
                }
                at += 8;
            }
            while (at < end && keptInGround(*at))
                ++at;
            keep(run, std::size_t(at - run));
            if (at < end && *at++ == escape)
                m_state = State::escape;
            continue;
        }
        const char c = *at++;
        switch (m_state) {
        case State::ground:  // taken above
            break;
        case State::escape:
            m_state = afterEscape(c);
            if (m_state == State::controlSequence)
                m_parameters.clear();
            break;
        case State::escapeIntermediate:
            if (c == escape)
                m_state = State::escape;
            else if (cancels(c) || (c >= 0x30 && c <= 0x7e))
                m_state = State::ground;
            break;
        case State::controlSequence:
            if (c == escape) {
                m_state = State::escape;
            } else if (cancels(c)) {
                m_state = State::ground;
            } else if (c >= 0x40 && c <= 0x7e) {
                m_state = State::ground;
                const bool wasAlternate = m_alternateScreen;
                finishControlSequence(c);
                if (m_alternateScreen != wasAlternate && !mainDiffers && mainScreenText) {
                    // From here on the main screen's text differs: what came before is its.
                    main = QByteArray(kept.constData(), keptEnd - kept.constData());
                    mainDiffers = true;
                }
            } else if (m_parameters.size() < 32) {
                m_parameters.append(c);
            }
            break;
        case State::string:
            if (c == escape)
                m_state = State::stringEscape;
            else if (c == bell || cancels(c))
                m_state = State::ground;
            break;
        case State::stringEscape:
            // ESC "\" ends the string; any other escape starts a new sequence.
            m_state = c == '\\' ? State::ground : afterEscape(c);
            break;
        }
    }
    kept.truncate(keptEnd - kept.constData());
    QString text = m_decoder.decode(kept);
    if (mainScreenText)
        *mainScreenText = mainDiffers ? m_mainScreenDecoder.decode(main) : text;
    return text;
}
