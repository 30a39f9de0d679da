/*
 * Reads typed values out of one JSON object without stopping at a bad one. Each reader goes
 * through present() for missing keys, checks the type itself, and on a mismatch calls fail() and
 * returns a substitute. The failure stays in m_readable, so a returned value alone does not tell
 * whether reading went well.
 */
#include "ssh/SSHJsonReader.h"

#include "platform/PlainCoder.h"

#include <QJsonArray>

std::optional<QJsonValue> SSHJsonReader::present(const QString &key)
{
    const QJsonValue value = m_object.value(key);
    // An explicit null is treated like a missing key, and either is a failure only when keys are
    // required.
    if (value.isUndefined() || value.isNull()) {
        if (m_keys == Keys::required)
            fail(key);
        return std::nullopt;
    }
    return value;
}

void SSHJsonReader::fail(const QString &key)
{
    // Only the first failing key is kept; later ones leave it as it is.
    if (m_readable)
        m_failedKey = key;
    m_readable = false;
}

QString SSHJsonReader::text(const QString &key, const QString &fallback)
{
    const auto value = present(key);
    if (!value)
        return fallback;
    if (!value->isString()) {
        fail(key);
        return fallback;
    }
    return value->toString();
}

qint64 SSHJsonReader::integer(const QString &key, qint64 fallback)
{
    const auto value = present(key);
    if (!value)
        return fallback;
    // A whole number within the signed 64-bit range; 22.5 or "22" are not integers.
    constexpr qint64 marker = std::numeric_limits<qint64>::min();
    // toInteger() returns its argument when the value is no whole number, so getting the marker
    // back is ambiguous. The second call settles it: 22.5 gives the marker, then 0, and fails,
    // while the real minimum gives the marker both times and is accepted.
    const qint64 number = value->toInteger(marker);
    if (!value->isDouble() || (number == marker && value->toInteger(0) != marker)) {
        fail(key);
        return fallback;
    }
    return number;
}

bool SSHJsonReader::boolean(const QString &key, bool fallback)
{
    const auto value = present(key);
    if (!value)
        return fallback;
    if (!value->isBool()) {
        fail(key);
        return fallback;
    }
    return value->toBool();
}

QStringList SSHJsonReader::texts(const QString &key)
{
    QStringList list;
    for (const QJsonValue element : array(key)) {
        // One element of another type drops the whole list: ["a", 5] gives an empty list, not "a".
        if (!element.isString()) {
            fail(key);
            return {};
        }
        list.append(element.toString());
    }
    return list;
}

QUuid SSHJsonReader::uuid(const QString &key)
{
    const auto value = present(key);
    // The substitute is a new random id on every call, so reading the same object twice gives
    // different ids.
    if (!value)
        return QUuid::createUuid();
    const std::optional<QUuid> parsed = value->isString() ? PlainCoder::uuidFromText(value->toString()) : std::nullopt;
    if (!parsed) {
        fail(key);
        return QUuid::createUuid();
    }
    return *parsed;
}

std::optional<QDateTime> SSHJsonReader::date(const QString &key)
{
    const auto value = present(key);
    if (!value)
        return std::nullopt;
    // A number that PlainCoder cannot turn into a date fails just as a value of another type does.
    const std::optional<QDateTime> parsed =
        value->isDouble() ? PlainCoder::dateFromReferenceSeconds(value->toDouble()) : std::nullopt;
    if (!parsed)
        fail(key);
    return parsed;
}

std::optional<QString> SSHJsonReader::rawValueText(const QString &key)
{
    const auto value = present(key);
    if (!value)
        return std::nullopt;
    if (!value->isString()) {
        fail(key);
        return std::nullopt;
    }
    return value->toString();
}

QJsonArray SSHJsonReader::array(const QString &key)
{
    const auto value = present(key);
    // A missing key and a wrong type both give an empty array; only the recorded failure tells
    // them apart.
    if (!value)
        return {};
    if (!value->isArray()) {
        fail(key);
        return {};
    }
    return value->toArray();
}
