/*
 * Converts a CommandDiagnosticAction to a JSON object and back. Both directions walk one field
 * list with a visitor whose overloads are picked by each field's type: Writer collects values into
 * an object, Reader checks values and fills a default-built action. Reader keeps a sticky success
 * flag through the walk, so its verdict counts only once the walk is over. After a failure the
 * partly filled action is dropped, and the caller gets nullopt plus, if it passed a string, the
 * first error.
 */
#include "intelligence/CommandDiagnosticAction.h"

#include <QJsonArray>

#include <type_traits>

namespace {

// Hands every field to `visit` with its JSON key, in declaration order: writing, reading and
// the published mirror all follow this one list.
template <typename Action, typename Visit>
void forEachField(Action &a, Visit &&visit)
{
    // A member left out of this list is neither written nor read back, yet the defaulted
    // operator== still compares it, so a round trip would no longer give an equal action.
    // QJsonObject sorts its keys, so the order here decides which error is reported first, not the
    // layout of the output.
    visit("id", a.id);
    visit("sourceCategory", a.sourceCategory);
    visit("confidence", a.confidence);
    visit("priorityScore", a.priorityScore);
    visit("priorityFactors", a.priorityFactors);
    visit("evidenceAnchors", a.evidenceAnchors);
    visit("actionScope", a.actionScope);
    visit("expectedResultKind", a.expectedResultKind);
    visit("expectedResultFields", a.expectedResultFields);
    visit("expectedResultSignals", a.expectedResultSignals);
    visit("resultParsingHints", a.resultParsingHints);
    visit("resultInterpretationHints", a.resultInterpretationHints);
    visit("resultDecisionHints", a.resultDecisionHints);
    visit("resultCaveats", a.resultCaveats);
    visit("sensitiveResultFields", a.sensitiveResultFields);
    visit("resultRedactionHints", a.resultRedactionHints);
    visit("resultRefreshTriggers", a.resultRefreshTriggers);
    visit("resultPrivacyLevel", a.resultPrivacyLevel);
    visit("resultSharingPolicy", a.resultSharingPolicy);
    visit("resultRetentionPolicy", a.resultRetentionPolicy);
    visit("title", a.title);
    visit("rationale", a.rationale);
    visit("command", a.command);
    visit("expectedSignals", a.expectedSignals);
    visit("preflightChecks", a.preflightChecks);
    visit("automationGuardrails", a.automationGuardrails);
    visit("userDecisionPoints", a.userDecisionPoints);
    visit("completionCriteria", a.completionCriteria);
    visit("fallbackNextSteps", a.fallbackNextSteps);
    visit("safety", a.safety);
    visit("executionMode", a.executionMode);
    visit("executionTarget", a.executionTarget);
    visit("resultValidityScope", a.resultValidityScope);
    visit("resultFreshnessPolicy", a.resultFreshnessPolicy);
    visit("resultReuseKeyFields", a.resultReuseKeyFields);
    visit("resultReusePolicy", a.resultReusePolicy);
    visit("resultReuseValidationChecks", a.resultReuseValidationChecks);
    visit("retryCondition", a.retryCondition);
    visit("confirmationReasons", a.confirmationReasons);
    visit("requiresConfirmation", a.requiresConfirmation);
}

struct Writer {
    QJsonObject object;

    template <typename E>
        requires std::is_enum_v<E>
    void operator()(const char *key, const E &value)
    {
        object.insert(QLatin1String(key), rawValue(value));
    }
    template <typename E>
        requires std::is_enum_v<E>
    void operator()(const char *key, const QList<E> &values)
    {
        // The array is inserted even when the list is empty, because Reader treats an absent key
        // as an error.
        QJsonArray array;
        for (const E value : values)
            array.append(rawValue(value));
        object.insert(QLatin1String(key), array);
    }
    void operator()(const char *key, const QStringList &values)
    {
        object.insert(QLatin1String(key), QJsonArray::fromStringList(values));
    }
    void operator()(const char *key, const QString &value) { object.insert(QLatin1String(key), value); }
    void operator()(const char *key, qint64 value) { object.insert(QLatin1String(key), value); }
    void operator()(const char *key, bool value) { object.insert(QLatin1String(key), value); }
};

// Reads the fields in order; the first failure stops every later read and says why.
class Reader
{
public:
    // Keeps a reference to the object, which must therefore outlive the reader; `error` may be
    // null.
    Reader(const QJsonObject &object, QString *error) : m_object(object), m_error(error) {}

    bool ok() const { return m_ok; }

