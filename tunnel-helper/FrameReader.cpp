/*
 * Parses a stream of JSON objects from a file descriptor into frames, one per call of next,
 * through a fixed buffer that peek refills when it is used up. The object is read member by
 * member: a key is matched to a field, known fields are converted and checked, and values of
 * unknown keys are parsed and dropped. Position and end of input live in the reader, so that a
 * value may span several reads. A failure at any depth is thrown as DecodeError and turned into an
 * Error result by next.
 */
#include "FrameReader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <unistd.h>
#include <vector>

namespace {

struct DecodeError {
    std::string reason;
};

// Limit on the brackets skipValue remembers, and so on its memory.
constexpr std::size_t kMaximumDepth = 10000;

bool isDigit(int c) { return c >= '0' && c <= '9'; }

int hexValue(int c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The number of bytes follows from the code point's size; the first byte tells the length, the
// others carry six bits each. U+20AC becomes E2 82 AC.
void appendUtf8(std::string &out, char32_t c)
{
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

constexpr char32_t kReplacement = 0xFFFD;

// Key matching without regard to letter case: ASCII letters fold, and so do the two non-ASCII
// characters whose simple case folding is an ASCII letter (KELVIN SIGN to "k", LONG S to "s").
bool equalFold(const std::string &key, const char *name)
{
    // Only the key is folded, so name has to be in lower case. The index advances by one to three
    // bytes, and the final check refuses a key that goes on, such as "types" for "type".
    std::size_t i = 0;
    for (; *name; ++name) {
        if (i >= key.size())
            return false;
        const auto byte = static_cast<unsigned char>(key[i]);
        char folded = 0;
        if (byte < 0x80) {
            folded = (byte >= 'A' && byte <= 'Z') ? static_cast<char>(byte + 32) : static_cast<char>(byte);
            i += 1;
        } else if (key.compare(i, 3, "\xE2\x84\xAA") == 0) {
            folded = 'k';
            i += 3;
        } else if (key.compare(i, 2, "\xC5\xBF") == 0) {
            folded = 's';
            i += 2;
        } else {
            return false;
        }
        if (folded != *name)
            return false;
    }
    return i == key.size();
}

}  // namespace

FrameReader::FrameReader(int fd) : m_fd(fd) {}

// Returns End only between values; input that stops inside one is an Error, and so is a failed
// read. After an Error the frame may be partly filled and the position stays where parsing
// stopped. The closing brace is the last byte looked at, so a frame is returned without waiting
// for input that follows it.
FrameReader::Result FrameReader::next(Frame &frame)
{
    frame = Frame{};
    try {
        skipWhitespace();
        const int c = peek();
        if (c < 0)
            return Result::End;
        if (c == '{')
            readObject(frame);
        else if (c == 'n')
            readLiteral("null");  // a null frame decodes to an empty one, which is never accepted
        else if (c == '[' || c == '"' || c == 't' || c == 'f' || c == '-' || isDigit(c))
            fail("a top-level value is not an object");
        else
            failUnexpected("at the start of a value");
        return Result::Frame;
    } catch (const DecodeError &error) {
        m_error = error.reason;
        return Result::Error;
    }
}

// Gives the next byte without taking it, or -1 at the end of input. It reads when the buffer is
// used up, which overwrites it, so no pointer into m_buffer may be kept across a call.
int FrameReader::peek()
{
    if (m_position < m_length)
        return static_cast<unsigned char>(m_buffer[m_position]);
    if (m_atEnd)
        return -1;
    // Adds the spent buffer before the position is reset, so that m_consumed + m_position remains
    // the offset in the stream for error messages.
    m_consumed += m_length;
    m_position = m_length = 0;
    for (;;) {
        const ssize_t n = ::read(m_fd, m_buffer, sizeof m_buffer);
        if (n > 0) {
            m_length = static_cast<std::size_t>(n);
            return static_cast<unsigned char>(m_buffer[0]);
        }
        if (n == 0) {
            m_atEnd = true;
            return -1;
        }
        if (errno != EINTR)
            fail(std::string("read standard input: ") + std::strerror(errno));
    }
}

int FrameReader::take()
{
    const int c = peek();
    if (c < 0)
        fail("unexpected end of input inside a value");
    ++m_position;
    return c;
}

void FrameReader::expect(char wanted)
{
    if (peek() != static_cast<unsigned char>(wanted)) {
        const std::string where = std::string("where '") + wanted + "' was expected";
        failUnexpected(where.c_str());
    }
    ++m_position;
}

void FrameReader::skipWhitespace()
{
    for (int c = peek(); c == ' ' || c == '\t' || c == '\n' || c == '\r'; c = peek())
        ++m_position;
}

// Names the byte at the current position, so a caller that has already taken the offending byte
// must step back first.
void FrameReader::failUnexpected(const char *where)
{
    const int c = peek();
    if (c < 0)
        fail("unexpected end of input inside a value");
    char shown[16];
    if (c >= 0x20 && c < 0x7F)
        std::snprintf(shown, sizeof shown, "'%c'", c);
    else
        std::snprintf(shown, sizeof shown, "byte 0x%02x", c);
    fail(std::string("unexpected ") + shown + ' ' + where + " at offset " + std::to_string(m_consumed + m_position));
}

void FrameReader::fail(const std::string &reason)
{
    throw DecodeError{reason};
}

FrameReader::Field FrameReader::fieldFor(const std::string &key)
{
    static constexpr struct {
        const char *name;
        Field field;
    } kFields[] = {{"v", Field::Version},       {"token", Field::Token}, {"type", Field::Type},
                   {"channel", Field::Channel}, {"data", Field::Data},   {"message", Field::Message}};
    for (const auto &entry : kFields) {
        if (key == entry.name)
            return entry.field;
    }
    for (const auto &entry : kFields) {
        if (equalFold(key, entry.name))
            return entry.field;
    }
    return Field::Unknown;
}

void FrameReader::readObject(Frame &frame)
{
    expect('{');
    skipWhitespace();
    // "{}" is complete here and leaves the frame empty. Past this point a key must follow, also
    // after a comma, so a trailing comma is an error.
    if (peek() == '}') {
        ++m_position;
        return;
    }
    for (;;) {
        skipWhitespace();
        std::string key;
        readKey(&key);
        readField(fieldFor(key), frame);
        skipWhitespace();
        const int c = peek();
        if (c == ',') {
            ++m_position;
        } else if (c == '}') {
            ++m_position;
            return;
        } else {
            failUnexpected("after an object member");
        }
    }
}

void FrameReader::readField(Field field, Frame &frame)
{
    if (field == Field::Unknown) {
        skipValue();
        return;
    }
    if (peek() == 'n') {
        // null leaves a field as it is, except that it removes the channel.
        readLiteral("null");
        if (field == Field::Channel)
            frame.channel.reset();
        return;
    }
    switch (field) {
    case Field::Token: case Field::Type: case Field::Data: case Field::Message: {
        if (peek() != '"')
            fail("a value of the wrong kind for a text field");
        std::string &target = field == Field::Token ? frame.token
                            : field == Field::Type  ? frame.type
                            : field == Field::Data  ? frame.data
                                                    : frame.message;
        // A repeated key replaces the earlier text instead of adding to it.
        target.clear();
        readString(&target);
        return;
    }
    case Field::Version: case Field::Channel: {
        const int c = peek();
        if (c != '-' && !isDigit(c))
            fail(field == Field::Version ? "\"v\" is not an integer" : "\"channel\" is not an integer");
        bool integral = true;
        const std::string number = readNumber(integral);
        const bool negative = number[0] == '-';
        // Fractions and exponents are refused even for whole values, such as 1.0 or 1e3.
        if (!integral)
            fail("number " + number + " is not an integer");
        // Accumulate the magnitude with an overflow check; the limits below are both < 2^64.
        std::uint64_t magnitude = 0;
        for (std::size_t i = negative ? 1 : 0; i < number.size(); ++i) {
            const auto digit = static_cast<std::uint64_t>(number[i] - '0');
            // Tests magnitude * 10 + digit before computing it, as the result could wrap. With
            // 1844674407370955161 so far, a 5 still fits into 64 bits and a 6 is refused.
            if (magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / 10)
                fail("number " + number + " is out of range");
            magnitude = magnitude * 10 + digit;
        }
        if (field == Field::Channel) {
            if (negative || magnitude > std::numeric_limits<std::uint32_t>::max())
                fail("channel " + number + " is out of range");
            frame.channel = static_cast<std::uint32_t>(magnitude);
        } else {
            constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
            // The negative range reaches one further: -9223372036854775808 is accepted, the same
            // number without the sign is not.
            if (magnitude > kMax + (negative ? 1 : 0))
                fail("version " + number + " is out of range");
            // Negated while unsigned, because the lowest value has no positive counterpart in
            // int64_t.
            frame.version = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
        }
        return;
    }
    case Field::Unknown:
        break;
    }
}

void FrameReader::readString(std::string *out)
{
    expect('"');
    char32_t pendingHigh = 0;  // a high surrogate from \u waiting for its low half
    const auto flushPending = [&] {
        if (pendingHigh != 0 && out)
            appendUtf8(*out, kReplacement);
        pendingHigh = 0;
    };
    for (;;) {
        // Copy runs of plain bytes straight from the buffer.
        if (peek() < 0)
            fail("unexpected end of input inside a string");
        // The run ends at the buffer's end at the latest. It is copied before the next peek, which
        // may overwrite the buffer; a longer string goes on in the next turn.
        std::size_t run = m_position;
        while (run < m_length) {
            const auto byte = static_cast<unsigned char>(m_buffer[run]);
            if (byte == '"' || byte == '\\' || byte < 0x20)
                break;
            ++run;
        }
        if (run > m_position) {
            flushPending();
            if (out)
                out->append(m_buffer + m_position, run - m_position);
            m_position = run;
            continue;
        }
        const int c = take();
        if (c == '"') {
            flushPending();
            return;
        }
        if (c < 0x20) {
            // Back onto the byte just taken, so that the message shows it and its offset. It is
            // still in the buffer, as nothing was read since.
            --m_position;
            failUnexpected("inside a string");
        }
        // c == '\\'
        const int escape = take();
        if (escape == 'u') {
            char32_t code = 0;
            for (int k = 0; k < 4; ++k) {
                const int digit = hexValue(peek());
                if (digit < 0)
                    failUnexpected("in a \\u escape");
                ++m_position;
                code = (code << 4) | static_cast<char32_t>(digit);
            }
            if (code >= 0xD800 && code <= 0xDBFF) {
                flushPending();
                pendingHigh = code;
            } else if (code >= 0xDC00 && code <= 0xDFFF) {
                if (pendingHigh != 0) {
                    if (out)
                        appendUtf8(*out, 0x10000 + ((pendingHigh - 0xD800) << 10) + (code - 0xDC00));
                    pendingHigh = 0;
                } else if (out) {
                    appendUtf8(*out, kReplacement);
                }
            } else {
                flushPending();
                if (out)
                    appendUtf8(*out, code);
            }
            continue;
        }
        char decoded = 0;
        switch (escape) {
        case '"': decoded = '"'; break;
        case '\\': decoded = '\\'; break;
        case '/': decoded = '/'; break;
        case 'b': decoded = '\b'; break;
        case 'f': decoded = '\f'; break;
        case 'n': decoded = '\n'; break;
        case 'r': decoded = '\r'; break;
        case 't': decoded = '\t'; break;
        default:
            --m_position;
            failUnexpected("in a string escape");
        }
        flushPending();
        if (out)
            out->push_back(decoded);
    }
}

// Also takes the colon and the blanks around it, leaving the position at the value's first byte.
void FrameReader::readKey(std::string *key)
{
    if (peek() != '"')
        failUnexpected("where a key was expected");
    readString(key);
    skipWhitespace();
    expect(':');
    skipWhitespace();
}

void FrameReader::readLiteral(const char *literal)
{
    for (const char *p = literal; *p; ++p) {
        if (peek() != static_cast<unsigned char>(*p))
            failUnexpected("in a literal");
        ++m_position;
    }
}

// The caller has seen a minus or a digit, so the returned text is not empty. integral turns false
// at a fraction or an exponent.
std::string FrameReader::readNumber(bool &integral)
{
    std::string number;
    const auto takeDigits = [&] {
        if (!isDigit(peek()))
            failUnexpected("in a number");
        while (isDigit(peek()))
            number.push_back(static_cast<char>(take()));
    };
    integral = true;
    if (peek() == '-')
        number.push_back(static_cast<char>(take()));
    // After a leading zero no more digits are taken, so in "012" the 1 is left for the caller, who
    // refuses it.
    if (peek() == '0')
        number.push_back(static_cast<char>(take()));
    else
        takeDigits();
    if (peek() == '.') {
        integral = false;
        number.push_back(static_cast<char>(take()));
        takeDigits();
    }
    if (peek() == 'e' || peek() == 'E') {
        integral = false;
        number.push_back(static_cast<char>(take()));
        if (peek() == '+' || peek() == '-')
            number.push_back(static_cast<char>(take()));
        takeDigits();
    }
    return number;
}

void FrameReader::skipValue()
{
    // Iterative, so that deep nesting cannot exhaust the stack; the stack holds the closing
    // bracket of every open container.
    std::vector<char> open;
    for (;;) {
        // Stays true for a finished value: a scalar or an empty container. Opening a container
        // with content sets it to false, and the next turn reads its first element.
        bool valueDone = true;
        switch (peek()) {
        case '{':
        case '[': {
            const char close = take() == '{' ? '}' : ']';
            if (open.size() >= kMaximumDepth)
                fail("values are nested too deeply");
            skipWhitespace();
            if (peek() == static_cast<unsigned char>(close)) {
                ++m_position;
                break;
            }
            open.push_back(close);
            // Within an object the key is consumed here and after a comma, so that the outer loop
            // finds a value at the position in both kinds of container.
            if (close == '}')
                readKey(nullptr);
            valueDone = false;
            break;
        }
        case '"': readString(nullptr); break;
        case 't': readLiteral("true"); break;
        case 'f': readLiteral("false"); break;
        case 'n': readLiteral("null"); break;
        default: {
            const int c = peek();
            if (c != '-' && !isDigit(c))
                failUnexpected("at the start of a value");
            bool integral = true;
            readNumber(integral);
        }
        }
        if (!valueDone)
            continue;
        // After a value: close containers or move on to the next element.
        for (;;) {
            // With {"a":[1]}, open holds } and ] when 1 has been read; the two closing brackets
            // then empty it in this loop and the whole value is done.
            if (open.empty())
                return;
            skipWhitespace();
            const int c = peek();
            if (c == ',') {
                ++m_position;
                skipWhitespace();
                if (open.back() == '}')
                    readKey(nullptr);
                // Leaves the inner loop; the outer one reads the next element. A closing bracket
                // right after the comma fails there or in readKey.
                break;
            }
            if (c == static_cast<unsigned char>(open.back())) {
                ++m_position;
                open.pop_back();
                continue;
            }
            failUnexpected("after a value");
        }
    }
}
