#pragma once

#include "records/TerminalExecutionContext.h"
#include "shortcuts/TerminalShortcutEvent.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

// A recorded input macro: steps typed into a tab, with the pauses between them, and where it
// was recorded. A plain value; the store keeps a list of them as JSON.
struct TerminalShortcut {
    static constexpr qsizetype maxTitleCharacters = 80;
    // Pauses are kept between none and five minutes.
    static constexpr qint64 maxDelayMilliseconds = 300000;

    QUuid id;
    QString title;
    QDateTime createdAt;
    QDateTime updatedAt;
    qint64 durationMilliseconds = 0;
    QList<TerminalShortcutEvent> events;
    bool hasProtectedInput = false;
    std::optional<TerminalExecutionContext> executionContext;

    qsizetype eventCount() const { return events.size(); }
    bool hasEvents() const { return !events.isEmpty(); }

    // The cleaned copy every writer saves: the title trimmed and cut to 80 user-perceived
    // characters (the localized default title when blank), a negative duration made 0, steps
    // without a payload dropped, delays kept within 0...300000 ms, and the protected flag
    // recomputed.
    TerminalShortcut normalized() const;

    // The vault account of a protected step that names none: "terminal-shortcut/<shortcut
    // id>/<step id>", identifiers in upper case.
    static QString defaultAccount(const QUuid &shortcutID, const QUuid &eventID);
    // The account a protected step's bytes live under: its reference, else the default.
    QString accountOf(const TerminalShortcutEvent &event) const;

    // Keys named after the fields; "executionContext" only when present; whole-second dates.
    QJsonObject toJson() const;
    // Reads that form without cleaning anything; one bad step fails the shortcut.
    static std::optional<TerminalShortcut> fromJson(const QJsonValue &json, QString *error = nullptr);

    bool operator==(const TerminalShortcut &) const = default;
};

// Line endings as the Return key sends them: CR LF and a lone LF both become one CR.
QByteArray normalizeShortcutLineEndings(const QByteArray &bytes);
