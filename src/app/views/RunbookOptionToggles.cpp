/*
 * Ties four check chips to four settings of a CommandInspectorModel, in both directions. A toggled
 * chip calls the matching setter, and the model's stateChanged runs refresh(), which writes all
 * the settings back into the chips. The model holds the truth; the chips keep nothing that it does
 * not have. The loop between the two comes to rest because a chip signals only when its checked
 * state really changes.
 */
#include "app/views/RunbookOptionToggles.h"

#include "app/CommandInspectorModel.h"
#include "app/views/ToggleChip.h"
#include "platform/L10n.h"

#include <QGridLayout>

RunbookOptionToggles::RunbookOptionToggles(CommandInspectorModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(&model)
{
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(4);
    // The minimum holds for a column whatever its cells show, so the grid is at least 124 + 8 +
    // 124 = 256 wide, and the equal stretch shares out any extra width evenly.
    grid->setColumnMinimumWidth(0, minimumColumnWidth);
    grid->setColumnMinimumWidth(1, minimumColumnWidth);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    m_redact = new ToggleChip(L10n::string(QStringLiteral("runbook.redact_sensitive")));
    m_include = new ToggleChip(L10n::string(QStringLiteral("runbook.include_replay_script")));
    m_parameterize = new ToggleChip(L10n::string(QStringLiteral("runbook.parameterize_paths")));
    m_confirm = new ToggleChip(L10n::string(QStringLiteral("runbook.confirm_each_step")));
    grid->addWidget(m_redact, 0, 0);
    grid->addWidget(m_include, 0, 1);
    grid->addWidget(m_parameterize, 1, 0);
    grid->addWidget(m_confirm, 1, 1);

    // toggled also fires when refresh() calls setChecked(), not just on a click. The setter then
    // receives the value that was just read from the model.
    connect(m_redact, &QCheckBox::toggled, &model, &CommandInspectorModel::setRedactSensitiveData);
    connect(m_include, &QCheckBox::toggled, &model, &CommandInspectorModel::setIncludeReplayScript);
    connect(m_parameterize, &QCheckBox::toggled, &model, &CommandInspectorModel::setParameterizeReplayScript);
    connect(m_confirm, &QCheckBox::toggled, &model, &CommandInspectorModel::setConfirmReplaySteps);
    connect(&model, &CommandInspectorModel::stateChanged, this, &RunbookOptionToggles::refresh);
    refresh();
}

// Hiding goes by the model's value and not by the chip's, so the second row also follows a change
// that was made elsewhere.
void RunbookOptionToggles::refresh()
{
    if (!m_model)
        return;
    m_redact->setChecked(m_model->redactSensitiveData());
    m_include->setChecked(m_model->includeReplayScript());
    m_parameterize->setChecked(m_model->parameterizeReplayScript());
    m_confirm->setChecked(m_model->confirmReplaySteps());
    // Without the script its two switches are hidden; their values stay.
    m_parameterize->setVisible(m_model->includeReplayScript());
    m_confirm->setVisible(m_model->includeReplayScript());
}
