#pragma once

#include "preferences/TerminalVisualSkin.h"
#include "ai/views/AIRoundedSurface.h"

#include <QPlainTextEdit>
#include <QPointer>

class AICommandAssistantModel;
class AICommandComposerKeyMonitor;
class QLabel;
class QToolButton;
class TerminalPreferences;

// The field the user writes a request in, growing from one to five lines, then scrolling.
// Escape closes the assistant.
class AICommandComposerField : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit AICommandComposerField(QWidget *parent = nullptr);

    // The height that shows the text's lines, at most the composer's five.
    int fittingHeight() const;

signals:
    void escapePressed();

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

// The bar along the bottom of the terminal pane while the user writes a request: the field,
// the tab's summary, a send and a close button. It takes the keyboard focus when it appears.
class AICommandComposerBar : public AIRoundedSurface
{
    Q_OBJECT

public:
    AICommandComposerBar(AICommandAssistantModel &model, TerminalPreferences &preferences, QWidget *parent = nullptr);

    AICommandComposerField *field() const { return m_field; }
    QToolButton *sendButton() const { return m_send; }
    QToolButton *closeButton() const { return m_close; }
    QLabel *summaryLabel() const { return m_summary; }
    // The bar's height for its content: at least 46 points.
    int preferredHeight() const;

signals:
    void heightChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void send();
    void refresh();
    void fitField();

    QPointer<AICommandAssistantModel> m_model;
    TerminalPreferences &m_preferences;
    AICommandComposerField *m_field = nullptr;
    QLabel *m_summary = nullptr;
    QToolButton *m_send = nullptr;
    QToolButton *m_close = nullptr;
    AICommandComposerKeyMonitor *m_keyMonitor = nullptr;
};
