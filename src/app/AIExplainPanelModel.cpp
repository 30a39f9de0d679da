/*
 * Holds one explanation at a time and turns the signals of its request into what display()
 * reports. explainBlock() clears the former texts and marks a block as running, and pieces are
 * appended as they arrive. requestEnded() and requestFailed() remove that mark, and only then does
 * another explainBlock() or a close() get through.
 */
#include "app/AIExplainPanelModel.h"

#include "ai/AIExplainClient.h"
#include "ai/AIExplainRequest.h"
#include "records/TerminalCommandBlock.h"
#include "text/RunbookSensitiveRedactor.h"

AIExplainPanelModel::AIExplainPanelModel(QObject *parent)
    : QObject(parent)
{
}

AIExplainPanelModel::Display AIExplainPanelModel::display() const
{
    if (!m_explainingBlockID && m_explanation.isEmpty() && m_error.isEmpty())
        return Display::hidden;
    if (m_explainedTab != m_shownTab)
        return Display::hidden;
    // An error wins over text that had already streamed in; that text stays stored until the next
    // request or close() clears it.
    if (!m_error.isEmpty())
        return Display::failed;
    if (!m_explanation.isEmpty())
        return Display::explaining;
    return Display::waiting;
}

QString AIExplainPanelModel::shownCommand() const
{
    return m_masksSecrets ? RunbookSensitiveRedactor::redact(m_explainedCommand) : m_explainedCommand;
}

void AIExplainPanelModel::setMasksSecrets(bool on)
{
    if (on == m_masksSecrets)
        return;
    m_masksSecrets = on;
    emit changed();
}

void AIExplainPanelModel::explainBlock(const TerminalCommandBlock &block, const QString &contextText,
                                       const TerminalPreferences &preferences)
{
    if (m_explainingBlockID)
        return;
    m_explanation.clear();
    m_error.clear();
    // The block, command and tab are recorded before the configuration is checked, so an unusable
    // configuration shows up as a failure of this command in this tab, and requestFailed() has a
    // mark to remove.
    m_explainingBlockID = block.id;
    m_explainedCommand = block.command;
    m_explainedTab = m_shownTab;
    AIExplainError configurationError;
    const std::optional<AIExplainClient::Configuration> configuration =
        AIExplainClient::Configuration::fromPreferences(preferences, &configurationError);
    if (!configuration) {
        requestFailed(configurationError.localizedDescription());
        return;
    }
    m_request = AIExplainClient(*configuration).explain(contextText, this);
    connect(m_request, &AIExplainRequest::delta, this, [this](const QString &piece) {
        m_explanation += piece;
        emit changed();
    });
    connect(m_request, &AIExplainRequest::finished, this, &AIExplainPanelModel::requestEnded);
    connect(m_request, &AIExplainRequest::failed, this,
            [this](const AIExplainError &error) { requestFailed(error.localizedDescription()); });
    emit changed();
}

void AIExplainPanelModel::requestEnded(const QString &answer)
{
    // The streamed pieces are kept as they are; the finished answer is used only when they amount
    // to nothing but whitespace, for example when no piece came.
    if (m_explanation.trimmed().isEmpty())
        m_explanation = answer;
    m_explainingBlockID.reset();
    emit changed();
}

void AIExplainPanelModel::requestFailed(const QString &message)
{
    m_error = message;
    m_explainingBlockID.reset();
    emit changed();
}

void AIExplainPanelModel::setShownTab(QObject *tab)
{
    if (tab == m_shownTab)
        return;
    m_shownTab = tab;
    emit changed();
}

void AIExplainPanelModel::close()
{
    if (m_explainingBlockID)
        return;
    m_explainedCommand.clear();
    m_explanation.clear();
    m_error.clear();
    emit changed();
}
