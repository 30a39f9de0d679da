/*
 * Reads one JSON object key by key into typed C++ values, stopping at the first mismatch with a
 * readable reason. Lookups go through one helper that turns null into undefined, so the two count
 * alike as missing. Most required reads are the optional read behind a presence check, and the
 * date, UUID and enumeration reads first read text and then convert it. The reader keeps no state
 * between calls, so keys can be read in any order.
 */
#pragma once

#include "platform/IsoDate.h"
#include "platform/PlainCoder.h"
#include "platform/RawValue.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUuid>

#include <optional>

// Typed reads of the session records' JSON forms. A required key must be there with its
// type; an optional key may be missing or null. Every read returns false on a violation and
// leaves the reason in `error`.
class JsonReader
{
public:
    // Only a reference to the object is kept, so the object must outlive the reader; a temporary
    // would dangle. `error` may be null when the reason is not wanted.
    JsonReader(const QJsonObject &object, QString *error)
        : m_object(object)
        , m_error(error)
    {
    }

    bool text(const QString &key, QString &out) const
    {
        // The presence check runs first, so a successful optional read has filled `value` and the
        // dereference is valid. On failure `out` keeps its old content. An empty string is still a
        // string and passes.
        std::optional<QString> value;
        return required(key, value) && optionalText(key, value) && (out = *value, true);
    }
    bool optionalText(const QString &key, std::optional<QString> &out) const
    {
        const QJsonValue value = present(key);
        if (value.isUndefined())
            return (out.reset(), true);
        if (!value.isString())
            return fail(key, "a string");
        out = value.toString();
        return true;
    }
    bool boolean(const QString &key, bool &out) const
    {
        // Missing and mistyped keys fail with different reasons; a number such as 1 is not
        // accepted as true.
        const QJsonValue value = present(key);
        if (value.isUndefined())
            return fail(key, "present");
        if (!value.isBool())
            return fail(key, "a boolean");
        out = value.toBool();
        return true;
    }
    bool integer(const QString &key, qint64 &out) const
    {
        std::optional<qint64> value;
        return required(key, value) && optionalInteger(key, value) && (out = *value, true);
    }
    // Both bounds are inclusive and are not applied to a missing key, which empties `out` and
    // succeeds.
    bool optionalInteger(const QString &key, std::optional<qint64> &out, qint64 minimum = std::numeric_limits<qint64>::min(),
                         qint64 maximum = std::numeric_limits<qint64>::max()) const
    {
        const QJsonValue value = present(key);
        if (value.isUndefined())
            return (out.reset(), true);
        // Two different fallbacks agree only when the value is an integral number in range.
        const qint64 integral = value.toInteger(0);
        // For 2.5 the two reads give 0 and 1, which differ, so it fails; 7 gives 7 twice and
        // passes on to the bounds.
        if (!value.isDouble() || integral != value.toInteger(1) || integral < minimum || integral > maximum)
            return fail(key, "an integer in range");
        out = integral;
        return true;
    }
    bool date(const QString &key, QDateTime &out) const
    {
        std::optional<QDateTime> value;
        return required(key, value) && optionalDate(key, value) && (out = *value, true);
    }
    bool optionalDate(const QString &key, std::optional<QDateTime> &out) const
    {
        std::optional<QString> text;
        if (!optionalText(key, text))
            return false;
        if (!text)
            return (out.reset(), true);
        // Text that does not parse leaves `out` empty, while a value of the wrong type fails
        // earlier and leaves `out` as it was.
        out = IsoDate::fromText(*text);
        return out ? true : fail(key, "an ISO-8601 date");
    }
    bool uuid(const QString &key, QUuid &out) const
    {
        std::optional<QUuid> value;
        return required(key, value) && optionalUuid(key, value) && (out = *value, true);
    }
    bool optionalUuid(const QString &key, std::optional<QUuid> &out) const
    {
        std::optional<QString> text;
        if (!optionalText(key, text))
            return false;
        if (!text)
            return (out.reset(), true);
        out = PlainCoder::uuidFromText(*text);
        return out ? true : fail(key, "a UUID");
    }
    template <typename Enumeration>
    bool choice(const QString &key, Enumeration &out) const
    {
        std::optional<Enumeration> value;
        return required(key, value) && optionalChoice(key, value) && (out = *value, true);
    }
    // Needs a `fromRawValue` specialization for the enumeration; text it does not recognise fails
    // instead of falling back to a default.
    template <typename Enumeration>
    bool optionalChoice(const QString &key, std::optional<Enumeration> &out) const
    {
        std::optional<QString> text;
        if (!optionalText(key, text))
            return false;
        if (!text)
            return (out.reset(), true);
        out = fromRawValue<Enumeration>(*text);
        return out ? true : fail(key, "a known raw value");
    }

    bool fail(const QString &key, const char *expected) const
    {
        // Both placeholders are filled in one pass, so a key that itself contains %2 is not
        // expanded. The constant false lets callers return this call directly.
        if (m_error)
            *m_error = QStringLiteral("\"%1\" is not %2").arg(key, QLatin1String(expected));
        return false;
    }

private:
    QJsonValue present(const QString &key) const
    {
        const QJsonValue value = m_object.value(key);
        return value.isNull() ? QJsonValue(QJsonValue::Undefined) : value;
    }
    template <typename T>
    bool required(const QString &key, const std::optional<T> &) const
    {
        return present(key).isUndefined() ? fail(key, "present") : true;
    }

    const QJsonObject &m_object;
    QString *m_error;
};
