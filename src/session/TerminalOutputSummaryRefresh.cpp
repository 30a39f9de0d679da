/*
 * Summarises command output on a pool thread and reports on the main thread through the summarized
 * signal. A request starts a job or, while one runs, replaces the waiting text; finish then starts
 * the job for that text.
 */
#include "session/TerminalOutputSummaryRefresh.h"

#include "intelligence/TerminalOutputInsightAnalyzer.h"
#include "text/RunbookSensitiveRedactor.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

#include <utility>

void TerminalOutputSummaryRefresh::request(const QUuid &blockID, const QString &output)
{
    if (m_running)
        m_waiting = Waiting{blockID, output};
    else
        start(blockID, output);
}

void TerminalOutputSummaryRefresh::cancel()
{
    m_waiting.reset();
    // The running job can't be stopped, so its result is made stale instead: started at generation
    // 0, it no longer matches 1 in finish. Text requested afterwards starts under the new number.
    ++m_generation;
}

std::optional<TerminalOutputSummary> TerminalOutputSummaryRefresh::summaryOf(const QString &output)
{
    return TerminalOutputInsightAnalyzer::summarize(RunbookSensitiveRedactor::redact(output));
}

void TerminalOutputSummaryRefresh::start(const QUuid &blockID, const QString &output)
{
    m_running = true;
    QPointer<TerminalOutputSummaryRefresh> self(this);
    const quint64 generation = m_generation;
    QThreadPool::globalInstance()->start([self, generation, blockID, output] {
        const std::optional<TerminalOutputSummary> summary = summaryOf(output);
        // `self` is only handed on here; it is read on the main thread.
        if (QCoreApplication *application = QCoreApplication::instance()) {
            // Posted to the application object because this one may be destroyed while the job
            // runs; the pointer is checked on arrival.
            QMetaObject::invokeMethod(
                application,
                [self, generation, blockID, summary] {
                    if (self)
                        self->finish(generation, blockID, summary);
                },
                Qt::QueuedConnection);
        }
    });
}

void TerminalOutputSummaryRefresh::finish(quint64 generation, const QUuid &blockID,
                                          const std::optional<TerminalOutputSummary> &summary)
{
    m_running = false;
    if (generation == m_generation)
        emit summarized(blockID, summary);
    if (m_waiting) {
        // Empties the slot before the next job starts, so the same text isn't run again.
        const Waiting next = *std::exchange(m_waiting, std::nullopt);
        start(next.blockID, next.output);
    }
}
