/*
 * Turns the members of one JSON object into typed values, remembering the first member that does
 * not fit. Each public read hands its key, a converter and a phrase for the error to the shared
 * private read, which sorts out missing keys, runs the converter and reports through fail. Reads
 * into a plain output go through a local optional and keep, so that output changes only when a
 * value was really read. The failure state lasts as long as the reader, so one reader serves one
 * record.
 */
#include "platform/JsonRecordReader.h"

#include "platform/IsoDate.h"
#include "platform/PlainCoder.h"

namespace {

// The converters check the type first because Qt's toString() gives an empty string for a
// non-string, which would look like a stored empty text. Returning nothing is how a converter
// refuses a value.
std::optional<QString> textOf(const QJsonValue &value)
{
    return value.isString() ? std::optional(value.toString()) : std::nullopt;
}

std::optional<bool> booleanOf(const QJsonValue &value)
{
    return value.isBool() ? std::optional(value.toBool()) : std::nullopt;
}

auto integerIn(qint64 minimum, qint64 maximum)
{
    // The limits are captured by value, since the lambda runs after integerIn has returned.
    return [minimum, maximum](const QJsonValue &value) -> std::optional<qint64> {
        // Two different fallbacks agree only when the value is an integral number in range.
        const qint64 integral = value.toInteger(0);
        // A stored 2.5 yields the fallbacks 0 and 1, which differ, so it is refused; 3.0 yields 3
        // both times and passes. Both limits are themselves allowed.
        if (!value.isDouble() || integral != value.toInteger(1) || integral < minimum || integral > maximum)
            return std::nullopt;
        return integral;
    };
}

std::optional<QUuid> uuidOf(const QJsonValue &value)
{
    return value.isString() ? PlainCoder::uuidFromText(value.toString()) : std::nullopt;
}

auto dateIn(JsonRecordReader::DateForm form)
{
    return [form](const QJsonValue &value) -> std::optional<QDateTime> {
        switch (form) {
        case JsonRecordReader::DateForm::isoText:
            return value.isString() ? IsoDate::fromText(value.toString()) : std::nullopt;
        case JsonRecordReader::DateForm::wholeSecondIsoText:
            return value.isString() ? IsoDate::fromSecondsText(value.toString()) : std::nullopt;
        case JsonRecordReader::DateForm::referenceSeconds:
            return value.isDouble() ? PlainCoder::dateFromReferenceSeconds(value.toDouble()) : std::nullopt;
        }
        // Reached only for a form outside the enumerators; the read then fails as for a malformed
        // date.
        return std::nullopt;
    };
}

const char *dateExpectation(JsonRecordReader::DateForm form)
{
    switch (form) {
    case JsonRecordReader::DateForm::isoText: return "an ISO-8601 date";
    case JsonRecordReader::DateForm::wholeSecondIsoText: return "a whole-second ISO-8601 date";
    case JsonRecordReader::DateForm::referenceSeconds: return "a number of seconds since 2001";
    }
    return "a date";
}

std::optional<QMap<QString, QString>> textMapOf(const QJsonValue &value)
{
    // One value that is not a string refuses the whole map, so no partial map gets out. An empty
    // object gives an empty map, which counts as a value read.
    if (!value.isObject())
        return std::nullopt;
    QMap<QString, QString> map;
    const QJsonObject object = value.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it.value().isString())
            return std::nullopt;
        map.insert(it.key(), it.value().toString());
    }
    return map;
}

std::optional<QJsonArray> arrayOf(const QJsonValue &value)
{
    return value.isArray() ? std::optional(value.toArray()) : std::nullopt;
}

// A read into a plain output: a value read replaces it, a missing one leaves it.
template <typename T>
bool keep(bool ok, std::optional<T> &&value, T &out)
{
    // The value is looked at only here, after the caller's read has filled it. It must stay an
    // rvalue reference: arguments are evaluated in no fixed order, and a by-value parameter could
    // be moved from before the read ran.
    if (ok && value)
        out = std::move(*value);
    return ok;
}

}  // namespace

std::optional<QStringList> JsonRecordReader::textList(const QJsonValue &value)
{
    if (!value.isArray())
        return std::nullopt;
    // An empty array gives an empty list, which is not the same as nothing.
    QStringList texts;
    for (const QJsonValue element : value.toArray()) {
        if (!element.isString())
            return std::nullopt;
        texts.append(element.toString());
    }
    return texts;
}

JsonRecordReader::JsonRecordReader(const QJsonObject &object, QString *error)
    : m_object(object)
    , m_error(error)
{
}

