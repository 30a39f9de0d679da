#pragma once

#include "preferences/TerminalVisualSkin.h"

#include <QPointer>
#include <QWidget>

class CommandInspectorModel;
class QToolButton;

// The runbook's three exports of the listed blocks: copy the Markdown, save it to a file the
// user picks, copy the replay script. All three are off while no block is listed.
class RunbookExportButtons : public QWidget
{
    Q_OBJECT

public:
    explicit RunbookExportButtons(CommandInspectorModel &model, QWidget *parent = nullptr);

    void setSkin(TerminalVisualSkin skin);
    QToolButton *copyButton() const { return m_copy; }
    QToolButton *saveButton() const { return m_save; }
    QToolButton *copyReplayButton() const { return m_copyReplay; }

    // Asks where to save the runbook and saves it there; a cancelled panel does nothing.
    void saveRunbook();

private:
    void refresh();

    QPointer<CommandInspectorModel> m_model;
    QToolButton *m_copy = nullptr;
    QToolButton *m_save = nullptr;
    QToolButton *m_copyReplay = nullptr;
};
