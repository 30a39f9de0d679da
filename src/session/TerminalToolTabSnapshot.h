#pragma once

#include "records/TerminalCommandBlock.h"
#include "session/TerminalToolSessionTunnelSnapshot.h"
#include "text/SoftWrappedRows.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

class TerminalSession;

// One tab as the published tool state shows it: what the tab list shows of it, its terminal
// (size, visible screen, the end of its history) and its newest command blocks.
//
// Taking it is cheap and happens on the main thread; the costly part, rating and diagnosing
// the blocks and masking every free text (DECISIONS: published text never carries a secret),
// happens in `toJson`, which touches nothing but the snapshot and may run on any thread.
struct TerminalToolTabSnapshot {
    static constexpr qsizetype maxCommandBlocks = 50;

    // What the terminal host reads of its terminal: no terminal yet gives zeros and no text.
    struct Terminal {
        qint64 columns = 0;
        qint64 rows = 0;
        // The visible rows, with what the terminal wrapped, so a line is masked whole.
        SoftWrappedRows screen;
        // The history text of the active buffer with its scroll-back.
        QString history;
    };

    QUuid id;
    qint64 index = 0;
    QString title;
    std::optional<QString> subtitle;
    std::optional<QString> currentDirectory;
    std::optional<QString> shellName;
    std::optional<TerminalToolSessionTunnelSnapshot> sessionTunnelStatus;
    bool isSelected = false;
    QString state;
    qint64 columns = 0;
    qint64 rows = 0;
    SoftWrappedRows screen;
    // At most the history limit in user-perceived characters, the newest ones.
    QString history;
    // The newest blocks, oldest first.
    QList<TerminalCommandBlock> commandBlocks;
    QDateTime updatedAt;

    // The snapshot of a tab (`index` from 1). Without a session: a fresh identifier, an empty
    // title and the state "unknown".
    static TerminalToolTabSnapshot make(const TerminalSession *session, qint64 index, bool selected,
                                        const Terminal &terminal, qsizetype historyLimit);

    // The published record: titles, directory, screen, history and the blocks masked; the
    // blocks rated and diagnosed (with masking on).
    QJsonObject toJson() const;

    bool operator==(const TerminalToolTabSnapshot &) const = default;
};
