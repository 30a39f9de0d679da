/*
 * Gives a learned command its identity, its ranking score and its file form. makeID hashes the
 * text exactly as it is given, so it expects the result of normalizedLearnedCommandText; the same
 * text under another scope key becomes another record. The counts and dates in the record feed
 * isRecommendable, successRate and rankingScore, none of which changes it. toJson and fromJson
 * mirror each other key by key, so a change to one needs the same change in the other. Both carry
 * the full `command`; masking happens in shownCommand alone.
 */
#include "intelligence/LearnedCommandRecord.h"

#include "platform/IsoDate.h"
#include "platform/JsonRecordReader.h"
#include "platform/L10n.h"
#include "text/RunbookSensitiveRedactor.h"

#include <QCryptographicHash>

#include <cmath>

namespace {

const QString capturedAtKey = QStringLiteral("capturedAt");
constexpr auto wholeSeconds = JsonRecordReader::DateForm::wholeSecondIsoText;

}  // namespace

QString normalizedLearnedCommandText(const QString &command)
{
    QString text = command;
    // A lone CR inside the text stays, so two texts that differ by one get different identifiers.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text.trimmed();
}

QString LearnedCommandRecord::makeID(const QString &normalizedCommand, const TerminalExecutionContext &context)
{
    // The separator marks where the command ends: without it, command "ab" with key "c" and
    // command "a" with key "bc" would hash alike. Changing this layout would change the identifier
    // of every record already stored.
    const QString identity = normalizedCommand + QChar(0x1E) + context.scopeKey();
    return QString::fromLatin1(QCryptographicHash::hash(identity.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// Three runs with one success are not enough, while two successes and one failure are. A pin makes
// no difference here.
bool LearnedCommandRecord::isRecommendable() const { return !isDismissed && observationCount >= 3 && successCount >= 2; }

double LearnedCommandRecord::successRate() const
{
    // A record without observations gives 0.0 instead of dividing by zero.
    return observationCount > 0 ? double(successCount) / double(observationCount) : 0.0;
}

QString LearnedCommandRecord::subtitle() const
{
    const QString separator = QStringLiteral(" \u00B7 ");
    return L10n::format(QStringLiteral("learned_command.learned_count"), observationCount) + separator
           + LearnedCommandCategories::label(category) + separator + context.summaryText();
}

QString LearnedCommandRecord::shownCommand() const { return RunbookSensitiveRedactor::redact(command); }

// Example: an observed context, last seen 30 days ago, 12 successes in 15 runs: recency 0.25 / e =
// 0.092, frequency 0.35, success 0.2 * 0.8 = 0.16 and context 0.2 add up to about 0.80.
double LearnedCommandRecord::rankingScore(const QDateTime &now) const
{
    constexpr double secondsPerDay = 86400.0;
    // The natural logarithm of 16 makes the frequency term reach its cap at 15 observations, as
    // log(1 + 15) / ln 16 is 1; further runs add nothing.
    constexpr double lnSixteen = 2.772588722239781;
    const double days = double(lastSeenAt.msecsTo(now)) / 1000.0 / secondsPerDay;
    // A `lastSeenAt` later than `now` (a clock set back) gets the full 0.25; the exponential would
    // otherwise grow past it.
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
    // An absent date leaves its key out rather than writing null.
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
    // Each later step runs only while `ok` holds, so reading stops at the first failure and
    // `error` is not overwritten by a later one.
    JsonRecordReader read(object, error);
    LearnedCommandRecord record;
    const QJsonValue contextValue = object.value(QStringLiteral("context"));
    // Read just to check that the date has the whole-second form; the value kept is the one
    // TerminalExecutionContext::fromJson reads for itself.
    QDateTime capturedAt;
    bool ok = read.text(QStringLiteral("id"), record.id) && read.text(QStringLiteral("command"), record.command);
    if (ok && !contextValue.isObject())
        ok = read.fail(QStringLiteral("context"), "an object");
    // The context in this file carries its date in whole seconds as well.
    ok = ok && JsonRecordReader(contextValue.toObject(), error).date(capturedAtKey, capturedAt, wholeSeconds);
    std::optional<TerminalExecutionContext> context;
    if (ok) {
        context = TerminalExecutionContext::fromJson(contextValue, error);
        ok = context.has_value();
    }
    ok = ok && read.choice(QStringLiteral("category"), record.category)
         && read.integer(QStringLiteral("observationCount"), record.observationCount)
         && read.integer(QStringLiteral("successCount"), record.successCount)
         && read.integer(QStringLiteral("failureCount"), record.failureCount)
         && read.date(QStringLiteral("firstSeenAt"), record.firstSeenAt, wholeSeconds)
         && read.date(QStringLiteral("lastSeenAt"), record.lastSeenAt, wholeSeconds)
         && read.optionalDate(QStringLiteral("lastFailureAt"), record.lastFailureAt, wholeSeconds)
         && read.optionalDate(QStringLiteral("lastExecutedAt"), record.lastExecutedAt, wholeSeconds)
         && read.boolean(QStringLiteral("isPinned"), record.isPinned)
         && read.boolean(QStringLiteral("isDismissed"), record.isDismissed);
    if (!ok)
        return std::nullopt;
    // The dereference relies on the return above: `ok` stays true only when the context was read.
    record.context = *context;
    return record;
}