template <typename T, typename Convert>
bool JsonRecordReader::read(const QString &key, bool required, std::optional<T> &out, Convert convert,
                            const char *expected)
{
    // An absent key comes back as undefined, not null, so both are tested.
    const QJsonValue value = m_object.value(key);
    if (value.isUndefined() || value.isNull()) {
        out.reset();
        return required ? fail(key, "present") : true;
    }
    // A refused value also empties out, so a caller's own std::optional loses its former content
    // on failure, while plain outputs keep theirs.
    out = convert(value);
    return out ? true : fail(key, expected);
}

bool JsonRecordReader::fail(const QString &key, const char *expected)
{
    // Only the first failure is recorded. Later reads still run and return their own result, so a
    // true from the last read says nothing about earlier ones.
    if (m_readable) {
        m_readable = false;
        m_failedKey = key;
        // Both texts go in with a single arg call, so a key that itself contains %2 is not
        // substituted again.
        if (m_error)
            *m_error = QStringLiteral("\"%1\" is not %2").arg(key, QLatin1String(expected));
    }
    return false;
}

bool JsonRecordReader::text(const QString &key, QString &out)
{
    std::optional<QString> value;
    return keep(read(key, true, value, textOf, "a string"), std::move(value), out);
}

bool JsonRecordReader::boolean(const QString &key, bool &out)
{
    std::optional<bool> value;
    return keep(read(key, true, value, booleanOf, "a boolean"), std::move(value), out);
}

bool JsonRecordReader::integer(const QString &key, qint64 &out, qint64 minimum, qint64 maximum)
{
    std::optional<qint64> value;
    // With limits 1 and 65535, a stored 70000 makes the read fail and leaves out untouched.
    return keep(read(key, true, value, integerIn(minimum, maximum), "an integer in range"), std::move(value), out);
}

bool JsonRecordReader::uuid(const QString &key, QUuid &out)
{
    std::optional<QUuid> value;
    return keep(read(key, true, value, uuidOf, "a UUID"), std::move(value), out);
}

bool JsonRecordReader::date(const QString &key, QDateTime &out, DateForm form)
{
    std::optional<QDateTime> value;
    return keep(read(key, true, value, dateIn(form), dateExpectation(form)), std::move(value), out);
}

bool JsonRecordReader::texts(const QString &key, QStringList &out)
{
    std::optional<QStringList> value;
    return keep(read(key, true, value, textList, "an array of strings"), std::move(value), out);
}

bool JsonRecordReader::array(const QString &key, QJsonArray &out)
{
    std::optional<QJsonArray> value;
    return keep(read(key, true, value, arrayOf, "an array"), std::move(value), out);
}

bool JsonRecordReader::optionalText(const QString &key, QString &out)
{
    std::optional<QString> value;
    return keep(read(key, false, value, textOf, "a string"), std::move(value), out);
}

bool JsonRecordReader::optionalText(const QString &key, std::optional<QString> &out)
{
    return read(key, false, out, textOf, "a string");
}

bool JsonRecordReader::optionalBoolean(const QString &key, bool &out)
{
    std::optional<bool> value;
    return keep(read(key, false, value, booleanOf, "a boolean"), std::move(value), out);
}

bool JsonRecordReader::optionalInteger(const QString &key, qint64 &out)
{
    std::optional<qint64> value;
    // The optional argument selects the other overload, whose default limits admit the full qint64
    // range.
    return keep(optionalInteger(key, value), std::move(value), out);
}

bool JsonRecordReader::optionalInteger(const QString &key, std::optional<qint64> &out, qint64 minimum,
                                       qint64 maximum)
{
    return read(key, false, out, integerIn(minimum, maximum), "an integer in range");
}

bool JsonRecordReader::optionalUuid(const QString &key, QUuid &out)
{
    std::optional<QUuid> value;
    return keep(optionalUuid(key, value), std::move(value), out);
}

bool JsonRecordReader::optionalUuid(const QString &key, std::optional<QUuid> &out)
{
    return read(key, false, out, uuidOf, "a UUID");
}

bool JsonRecordReader::optionalDate(const QString &key, std::optional<QDateTime> &out, DateForm form)
{
    return read(key, false, out, dateIn(form), dateExpectation(form));
}

bool JsonRecordReader::optionalTexts(const QString &key, QStringList &out)
{
    std::optional<QStringList> value;
    // A stored empty array replaces the default list; only an absent or null member leaves it.
    return keep(read(key, false, value, textList, "an array of strings"), std::move(value), out);
}

bool JsonRecordReader::optionalTextMap(const QString &key, QMap<QString, QString> &out)
{
    std::optional<QMap<QString, QString>> value;
    return keep(read(key, false, value, textMapOf, "an object of strings"), std::move(value), out);
}

bool JsonRecordReader::optionalArray(const QString &key, QJsonArray &out)
{
    std::optional<QJsonArray> value;
    // The elements are not checked here; their types are left to the caller.
    return keep(read(key, false, value, arrayOf, "an array"), std::move(value), out);
}
