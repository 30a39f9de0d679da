#pragma once

#include "app/AIExplainContext.h"
#include "app/AIExplainPanelModel.h"
#include "app/CommandBlockCardContent.h"
#include "app/TerminalHistorySearchResult.h"
#include "intelligence/RunbookExportOptions.h"
#include "intelligence/RunbookReplayVariables.h"
#include "intelligence/TextFolding.h"
#include "records/TerminalCommandBlock.h"

#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QUuid>

#include <functional>
#include <optional>

class TerminalPreferences;
class TerminalSession;
class TerminalWorkspace;

// The command inspector's state and everything it derives from the selected tab: the blocks
// that pass the search and the failures-only switch (newest first), the match of the search
// in the tab's output history, each card's texts (masked while redaction is on), the runbook
// and replay script of the listed blocks, and the notice line with its 3-second clearing.
// The lists follow the selected tab, its blocks and its history as they change. Masked and
// folded texts are kept per block and per history text, so typing a search redoes no masking.
// Main thread only; no widgets.
class CommandInspectorModel : public QObject
{
    Q_OBJECT

public:
    enum class Content { noTab, empty, emptyFiltered, list };

    static constexpr int noticeMilliseconds = 3000;
    static constexpr qsizetype maxInsightChips = 5;

    CommandInspectorModel(TerminalWorkspace &workspace, TerminalPreferences &preferences, QObject *parent = nullptr);

    // State, as the inspector's controls set it.
    QString query() const { return m_query; }
    void setQuery(const QString &query);
    bool failuresOnly() const { return m_failuresOnly; }
    void setFailuresOnly(bool on);
    bool redactSensitiveData() const { return m_redact; }
    void setRedactSensitiveData(bool on);
    bool includeReplayScript() const { return m_includeReplayScript; }
    void setIncludeReplayScript(bool on);
    bool parameterizeReplayScript() const { return m_parameterizeReplayScript; }
    void setParameterizeReplayScript(bool on);
    bool confirmReplaySteps() const { return m_confirmReplaySteps; }
    void setConfirmReplaySteps(bool on);
    QString runbookHomePath() const { return m_runbookHomePath; }
    void setRunbookHomePath(const QString &path);
    QString runbookWorkingDirectory() const { return m_runbookWorkingDirectory; }
    void setRunbookWorkingDirectory(const QString &path);
    QString runbookNote() const { return m_runbookNote; }
    void setRunbookNote(const QString &note);
    bool showsAdvancedControls() const { return m_showsAdvancedControls; }
    void setShowsAdvancedControls(bool shown);
    AIExplainContextScope aiContextScope() const { return m_aiContextScope; }
    void setAiContextScope(AIExplainContextScope scope);
    QString copiedMessage() const { return m_copiedMessage; }
    int copiedMessageGeneration() const { return m_copiedMessageGeneration; }

    // Derived from the selected tab.
    TerminalSession *selectedSession() const;
    const QList<TerminalCommandBlock> &filteredBlocks() const;
    // The filtered blocks whose output tail holds something the redactor masks.
    QList<TerminalCommandBlock> sensitiveOutputBlocks() const;
    std::optional<TerminalHistorySearchResult> historySearchResult() const;
    Content content() const;
    CommandBlockCardContent cardContent(const TerminalCommandBlock &block) const;
    // The card's output area for the block, given its output as shown (masked or not).
    static QString outputPreview(const TerminalCommandBlock &block, const QString &shownOutput);
    // The stored summary's text, else the insight text of the output (masked while redacting).
    QString outputSummaryText(const TerminalCommandBlock &block) const;

    // What describes the block to an AI provider in the chosen scope; always masked.
    QString aiContext(const TerminalCommandBlock &block) const;
    // The block whose explanation is being asked for, if any.
    std::optional<QUuid> explainingBlockID() const { return m_explainPanel.explainingBlockID(); }
    AIExplainPanelModel &explainPanel() { return m_explainPanel; }

