/*
 * Builds, compares and serializes the record of where a command runs. A context is assembled from
 * a launch configuration, with values from the shell's report taking precedence over those known
 * beforehand, or is read back from JSON. The text fields are kept as given in the record and
 * cleaned by the normalized accessors, on which the display text, the scope key and the match
 * against a report rely. Launch targets are matched by kind, id and fingerprint, so the
 * fingerprint format must stay the same wherever it is made.
 */
#include "records/TerminalExecutionContext.h"

#include "platform/IsoDate.h"
#include "platform/JsonRecordReader.h"
#include "platform/L10n.h"
#include "platform/PlainCoder.h"
#include "records/TerminalLocalMachine.h"
#include "records/TerminalPathText.h"

#include <QHash>

namespace {

// Turns blank text into absent, so callers test one condition: "  ann " gives "ann", while "   "
// and an absent value both give nothing.
std::optional<QString> usable(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    QString trimmed = text->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

// Chooses by presence alone, so callers pass both values through `usable` first; otherwise a blank
// first value would hide a good second one.
std::optional<QString> firstPresent(const std::optional<QString> &first, const std::optional<QString> &second)
{
    return first ? first : second;
}

// Localized and therefore for display only; keys and JSON use `rawValue`, which does not change
// with the language.
QString kindLabel(TerminalExecutionTargetKind kind)
{
    return kind == TerminalExecutionTargetKind::ssh ? L10n::string(QStringLiteral("execution_context.ssh"))
                                                    : L10n::string(QStringLiteral("execution_context.local"));
}

}  // namespace

std::optional<QString> TerminalExecutionContext::normalizedWorkingDirectory() const { return usable(workingDirectory); }

std::optional<QString> TerminalExecutionContext::normalizedUser() const { return usable(user); }

std::optional<QString> TerminalExecutionContext::normalizedShellName() const
{
    const std::optional<QString> trimmed = usable(shell);
    if (!trimmed)
        return std::nullopt;
    // The full path is dropped, so "/bin/zsh" and "/usr/local/bin/zsh" count as the same shell in
    // the scope key.
    return TerminalPathText::lastPathComponent(*trimmed).toLower();
}

QString TerminalExecutionContext::displayTargetName() const
{
    if (const auto name = usable(targetName))
        return *name;
    if (const auto hostName = usable(host))
        return *hostName;
    return kindLabel(targetKind);
}

QString TerminalExecutionContext::summaryText() const
{
    // Kind and target are always present, while directory and user are added only when not blank,
    // so the line has two to four parts.
    QStringList parts{kindLabel(targetKind), displayTargetName()};
    if (const auto directory = normalizedWorkingDirectory())
        parts << *directory;
    if (const auto userName = normalizedUser())
        parts << L10n::format(QStringLiteral("execution_context.user"), *userName);
    return parts.join(QStringLiteral(" \u00B7 "));
}

// An absent field stays as an empty part, so each value keeps its position and a missing directory
// cannot be confused with a missing user. A plain local shell in /srv for ann with /bin/ZSH gives
// the parts local, local:system, /srv, ann, zsh.
QString TerminalExecutionContext::scopeKey() const
{
    const QStringList parts{
        rawValue(targetKind),
        targetID ? PlainCoder::uuidText(*targetID) : targetFingerprint,
        normalizedWorkingDirectory().value_or(QString()),
        normalizedUser().value_or(QString()),
        normalizedShellName().value_or(QString()),
    };
    return parts.join(QChar(0x1F));
}

QString TerminalExecutionContext::sshTargetFingerprint(const SSHConnectionProfile &profile)
{
    // Normalizing first lets two profiles that differ only in what the cleaning removes share one
    // fingerprint.
    const SSHConnectionProfile clean = profile.normalized();
    return QStringList{PlainCoder::uuidText(clean.id), clean.user, clean.host, QString::number(clean.port)}.join(
        QLatin1Char('|'));
}

TerminalExecutionContext TerminalExecutionContext::fromLaunch(const TerminalLaunchConfiguration &launch,
                                                              const std::optional<QString> &currentDirectory,
                                                              const std::optional<QString> &shellName,
                                                              const std::optional<TerminalShellReportedContext> &report,
                                                              const QDateTime &capturedAt)
{
    // A report's field counts only when the caller passed a report.
    const auto reported = [&](auto field) { return report ? usable((*report).*field) : std::nullopt; };
    TerminalExecutionContext context;
    // A non-null pointer is also the test for an ssh launch.
    if (const SSHConnectionProfile *stored = launch.sshProfile()) {
        const SSHConnectionProfile profile = stored->normalized();
        context.targetKind = TerminalExecutionTargetKind::ssh;
        context.targetID = profile.id;
        context.targetName = profile.displayName();
        context.targetFingerprint = sshTargetFingerprint(profile);
        // The shell's own answer comes before the profile, which holds only what was configured
        // for the login.
        context.user = firstPresent(reported(&TerminalShellReportedContext::user), usable(profile.user));
        // The profile supplies no user number, so without a report the uid stays absent; this
        // machine's uid would be wrong for a remote host.
        context.uid = report ? report->uid : std::nullopt;
        context.host = firstPresent(reported(&TerminalShellReportedContext::host), usable(profile.host));
        // The port is taken from the profile even when there is a report.
        context.port = profile.port;
    } else {
        const std::optional<TerminalProfile> profile = launch.profile();
        context.targetKind = TerminalExecutionTargetKind::local;
        if (profile) {
            context.targetID = profile->id;
            context.targetName = profile->displayName();
            // The "local:" prefix and the profile id keep this apart from the fixed fingerprint of
            // a shell without a profile.
            context.targetFingerprint = QStringLiteral("local:") + PlainCoder::uuidText(profile->id);
        } else {
            // The name is localized when the context is captured, so identity rests on the
            // constant fingerprint instead.
            context.targetName = L10n::string(QStringLiteral("profile.default.name"));
            context.targetFingerprint = localSystemFingerprint;
        }
        // This process's machine supplies what the report lacks, so user, uid and host are filled
        // field by field, and one context may mix both sources.
        context.user = reported(&TerminalShellReportedContext::user).value_or(TerminalLocalMachine::loginName());
        context.uid = report && report->uid ? *report->uid : TerminalLocalMachine::userID();
        context.host = reported(&TerminalShellReportedContext::host).value_or(TerminalLocalMachine::hostName());
    }
    context.workingDirectory =
        firstPresent(reported(&TerminalShellReportedContext::workingDirectory), usable(currentDirectory));
    context.shell = firstPresent(reported(&TerminalShellReportedContext::shell), usable(shellName));
    // A report that is present but empty still leaves the context inferred.
    context.confidence = report && !report->isEmpty() ? TerminalExecutionContextConfidence::observed
                                                      : TerminalExecutionContextConfidence::inferred;
    context.capturedAt = capturedAt;
    return context;
}

// For ssh the fingerprint decides: a renamed profile still matches, but one whose user, host or
// port changed does not, even with the same id.
bool TerminalExecutionContext::matchesLaunchTarget(const TerminalLaunchConfiguration &launch) const
{
    if (const SSHConnectionProfile *profile = launch.sshProfile()) {
        if (targetKind != TerminalExecutionTargetKind::ssh)
            return false;
        if (targetID && *targetID != profile->id)
            return false;
        return sshTargetFingerprint(*profile) == targetFingerprint;
    }
    if (targetKind != TerminalExecutionTargetKind::local)
        return false;
    // A local context without an id matches any local launch, including one with a profile.
    if (!targetID)
        return true;
    // Once an id was recorded, a launch without a profile no longer matches.
    const std::optional<TerminalProfile> profile = launch.profile();
    return profile && profile->id == *targetID;
}

bool TerminalExecutionContext::matchesReportedContext(const TerminalShellReportedContext &report) const
{
    if (const auto expectedUser = normalizedUser()) {
        // A report without a user fails here, because an absent value differs from the expected
        // one; a context without a user skips the check.
        if (usable(report.user) != expectedUser)
            return false;
    }
    const auto directory = normalizedWorkingDirectory();
    if (!directory)
        return true;
    const auto reported = usable(report.workingDirectory);
    if (!reported)
        return false;
    // Both sides are standardized, so different spellings of one path can agree.
    return TerminalPathText::standardizedPath(*reported) == TerminalPathText::standardizedPath(*directory);
}

// Absent optionals leave their key out rather than writing null, and text is stored untrimmed.
QJsonObject TerminalExecutionContext::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("targetKind"), rawValue(targetKind));
    if (targetID)
        object.insert(QStringLiteral("targetID"), PlainCoder::uuidText(*targetID));
    object.insert(QStringLiteral("targetName"), targetName);
    object.insert(QStringLiteral("targetFingerprint"), targetFingerprint);
    if (workingDirectory)
        object.insert(QStringLiteral("workingDirectory"), *workingDirectory);
    if (user)
        object.insert(QStringLiteral("user"), *user);
    if (uid)
        object.insert(QStringLiteral("uid"), *uid);
    if (host)
        object.insert(QStringLiteral("host"), *host);
    if (port)
        object.insert(QStringLiteral("port"), *port);
    if (shell)
        object.insert(QStringLiteral("shell"), *shell);
    object.insert(QStringLiteral("confidence"), rawValue(confidence));
    object.insert(QStringLiteral("capturedAt"), IsoDate::text(capturedAt));
    return object;
}

