#pragma once

#include <QObject>
#include <QPointer>

class AICommandAssistantModel;
class AICommandComposerBar;
class AICommandFloatingPanel;
class AICommandNoticeView;
class QWidget;
class TerminalPreferences;
class TerminalWorkspace;

// The AI command assistant over the terminal pane. By the model's phase it shows the
// composer bar along the bottom (composing), the floating panel at the top right
// (generating, review, failed) or neither, and the notice at the bottom centre whenever the
// model has one; clicks on the notice reach the terminal below it. Its surfaces are children
// of the pane, above the terminals and the reconnect banner; the pane calls `layout` when
// its size changes. The surfaces are drawn for one skin: another skin makes them anew (what
// they show lives in the model).
class AICommandAssistantLayer : public QObject
{
    Q_OBJECT

public:
    static constexpr int composerInset = 18;
    static constexpr int panelTopInset = 24;
    static constexpr int panelTrailingInset = 22;
    static constexpr int noticeBottomInset = 22;

    AICommandAssistantLayer(AICommandAssistantModel &model, TerminalWorkspace &workspace,
                            TerminalPreferences &preferences, QWidget *pane);

    // The surfaces shown now; null when hidden.
    AICommandComposerBar *composer() const;
    AICommandFloatingPanel *panel() const;
    AICommandNoticeView *notice() const;

    // Places the surfaces in the pane.
    void layout();
    // Puts the surfaces above the pane's other children.
    void raise();

private:
    void phaseChanged();
    void noticeChanged();
    void skinChanged();

    QPointer<AICommandAssistantModel> m_model;
    QPointer<TerminalWorkspace> m_workspace;
    TerminalPreferences &m_preferences;
    QPointer<QWidget> m_pane;
    QPointer<AICommandComposerBar> m_composer;
    QPointer<AICommandFloatingPanel> m_panel;
    QPointer<AICommandNoticeView> m_notice;
};
