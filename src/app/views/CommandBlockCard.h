#pragma once

#include "app/CommandBlockCardContent.h"
#include "preferences/TerminalVisualSkin.h"

#include <QColor>
#include <QList>
#include <QWidget>

class AIActivityIndicator;
class ClampedLabel;
class QHBoxLayout;
class QLabel;
class QToolButton;

// One command block in the inspector's list: a status dot, the command (two lines at most,
// selectable) and its status; the sensitive-output warning; the failure's diagnosis; where it
// ran and how long it took; chips of what its output holds; the output (six lines at most,
// selectable); and a row of action buttons. It shows what it is given and reports its buttons.
class CommandBlockCard : public QWidget
{
    Q_OBJECT

public:
    enum class Action { copyCommand, copyOutput, copyAIContext, copyOutputSummary, stageCommand, explainCommand };

    // `actions` are the buttons the card offers, in their fixed order.
    CommandBlockCard(QList<Action> actions, QWidget *parent = nullptr);

    void setContent(const CommandBlockCardContent &content, TerminalVisualSkin skin);
    const CommandBlockCardContent &content() const { return m_content; }

    // "running", "done", "ok" or "exit N", localized, and its colour.
    static QString statusLabel(const TerminalCommandBlock &block);
    static QColor statusColor(const TerminalCommandBlock &block, TerminalVisualSkin skin);

    QToolButton *button(Action action) const;
    QLabel *statusText() const { return m_status; }
    ClampedLabel *commandText() const { return m_command; }
    ClampedLabel *outputText() const { return m_output; }
    QLabel *folderText() const { return m_folder; }
    QWidget *sensitiveWarning() const { return m_sensitive; }
    QWidget *diagnosticRow() const { return m_diagnostic; }
    QList<QLabel *> chips() const { return m_chipLabels; }
    // Turns in place of the explain button while the block is being explained.
    QWidget *explainingIndicator() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

signals:
    void actionTriggered(CommandBlockCard::Action action);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *makeIconRow(const QString &symbol, ClampedLabel *text, QLabel **icon);

    QList<Action> m_actions;
    CommandBlockCardContent m_content;
    TerminalVisualSkin m_skin = TerminalVisualSkin::seaSalt;
    QLabel *m_dot = nullptr;
    ClampedLabel *m_command = nullptr;
    QLabel *m_status = nullptr;
    QWidget *m_sensitive = nullptr;
    QLabel *m_sensitiveIcon = nullptr;
    ClampedLabel *m_sensitiveText = nullptr;
    QWidget *m_diagnostic = nullptr;
    QLabel *m_diagnosticIcon = nullptr;
    ClampedLabel *m_diagnosticText = nullptr;
    QWidget *m_context = nullptr;
    QLabel *m_folderIcon = nullptr;
    QLabel *m_folder = nullptr;
    QLabel *m_timerIcon = nullptr;
    QLabel *m_duration = nullptr;
    QWidget *m_chips = nullptr;
    QHBoxLayout *m_chipRow = nullptr;
    QList<QLabel *> m_chipLabels;
    QWidget *m_outputPlate = nullptr;
    ClampedLabel *m_output = nullptr;
    QList<QToolButton *> m_buttons;
    AIActivityIndicator *m_explaining = nullptr;
};
