#pragma once

#include "ai/AIExplainError.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QStringList>

#include <optional>

// Reads a streamed chat answer as its bytes arrive, in chunks split anywhere (inside a line,
// inside a UTF-8 sequence, between CR and LF). Each complete line is one record: with
// server-sent events only "data:" lines count and "[DONE]" ends the answer; with
// newline-delimited JSON every non-blank line is a record. The text taken from a record
// depends on the provider family. A record that reports an error (an "error" member, or an
// event of type "error") fails the answer, as does a record that does not decode. Pure and
// allocation-bounded, so it can be fed any bytes.
class AIStreamDecoder
{
public:
    enum class Family { anthropic, gemini, chatCompletions };
    enum class Framing { serverSentEvents, jsonLines };

    // A longer line is not a stream this client reads.
    static constexpr qsizetype maximumLineBytes = 4 * 1024 * 1024;

    struct Output {
        // Non-empty pieces of answer text, in order.
        QStringList pieces;
        // Set once the answer failed; nothing is read after it.
        std::optional<AIExplainError> error;
    };

    explicit AIStreamDecoder(Family family, Framing framing = Framing::serverSentEvents);

    // The pieces of every line the bytes complete. After "[DONE]" or an error the rest is ignored.
    Output feed(QByteArrayView bytes);
    // The end of the body: reads a last line that had no line break.
    Output finish();

    bool isDone() const { return m_done; }
    bool hasFailed() const { return m_failed; }

    // The answer text of one record (the text after "data:", or one JSON line); empty when it
    // carries none. Sets `error` when the record does not decode or reports an error.
    static QString textOfRecord(Family family, QByteArrayView record, std::optional<AIExplainError> &error);

private:
    void takeLine(QByteArrayView line, Output &output);

    Family m_family;
    Framing m_framing;
    QByteArray m_pending;
    bool m_skipLineFeed = false;
    bool m_done = false;
    bool m_failed = false;
};
