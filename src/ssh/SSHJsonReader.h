#pragma once

#include "platform/RawValue.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>
#include <QUuid>

#include <optional>

// Typed reads of one stored JSON object, as the stored SSH records need them: a value of the
// wrong type, a malformed UUID or an unknown raw value marks the object unreadable. In the
// optional mode an absent key or null takes the given default; in the required mode it
// marks the object unreadable too.
class SSHJsonReader
{
public:
    enum class Keys { optional, required };

    SSHJsonReader(const QJsonObject &object, Keys keys) : m_object(object), m_keys(keys) {}

    bool isReadable() const { return m_readable; }
    // The first key that made the object unreadable, for the caller's message.
    QString failedKey() const { return m_failedKey; }

    QString text(const QString &key, const QString &fallback = {});
    qint64 integer(const QString &key, qint64 fallback = 0);
    bool boolean(const QString &key, bool fallback);
    QStringList texts(const QString &key);
    QUuid uuid(const QString &key);
    std::optional<QDateTime> date(const QString &key);
    // The raw text of an enumeration; nothing when absent (optional mode) or unreadable.
    std::optional<QString> rawValueText(const QString &key);
    // The case of an enumeration, matched exactly by its raw value.
    template <typename Enumeration>
    std::optional<Enumeration> enumeration(const QString &key)
    {
        const std::optional<QString> raw = rawValueText(key);
        if (!raw)
            return std::nullopt;
        const std::optional<Enumeration> value = fromRawValue<Enumeration>(*raw);
        if (!value)
            fail(key);
        return value;
    }
    // The array under `key` (empty when absent in the optional mode).
    QJsonArray array(const QString &key);

    void fail(const QString &key);

private:
    // The present, non-null value of `key`, or nothing (after recording a missing required key).
    std::optional<QJsonValue> present(const QString &key);

    QJsonObject m_object;
    Keys m_keys;
    bool m_readable = true;
    QString m_failedKey;
};
