#pragma once

#include "Frame.h"

#include <cstdint>
#include <string>

// Decodes frames from a stream of JSON values on a file descriptor. Values are separated by
// optional white space, so a frame may span lines and several frames may share one; each value
// is handed over as soon as its closing brace arrives. Decoding is strict: malformed JSON, a
// top-level value other than an object or null, or a field value of the wrong kind is an error.
class FrameReader {
public:
    enum class Result { Frame, End, Error };

    explicit FrameReader(int fd);

    // Decodes the next value into a fresh frame. End: the input ended between values.
    // Error: error() says why; the stream cannot be resumed.
    Result next(Frame &frame);
    const std::string &error() const { return m_error; }

private:
    enum class Field { Unknown, Version, Token, Type, Channel, Data, Message };

    int peek();
    int take();
    void expect(char wanted);
    void skipWhitespace();
    void readObject(Frame &frame);
    void readField(Field field, Frame &frame);
    void readKey(std::string *key);  // the key, its colon and the white space around them
    void readString(std::string *out);
    void readLiteral(const char *literal);
    std::string readNumber(bool &integral);
    void skipValue();
    [[noreturn]] void failUnexpected(const char *where);
    [[noreturn]] void fail(const std::string &reason);

    static Field fieldFor(const std::string &key);

    int m_fd;
    char m_buffer[4096];
    std::size_t m_position = 0;
    std::size_t m_length = 0;
    std::uint64_t m_consumed = 0;  // bytes before m_buffer[0], for messages
    bool m_atEnd = false;
    std::string m_error;
};
