#include "intelligence/LearnedCommandRecord.h"

#include "platform/IsoDate.h"
#include "preferences/L10n.h"
#include "session/JsonReader.h"

#include <QCryptographicHash>

#include <cmath>

namespace {

const QString capturedAtKey = QStringLiteral("capturedAt");

bool secondsDate(const QJsonObject &object, const QString &key, bool required, std::optional<QDateTime> &out,
                 QString *error)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull()) {
        out.reset();
        if (required && error)
            *error = QStringLiteral("\"%1\" is not present").arg(key);
        return !required;
    }
    out = IsoDate::fromSecondsText(value.toString());
    if (!out && error)
        *error = QStringLiteral("\"%1\" is not a whole-second ISO-8601 date").arg(key);
    return out.has_value();
}

}  // namespace

QString normalizedLearnedCommandText(const QString &command)
{
    QString text = command;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text.trimmed();
}

QString LearnedCommandRecord::makeID(const QString &normalizedCommand, const TerminalExecutionContext &context)
{
    const QString identity = normalizedCommand + QChar(0x1E) + context.scopeKey();
    return QString::fromLatin1(QCryptographicHash::hash(identity.toUtf8(), QCryptographicHash::Sha256).toHex());
}

bool LearnedCommandRecord::isRecommendable() const { return !isDismissed && observationCount >= 3 && successCount >= 2; }

double LearnedCommandRecord::successRate() const
{
    return observationCount > 0 ? double(successCount) / double(observationCount) : 0.0;
}

QString LearnedCommandRecord::subtitle() const
{
    const QString separator = QStringLiteral(" \u00B7 ");
    return L10n::format(QStringLiteral("learned_command.learned_count"), observationCount) + separator
           + LearnedCommandCategories::label(category) + separator + context.summaryText();
}

double LearnedCommandRecord::rankingScore(const QDateTime &now) const
{
    constexpr double secondsPerDay = 86400.0;
    constexpr double lnSixteen = 2.772588722239781;
    const double days = double(lastSeenAt.msecsTo(now)) / 1000.0 / secondsPerDay;
    const double recency = days >= 0 ? 0.25 * std::exp(-days / 30.0) : 0.25;
    const double n = double(observationCount);
    const double frequency = 0.35 * std::min(1.0, std::log(1.0 + n) / lnSixteen);
    const double success = observationCount > 0 ? 0.2 * double(successCount) / n : 0.0;
    const double contextTerm = context.confidence == TerminalExecutionContextConfidence::observed ? 0.2 : 0.13;
    return ((recency + frequency) + success) + contextTerm;
}

QJsonObject LearnedCommandRecord::toJson() const
{
    // The context writes its own date form; this file keeps every date in whole seconds.
    QJsonObject contextObject = context.toJson();
    contextObject.insert(capturedAtKey, IsoDate::secondsText(context.capturedAt));
    QJsonObject object{
        {QStringLiteral("id"), id},
        {QStringLiteral("command"), command},
        {QStringLiteral("context"), contextObject},
        {QStringLiteral("category"), rawValue(category)},
        {QStringLiteral("observationCount"), observationCount},
        {QStringLiteral("successCount"), successCount},
        {QStringLiteral("failureCount"), failureCount},
        {QStringLiteral("firstSeenAt"), IsoDate::secondsText(firstSeenAt)},
        {QStringLiteral("lastSeenAt"), IsoDate::secondsText(lastSeenAt)},
        {QStringLiteral("isPinned"), isPinned},
        {QStringLiteral("isDismissed"), isDismissed},
    };
    if (lastFailureAt)
        object.insert(QStringLiteral("lastFailureAt"), IsoDate::secondsText(*lastFailureAt));
    if (lastExecutedAt)
        object.insert(QStringLiteral("lastExecutedAt"), IsoDate::secondsText(*lastExecutedAt));
    return object;
}

std::optional<LearnedCommandRecord> LearnedCommandRecord::fromJson(const QJsonValue &json, QString *error)
{
    if (!json.isObject()) {
        if (error)
            *error = QStringLiteral("a learned command is not an object");
        return std::nullopt;
    }
    const QJsonObject object = json.toObject();
    const JsonReader read(object, error);
    LearnedCommandRecord record;
    const QJsonValue contextValue = object.value(QStringLiteral("context"));
    std::optional<QDateTime> capturedAt, firstSeen, lastSeen;
    bool ok = read.text(QStringLiteral("id"), record.id) && read.text(QStringLiteral("command"), record.command);
    if (ok && !contextValue.isObject())
        ok = read.fail(QStringLiteral("context"), "an object");
    ok = ok && secondsDate(contextValue.toObject(), capturedAtKey, true, capturedAt, error);
    std::optional<TerminalExecutionContext> context;
    if (ok) {
        context = TerminalExecutionContext::fromJson(contextValue, error);
        ok = context.has_value();
    }
    ok = ok && read.choice(QStringLiteral("category"), record.category)
         && read.integer(QStringLiteral("observationCount"), record.observationCount)
         && read.integer(QStringLiteral("successCount"), record.successCount)
         && read.integer(QStringLiteral("failureCount"), record.failureCount)
         && secondsDate(object, QStringLiteral("firstSeenAt"), true, firstSeen, error)
         && secondsDate(object, QStringLiteral("lastSeenAt"), true, lastSeen, error)
         && secondsDate(object, QStringLiteral("lastFailureAt"), false, record.lastFailureAt, error)
         && secondsDate(object, QStringLiteral("lastExecutedAt"), false, record.lastExecutedAt, error)
         && read.boolean(QStringLiteral("isPinned"), record.isPinned)
         && read.boolean(QStringLiteral("isDismissed"), record.isDismissed);
    if (!ok)
        return std::nullopt;
    record.context = *context;
    record.firstSeenAt = *firstSeen;
    record.lastSeenAt = *lastSeen;
    return record;
}
