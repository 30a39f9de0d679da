// Showing the tab, laying out its views and applying the look from the settings.
#include "host/TerminalHostController.h"

#include "host/views/FocusableTerminalView.h"
#include "host/views/ShellIntegrationNoticeBanner.h"
#include "preferences/TerminalPreferences.h"
#include "preferences/views/VisualEffectBackdrop.h"

#include <QPalette>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

// Shows or hides a tab, places its stacked views and colours them from the preferences. Applying
// preferences lays the views out first, then stops if the settings signature equals the last one
// applied; otherwise it restyles every layer, lays out again and repaints. The layout also decides
// when a prewarmed tab gets its startup cover back, and ends by scheduling the delayed start. The
// margins, notice banner and terminal share one margin width derived from the terminal's font, so
// the font has to be set before the final layout.
void fill(QWidget *view, const QColor &color)
{
    QPalette palette = view->palette();
    palette.setColor(QPalette::Window, color);
    view->setPalette(palette);
}

void setGeometryIfChanged(QWidget *view, const QRect &rect)
{
    if (view->geometry() != rect)
        view->setGeometry(rect);
}

// Block leaves the switch instead of returning inside it, so a value outside the three cases also
// ends up as a block cursor.
terminal::CursorStyle cursorStyle(TerminalCursorShape shape, bool blink)
{
    switch (shape) {
    case TerminalCursorShape::bar:
        return blink ? terminal::CursorStyle::BlinkingBar : terminal::CursorStyle::SteadyBar;
    case TerminalCursorShape::underline:
        return blink ? terminal::CursorStyle::BlinkingUnderline : terminal::CursorStyle::SteadyUnderline;
    case TerminalCursorShape::block:
        break;
    }
    return blink ? terminal::CursorStyle::BlinkingBlock : terminal::CursorStyle::SteadyBlock;
}

}  // namespace

// Returns true only when activation reveals a hidden tab or finds it in another window than at its
// last activation. Deactivating returns false and keeps the remembered window.
bool TerminalHostController::setActive(bool active)
{
    // A widget without a parent is its own window in Qt, so an unparented container counts as
    // having none.
    QWidget *window = m_container->parentWidget() ? m_container->window() : nullptr;
    bool justShown = false;
    if (active) {
        // Read before setVisible below, which would clear the hidden state.
        justShown = m_container->isHidden() || window != m_lastActiveWindow.data();
        m_lastActiveWindow = window;
    }
    m_container->setVisible(active);
    return justShown;
}

void TerminalHostController::layoutTerminalViews()
{
    if (!m_container)
        return;
    const QRect bounds = m_container->rect();
    const int width = bounds.width();
    const int height = bounds.height();
    setGeometryIfChanged(m_glassView, bounds);
    setGeometryIfChanged(m_tintView, bounds);
    const QFont font = m_terminalView->terminalFont();
    // Qt reports a point size of -1 for a font set in pixels, hence the fallback.
    const double size = font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize();
    // Size 13 gives ceil(4.68) = 5 and size 10 gives the minimum of 4. Half the width is the cap,
    // so in a tab 6 wide both margins are 3 and do not overlap.
    const int margin = std::min(std::max(int(std::ceil(size * 0.36)), 4), width / 2);
    setGeometryIfChanged(m_leadingMarginView, QRect(0, 0, margin, height));
    setGeometryIfChanged(m_trailingMarginView, QRect(std::max(width - margin, 0), 0, margin, height));
    // The notice banner takes the top of the tab, so no row of the terminal hides behind it.
    int top = bounds.top();
    const bool banner = m_noticeBanner->isWanted();
    if (banner) {
        const int bannerWidth = std::max(width - 2 * margin, 0);
        const int bannerHeight = m_noticeBanner->hasHeightForWidth() ? m_noticeBanner->heightForWidth(bannerWidth)
                                                                      : m_noticeBanner->sizeHint().height();
        setGeometryIfChanged(m_noticeBanner, QRect(bounds.left() + margin, top + margin, bannerWidth, bannerHeight));
        // With a margin of 5 and a banner 30 high, the banner starts at 5 and the terminal at 40.
        top += bannerHeight + 2 * margin;
    }
    m_noticeBanner->setVisible(banner);
    // QRect::bottom() is the last row inside the rectangle, so the height needs the extra 1.
    setGeometryIfChanged(m_terminalView, QRect(bounds.left() + margin, top, std::max(width - 2 * margin, 0),
                                               std::max(bounds.bottom() + 1 - top, 0)));
    setGeometryIfChanged(m_startupCoverView, bounds);
    m_startupCoverView->raise();

    // A prewarmed tab reaches a real window for the first time: its shell started unseen,
    // so the cover settles the prompt again before the user sees it.
    if (m_wasPrewarmed && !m_didAttachToLiveWindow && m_container->parentWidget()
        && m_container->window() != m_prewarmHolder.get() && m_container->isVisible()) {
        // Set even when no cover is armed, so this happens once. A local shell that has not
        // started yet arms its own cover at launch.
        m_didAttachToLiveWindow = true;
        if (m_didStart && m_session && !m_session->launchConfiguration().isSsh())
            armStartupCover();
    }
    scheduleDelayedStart();
}

void TerminalHostController::applyPreferences(TerminalPreferences *preferences)
{
    if (!preferences)
        return;
    m_preferences = preferences;
    // These two steps come before the signature check, so they run even when the look is
    // unchanged.
    layoutTerminalViews();
    applyScrollbackAndImageCache();

    const TerminalPreferenceSignature signature = TerminalPreferenceSignature::of(*preferences);
    if (m_lastAppliedPreferences == signature)
        return;
    m_lastAppliedPreferences = signature;

    const TerminalVisualSkin skin = signature.skin;
    // Glass is the material's tint; the window decides whether what lies behind it shows through.
    m_glassView->setVisible(signature.glassEnabled);
    m_glassView->setTint(
        TerminalSkin::clampedAlpha(VisualEffectBackdrop::materialTint(skin, signature.glassMaterial), signature.glassOpacity));
    fill(m_tintView, TerminalSkin::clampedAlpha(TerminalSkin::terminalCaret(skin), signature.tintOpacity));
    const QColor background = TerminalSkin::clampedAlpha(TerminalSkin::terminalBackground(skin), signature.terminalOpacity);
    fill(m_leadingMarginView, background);
    fill(m_trailingMarginView, background);
    // Opaque whatever the terminal opacity, so the startup output cannot show through the cover.
    fill(m_startupCoverView, TerminalSkin::clampedAlpha(TerminalSkin::terminalBackground(skin), 1.0));

    m_noticeBanner->setSkin(skin);
    m_terminalView->setTerminalPalette(TerminalSkin::terminalPalette(skin, signature.terminalOpacity, signature.terminalOpacity));
    m_terminalView->setTerminalFont(preferences->terminalFont());
    m_terminalView->setLineHeight(signature.lineHeight);
    m_terminalView->setAltSendsEscape(signature.optionAsMeta);
    m_terminalView->setMouseReporting(signature.mouseReporting);
    m_terminalView->setCursorStyle(cursorStyle(signature.cursorShape, signature.cursorBlink));
    m_terminalView->setBrightBold(true);
    // The margins follow the font size.
    layoutTerminalViews();
    refreshTerminalDisplay();
}

void TerminalHostController::refreshTerminalDisplay()
{
    // The viewport is a widget of its own, so updating only the view would not repaint it.
    m_terminalView->viewport()->update();
    m_terminalView->update();
}
