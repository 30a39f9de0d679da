// The application's side of the tunnel: the frame decoder on a tab's output as the terminal
// delivers it, cut into chunks where the input's first byte says.
#include "tunnel/SessionTunnelFrameCodec.h"

#include "FuzzEnvironment.h"

#include <algorithm>
#include <cstdint>

namespace {

using namespace SessionTunnelFrameCodec;

const QByteArray token = "0123456789abcdef0123456789abcdef";

bool sameItems(const QList<Item> &a, const QList<Item> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a.at(i).kind != b.at(i).kind || (a.at(i).kind == Item::Kind::frame && !(a.at(i).frame == b.at(i).frame)))
            return false;
    }
    return true;
}

// Text that UTF-8 can carry (no lone surrogates): the only kind the application writes.
bool writable(const SessionTunnelProtocolMessage &frame)
{
    for (const QString *text : {&frame.token, &frame.type})
        if (QString::fromUtf8(text->toUtf8()) != *text)
            return false;
    for (const std::optional<QString> *text : {&frame.data, &frame.message})
        if (*text && QString::fromUtf8((*text)->toUtf8()) != **text)
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const int step = 1 + data[0];
    const QByteArray stream = FuzzEnvironment::bytes(data + 1, size - 1);

    Decoder cut(token);
    QList<Item> pieces;
    for (qsizetype at = 0; at < stream.size(); at += step) {
        pieces += cut.decode(QByteArrayView(stream).sliced(at, std::min<qsizetype>(step, stream.size() - at)));
        if (cut.buffer().size() > Decoder::bufferLimit)
            FuzzEnvironment::fail("the unfinished line outgrew its bound");
    }
    for (const Item &item : pieces) {
        if (item.kind != Item::Kind::frame || !writable(item.frame))
            continue;
        // What was read writes back to a line that reads the same.
        const QByteArray line = encode(item.frame);
        if (!line.endsWith('\n') || line.count('\n') != 1)
            FuzzEnvironment::fail("an encoded frame is not one line");
        const std::optional<SessionTunnelProtocolMessage> again = parseLine(QByteArrayView(line).chopped(1));
        if (!again || !(*again == item.frame))
            FuzzEnvironment::fail("a frame does not survive its own encoding");
    }
    // Where the chunks are cut changes nothing while every line fits the bound.
    qsizetype longest = 0;
    for (const QByteArray &line : stream.split('\n'))
        longest = std::max(longest, line.size());
    if (longest <= Decoder::bufferLimit && !sameItems(pieces, Decoder(token).decode(stream)))
        FuzzEnvironment::fail("the frames depend on where the output was cut");
    return 0;
}
