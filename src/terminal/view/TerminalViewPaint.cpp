// Frames of TerminalView: when they are painted, what they paint, and the blink phases.
#include "view/TerminalView.h"

#include "emulator/Palette.h"
#include "screen/ScreenSnapshot.h"
#include "view/ScreenLines.h"
#include "view/TerminalRenderer.h"

#include <QAccessible>
#include <QGuiApplication>
#include <QInputMethod>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>

namespace terminal {

namespace {

// The longest a program may hold the screen still with synchronized output before the view
// paints anyway (a program that dies mid-update must not freeze the view).
constexpr int maxSynchronizedHoldMs = 150;
// Output beyond this between two frames counts as a flood (about 4 MB/s at 60 frames a second).
constexpr qint64 floodBytesPerFrame = 65536;

bool isBlinking(CursorStyle style)
{
    return style == CursorStyle::BlinkingBlock || style == CursorStyle::BlinkingBar
        || style == CursorStyle::BlinkingUnderline;
}

}  // namespace

// ---- Frames ----

void TerminalView::requestFrame()
{
    // A hidden view (a tab in the background) paints nothing: its damage waits in the screen
    // and the show paints it all.
    if (!isVisible())
        return;
    const bool typing = typingTimeLeftMs() > 0;
    if (m_frameTimer.isActive() && !typing)
        return;
    // While output floods in, nobody reads the frames in between: paint a third as often and
    // leave the time to parsing. Typing and ordinary output keep every refresh.
    const bool flooding = m_bytesSinceFrame > floodBytesPerFrame && !typing;
    const qint64 interval = refreshIntervalMs() * (flooding ? 3 : 1);
    const qint64 elapsed = m_lastFrame.isValid() ? m_lastFrame.elapsed() : interval;
    // A frame armed at a flood's pace before the user typed would hold the echo back by up to
    // two refreshes: once the user types it comes with the next refresh instead.
    if (m_frameTimer.isActive() && m_frameTimer.remainingTime() <= interval - elapsed)
        return;
    m_frameTimer.start(int(std::max<qint64>(0, interval - elapsed)));
}

// The user typed while the cursor blinked off. The frame that shows it again waits up to a
// refresh for the echo, which comes a moment after the key: painted at once, it would leave the
// echo to wait a whole refresh for the next frame. Output before then brings the frame forward.
void TerminalView::requestEchoFrame()
{
    if (m_frameTimer.isActive() || !isVisible())
        return;
    m_frameTimer.start(int(refreshIntervalMs()));
}

// The cursor's cell and one either side, which hold a wide character under the cursor.
QRect TerminalView::cursorArea(int column, int row) const
{
    const int cw = m_renderer.metrics().width;
    const int ch = m_renderer.metrics().height;
    return QRect((column - 1) * cw, row * ch, 3 * cw, ch);
}

qint64 TerminalView::refreshIntervalMs() const
{
    const QScreen *display = screen();
    return qint64(1000.0 / std::clamp(display ? display->refreshRate() : 60.0, 30.0, 240.0));
}

void TerminalView::deliverFrame()
{
    EngineLock lock = lockEngine();
    if (m_emulator.modes().synchronizedOutput) {
        if (!m_syncStarted.isValid())
            m_syncStarted.start();
        const qint64 held = m_syncStarted.elapsed();
        if (held < maxSynchronizedHoldMs) {
            // The end of the update (mode 2026 reset) asks for a frame at once.
            m_frameTimer.start(int(maxSynchronizedHoldMs - held));
            return;
        }
    }
    m_syncStarted.invalidate();
    lock.unlock();
    if (m_scrollBarStale)
        updateScrollBar();

    lock.lock();
    const ScreenDamage damage = m_emulator.screen().takeDamage();
    const int ch = m_renderer.metrics().height;
    const Point cursor = m_emulator.screen().cursor();
    lock.unlock();
    const int cursorRow = cursor.row + m_scrollOffset;
    if (m_fullRepaint || damage.all || (m_scrollOffset > 0 && damage.any())) {
        viewport()->update();
    } else {
        QRegion region;
        for (std::size_t r = 0; r < damage.rows.size(); ++r)
            if (damage.rows[r])
                region += QRect(0, int(r) * ch + 0, viewport()->width(), ch);
        if (m_textBlinkPhaseChanged) {
            const std::vector<bool> &blinking = m_renderer.blinkingRows();
            for (std::size_t r = 0; r < blinking.size(); ++r)
                if (blinking[r])
                    region += QRect(0, int(r) * ch, viewport()->width(), ch);
        }
        // Only the cells around the cursor, where it was painted and where it is now: its
        // blink or a move of it changes nothing else.
        region += m_paintedCursorArea;
        region += cursorArea(cursor.column, cursorRow);
        viewport()->update(region);
    }
    if (cursorRow != m_lastCursorRow && hasFocus())
        QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle);
    m_lastCursorRow = cursorRow;
    m_fullRepaint = false;
    m_textBlinkPhaseChanged = false;
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::VisibleDataChanged);
        QAccessible::updateAccessibility(&event);
    }
}

