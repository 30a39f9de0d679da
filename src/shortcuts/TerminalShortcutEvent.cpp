/*
 * Builds a single step, tells whether it has anything to send, and moves it to and from JSON. The
 * requiresEchoOff flag picks the path throughout: an ordinary step's bytes pass through the text
 * codec, while a protected step stores an empty array and, if it has one, the name of its vault
 * account. Transient bytes therefore do not survive a round trip through JSON and must be put in
 * the vault before the step is saved.
 */
#include "shortcuts/TerminalShortcutEvent.h"

#include "platform/JsonRecordReader.h"
#include "platform/PlainCoder.h"
#include "shortcuts/TerminalShortcutTextCodec.h"

#include <QJsonArray>

namespace {

// Returns false in every case, so a caller can report and fail in one statement; the error pointer
// may be null.
bool failWith(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

// "bytes" of an ordinary step: a codec string, or an array of byte values.
bool readBytes(const QJsonValue &value, QByteArray &out, QString *error)
{
    // Missing or null bytes count as an empty step, not as an error.
    if (value.isUndefined() || value.isNull()) {
        out.clear();
        return true;
    }
    if (value.isString()) {
        out = TerminalShortcutTextCodec::decode(value.toString());
        return true;
    }
    if (!value.isArray())
        return failWith(error, QStringLiteral("\"bytes\" is not an array of byte values"));
    out.clear();
    for (const QJsonValue &element : value.toArray()) {
        // toInteger() gives back its default for a value that is not a whole number, so 1.5 or a
        // string yields -1 here and is refused, as are a real -1 and 256. On failure the output
        // may already hold the elements before the bad one, so it is usable only when the result
        // is true.
        const qint64 byte = element.toInteger(-1);
        if (!element.isDouble() || byte != element.toInteger(256) || byte < 0 || byte > 255)
            return failWith(error, QStringLiteral("\"bytes\" is not an array of byte values"));
        out.append(static_cast<char>(byte));
    }
    return true;
}

}  // namespace

// The names inside the parentheses are the parameters, not the members, so the choices based on
// requiresEchoOff do not depend on the order of the members. The reference is kept whatever the
// flag says, and a long delay is not capped here; TerminalShortcut::normalized() does that.
TerminalShortcutEvent::TerminalShortcutEvent(const QUuid &id, qint64 delayMilliseconds, const QByteArray &bytes,
                                             bool requiresEchoOff,
                                             const std::optional<QString> &protectedBytesReference,
                                             const QByteArray &transientBytes)
    : id(id)
    , delayMilliseconds(std::max<qint64>(delayMilliseconds, 0))
    , bytes(requiresEchoOff ? QByteArray() : bytes)
    , requiresEchoOff(requiresEchoOff)
    , protectedBytesReference(protectedBytesReference)
    , transientProtectedBytes(requiresEchoOff ? transientBytes : QByteArray())
{
}

bool TerminalShortcutEvent::hasPayload() const
{
    if (!requiresEchoOff)
        return !bytes.isEmpty();
    return !transientProtectedBytes.isEmpty() || (protectedBytesReference && !protectedBytesReference->isEmpty());
}

QJsonObject TerminalShortcutEvent::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("id"), PlainCoder::uuidText(id));
    object.insert(QStringLiteral("delayMilliseconds"), delayMilliseconds);
    object.insert(QStringLiteral("requiresEchoOff"), requiresEchoOff);
    if (requiresEchoOff) {
        // The key is written even for a protected step, with nothing in it, so the stored form
        // shows no trace of the input, not even its length.
        object.insert(QStringLiteral("bytes"), QJsonArray());
    } else {
        const QString text = TerminalShortcutTextCodec::encode(bytes);
        // The same encoded text goes under both keys; fromJson() looks at "bytes" only when "text"
        // is missing or null.
        object.insert(QStringLiteral("text"), text);
        object.insert(QStringLiteral("bytes"), text);
    }
    if (protectedBytesReference)
        object.insert(QStringLiteral("protectedBytesReference"), *protectedBytesReference);
    return object;
}

std::optional<TerminalShortcutEvent> TerminalShortcutEvent::fromJson(const QJsonValue &json, QString *error)
{
    if (!json.isObject()) {
        failWith(error, QStringLiteral("a step is not an object"));
        return std::nullopt;
    }
    const QJsonObject object = json.toObject();
    JsonRecordReader reader(object, error);
    TerminalShortcutEvent event;
    if (!reader.uuid(QStringLiteral("id"), event.id) || !reader.integer(QStringLiteral("delayMilliseconds"), event.delayMilliseconds)
        || !reader.optionalBoolean(QStringLiteral("requiresEchoOff"), event.requiresEchoOff))
        return std::nullopt;
    // For a protected step "text" and "bytes" are not even looked at, so plain bytes put into such
    // a record are not loaded and the field stays empty.
    if (!event.requiresEchoOff) {
        const QJsonValue text = object.value(QStringLiteral("text"));
        if (!text.isUndefined() && !text.isNull()) {
            if (!text.isString()) {
                failWith(error, QStringLiteral("\"text\" is not a string"));
                return std::nullopt;
            }
            event.bytes = TerminalShortcutTextCodec::decode(text.toString());
        } else if (!readBytes(object.value(QStringLiteral("bytes")), event.bytes, error)) {
            return std::nullopt;
        }
    }
    std::optional<QString> reference;
    if (!reader.optionalText(QStringLiteral("protectedBytesReference"), reference))
        return std::nullopt;
    // A blank reference names no account (the step's own one is used); any other must lie
    // in the vault's namespace, so an edited reference can never reach another secret. It is
    // kept trimmed, so storing, playing, listing and deleting all use one account.
    const QString account = reference.value_or(QString()).trimmed();
    if (!account.isEmpty()) {
        // The test runs on the trimmed text and is case-sensitive: " terminal-shortcut/A/B " is
        // accepted and kept without its blanks, while "Terminal-Shortcut/A/B" fails the whole
        // step.
        if (!account.startsWith(accountNamespace)) {
            failWith(error, QStringLiteral("\"protectedBytesReference\" does not start with \"%1\"").arg(accountNamespace));
            return std::nullopt;
        }
        event.protectedBytesReference = account;
    }
    return event;
}
