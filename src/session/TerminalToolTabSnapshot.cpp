/*
 * Copies a tab's state into a plain value and later turns that copy into the published JSON
 * record. `make` does all the reading of session and terminal, and `toJson` works from the copied
 * fields alone. Secrets are handled in two steps: `make` applies the texts only the session knows,
 * then `toJson` runs the general redaction over the free texts.
 */
#include "session/TerminalToolTabSnapshot.h"

#include "intelligence/PerceivedCharacters.h"
#include "intelligence/TerminalToolCommandDiagnosticsSnapshot.h"
#include "platform/JsonObjectWriter.h"
#include "session/TerminalSession.h"
#include "session/TerminalToolCommandBlockSnapshot.h"
#include "text/RunbookSensitiveRedactor.h"
#include "text/SensitiveTextTail.h"

TerminalToolTabSnapshot TerminalToolTabSnapshot::make(const TerminalSession *session, qint64 index, bool selected,
                                                      const Terminal &terminal, qsizetype historyLimit)
{
    TerminalToolTabSnapshot snapshot;
    snapshot.index = index;
    snapshot.isSelected = selected;
    snapshot.columns = terminal.columns;
    snapshot.rows = terminal.rows;
    snapshot.screen = terminal.screen;
    // The limit counts characters as the eye does; the cut then moves to a line start, or past
    // a secret it would part. A password a shortcut typed where the program showed it is masked
    // first.
    const QStringList typedSecrets = session ? session->typedProtectedTexts() : QStringList();
    // The screen only takes these texts along here; its masking waits for `maskedText` in
    // `toJson`.
    snapshot.screen.setKnownSecrets(typedSecrets);
    const QString history = RunbookSensitiveRedactor::redactKnown(terminal.history, typedSecrets);
    // Known secrets go before the cut, since a secret cut in half would no longer match. Only the
    // length of the trailing piece is used, and a negative limit counts as 0.
    snapshot.history =
        SensitiveTextTail::of(history, PerceivedCharacters::trailing(history, std::max<qsizetype>(0, historyLimit)).size());
    if (session) {
        snapshot.id = session->id();
        snapshot.title = session->tabTitle();
        snapshot.subtitle = session->tabSubtitle();
        snapshot.currentDirectory = session->currentDirectory();
        snapshot.shellName = session->shellName();
        if (const std::optional<SessionTunnelStatus> tunnel = session->sessionTunnelStatus())
            snapshot.sessionTunnelStatus = TerminalToolSessionTunnelSnapshot{*tunnel};
        snapshot.state = session->stateText();
        const QList<TerminalCommandBlock> &blocks = session->commandBlocks();
        // With 60 blocks `mid(10)` keeps the newest 50; with 20 the start is held at 0 and all
        // stay.
        snapshot.commandBlocks = blocks.mid(std::max<qsizetype>(0, blocks.size() - maxCommandBlocks));
    } else {
        snapshot.id = QUuid::createUuid();
        snapshot.state = QStringLiteral("unknown");
    }
    // The time takes part in `operator==`, so snapshots taken at different moments differ even
    // when the tab did not change.
    snapshot.updatedAt = QDateTime::currentDateTimeUtc();
    return snapshot;
}

QJsonObject TerminalToolTabSnapshot::toJson() const
{
    QJsonArray blocks;
    for (const TerminalCommandBlock &block : commandBlocks)
        blocks.append(TerminalToolCommandBlockSnapshot::from(block).masked().toJson());
    // Diagnosed from the blocks as stored, not from the masked copies above.
    const TerminalToolCommandDiagnosticsSnapshot diagnostics{1, CommandBlockDiagnostics::fromCommandBlocks(commandBlocks, true)};

    JsonObjectWriter json;
    json.add("id", id);
    json.add("index", index);
    json.add("title", RunbookSensitiveRedactor::redact(title));
    json.add("subtitle", RunbookSensitiveRedactor::redact(subtitle));
    json.add("currentDirectory", RunbookSensitiveRedactor::redact(currentDirectory));
    json.add("shellName", shellName);
    // Without a tunnel the key is left out altogether.
    if (sessionTunnelStatus)
        json.add("sessionTunnelStatus", sessionTunnelStatus->toJson());
    json.add("isSelected", isSelected);
    json.add("state", state);
    json.add("columns", columns);
    json.add("rows", rows);
    json.add("screen", screen.maskedText());
    json.add("history", RunbookSensitiveRedactor::redact(history));
    json.add("commandDiagnostics", diagnostics.toJson());
    json.add("commandBlocks", blocks);
    json.add("updatedAt", updatedAt);
    return json.object;
}
