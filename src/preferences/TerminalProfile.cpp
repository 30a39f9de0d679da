#include "preferences/TerminalProfile.h"

#include "platform/PlainCoder.h"
#include "preferences/L10n.h"
#include "preferences/ProfileText.h"

#include <QJsonArray>

namespace {

bool holdsNul(const QString &text) { return text.contains(QChar(u'\0')); }

// One typed reader per JSON kind; each returns false on a present value of the wrong type.
struct Reader {
    const QJsonObject &object;
    QString *error;

    bool fail(const QString &key, const char *expected) const
    {
        if (error)
            *error = QStringLiteral("\"%1\" is not %2").arg(key, QLatin1String(expected));
        return false;
    }
    // Absent and null both mean "use the default": the reader leaves `out` untouched.
    QJsonValue present(const QString &key) const
    {
        const QJsonValue value = object.value(key);
        return value.isNull() ? QJsonValue(QJsonValue::Undefined) : value;
    }
    bool text(const QString &key, QString &out) const
    {
        const QJsonValue value = present(key);
        if (value.isUndefined())
            return true;
        if (!value.isString())
            return fail(key, "a string");
        out = value.toString();
        return true;
    }
    bool boolean(const QString &key, bool &out) const
    {
        const QJsonValue value = present(key);
        if (value.isUndefined())
            return true;
        if (!value.isBool())
            return fail(key, "a boolean");
        out = value.toBool();
        return true;
    }
    bool integer(const QString &key, qint64 &out) const
    {
        const QJsonValue value = present(key);
        if (value.isUndefined())
            return true;
        // Two different fallbacks agree only when the value is an integral number in range.
        const qint64 integral = value.toInteger(0);
        if (!value.isDouble() || integral != value.toInteger(1))
            return fail(key, "an integer");
        out = integral;
        return true;
    }
    template <typename Enumeration>
    bool choice(const QString &key, Enumeration &out) const
    {
        if (present(key).isUndefined())
            return true;
        QString raw;
        if (!text(key, raw))
            return false;
        const std::optional<Enumeration> value = fromRawValue<Enumeration>(raw);
        if (!value)
            return fail(key, "a known raw value");
        out = *value;
        return true;
    }
    bool stringMap(const QString &key, QMap<QString, QString> &out) const
    {
        const QJsonValue value = present(key);
        if (value.isUndefined())
            return true;
        if (!value.isObject())
            return fail(key, "an object of strings");
        const QJsonObject map = value.toObject();
        for (auto it = map.begin(); it != map.end(); ++it) {
            if (!it.value().isString())
                return fail(key, "an object of strings");
            out.insert(it.key(), it.value().toString());
        }
        return true;
    }
    bool stringList(const QString &key, QStringList &out) const
    {
        const QJsonValue value = present(key);
        if (value.isUndefined())
            return true;
        if (!value.isArray())
            return fail(key, "an array of strings");
        for (const QJsonValue element : value.toArray()) {
            if (!element.isString())
                return fail(key, "an array of strings");
            out.append(element.toString());
        }
        return true;
    }
};

}  // namespace

QString TerminalProfile::displayName() const
{
    const QString trimmed = name.trimmed();
    return trimmed.isEmpty() ? L10n::string(QStringLiteral("profile.untitled")) : trimmed;
}

TerminalProfile TerminalProfile::normalized() const
{
    TerminalProfile clean = *this;
    clean.name = name.trimmed();
    clean.customShellPath = customShellPath.trimmed();
    clean.customPrompt = customPrompt.trimmed();
    clean.workingDirectory = workingDirectory.trimmed();

    clean.environment.clear();
    for (auto it = environment.begin(); it != environment.end(); ++it) {
        const QString key = ProfileText::trimmedHorizontally(it.key());
        if (key.isEmpty() || key.contains(QLatin1Char('=')) || holdsNul(key) || holdsNul(it.value()))
            continue;
        clean.environment.insert(key, it.value());
    }

    clean.startupCommands.clear();
    for (const QString &command : startupCommands) {
        const QString trimmed = ProfileText::trimmedHorizontally(command);
        if (!trimmed.isEmpty())
            clean.startupCommands.append(trimmed);
    }
    return clean;
}

bool TerminalProfile::usesDefaultLaunchSettings() const
{
    const TerminalProfile clean = normalized();
    return clean.shell == ProfileShellKind::login && clean.promptStyle == PromptStyle::system
           && clean.environment.isEmpty() && clean.startupCommands.isEmpty() && clean.workingDirectory.isEmpty();
}

QJsonObject TerminalProfile::toJson() const
{
    QJsonObject environmentObject;
    for (auto it = environment.begin(); it != environment.end(); ++it)
        environmentObject.insert(it.key(), it.value());
    return QJsonObject{
        {QStringLiteral("id"), PlainCoder::uuidText(id)},
        {QStringLiteral("name"), name},
        {QStringLiteral("shell"), rawValue(shell)},
        {QStringLiteral("customShellPath"), customShellPath},
        {QStringLiteral("promptStyle"), rawValue(promptStyle)},
        {QStringLiteral("customPrompt"), customPrompt},
        {QStringLiteral("environment"), environmentObject},
        {QStringLiteral("startupCommands"), QJsonArray::fromStringList(startupCommands)},
        {QStringLiteral("workingDirectory"), workingDirectory},
        {QStringLiteral("isDefault"), isDefault},
        {QStringLiteral("isFavorite"), isFavorite},
        {QStringLiteral("sortIndex"), sortIndex},
    };
}

std::optional<TerminalProfile> TerminalProfile::fromJson(const QJsonValue &json, QString *error)
{
    if (!json.isObject()) {
        if (error)
            *error = QStringLiteral("a profile is not a JSON object");
        return std::nullopt;
    }
    const QJsonObject object = json.toObject();
    const Reader read{object, error};
    TerminalProfile profile;

    if (!read.present(QStringLiteral("id")).isUndefined()) {
        const std::optional<QUuid> id = PlainCoder::uuidFromText(object.value(QStringLiteral("id")).toString());
        if (!id) {
            read.fail(QStringLiteral("id"), "a UUID string");
            return std::nullopt;
        }
        profile.id = *id;
    }
    const bool ok = read.text(QStringLiteral("name"), profile.name)
                    && read.choice(QStringLiteral("shell"), profile.shell)
                    && read.text(QStringLiteral("customShellPath"), profile.customShellPath)
                    && read.choice(QStringLiteral("promptStyle"), profile.promptStyle)
                    && read.text(QStringLiteral("customPrompt"), profile.customPrompt)
                    && read.stringMap(QStringLiteral("environment"), profile.environment)
                    && read.stringList(QStringLiteral("startupCommands"), profile.startupCommands)
                    && read.text(QStringLiteral("workingDirectory"), profile.workingDirectory)
                    && read.boolean(QStringLiteral("isDefault"), profile.isDefault)
                    && read.boolean(QStringLiteral("isFavorite"), profile.isFavorite)
                    && read.integer(QStringLiteral("sortIndex"), profile.sortIndex);
    if (!ok)
        return std::nullopt;
    return profile;
}
