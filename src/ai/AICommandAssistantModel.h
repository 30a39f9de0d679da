#pragma once

#include "ai/AICommandAssistantPhase.h"
#include "ai/AICommandContext.h"
#include "ai/AICommandSuggestion.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUuid>

#include <chrono>
#include <optional>

class AIExplainRequest;
class TerminalPreferences;
class TerminalSession;
class TerminalWorkspace;

// The AI command assistant of one main window: the tab it works for (a snapshot of its
// context taken when it opens), the request the user writes, the request in flight, the one
// or two suggested commands, the error of the last attempt and a short notice after it
// closes. A chosen command is only ever typed into its tab, never run: nothing is added to it.
// Only one request is current; a superseded one is cancelled and its late answer dropped, and
// a cancellation is never shown. Main thread only.
class AICommandAssistantModel : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds noticeDuration{2400};

    explicit AICommandAssistantModel(QObject *parent = nullptr);
    ~AICommandAssistantModel() override;

    // Published state.
    AICommandAssistantPhase phase() const { return m_phase; }
    const QString &query() const { return m_query; }
    void setQuery(const QString &query);
    const std::optional<AICommandContext> &context() const { return m_context; }
    const QList<AICommandSuggestion> &candidates() const { return m_candidates; }
    std::optional<QUuid> selectedCandidateID() const { return m_selectedCandidateID; }
    // Any id is accepted; one that names no candidate selects the first.
    void setSelectedCandidateID(const std::optional<QUuid> &id);
    const QString &errorMessage() const { return m_errorMessage; }
    std::optional<AICommandAssistantNotice> notice() const { return m_notice; }

    bool isActive() const { return m_phase != AICommandAssistantPhase::hidden; }
    // The candidate with the selected id, else the first; nothing without candidates.
    std::optional<AICommandSuggestion> selectedSuggestion() const;

    // A fresh session of the assistant on the tab: its context now, an empty request.
    void open(TerminalSession *tab);
    // Asks the configured provider for the current request; nothing for a blank request or
    // without a context.
    void generate(const TerminalPreferences &preferences);
    // Back to editing the same request.
    void askAgain();
    // Types the selected command into its tab and closes with the filled notice, or fails
    // (another tab is selected, the tab is gone, busy or cannot take input).
    void fillSelectedCommand(TerminalWorkspace &workspace);
    // Closes; `showNotice` shows the ended notice (the user dismissed the assistant).
    void close(bool showNotice);
    // Closes without a notice when the newly selected tab is not the assistant's.
    void selectedTabDidChange(const std::optional<QUuid> &id);

signals:
    // Any published field changed.
    void changed();
    void phaseChanged();
    void noticeChanged();

private:
    void setPhase(AICommandAssistantPhase phase);
    void setCandidates(const QList<AICommandSuggestion> &candidates, const std::optional<QUuid> &selected);
    void setErrorMessage(const QString &message);
    void cancelGeneration();
    void generationEnded(const QString &answer, const AICommandContext &context);
    void generationFailed(const QString &message);
    void fail(const QString &message);
    void reset(const std::optional<AICommandAssistantNotice> &notice);
    void showNotice(const std::optional<AICommandAssistantNotice> &notice);

    AICommandAssistantPhase m_phase = AICommandAssistantPhase::hidden;
    QString m_query;
    std::optional<AICommandContext> m_context;
    QList<AICommandSuggestion> m_candidates;
    std::optional<QUuid> m_selectedCandidateID;
    QString m_errorMessage;
    std::optional<AICommandAssistantNotice> m_notice;
    QPointer<TerminalSession> m_targetTab;
    QPointer<AIExplainRequest> m_generation;
    QTimer m_noticeTimer;
};
