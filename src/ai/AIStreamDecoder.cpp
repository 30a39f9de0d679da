/*
 * Turns the bytes of a streamed model answer into pieces of text. feed cuts lines out of the
 * chunks and keeps an unfinished one in m_pending; takeLine strips the framing and passes the JSON
 * to textOfRecord, which picks the reader for the provider family. m_done and m_failed are final:
 * once either is set, no further line is read. Chunks must be fed in order, followed by finish for
 * a last line without a break.
 */
#include "ai/AIStreamDecoder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Optional members: absent and null read the same.
bool isAbsent(const QJsonValue &value) { return value.isUndefined() || value.isNull(); }

// Tries the plain string, then "message", then "type", and falls back to the object itself, so
// {"code":5} is reported as that JSON.
QString describeError(const QJsonValue &error)
{
    if (error.isString())
        return error.toString();
    const QJsonObject object = error.toObject();
    if (object.value(QStringLiteral("message")).isString())
        return object.value(QStringLiteral("message")).toString();
    if (object.value(QStringLiteral("type")).isString())
        return object.value(QStringLiteral("type")).toString();
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Reads an optional text member of an optional object member ("delta" -> "text").
bool readNestedText(const QJsonObject &record, const QString &outer, const QString &inner, QString &text,
                    QString &problem)
{
    const QJsonValue outerValue = record.value(outer);
    // Events without text are normal in a stream, so a missing member leaves text alone and still
    // counts as decoded; only a wrong type fails.
    if (isAbsent(outerValue))
        return true;
    if (!outerValue.isObject()) {
        problem = QStringLiteral("\"%1\" is not an object").arg(outer);
        return false;
    }
    const QJsonValue innerValue = outerValue.toObject().value(inner);
    if (isAbsent(innerValue))
        return true;
    if (!innerValue.isString()) {
        problem = QStringLiteral("\"%1.%2\" is not text").arg(outer, inner);
        return false;
    }
    // Appended, not assigned, because chatCompletionsText passes the same text for each choice.
    text += innerValue.toString();
    return true;
}

bool requiredArray(const QJsonObject &object, const QString &key, QJsonArray &array, QString &problem)
{
    const QJsonValue value = object.value(key);
    if (!value.isArray()) {
        // Only an absent key is undefined, so a null value is reported as "not a list".
        problem = value.isUndefined() ? QStringLiteral("\"%1\" is missing").arg(key)
                                      : QStringLiteral("\"%1\" is not a list").arg(key);
        return false;
    }
    array = value.toArray();
    return true;
}

bool geminiText(const QJsonObject &record, QString &text, QString &problem)
{
    QJsonArray candidates;
    if (!requiredArray(record, QStringLiteral("candidates"), candidates, problem))
        return false;
    for (const QJsonValue &candidate : candidates) {
        const QJsonValue content = candidate.toObject().value(QStringLiteral("content"));
        // toObject() gives an empty object for any other type, so the lookup above is harmless and
        // the candidate's own type can be checked here.
        if (!candidate.isObject() || !content.isObject()) {
            problem = QStringLiteral("a candidate has no \"content\"");
            return false;
        }
        QJsonArray parts;
        if (!requiredArray(content.toObject(), QStringLiteral("parts"), parts, problem))
            return false;
        for (const QJsonValue &part : parts) {
            if (!part.isObject()) {
                problem = QStringLiteral("a part is not an object");
                return false;
            }
            const QJsonValue partText = part.toObject().value(QStringLiteral("text"));
            // Parts without text are skipped and the rest joined: "Hel", a part with no text, and
            // "lo" give "Hello".
            if (isAbsent(partText))
                continue;
            if (!partText.isString()) {
                problem = QStringLiteral("\"text\" is not text");
                return false;
            }
            text += partText.toString();
        }
    }
    return true;
}

bool chatCompletionsText(const QJsonObject &record, QString &text, QString &problem)
{
    QJsonArray choices;
    if (!requiredArray(record, QStringLiteral("choices"), choices, problem))
        return false;
    // An empty list passes and yields no text; only a missing or mistyped one is a problem.
    for (const QJsonValue &choice : choices) {
        if (!choice.isObject()) {
            problem = QStringLiteral("a choice is not an object");
            return false;
        }
        if (!readNestedText(choice.toObject(), QStringLiteral("delta"), QStringLiteral("content"), text, problem))
            return false;
    }
    return true;
}

}  // namespace

AIStreamDecoder::AIStreamDecoder(Family family, Framing framing)
    : m_family(family)
    , m_framing(framing)
{
}