    // Runbook export of the listed blocks, oldest first.
    RunbookExportOptions exportOptions() const;
    bool canExport() const { return !filteredBlocks().isEmpty(); }
    QString runbookMarkdown() const;
    QString replayScript() const;
    RunbookReplayVariables replayVariables() const;
    // "Defaults: home …, working directory …" as the replay script will use them.
    QString replayDefaultsLine() const;
    QString suggestedRunbookFileName() const;

    // Actions. Copies put plain text on the pasteboard and show a notice; an empty text
    // copies nothing and shows nothing.
    void copyCommand(const TerminalCommandBlock &block);
    void copyOutput(const TerminalCommandBlock &block);
    void copyOutputSummary(const TerminalCommandBlock &block);
    // The provider, model and base address, then the block's AI context; masked as a whole.
    void copyAIContext(const TerminalCommandBlock &block);
    // Asks the configured AI provider to explain the block (one request at a time).
    void explainBlock(const TerminalCommandBlock &block);
    // Types the command into the selected tab without a line end. Text with control
    // characters is refused (and says so); without a tab nothing happens.
    void stageCommand(const TerminalCommandBlock &block);
    void copyHistorySnippet();
    void copyRunbook();
    void copyReplayScript();
    void resetReplayVariables();
    // Writes the runbook to the file (atomically, private); the notice says whether it worked.
    bool saveRunbook(const QString &path);
    void copyToPasteboard(const QString &text, const QString &noticeKey);
    // Shows the text in the notice line until 3 s after the latest notice.
    void showCopiedMessage(const QString &text);

    // Where copies go; the view gives the desktop's clipboard.
    void setPasteboard(std::function<void(const QString &)> writer) { m_pasteboard = std::move(writer); }

signals:
    // A switch, field or the notice changed.
    void stateChanged();
    // Another block is being explained, or none is any more.
    void explainingBlockChanged();
    // The selected tab, its blocks or its history changed, or the query or a switch that
    // decides the lists did.
    void contentChanged();

private:
    struct CachedCard {
        // What the card was made from: a changed block makes it anew.
        qint64 outputCharacterCount = 0;
        std::optional<QDateTime> endedAt;
        std::optional<qint32> exitCode;
        qsizetype tailSize = 0;
        bool redacted = false;
        CommandBlockCardContent content;
    };
    struct CachedHistory {
        QString snapshot;
        bool redacted = false;
        QString searched;
        TextFolding::Folded folded;
    };

    void followSelectedTab();
    void tabContentChanged();
    void invalidateFilter();
    bool setFlag(bool &field, bool value, bool decidesLists);
    const CachedHistory &history() const;

    QPointer<TerminalWorkspace> m_workspace;
    QPointer<TerminalPreferences> m_preferences;
    QPointer<TerminalSession> m_followedTab;
    QList<QMetaObject::Connection> m_tabConnections;

    QString m_query;
    bool m_failuresOnly = false;
    bool m_redact = true;
    bool m_includeReplayScript = true;
    bool m_parameterizeReplayScript = true;
    bool m_confirmReplaySteps = true;
    QString m_runbookHomePath;
    QString m_runbookWorkingDirectory;
    QString m_runbookNote;
    bool m_showsAdvancedControls = false;
    AIExplainContextScope m_aiContextScope = AIExplainContextScope::currentBlock;
    AIExplainPanelModel m_explainPanel;
    QString m_copiedMessage;
    int m_copiedMessageGeneration = 0;
    std::function<void(const QString &)> m_pasteboard;
    std::optional<QUuid> m_explainingBlockID;

    // Recomputed only when the tab's blocks, the query or the switch changed.
    mutable std::optional<QList<TerminalCommandBlock>> m_filtered;
    mutable QHash<QUuid, CachedCard> m_cards;
    mutable std::optional<CachedHistory> m_history;
};
