#pragma once

#include "platform/IsoDate.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>
#include <type_traits>

// Builds the JSON object of a published record: an absent optional leaves its key out (never
// null), dates are whole-second UTC text, identifiers upper-case UUID text and enumerations
// their raw values (`rawValue(E)`), lists keep their order.
class JsonObjectWriter
{
public:
    QJsonObject object;

    static QString identifier(const QUuid &id) { return id.toString(QUuid::WithoutBraces).toUpper(); }

    void add(const char *key, const QString &value) { object.insert(QLatin1String(key), value); }
    void add(const char *key, qint64 value) { object.insert(QLatin1String(key), value); }
    void add(const char *key, bool value) { object.insert(QLatin1String(key), value); }
    void add(const char *key, const QDateTime &value) { add(key, IsoDate::secondsText(value)); }
    void add(const char *key, const QUuid &value) { add(key, identifier(value)); }
    void add(const char *key, const QStringList &values) { object.insert(QLatin1String(key), QJsonArray::fromStringList(values)); }
    void add(const char *key, const QJsonObject &value) { object.insert(QLatin1String(key), value); }
    void add(const char *key, const QJsonArray &value) { object.insert(QLatin1String(key), value); }
    void add(const char *key, const QList<QUuid> &values)
    {
        QJsonArray array;
        for (const QUuid &id : values)
            array.append(identifier(id));
        object.insert(QLatin1String(key), array);
    }
    template <typename E>
        requires std::is_enum_v<E>
    void add(const char *key, E value)
    {
        add(key, rawValue(value));
    }
    template <typename E>
        requires std::is_enum_v<E>
    void add(const char *key, const QList<E> &values)
    {
        QJsonArray array;
        for (const E value : values)
            array.append(rawValue(value));
        object.insert(QLatin1String(key), array);
    }
    template <typename T>
    void add(const char *key, const std::optional<T> &value)
    {
        if (value)
            add(key, *value);
    }
    // Any integer type widens to a JSON integer.
    template <typename I>
        requires(std::is_integral_v<I> && !std::is_same_v<I, bool> && !std::is_same_v<I, qint64>)
    void add(const char *key, I value)
    {
        add(key, qint64(value));
    }
};
