#pragma once

#include "platform/RawValue.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <limits>
#include <optional>

// Typed reads of one stored JSON record. A key that is absent or holds null is missing. The
// plain reads require their key; the `optional` reads accept a missing one and then leave a
// plain output as it was (its default) or reset an std::optional output. A present value of
// the wrong type, a malformed UUID or date, an integer out of range or an unknown raw value
// fails the read, and with it the record. Every read returns whether it succeeded; the first
// failure is kept: its key in failedKey(), its reason ("\"port\" is not an integer in range")
// in `*error` when given. Reads are meant to be chained with &&.
class JsonRecordReader
{
public:
    // How a date is stored: ISO-8601 text (any fraction), whole-second ISO-8601 text, or a
    // number of seconds since 2001 (the plain coder form).
    enum class DateForm { isoText, wholeSecondIsoText, referenceSeconds };

    explicit JsonRecordReader(const QJsonObject &object, QString *error = nullptr);

    const QString &failedKey() const { return m_failedKey; }

    bool text(const QString &key, QString &out);
    bool boolean(const QString &key, bool &out);
    bool integer(const QString &key, qint64 &out, qint64 minimum = std::numeric_limits<qint64>::min(),
                 qint64 maximum = std::numeric_limits<qint64>::max());
    bool uuid(const QString &key, QUuid &out);
    bool date(const QString &key, QDateTime &out, DateForm form = DateForm::isoText);
    bool texts(const QString &key, QStringList &out);
    bool array(const QString &key, QJsonArray &out);
    template <typename Enumeration>
    bool choice(const QString &key, Enumeration &out)
    {
        std::optional<Enumeration> value;
        if (!optionalChoice(key, value))
            return false;
        if (!value)
            return fail(key, "present");
        out = *value;
        return true;
    }

    bool optionalText(const QString &key, QString &out);
    bool optionalText(const QString &key, std::optional<QString> &out);
    bool optionalBoolean(const QString &key, bool &out);
    bool optionalInteger(const QString &key, qint64 &out);
    bool optionalInteger(const QString &key, std::optional<qint64> &out,
                         qint64 minimum = std::numeric_limits<qint64>::min(),
                         qint64 maximum = std::numeric_limits<qint64>::max());
    bool optionalUuid(const QString &key, QUuid &out);
    bool optionalUuid(const QString &key, std::optional<QUuid> &out);
    bool optionalDate(const QString &key, std::optional<QDateTime> &out, DateForm form = DateForm::isoText);
    bool optionalTexts(const QString &key, QStringList &out);
    // An object whose every value is a string.
    bool optionalTextMap(const QString &key, QMap<QString, QString> &out);
    bool optionalArray(const QString &key, QJsonArray &out);
    template <typename Enumeration>
    bool optionalChoice(const QString &key, Enumeration &out)
    {
        std::optional<Enumeration> value;
        if (!optionalChoice(key, value))
            return false;
        if (value)
            out = *value;
        return true;
    }
    template <typename Enumeration>
    bool optionalChoice(const QString &key, std::optional<Enumeration> &out)
    {
        std::optional<QString> raw;
        if (!optionalText(key, raw))
            return false;
        out = raw ? fromRawValue<Enumeration>(*raw) : std::nullopt;
        return !raw || out || fail(key, "a known raw value");
    }

    // The texts of an array that holds only strings; nothing for any other value.
    static std::optional<QStringList> textList(const QJsonValue &value);

    // Marks the record unreadable for `key` (for checks the reads above do not cover);
    // always false.
    bool fail(const QString &key, const char *expected);

private:
    // The value under `key` converted to `out`; a missing key resets `out` and is a failure only
    // when `required`.
    template <typename T, typename Convert>
    bool read(const QString &key, bool required, std::optional<T> &out, Convert convert, const char *expected);

    QJsonObject m_object;
    QString *m_error;
    bool m_readable = true;
    QString m_failedKey;
};