void TerminalView::showEvent(QShowEvent *event)
{
    QAbstractScrollArea::showEvent(event);
    // Output that came while hidden scheduled no frames, and one due then was dropped.
    invalidateAll();
}

void TerminalView::hideEvent(QHideEvent *event)
{
    QAbstractScrollArea::hideEvent(event);
    m_frameTimer.stop();
    m_animationTimer.stop();  // the next frame painted on show starts it again
}

// ---- Picture animations ----

// Each frame painted looks whether an animation runs and arms the timer for its next frame.
void TerminalView::scheduleAnimation()
{
    if (!isVisible() || m_animationTimer.isActive())
        return;
    const EngineLock lock = lockEngine();
    const std::optional<std::int64_t> due = m_emulator.images().nextFrameDue();
    if (!due)
        return;
    m_animationTimer.start(int(std::clamp<std::int64_t>(*due - m_animationClock.elapsed(), 0, 60000)));
}

void TerminalView::animationTick()
{
    if (!isVisible())
        return;
    bool changed = false;
    {
        const EngineLock lock = lockEngine();
        changed = m_emulator.images().advanceAnimations(m_animationClock.elapsed());
    }
    if (changed)
        invalidateAll();
    scheduleAnimation();
}

// The viewport's paint events are the frames.
bool TerminalView::viewportEvent(QEvent *event)
{
    if (event->type() != QEvent::Paint)
        return QAbstractScrollArea::viewportEvent(event);
    auto *paint = static_cast<QPaintEvent *>(event);
    // What the frame shows is copied under the engine lock and painted without it, so the
    // output thread parses on meanwhile; what it changes after the copy keeps its damage for
    // the next frame. Pictures are painted from the engine's own store, which painting marks
    // shown: a frame that shows any keeps the lock to the end.
    EngineLock lock = lockEngine();
    const Palette palette = m_emulator.palette();
    const ScreenSnapshot snapshot = m_emulator.screen().snapshot(m_scrollOffset);
    RenderState state;
    state.snapshot = &snapshot;
    state.palette = &palette;
    state.topLine = topLine();
    if (!m_search.text().isEmpty()) {
        state.searchMatches = m_search.matchesBetween(ScreenLines(m_emulator.screen()), state.topLine,
                                                      state.topLine + snapshot.size.rows - 1);
        state.currentMatch = m_search.current();
    }
    if (TerminalRenderer::showsPictures(snapshot))
        state.images = &m_emulator.images();
    else
        lock.unlock();

    QPainter painter(viewport());
    QColor background(palette.background().red, palette.background().green, palette.background().blue);
    background.setAlphaF(float(std::clamp(m_palette.backgroundOpacity, 0.0, 1.0)));
    // Over what lies beneath the view (the glass and the tint), which Qt paints first: a
    // translucent background lets them show, and an opaque window keeps no hole.
    painter.fillRect(paint->rect(), background);

    state.background = background;
    state.selection = QColor(m_palette.selection.red, m_palette.selection.green, m_palette.selection.blue);
    state.selection.setAlphaF(float(std::clamp(m_palette.selectionOpacity, 0.0, 1.0)));
    state.selectionText = TerminalRenderer::selectedTextColor(
        QColor(palette.foreground().red, palette.foreground().green, palette.foreground().blue),
        QColor(background.rgb()), QColor(state.selection.rgb()));
    state.brightBold = m_brightBold;
    state.selectionRange = &m_selection;
    state.hoveredLink = m_hoveredLink;
    const bool focused = hasFocus();
    state.focused = focused;
    state.cursorStyle = cursorStyle();
    const bool cursorInView = snapshot.cursor.row + snapshot.scrollOffset < snapshot.size.rows;
    state.cursorShown = snapshot.cursorVisible && cursorInView && m_preedit.isEmpty()
        && (m_blinkOn || !focused || !isBlinking(state.cursorStyle));
    state.textBlinkVisible = m_blinkOn;

    const int ch = m_renderer.metrics().height;
    const QRect clip = paint->rect();
    m_renderer.paintRows(painter, state, clip.top() / ch, clip.bottom() / ch);
    // The cursor is painted where the screen has it at paint time, which output on its own
    // thread may have moved since the frame was asked for; whatever this paint covered shows
    // no older cursor any more.
    m_paintedCursorArea -= paint->region();
    if (state.cursorShown)
        m_paintedCursorArea +=
            paint->region().intersected(cursorArea(snapshot.cursor.column, snapshot.cursor.row + snapshot.scrollOffset));

    if (!m_preedit.isEmpty() && cursorInView) {
        // Composition text at the cursor, underlined, with the input method's own caret.
        const int cw = m_renderer.metrics().width;
        const QRect cursor(snapshot.cursor.column * cw, (snapshot.cursor.row + snapshot.scrollOffset) * ch, cw, ch);
        const int width = TerminalRenderer::cellsOf(m_preedit) * cw;
        const QRect area(cursor.left(), cursor.top(), width, ch);
        const QColor fg(palette.foreground().red, palette.foreground().green, palette.foreground().blue);
        painter.fillRect(area, QColor(background.rgb()));
        m_renderer.paintText(painter, m_preedit, area.topLeft(), fg);
        painter.fillRect(QRect(area.left(), area.top() + m_renderer.metrics().underlinePosition, width,
                               m_renderer.metrics().lineWidth),
                         fg);
        const int caretX = area.left() + TerminalRenderer::cellsOf(m_preedit.left(m_preeditCursor)) * cw;
        painter.fillRect(QRect(caretX, area.top(), 2, ch),
                         QColor(palette.cursor().red, palette.cursor().green, palette.cursor().blue));
    }
    painter.end();
    if (m_renderer.paintedBlinkingText() && !m_blinkTimer.isActive())
        m_blinkTimer.start();
    scheduleAnimation();
    m_lastFrame.restart();
    m_bytesSinceFrame = 0;
    emit framePainted();
    return true;
}

// ---- Cursor blink ----

void TerminalView::restartCursorBlink()
{
    if (resetCursorBlink())
        requestFrame();
}

bool TerminalView::resetCursorBlink()
{
    const bool wasOff = !m_blinkOn;
    m_blinkOn = true;
    if (hasFocus() && isBlinking(cursorStyle()))
        m_blinkTimer.start();
    else if (!m_renderer.paintedBlinkingText())
        m_blinkTimer.stop();
    return wasOff;
}

void TerminalView::cursorBlinkTick()
{
    if (!isVisible()) {
        // Blinking text keeps the timer going; hidden, nothing shows it. The show's frame
        // starts it again.
        m_blinkTimer.stop();
        m_blinkOn = true;
        return;
    }
    m_blinkOn = !m_blinkOn;
    if (m_renderer.paintedBlinkingText())
        m_textBlinkPhaseChanged = true;
    else if (!(hasFocus() && isBlinking(cursorStyle())))
        m_blinkTimer.stop();
    requestFrame();
}

}  // namespace terminal
