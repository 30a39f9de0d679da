#pragma once

#include "preferences/TerminalVisualSkin.h"

#include <QPointer>
#include <QWidget>

class AIActivityIndicator;
class AIExplainPanelModel;
class QLabel;
class QScrollArea;
class QToolButton;

// The command inspector's AI explanation: a header (with a progress indicator while the
// request runs, else a close button), the explained command, and the explanation as it
// streams in (scrolling past 180 points), the error that ended it, or the waiting line. It
// hides itself while its model has nothing to show.
class AIExplainPanel : public QWidget
{
    Q_OBJECT

public:
    static constexpr int maximumExplanationHeight = 180;

    AIExplainPanel(AIExplainPanelModel &model, TerminalVisualSkin skin, QWidget *parent = nullptr);

    void setSkin(TerminalVisualSkin skin);
    QToolButton *closeButton() const { return m_close; }
    AIActivityIndicator *progress() const { return m_progress; }
    QLabel *commandLabel() const { return m_command; }
    QLabel *explanationLabel() const { return m_explanation; }
    QScrollArea *explanationArea() const { return m_explanationArea; }
    QLabel *errorLabel() const { return m_error; }
    QLabel *statusLabel() const { return m_status; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    QPointer<AIExplainPanelModel> m_model;
    TerminalVisualSkin m_skin;
    QLabel *m_sparkles = nullptr;
    QLabel *m_title = nullptr;
    AIActivityIndicator *m_progress = nullptr;
    QToolButton *m_close = nullptr;
    QLabel *m_command = nullptr;
    QScrollArea *m_explanationArea = nullptr;
    QLabel *m_explanation = nullptr;
    QLabel *m_error = nullptr;
    QLabel *m_status = nullptr;
};
