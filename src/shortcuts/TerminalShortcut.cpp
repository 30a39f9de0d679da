/*
 * Cleans recorded input macros, finds the vault account of their protected steps and turns them
 * into JSON and back. Writing and reading take the fields as they stand, so a caller that wants
 * cleaned data has to call normalized() itself. Both JSON directions leave the form of a step to
 * TerminalShortcutEvent. The line ending helper at the end works on plain bytes and knows nothing
 * of shortcuts.
 */
#include "shortcuts/TerminalShortcut.h"

#include "platform/IsoDate.h"
#include "platform/JsonRecordReader.h"
#include "platform/L10n.h"
#include "platform/PlainCoder.h"

#include <QJsonArray>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace {

// The first `count` user-perceived characters of a text.
QString firstCharacters(const QString &text, qsizetype count)
{
    // Walks grapheme boundaries instead of QChar units, so a cut can't split a surrogate pair or
    // part a letter from its combining mark. With count 80 and a text of three characters the
    // fourth step returns -1 and the whole text comes back.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype taken = 0; taken < count; ++taken) {
        if (finder.toNextBoundary() == -1)
            return text;
    }
    return text.left(finder.position());
}

}  // namespace

TerminalShortcut TerminalShortcut::normalized() const
{
    // Starting from a full copy carries over the id, both dates and the execution context; the
    // steps and the protected flag are rebuilt below.
    TerminalShortcut copy = *this;
    const QString trimmed = title.trimmed();
    copy.title = trimmed.isEmpty() ? L10n::string(QStringLiteral("shortcut.default_title"))
                                   : firstCharacters(trimmed, maxTitleCharacters);
    copy.durationMilliseconds = std::max<qint64>(durationMilliseconds, 0);
    copy.events.clear();
    copy.hasProtectedInput = false;
    // Each step is taken by value, so clamping its delay leaves this shortcut untouched. A delay
    // of 400000 becomes 300000 and one of -5 becomes 0.
    for (TerminalShortcutEvent event : events) {
        if (!event.hasPayload())
            continue;
        event.delayMilliseconds = std::clamp<qint64>(event.delayMilliseconds, 0, maxDelayMilliseconds);
        // Set from the steps that are kept: a protected step dropped for lack of a payload does
        // not mark the shortcut as protected.
        copy.hasProtectedInput = copy.hasProtectedInput || event.requiresEchoOff;
        copy.events.append(event);
    }
    return copy;
}

QString TerminalShortcut::defaultAccount(const QUuid &shortcutID, const QUuid &eventID)
{
    // Both ids are part of the account, so giving a shortcut or a step a new id points a step
    // without a reference at a different account.
    return TerminalShortcutEvent::accountNamespace + PlainCoder::uuidText(shortcutID) + QLatin1Char('/')
           + PlainCoder::uuidText(eventID);
}

QString TerminalShortcut::accountOf(const TerminalShortcutEvent &event) const
{
    const QString reference = event.protectedBytesReference.value_or(QString()).trimmed();
    return reference.isEmpty() ? defaultAccount(id, event.id) : reference;
}

QJsonObject TerminalShortcut::toJson() const
{
    QJsonArray steps;
    for (const TerminalShortcutEvent &event : events)
        steps.append(event.toJson());
    QJsonObject object;
    object.insert(QStringLiteral("id"), PlainCoder::uuidText(id));
    object.insert(QStringLiteral("title"), title);
    object.insert(QStringLiteral("createdAt"), IsoDate::secondsText(createdAt));
    object.insert(QStringLiteral("updatedAt"), IsoDate::secondsText(updatedAt));
    object.insert(QStringLiteral("durationMilliseconds"), durationMilliseconds);
    object.insert(QStringLiteral("events"), steps);
    object.insert(QStringLiteral("hasProtectedInput"), hasProtectedInput);
    if (executionContext)
        object.insert(QStringLiteral("executionContext"), executionContext->toJson());
    return object;
}

std::optional<TerminalShortcut> TerminalShortcut::fromJson(const QJsonValue &json, QString *error)
{
    if (!json.isObject()) {
        if (error)
            *error = QStringLiteral("a shortcut is not an object");
        return std::nullopt;
    }
    const QJsonObject object = json.toObject();
    JsonRecordReader reader(object, error);
    TerminalShortcut shortcut;
    QJsonArray steps;
    // The checks short-circuit, so the first field that can't be read ends the whole read and
    // later ones are not looked at.
    if (!reader.uuid(QStringLiteral("id"), shortcut.id) || !reader.text(QStringLiteral("title"), shortcut.title)
        || !reader.date(QStringLiteral("createdAt"), shortcut.createdAt)
        || !reader.date(QStringLiteral("updatedAt"), shortcut.updatedAt)
        || !reader.integer(QStringLiteral("durationMilliseconds"), shortcut.durationMilliseconds)
        || !reader.array(QStringLiteral("events"), steps)
        || !reader.boolean(QStringLiteral("hasProtectedInput"), shortcut.hasProtectedInput))
        return std::nullopt;
    for (qsizetype index = 0; index < steps.size(); ++index) {
        // The step reports into its own string so that its position can be put in front, counted
        // from one: a first entry that is a number gives "step 1: a step is not an object".
        QString stepError;
        std::optional<TerminalShortcutEvent> event = TerminalShortcutEvent::fromJson(steps.at(index), &stepError);
        if (!event) {
            if (error)
                *error = QStringLiteral("step %1: %2").arg(index + 1).arg(stepError);
            return std::nullopt;
        }
        shortcut.events.append(*event);
    }
    const QJsonValue context = object.value(QStringLiteral("executionContext"));
    // A missing or null context is allowed and leaves the field empty; one that is present but
    // unreadable fails the shortcut.
    if (!context.isUndefined() && !context.isNull()) {
        QString contextError;
        shortcut.executionContext = TerminalExecutionContext::fromJson(context, &contextError);
        if (!shortcut.executionContext) {
            if (error)
                *error = QStringLiteral("\"executionContext\": ") + contextError;
            return std::nullopt;
        }
    }
    return shortcut;
}

QByteArray normalizeShortcutLineEndings(const QByteArray &bytes)
{
    QByteArray result;
    // The result is never longer than the input, so this one reservation is enough.
    result.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char byte = bytes.at(i);
        if (byte == '\r') {
            result.append('\r');
            // Skips the LF of a CR LF pair, so "a\r\nb\nc" becomes "a\rb\rc". No state is kept
            // between calls: a pair split over two calls gives two CRs.
            if (i + 1 < bytes.size() && bytes.at(i + 1) == '\n')
                ++i;
        } else {
            result.append(byte == '\n' ? '\r' : byte);
        }
    }
    return result;
}
