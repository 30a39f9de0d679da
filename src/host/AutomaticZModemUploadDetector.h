#pragma once

#include <QByteArray>

#include <optional>

// Watches a tab's output for the header with which a remote `rz` says it is ready to receive
// (the start of a ZRINIT hex header, with or without its ZDLE byte). Keeps the last 256 bytes,
// so a header split across chunks is found once its last byte has arrived. Main thread only.
class AutomaticZModemUploadDetector
{
public:
    static constexpr qsizetype maxBufferSize = 256;

    // The buffered bytes from the header's first asterisk on, when a header is there. A hit
    // keeps the buffer: the owner resets the detector when it takes the upload up or drops it.
    std::optional<QByteArray> consume(const QByteArray &chunk);
    void reset();

private:
    QByteArray m_buffer;
};
