#pragma once

#include "ai/views/AIRoundedSurface.h"

#include <QPointer>

class AICommandAssistantModel;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class TerminalPreferences;
class TerminalWorkspace;

// The card at the top right of the terminal pane while suggestions are made, shown or failed:
// a header with a close button, the tab's summary and the promise that nothing runs by itself,
// then the phase's content (progress and its steps; the suggestions with the chosen one's
// explanation and the copy, type and ask-again actions; or the error with retry and ask
// again), and a footer. Escape while it has the focus closes the assistant.
class AICommandFloatingPanel : public AIRoundedSurface
{
    Q_OBJECT

public:
    static constexpr int panelWidth = 470;

    AICommandFloatingPanel(AICommandAssistantModel &model, TerminalWorkspace &workspace,
                           TerminalPreferences &preferences, QWidget *parent = nullptr);

    QToolButton *closeButton() const { return m_close; }
    // The buttons of the current phase, null when the phase has none.
    QPushButton *askAgainButton() const { return m_askAgain; }
    QPushButton *copyButton() const { return m_copy; }
    QPushButton *fillButton() const { return m_fill; }
    QPushButton *retryButton() const { return m_retry; }
    // One button per suggestion, in order.
    const QList<QPushButton *> &suggestionRows() const { return m_rows; }
    QLabel *explanationLabel() const { return m_explanation; }
    QLabel *errorLabel() const { return m_error; }

signals:
    void heightChanged();

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void rebuild();
    void buildGenerating(QVBoxLayout *content);
    void buildReview(QVBoxLayout *content);
    void buildFailed(QVBoxLayout *content);
    QPushButton *actionButton(const QString &titleKey, bool prominent);
    void copySelected();

    QPointer<AICommandAssistantModel> m_model;
    QPointer<TerminalWorkspace> m_workspace;
    TerminalPreferences &m_preferences;
    QToolButton *m_close = nullptr;
    QLabel *m_summary = nullptr;
    QWidget *m_content = nullptr;
    QList<QPushButton *> m_rows;
    QLabel *m_explanation = nullptr;
    QLabel *m_error = nullptr;
    QPushButton *m_askAgain = nullptr;
    QPushButton *m_copy = nullptr;
    QPushButton *m_fill = nullptr;
    QPushButton *m_retry = nullptr;
};
