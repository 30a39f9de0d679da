// The AI answer stream decoder, fed a provider's body in reads cut where the input says.
// Input: one byte choosing the provider family and the framing (bit 2: newline-delimited
// JSON), one byte choosing the cuts, then the body. Whatever the cuts, the pieces and the
// outcome must be those of the whole body read at once.
#include "FuzzEnvironment.h"

#include "ai/AIStreamDecoder.h"

#include <cstdint>

namespace {

struct Outcome {
    QStringList pieces;
    bool failed = false;
    bool done = false;
};

Outcome decode(AIStreamDecoder::Family family, AIStreamDecoder::Framing framing, const QByteArray &body,
               std::uint32_t cutSeed, bool cut)
{
    AIStreamDecoder decoder(family, framing);
    Outcome outcome;
    qsizetype at = 0;
    std::uint32_t state = cutSeed;
    while (at < body.size() && !outcome.failed) {
        state = state * 1664525u + 1013904223u;
        const qsizetype length = cut ? std::min<qsizetype>(body.size() - at, 1 + (state >> 16) % 64) : body.size();
        const AIStreamDecoder::Output output = decoder.feed(QByteArrayView(body).sliced(at, length));
        outcome.pieces += output.pieces;
        outcome.failed = output.error.has_value();
        at += length;
    }
    if (!outcome.failed) {
        const AIStreamDecoder::Output last = decoder.finish();
        outcome.pieces += last.pieces;
        outcome.failed = last.error.has_value();
    }
    outcome.done = decoder.isDone();
    for (const QString &piece : outcome.pieces) {
        if (piece.isEmpty())
            FuzzEnvironment::fail("no empty piece is delivered");
    }
    return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 2)
        return 0;
    const auto family = static_cast<AIStreamDecoder::Family>(data[0] % 3);
    const auto framing = (data[0] & 4) ? AIStreamDecoder::Framing::jsonLines : AIStreamDecoder::Framing::serverSentEvents;
    const QByteArray body = FuzzEnvironment::bytes(data + 2, size - 2);
    const Outcome whole = decode(family, framing, body, 0, false);
    const Outcome cut = decode(family, framing, body, data[1], true);
    if (whole.pieces != cut.pieces)
        FuzzEnvironment::fail("the same pieces wherever the body is cut");
    if (whole.failed != cut.failed || whole.done != cut.done)
        FuzzEnvironment::fail("the same outcome wherever the body is cut");
    return 0;
}
