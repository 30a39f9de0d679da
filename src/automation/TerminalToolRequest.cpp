/*
 * Turns the bytes of a request file into a TerminalToolRequest, or into nothing and one localized
 * reason. The bytes must parse as JSON with an object at the top; then a Reader fetches each
 * member and checks its JSON type. A bad member does not stop the reading: the Reader keeps a flag
 * and the text of the first failure, and the flag is looked at once, after the last member. Only
 * the form of the values is checked here, not whether an action exists or a port is in range.
 */
#include "automation/TerminalToolRequest.h"

#include "platform/L10n.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace {

// Whole numbers a double holds exactly.
constexpr double maxExactInteger = 9007199254740992.0;

// Keeps a reference to the object, so the object must outlive it. The error pointer may be null;
// the flag then still records the failure.
class Reader
{
public:
    Reader(const QJsonObject &object, QString *error) : m_object(object), m_error(error) {}

    bool ok() const { return m_ok; }

    QString required(const char *key)
    {
        const QJsonValue value = m_object.value(QLatin1String(key));
        // A missing member reads as undefined and so fails here just like null or a number, while
        // an empty string passes. After a failure the returned string is empty and means nothing
        // until ok() has been asked.
        if (!value.isString())
            fail(key);
        return value.toString();
    }

    std::optional<QString> text(const char *key)
    {
        const QJsonValue value = m_object.value(QLatin1String(key));
        if (isAbsent(value))
            return std::nullopt;
        if (!value.isString())
            return fail(key), std::nullopt;
        return value.toString();
    }

    std::optional<qint64> integer(const char *key)
    {
        const QJsonValue value = m_object.value(QLatin1String(key));
        if (isAbsent(value))
            return std::nullopt;
        const std::optional<qint64> number = wholeNumber(value);
        if (!number)
            fail(key);
        return number;
    }

    std::optional<double> positiveNumber(const char *key)
    {
        const QJsonValue value = m_object.value(QLatin1String(key));
        if (isAbsent(value))
            return std::nullopt;
        // Zero is refused along with negative numbers; a fraction such as 0.5 is accepted.
        if (!value.isDouble() || !std::isfinite(value.toDouble()) || value.toDouble() <= 0)
            return fail(key), std::nullopt;
        return value.toDouble();
    }

    std::optional<QByteArray> bytes(const char *key)
    {
        const QJsonValue value = m_object.value(QLatin1String(key));
        if (isAbsent(value))
            return std::nullopt;
        if (!value.isArray())
            return fail(key), std::nullopt;
        const QJsonArray array = value.toArray();
        QByteArray bytes;
        bytes.reserve(array.size());
        for (const QJsonValue element : array) {
            const std::optional<qint64> byte = wholeNumber(element);
            // Checked before the narrowing to char, which would otherwise turn 256 into 0. One bad
            // element refuses the whole array, while an empty array gives a present but empty
            // value.
            if (!byte || *byte < 0 || *byte > 255)
                return fail(key), std::nullopt;
            bytes.append(char(*byte));
        }
        return bytes;
    }

private:
    static bool isAbsent(const QJsonValue &value) { return value.isUndefined() || value.isNull(); }

    static std::optional<qint64> wholeNumber(const QJsonValue &value)
    {
        if (!value.isDouble())
            return std::nullopt;
        const double number = value.toDouble();
        // 22.0 passes as 22 and 22.5 is refused. The bound also keeps the conversion below
        // defined, since a double beyond the range of qint64 must not be cast to it.
        if (!std::isfinite(number) || std::floor(number) != number || std::fabs(number) > maxExactInteger)
            return std::nullopt;
        return qint64(number);
    }

    void fail(const char *key)
    {
        // Only the first failure is described, so the order of the reads in decode decides which
        // member is named: with both "id" and "timeout" wrong, it is "id".
        if (m_ok && m_error)
            *m_error = L10n::format(QStringLiteral("tools.error.request_member"), QString::fromLatin1(key));
        m_ok = false;
    }

    const QJsonObject &m_object;
    QString *m_error;
    bool m_ok = true;
};

}  // namespace

std::optional<TerminalToolRequest> TerminalToolRequest::decode(const QByteArray &data, QString *error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(data, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        if (error)
            *error = L10n::format(QStringLiteral("tools.error.request_not_json"), parseError.errorString(),
                                  qint64(parseError.offset));
        return std::nullopt;
    }
    if (!document.isObject()) {
        if (error)
            *error = L10n::string(QStringLiteral("tools.error.request_not_object"));
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    Reader reader(object, error);
    TerminalToolRequest request;
    request.id = reader.required("id");
    request.action = reader.required("action");
    request.tab = reader.text("tab");
    request.text = reader.text("text");
    request.key = reader.text("key");
    request.bytes = reader.bytes("bytes");
    request.directory = reader.text("directory");
    request.profile = reader.text("profile");
    request.shortcut = reader.text("shortcut");
    request.tunnelName = reader.text("tunnelName");
    request.targetHost = reader.text("targetHost");
    request.targetPort = reader.integer("targetPort");
    request.localPort = reader.integer("localPort");
    request.clientID = reader.text("clientID");
    request.authToken = reader.text("authToken");
    request.timeout = reader.positiveNumber("timeout");
    // The Reader has already filled the error; the partly filled request is dropped.
    if (!reader.ok())
        return std::nullopt;
    return request;
}
