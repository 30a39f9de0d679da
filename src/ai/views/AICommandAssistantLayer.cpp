/*
 * Keeps up to three child widgets of the pane in step with the assistant model. Phase, notice and
 * skin changes create or discard the widgets, and each change ends by placing them with layout and
 * restacking them with raise. The constructor runs the phase and notice handlers once, so a model
 * that is already busy is shown at once. The widget pointers are cleared on discard, so null means
 * not shown.
 */
#include "ai/views/AICommandAssistantLayer.h"

#include "ai/AICommandAssistantModel.h"
#include "ai/views/AICommandComposerBar.h"
#include "ai/views/AICommandFloatingPanel.h"
#include "ai/views/AICommandNoticeView.h"
#include "preferences/TerminalPreferences.h"
#include "session/TerminalWorkspace.h"

#include <QWidget>

namespace {

// Hidden at once but deleted only from the event loop, because the change may come from a signal
// of the widget itself, such as the composer's close button. The caller must clear its pointer,
// which otherwise stays set until the deletion.
void discard(QWidget *widget)
{
    if (!widget)
        return;
    widget->hide();
    widget->deleteLater();
}

}  // namespace

AICommandAssistantLayer::AICommandAssistantLayer(AICommandAssistantModel &model, TerminalWorkspace &workspace,
                                                 TerminalPreferences &preferences, QWidget *pane)
    : QObject(pane)
    , m_model(&model)
    , m_workspace(&workspace)
    , m_preferences(preferences)
    , m_pane(pane)
{
    setObjectName(QStringLiteral("AICommandAssistantLayer"));
    connect(&model, &AICommandAssistantModel::phaseChanged, this, &AICommandAssistantLayer::phaseChanged);
    connect(&model, &AICommandAssistantModel::noticeChanged, this, &AICommandAssistantLayer::noticeChanged);
    connect(&preferences, &TerminalPreferences::skinChanged, this, &AICommandAssistantLayer::skinChanged);
    phaseChanged();
    noticeChanged();
}

AICommandComposerBar *AICommandAssistantLayer::composer() const { return m_composer; }
AICommandFloatingPanel *AICommandAssistantLayer::panel() const { return m_panel; }
AICommandNoticeView *AICommandAssistantLayer::notice() const { return m_notice; }

void AICommandAssistantLayer::phaseChanged()
{
    if (!m_model || !m_pane)
        return;
    const AICommandAssistantPhase phase = m_model->phase();
    // A composer is made anew each time the phase becomes composing.
    discard(m_composer);
    m_composer.clear();
    if (phase == AICommandAssistantPhase::composing) {
        m_composer = new AICommandComposerBar(*m_model, m_preferences, m_pane);
        connect(m_composer, &AICommandComposerBar::heightChanged, this, &AICommandAssistantLayer::layout);
        m_composer->show();
    }
    const bool showsPanel = phase == AICommandAssistantPhase::generating || phase == AICommandAssistantPhase::review
                            || phase == AICommandAssistantPhase::failed;
    // A panel already up is kept while the phase moves among generating, review and failed, so it
    // takes the focus only when it is created.
    if (showsPanel && !m_panel && m_workspace) {
        m_panel = new AICommandFloatingPanel(*m_model, *m_workspace, m_preferences, m_pane);
        connect(m_panel, &AICommandFloatingPanel::heightChanged, this, &AICommandAssistantLayer::layout);
        m_panel->show();
        // Escape reaches the panel while it holds the focus.
        m_panel->setFocus(Qt::OtherFocusReason);
    } else if (!showsPanel) {
        discard(m_panel);
        m_panel.clear();
    }
    layout();
    raise();
}

void AICommandAssistantLayer::noticeChanged()
{
    if (!m_model || !m_pane)
        return;
    discard(m_notice);
    m_notice.clear();
    if (const std::optional<AICommandAssistantNotice> notice = m_model->notice()) {
        m_notice = new AICommandNoticeView(*notice, m_preferences.skin(), m_pane);
        m_notice->show();
    }
    layout();
    raise();
}

void AICommandAssistantLayer::skinChanged()
{
    // phaseChanged keeps an existing panel, so the old one must go first or it would stay in the
    // former skin.
    discard(m_composer);
    m_composer.clear();
    discard(m_panel);
    m_panel.clear();
    phaseChanged();
    noticeChanged();
}

void AICommandAssistantLayer::layout()
{
    if (!m_pane)
        return;
    const QRect area = m_pane->rect();
    if (m_composer) {
        const int height = m_composer->preferredHeight();
        // QRect::bottom() is top + height - 1, hence the + 1. In a pane of 800 by 600 with a
        // composer 60 high, the top is 599 + 1 - 18 - 60 = 522 and the width 800 - 36 = 764.
        m_composer->setGeometry(area.left() + composerInset, area.bottom() + 1 - composerInset - height,
                                std::max(0, area.width() - 2 * composerInset), height);
    }
    if (m_panel) {
        // The panel keeps its width however narrow the pane.
        const int width = AICommandFloatingPanel::panelWidth;
        // heightForWidth is negative for a widget whose height does not depend on its width; the
        // size hint decides then.
        const int height = m_panel->heightForWidth(width) > 0 ? m_panel->heightForWidth(width) : m_panel->sizeHint().height();
        m_panel->setGeometry(area.right() + 1 - panelTrailingInset - width, area.top() + panelTopInset, width, height);
    }
    if (m_notice) {
        const QSize size = m_notice->sizeHint();
        m_notice->setGeometry(area.left() + (area.width() - size.width()) / 2,
                              area.bottom() + 1 - noticeBottomInset - size.height(), size.width(), size.height());
    }
}

void AICommandAssistantLayer::raise()
{
    // Each raise puts its widget on top of its siblings, so the notice, raised last, lies above
    // the other two.
    for (QWidget *surface : {static_cast<QWidget *>(m_composer), static_cast<QWidget *>(m_panel),
                             static_cast<QWidget *>(m_notice)}) {
        if (surface)
            surface->raise();
    }
}
