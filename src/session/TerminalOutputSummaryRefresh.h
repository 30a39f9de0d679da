#pragma once

#include "records/TerminalOutputSummary.h"

#include <QObject>
#include <QString>
#include <QUuid>

#include <optional>

// The summary of a running command's output, worked out on a pool thread: masking and reading
// the last 64 KiB of output at every output snapshot would hold the GUI thread for as long, in
// every tab that prints. One job runs at a time; text handed in while it runs waits, and only
// the newest text waits. Main thread only (the jobs run elsewhere and report back here).
class TerminalOutputSummaryRefresh : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // The block's output is summarised soon, replacing any text still waiting.
    void request(const QUuid &blockID, const QString &output);
    // Drops the text that waits and the result of the job that runs: the output they read is
    // no longer the block's.
    void cancel();
    // A job runs or text waits: the last text handed in may not be summarised yet.
    bool isBusy() const { return m_running || m_waiting; }

    // What a block publishes of its output: the findings of the masked text (a line of a
    // private key can look like a path, and alone, out of its armour, no masking would
    // recognise it later). Safe on any thread.
    static std::optional<TerminalOutputSummary> summaryOf(const QString &output);

signals:
    void summarized(const QUuid &blockID, const std::optional<TerminalOutputSummary> &summary);

private:
    struct Waiting {
        QUuid blockID;
        QString output;
    };

    void start(const QUuid &blockID, const QString &output);
    void finish(quint64 generation, const QUuid &blockID, const std::optional<TerminalOutputSummary> &summary);

    std::optional<Waiting> m_waiting;
    bool m_running = false;
    quint64 m_generation = 0;
};
