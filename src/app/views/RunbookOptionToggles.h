#pragma once

#include <QPointer>
#include <QWidget>

class CommandInspectorModel;
class ToggleChip;

// The runbook's switches in two columns: mask secrets, add the replay script, and while the
// script is added, stand variables in for the paths and ask before each step.
class RunbookOptionToggles : public QWidget
{
    Q_OBJECT

public:
    static constexpr int minimumColumnWidth = 124;

    explicit RunbookOptionToggles(CommandInspectorModel &model, QWidget *parent = nullptr);

    ToggleChip *redactChip() const { return m_redact; }
    ToggleChip *includeReplayChip() const { return m_include; }
    ToggleChip *parameterizeChip() const { return m_parameterize; }
    ToggleChip *confirmChip() const { return m_confirm; }

private:
    void refresh();

    QPointer<CommandInspectorModel> m_model;
    ToggleChip *m_redact = nullptr;
    ToggleChip *m_include = nullptr;
    ToggleChip *m_parameterize = nullptr;
    ToggleChip *m_confirm = nullptr;
};
