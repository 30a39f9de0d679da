/*
 * Turns an attention event into the title, body and cooldown key of a desktop notification. The
 * event's kind picks the texts; a finished command takes a path of its own, where the block's
 * state picks them and its duration and command line may be filled in. Titles and command lines
 * pass through the redactor before they are formatted into a body. Nothing is kept between calls.
 */
#include "session/TerminalNotificationPayloadBuilder.h"

#include "platform/L10n.h"
#include "text/RunbookSensitiveRedactor.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

namespace TerminalNotificationPayloadBuilder {

namespace {

// Counted in grapheme clusters, not UTF-16 units. The two limits belong together: 93 clusters plus
// the three dots make 96, so a shortened command is never longer than one shown whole.
constexpr qsizetype maximumCommandCharacters = 96;
constexpr qsizetype shortenedCommandCharacters = 93;

// The offsets at which each grapheme cluster (a character as the user sees it) starts.
QList<qsizetype> graphemeStarts(const QString &text)
{
    QList<qsizetype> starts;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    // The finder also reports the end of the text as a boundary, which the size check keeps out of
    // the list; an empty text gives no starts.
    for (qsizetype position = 0; position >= 0 && position < text.size(); position = finder.toNextBoundary())
        starts.append(position);
    return starts;
}

}  // namespace

TerminalNotificationPayload payload(const TerminalAttentionEventKind &event, const QString &title,
                                    bool includeCommand)
{
    // A title is the tab's folder or what its program named it, either of which may hold a
    // secret ("token=..."), and a notification leaves the app.
    const QString tabTitle = RunbookSensitiveRedactor::redact(title);
    switch (event.kind) {
    case TerminalAttentionEventKind::Kind::commandFinished:
        // Passes the raw title on, since commandPayload masks it itself.
        return commandPayload(event.block, title, includeCommand);
    case TerminalAttentionEventKind::Kind::processExited:
        return {L10n::string(QStringLiteral("notification.process_exited.title")),
                event.exitStatus ? L10n::format(QStringLiteral("notification.process_exited.body_with_exit"), tabTitle,
                                                *event.exitStatus)
                                 : L10n::format(QStringLiteral("notification.process_exited.body"), tabTitle),
                cooldownKey(event)};
    case TerminalAttentionEventKind::Kind::bell:
        break;
    }
    return {L10n::string(QStringLiteral("notification.bell.title")),
            L10n::format(QStringLiteral("notification.bell.body"), tabTitle), cooldownKey(event)};
}

TerminalNotificationPayload commandPayload(const TerminalCommandBlock &block, const QString &title,
                                           bool includeCommand)
{
    const QString tabTitle = RunbookSensitiveRedactor::redact(title);
    const QString duration = durationText(block);
    // Wraps the block in an event so that the key comes from the same rule as for any other event.
    const QString key = cooldownKey(TerminalAttentionEventKind::commandFinished(block));
    QString word;
    switch (block.lifecycleState()) {
    case TerminalCommandLifecycleState::succeeded:
        word = QStringLiteral("command_completed");
        break;
    case TerminalCommandLifecycleState::failed:
        word = QStringLiteral("command_failed");
        break;
    // Any other state gets a neutral text without duration or command line, even when
    // includeCommand is set.
    default:
        return {L10n::string(QStringLiteral("notification.command_finished.title")),
                L10n::format(QStringLiteral("notification.command_finished.body"), tabTitle), key};
    }
    const QString prefix = QStringLiteral("notification.") + word;
    const QString body = includeCommand
                             ? L10n::format(prefix + QStringLiteral(".body_with_command"), tabTitle, duration,
                                            commandText(block.command))
                             : L10n::format(prefix + QStringLiteral(".body"), tabTitle, duration);
    return {L10n::string(prefix + QStringLiteral(".title")), body, key};
}

QString cooldownKey(const TerminalAttentionEventKind &event)
{
    switch (event.kind) {
    case TerminalAttentionEventKind::Kind::commandFinished:
        // The state is part of the key, so a failed command and a successful one have different
        // keys.
        return QStringLiteral("command-") + rawValue(event.block.lifecycleState());
    case TerminalAttentionEventKind::Kind::processExited:
        return QStringLiteral("process-exited");
    case TerminalAttentionEventKind::Kind::bell:
        break;
    }
    return QStringLiteral("bell");
}

QString commandText(const QString &commandLine)
{
    static const QRegularExpression whitespace(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    // Masking comes before the cut: a secret cut in half might no longer be recognised.
    QString text = RunbookSensitiveRedactor::redact(commandLine);
    text.replace(whitespace, QStringLiteral(" "));
    text = text.trimmed();
    const QList<qsizetype> starts = graphemeStarts(text);
    if (starts.size() <= maximumCommandCharacters)
        return text;
    // The start at index 93 is where the 94th cluster begins, so the text left of it holds 93
    // whole clusters and no emoji or accented letter is split. With 97 clusters, 93 stay and the
    // dots follow; with 96 the text was returned whole above.
    return text.left(starts.at(shortenedCommandCharacters)) + QStringLiteral("...");
}

QString durationText(const TerminalCommandBlock &block)
{
    const std::optional<qint64> milliseconds = block.durationMilliseconds();
    if (!milliseconds)
        return L10n::string(QStringLiteral("notification.duration.unknown"));
    const double seconds = static_cast<double>(*milliseconds) / 1000.0;
    // 3240 ms gives "3.2s" and 42600 ms gives "43s".
    return QString::asprintf(seconds < 10.0 ? "%.1fs" : "%.0fs", seconds);
}

}  // namespace TerminalNotificationPayloadBuilder
