/*
 * Drives the assistant as a state machine whose setters emit only on a real change, apart from the
 * candidate list, which always signals. open() fixes the tab and its context, generate() sends the
 * query, and the reply comes back through generationEnded() or generationFailed(), which act only
 * while the phase is still generating. From review, fillSelectedCommand() rechecks the tab before
 * typing. Closing by any path goes through reset(), which clears the tab and context together, so
 * one is not left without the other.
 */
#include "ai/AICommandAssistantModel.h"

#include "ai/AICommandAssistantError.h"
#include "ai/AICommandResponseParser.h"
#include "ai/AIExplainClient.h"
#include "ai/AIExplainRequest.h"
#include "platform/L10n.h"
#include "preferences/TerminalPreferences.h"
#include "session/TerminalSession.h"
#include "session/TerminalWorkspace.h"

AICommandAssistantModel::AICommandAssistantModel(QObject *parent)
    : QObject(parent)
{
    m_noticeTimer.setSingleShot(true);
    m_noticeTimer.setInterval(noticeDuration);
    // Runs when the notice has been up for 2400 ms; the timer is single-shot, so each notice has
    // to start it again.
    connect(&m_noticeTimer, &QTimer::timeout, this, [this] {
        m_notice.reset();
        emit noticeChanged();
        emit changed();
    });
}

AICommandAssistantModel::~AICommandAssistantModel() { cancelGeneration(); }

void AICommandAssistantModel::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    m_query = query;
    emit changed();
}

void AICommandAssistantModel::setSelectedCandidateID(const std::optional<QUuid> &id)
{
    if (id == m_selectedCandidateID)
        return;
    m_selectedCandidateID = id;
    emit changed();
}

std::optional<AICommandSuggestion> AICommandAssistantModel::selectedSuggestion() const
{
    for (const AICommandSuggestion &candidate : m_candidates) {
        // An unset selected id equals no candidate's id, so that case also falls through to the
        // first candidate.
        if (candidate.id == m_selectedCandidateID)
            return candidate;
    }
    if (m_candidates.isEmpty())
        return std::nullopt;
    return m_candidates.first();
}

void AICommandAssistantModel::setPhase(AICommandAssistantPhase phase)
{
    if (phase == m_phase)
        return;
    m_phase = phase;
    emit phaseChanged();
    emit changed();
}

void AICommandAssistantModel::setCandidates(const QList<AICommandSuggestion> &candidates,
                                            const std::optional<QUuid> &selected)
{
    m_candidates = candidates;
    m_selectedCandidateID = selected;
    emit changed();
}

void AICommandAssistantModel::setErrorMessage(const QString &message)
{
    if (message == m_errorMessage)
        return;
    m_errorMessage = message;
    emit changed();
}

void AICommandAssistantModel::cancelGeneration()
{
    // The pointer is a QPointer and turns null if the request is deleted elsewhere, hence the test
    // before the call.
    if (m_generation)
        m_generation->cancel();
    m_generation.clear();
}

void AICommandAssistantModel::open(TerminalSession *tab)
{
    cancelGeneration();
    m_targetTab = tab;
    // The context is copied here once; a later change of directory or host in the tab does not
    // reach the prompt until the assistant is opened again.
    m_context = tab ? std::optional(AICommandContext::fromSession(*tab)) : std::nullopt;
    m_query.clear();
    setCandidates({}, std::nullopt);
    m_errorMessage.clear();
    m_noticeTimer.stop();
    if (m_notice) {
        m_notice.reset();
        emit noticeChanged();
    }
    // A new composer every time, also when the assistant was already composing.
    m_phase = AICommandAssistantPhase::hidden;
    // With the phase forced to hidden just above, this call always sees a difference and emits
    // both signals, even when the phase was composing already.
    setPhase(AICommandAssistantPhase::composing);
}

void AICommandAssistantModel::generate(const TerminalPreferences &preferences)
{
    const QString request = m_query.trimmed();
    if (request.isEmpty() || !m_context)
        return;
    cancelGeneration();
    setCandidates({}, std::nullopt);
    setErrorMessage({});
    // The phase must be generating before the configuration is checked, because generationFailed()
    // ignores errors in any other phase and a missing model or key would then go unreported.
    setPhase(AICommandAssistantPhase::generating);

    // This copy travels with the request, so the answer can be compared with whatever context is
    // current when it arrives.
    const AICommandContext context = *m_context;
    AIExplainError configurationError;
    const std::optional<AIExplainClient::Configuration> configuration =
        AIExplainClient::Configuration::fromPreferences(preferences, &configurationError);
    if (!configuration) {
        generationFailed(configurationError.localizedDescription());
        return;
    }
    const QString system = L10n::string(QStringLiteral("ai_command.system_prompt"));
    const QString user = L10n::format(QStringLiteral("ai_command.user_prompt"), context.promptText(), request);
    // The panel shows no partial text: only the whole answer is parsed.
    m_generation = AIExplainClient(*configuration).complete(system, user, this);
    connect(m_generation, &AIExplainRequest::finished, this,
            [this, context](const QString &answer) { generationEnded(answer, context); });
    connect(m_generation, &AIExplainRequest::failed, this,
            [this](const AIExplainError &error) { generationFailed(error.localizedDescription()); });
}