    template <typename E>
        requires std::is_enum_v<E>
    void operator()(const char *key, E &out)
    {
        const QJsonValue value = present(key);
        if (!m_ok)
            return;
        if (!value.isString())
            return fail(key, "is not a string");
        // For an unknown text `out` keeps its old value and known() has already recorded the
        // failure.
        out = known<E>(key, value.toString()).value_or(out);
    }
    template <typename E>
        requires std::is_enum_v<E>
    void operator()(const char *key, QList<E> &out)
    {
        const QJsonArray array = arrayAt(key);
        out.clear();
        // An unknown text clears m_ok inside known(), so the loop condition ends the walk at that
        // element.
        for (qsizetype i = 0; m_ok && i < array.size(); ++i) {
            if (!array.at(i).isString())
                return fail(key, "holds an element that is not a string");
            if (const std::optional<E> value = known<E>(key, array.at(i).toString()))
                out.append(*value);
        }
    }
    void operator()(const char *key, QStringList &out)
    {
        const QJsonArray array = arrayAt(key);
        out.clear();
        for (qsizetype i = 0; m_ok && i < array.size(); ++i) {
            if (!array.at(i).isString())
                return fail(key, "holds an element that is not a string");
            out.append(array.at(i).toString());
        }
    }
    void operator()(const char *key, QString &out)
    {
        const QJsonValue value = present(key);
        if (m_ok && !value.isString())
            return fail(key, "is not a string");
        if (m_ok)
            out = value.toString();
    }
    void operator()(const char *key, qint64 &out)
    {
        const QJsonValue value = present(key);
        if (!m_ok)
            return;
        // An integer reads back the same under two different fallbacks; a fraction does not.
        const qint64 number = value.toInteger(0);
        if (!value.isDouble() || number != value.toInteger(1))
            return fail(key, "is not an integer");
        out = number;
    }
    void operator()(const char *key, bool &out)
    {
        const QJsonValue value = present(key);
        if (m_ok && !value.isBool())
            return fail(key, "is not a boolean");
        if (m_ok)
            out = value.toBool();
    }

private:
    QJsonValue present(const char *key)
    {
        if (!m_ok)
            return {};
        const QJsonValue value = m_object.value(QLatin1String(key));
        // JSON null is not undefined: {"title": null} passes here and then fails the type check as
        // "is not a string", while an absent title "is missing".
        if (value.isUndefined())
            fail(key, "is missing");
        return value;
    }
    QJsonArray arrayAt(const char *key)
    {
        const QJsonValue value = present(key);
        // Testing m_ok first keeps the "is missing" message from being replaced by "is not an
        // array".
        if (m_ok && !value.isArray())
            fail(key, "is not an array");
        return m_ok ? value.toArray() : QJsonArray();
    }
    template <typename E>
    std::optional<E> known(const char *key, const QString &text)
    {
        // Both strings go into one arg() call, so a "%1" inside the rejected text is not
        // substituted again.
        const std::optional<E> value = fromRawValue<E>(text);
        if (!value && m_ok) {
            m_ok = false;
            if (m_error)
                *m_error = QStringLiteral("\"%1\" holds the unknown value \"%2\"").arg(QLatin1String(key), text);
        }
        return value;
    }
    // Overwrites any earlier message, so callers must test m_ok first; that is what keeps the
    // first failure as the reported one.
    void fail(const char *key, const char *reason)
    {
        m_ok = false;
        if (m_error)
            *m_error = QStringLiteral("\"%1\" %2").arg(QLatin1String(key), QLatin1String(reason));
    }

    const QJsonObject &m_object;
    QString *m_error;
    // Nothing sets this back to true, so a reader serves for one record.
    bool m_ok = true;
};

}  // namespace

QJsonObject CommandDiagnosticAction::toJson() const
{
    Writer writer;
    // The visitor is taken by reference, so the fields pile up in this writer and not in a copy.
    forEachField(*this, writer);
    return writer.object;
}

std::optional<CommandDiagnosticAction> CommandDiagnosticAction::fromJson(const QJsonValue &json, QString *error)
{
    if (!json.isObject()) {
        if (error)
            *error = QStringLiteral("a diagnostic action is not an object");
        return std::nullopt;
    }
    // Held in a named local because the reader refers to it during the whole walk.
    const QJsonObject object = json.toObject();
    CommandDiagnosticAction action;
    Reader reader(object, error);
    forEachField(action, reader);
    if (!reader.ok())
        return std::nullopt;
    return action;
}