std::optional<TerminalExecutionContext> TerminalExecutionContext::fromJson(const QJsonValue &json, QString *error)
{
    if (!json.isObject()) {
        if (error)
            *error = QStringLiteral("an execution context is not an object");
        return std::nullopt;
    }
    const QJsonObject object = json.toObject();
    JsonRecordReader read(object, error);
    TerminalExecutionContext context;
    // The chain stops at the first failing read, so later fields are not read and the half-filled
    // context is dropped.
    const bool ok = read.choice(QStringLiteral("targetKind"), context.targetKind)
                    && read.optionalUuid(QStringLiteral("targetID"), context.targetID)
                    && read.text(QStringLiteral("targetName"), context.targetName)
                    && read.text(QStringLiteral("targetFingerprint"), context.targetFingerprint)
                    && read.optionalText(QStringLiteral("workingDirectory"), context.workingDirectory)
                    && read.optionalText(QStringLiteral("user"), context.user)
                    && read.optionalInteger(QStringLiteral("uid"), context.uid)
                    && read.optionalText(QStringLiteral("host"), context.host)
                    && read.optionalInteger(QStringLiteral("port"), context.port)
                    && read.optionalText(QStringLiteral("shell"), context.shell)
                    && read.choice(QStringLiteral("confidence"), context.confidence)
                    && read.date(QStringLiteral("capturedAt"), context.capturedAt);
    if (!ok)
        return std::nullopt;
    return context;
}

// Covers the same fields as the defaulted equality. Absent and zero or empty values hash alike,
// which costs only a collision, since equality still tells them apart. The time enters as an
// instant, matching how QDateTime compares.
size_t qHash(const TerminalExecutionContext &context, size_t seed)
{
    return qHashMulti(seed, int(context.targetKind), context.targetID.value_or(QUuid()), context.targetName,
                      context.targetFingerprint, context.workingDirectory.value_or(QString()),
                      context.user.value_or(QString()), context.uid.value_or(0), context.host.value_or(QString()),
                      context.port.value_or(0), context.shell.value_or(QString()), int(context.confidence),
                      context.capturedAt.toMSecsSinceEpoch());
}