void AICommandAssistantModel::generationEnded(const QString &answer, const AICommandContext &context)
{
    // The request is over, so it is forgotten first; a later cancelGeneration() then has nothing
    // to cancel.
    m_generation.clear();
    AICommandAssistantError error = AICommandAssistantError::invalidSuggestions;
    const std::optional<QList<AICommandSuggestion>> suggestions = AICommandResponseParser::parse(answer, &error);
    if (!suggestions) {
        generationFailed(localizedDescription(error));
        return;
    }
    // An answer for an older request or another tab is dropped.
    if (m_phase != AICommandAssistantPhase::generating || m_context != context)
        return;
    // parse() returns no empty list, so first() is valid; its id becomes the initial selection.
    setCandidates(*suggestions, suggestions->first().id);
    setPhase(AICommandAssistantPhase::review);
}

void AICommandAssistantModel::generationFailed(const QString &message)
{
    m_generation.clear();
    // After askAgain(), a close or a new open() the phase has moved on, and a late failure must
    // not replace what is shown.
    if (m_phase != AICommandAssistantPhase::generating)
        return;
    fail(message);
}

void AICommandAssistantModel::fail(const QString &message)
{
    setErrorMessage(message);
    setPhase(AICommandAssistantPhase::failed);
}

void AICommandAssistantModel::askAgain()
{
    cancelGeneration();
    setCandidates({}, std::nullopt);
    setErrorMessage({});
    setPhase(AICommandAssistantPhase::composing);
}

void AICommandAssistantModel::fillSelectedCommand(TerminalWorkspace &workspace)
{
    const QString targetChanged = localizedDescription(AICommandAssistantError::targetChanged);
    const std::optional<AICommandSuggestion> suggestion = selectedSuggestion();
    const TerminalSession *selected = workspace.selectedSession();
    // The workspace's selected tab and the remembered tab must both still carry the id from the
    // context, since sendInput() below addresses the selected tab and not the remembered one.
    if (!suggestion || !m_context || !selected || selected->id() != m_context->tabID || !m_targetTab
        || m_targetTab->id() != m_context->tabID) {
        fail(targetChanged);
        return;
    }
    // The command is typed only into a shell waiting at its prompt (where none reported it, once
    // the user said so), and only as plain text.
    const QPointer<AICommandAssistantModel> self(this);
    // Both objects are guarded because either may be gone once confirmTyping() returns; after
    // that, no member may be touched before the check.
    const QPointer<TerminalWorkspace> workspaceGuard(&workspace);
    const std::optional<TerminalTypingRefusal> refusal = m_targetTab->confirmTyping(suggestion->command);
    if (!self || !workspaceGuard)
        return;
    if (refusal) {
        fail(localizedDescription(*refusal));
        return;
    }
    // The selection may have changed during the confirmation. A reset in that time clears
    // m_targetTab, so this check also stops a fill whose assistant was closed, and keeps m_context
    // set for the notice below.
    if (!m_targetTab || workspace.selectedSession() != m_targetTab) {
        fail(targetChanged);
        return;
    }
    TerminalToolError error;
    if (!workspace.sendInput(QStringLiteral("selected"), suggestion->command.toUtf8(), &error)) {
        fail(error.localizedDescription());
        return;
    }
    // The notice argument is built from m_context before reset() runs and clears it.
    reset(AICommandAssistantNotice::filled(m_context->environment == TerminalEnvironmentKind::production));
}

void AICommandAssistantModel::close(bool showNotice)
{
    reset(showNotice ? std::optional(AICommandAssistantNotice::ended()) : std::nullopt);
}

void AICommandAssistantModel::reset(const std::optional<AICommandAssistantNotice> &notice)
{
    cancelGeneration();
    m_targetTab.clear();
    m_context.reset();
    m_candidates.clear();
    m_selectedCandidateID.reset();
    m_errorMessage.clear();
    m_query.clear();
    // The fields are cleared before the phase changes, so listeners to phaseChanged() find no
    // leftovers of the old request.
    setPhase(AICommandAssistantPhase::hidden);
    // setPhase() stays silent when the phase was hidden already, so the cleared fields are
    // announced here in any case.
    emit changed();
    showNotice(notice);
}

void AICommandAssistantModel::showNotice(const std::optional<AICommandAssistantNotice> &notice)
{
    // Stopping first keeps the previous notice's remaining time from cutting the new one short;
    // without a new notice the timer stays stopped.
    m_noticeTimer.stop();
    m_notice = notice;
    emit noticeChanged();
    emit changed();
    if (notice)
        m_noticeTimer.start();
}

void AICommandAssistantModel::selectedTabDidChange(const std::optional<QUuid> &id)
{
    if (m_phase == AICommandAssistantPhase::hidden)
        return;
    // Without a context this is empty and equals an empty id, so an assistant opened on no tab
    // stays open while no tab is selected.
    const std::optional<QUuid> contextTab = m_context ? std::optional(m_context->tabID) : std::nullopt;
    if (id == contextTab)
        return;
    reset(std::nullopt);
}