QString AIStreamDecoder::textOfRecord(Family family, QByteArrayView record, std::optional<AIExplainError> &error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(record.toByteArray(), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        error = AIExplainError::streamUndecodable(parseError.errorString());
        return {};
    }
    if (!document.isObject()) {
        error = AIExplainError::streamUndecodable(QStringLiteral("the record is not an object"));
        return {};
    }
    const QJsonObject object = document.object();
    // A provider that fails after the answer began says so in the stream; the answer is then
    // incomplete and must not pass for a whole one.
    if (!isAbsent(object.value(QStringLiteral("error")))) {
        error = AIExplainError::streamFailed(describeError(object.value(QStringLiteral("error"))));
        return {};
    }
    // Here the record has no "error" member, so the record itself is described:
    // {"type":"error","message":"busy"} gives "busy".
    if (object.value(QStringLiteral("type")) == QJsonValue(QStringLiteral("error"))) {
        error = AIExplainError::streamFailed(describeError(object));
        return {};
    }
    QString text;
    QString problem;
    bool decoded = true;
    switch (family) {
    case Family::anthropic:
        decoded = readNestedText(object, QStringLiteral("delta"), QStringLiteral("text"), text, problem);
        break;
    case Family::gemini: decoded = geminiText(object, text, problem); break;
    case Family::chatCompletions: decoded = chatCompletionsText(object, text, problem); break;
    }
    // Text gathered before the problem is dropped, so a bad record yields an error and never half
    // of its text.
    if (!decoded) {
        error = AIExplainError::streamUndecodable(problem);
        return {};
    }
    return text;
}

void AIStreamDecoder::takeLine(QByteArrayView line, Output &output)
{
    // This is a view into the caller's buffer, so m_pending may be cleared only after takeLine
    // returns.
    QByteArrayView record = line.trimmed();
    if (m_framing == Framing::serverSentEvents) {
        // Event names, ids, comments (":") and blank lines carry no text.
        if (!record.startsWith("data:"))
            return;
        // Five is the length of "data:"; trimming makes the space after the colon optional.
        record = record.sliced(5).trimmed();
    }
    // Must come before decoding, because the end mark is not a JSON object and would fail the
    // answer.
    if (record == "[DONE]") {
        m_done = true;
        return;
    }
    if (record.isEmpty())
        return;
    std::optional<AIExplainError> error;
    const QString text = textOfRecord(m_family, record, error);
    if (error) {
        // Pieces from earlier lines of the same chunk stay in output, next to the error.
        m_failed = true;
        output.error = error;
        return;
    }
    if (!text.isEmpty())
        output.pieces.append(text);
}

AIStreamDecoder::Output AIStreamDecoder::feed(QByteArrayView bytes)
{
    Output output;
    qsizetype start = 0;
    // The flags are tested for each byte, so whatever follows the end mark in the same chunk is
    // ignored too.
    for (qsizetype i = 0; i < bytes.size() && !m_done && !m_failed; ++i) {
        const char byte = bytes[i];
        if (byte != '\n' && byte != '\r') {
            m_skipLineFeed = false;
            continue;
        }
        // CR LF is one line break, also when a chunk ends between the two.
        if (byte == '\n' && m_skipLineFeed && i == start) {
            m_skipLineFeed = false;
            start = i + 1;
            continue;
        }
        // For "ab\r\n" the CR at index 2 completes "ab" and moves start to 3, so the LF at 3 is
        // skipped. If the chunk ends after the CR, the LF is at index 0 of the next one, where
        // start is 0 as well.
        m_skipLineFeed = byte == '\r';
        // Joins the rest of the line to what earlier chunks left, so a UTF-8 sequence split
        // between chunks is whole before it is decoded.
        m_pending.append(bytes.sliced(start, i - start));
        takeLine(m_pending, output);
        m_pending.clear();
        start = i + 1;
    }
    if (m_done || m_failed)
        return output;
    m_pending.append(bytes.sliced(start));
    // Bounds what is kept between calls when no line break comes: 4194304 bytes still pass, one
    // more fails the answer.
    if (m_pending.size() > maximumLineBytes) {
        m_failed = true;
        m_pending.clear();
        output.error = AIExplainError::of(AIExplainError::Kind::invalidResponse);
    }
    return output;
}

AIStreamDecoder::Output AIStreamDecoder::finish()
{
    Output output;
    if (!m_done && !m_failed && !m_pending.isEmpty())
        takeLine(m_pending, output);
    // Emptied in every case, so a second finish returns nothing.
    m_pending.clear();
    return output;
}
