#pragma once

#include "ai/AICommandAssistantPhase.h"
#include "ai/views/AIRoundedSurface.h"
#include "preferences/TerminalVisualSkin.h"

class QLabel;

// The short note after the assistant closed: the command was typed (with a warning for a
// production tab), or the assistant was dismissed. Clicks pass through it to the terminal.
class AICommandNoticeView : public AIRoundedSurface
{
    Q_OBJECT

public:
    AICommandNoticeView(const AICommandAssistantNotice &notice, TerminalVisualSkin skin, QWidget *parent = nullptr);

    static QString textKey(const AICommandAssistantNotice &notice);
    static QString symbolName(const AICommandAssistantNotice &notice);
    QString text() const;

private:
    QLabel *m_text = nullptr;
};
