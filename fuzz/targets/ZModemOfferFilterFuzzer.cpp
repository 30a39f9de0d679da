// The filter between a download's remote sender and the local receiver, fed the remote stream
// in reads cut where the input says. Input: one byte choosing the cuts, then the stream.
// Checks: cut anywhere, it passes on and answers the same as fed whole; what it passes on is
// the stream with some of its bytes left out, in order; its answers are whole skip headers.
#include "FuzzEnvironment.h"

#include "host/ZModemOfferFilter.h"

#include <cstdint>

namespace {

bool isSubsequence(const QByteArray &part, const QByteArray &whole)
{
    qsizetype at = 0;
    for (const char c : part) {
        at = whole.indexOf(c, at);
        if (at < 0)
            return false;
        ++at;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray stream = FuzzEnvironment::bytes(data + 1, size - 1);
    ZModemOfferFilter whole("data.bin");
    const ZModemOfferFilter::Output expected = whole.take(stream);

    ZModemOfferFilter cut("data.bin");
    ZModemOfferFilter::Output output;
    std::uint32_t choice = 0x2545F491u ^ data[0];
    qsizetype at = 0;
    while (at < stream.size()) {
        choice = choice * 1664525u + 1013904223u;
        const qsizetype length = std::min<qsizetype>(stream.size() - at, 1 + (choice >> 16) % 300);
        const ZModemOfferFilter::Output read = cut.take(QByteArrayView(stream).sliced(at, length));
        output.toReceiver += read.toReceiver;
        output.toSender += read.toSender;
        at += length;
    }
    if (output.toReceiver != expected.toReceiver || output.toSender != expected.toSender
        || cut.acceptedSize() != whole.acceptedSize() || cut.hasFailed() != whole.hasFailed())
        FuzzEnvironment::fail("the same outcome however the stream is cut");
    if (!isSubsequence(expected.toReceiver, stream))
        FuzzEnvironment::fail("only bytes of the stream, in order, reach the receiver");
    const QByteArray skip = ZModemOfferFilter::skipHeader();
    if (expected.toSender.size() % skip.size() != 0 || expected.toSender != skip.repeated(expected.toSender.size() / skip.size()))
        FuzzEnvironment::fail("the answers are skip headers");
    return 0;
}
