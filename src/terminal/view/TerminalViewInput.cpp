// Keys, mouse, wheel, focus, input methods and the context menu of TerminalView.
#include "view/TerminalView.h"

#include "emulator/KittyKeyboard.h"
#include "platform/L10n.h"
#include "view/KeyTranslation.h"
#include "view/KeyboardLayout.h"
#include "view/ScreenLines.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QStyleHints>
#include <QWheelEvent>

namespace terminal {

namespace {

MouseButton buttonOf(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton: return MouseButton::Left;
    case Qt::MiddleButton: return MouseButton::Middle;
    case Qt::RightButton: return MouseButton::Right;
    default: return MouseButton::None;
    }
}

Qt::MouseButton heldButton(Qt::MouseButtons buttons)
{
    for (Qt::MouseButton b : {Qt::LeftButton, Qt::MiddleButton, Qt::RightButton})
        if (buttons & b)
            return b;
    return Qt::NoButton;
}

bool isCommandChord(Qt::KeyboardModifiers modifiers)
{
    return (modifiers & Qt::ControlModifier) && (modifiers & Qt::ShiftModifier);
}

}  // namespace

bool TerminalView::event(QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        // Keys go to the program, not to the window's shortcuts, except the Ctrl+Shift
        // chords, Alt+digit and Ctrl+, (settings) that the application keeps for itself.
        auto *key = static_cast<QKeyEvent *>(event);
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        const bool ours = key->key() == Qt::Key_C || key->key() == Qt::Key_V;
        const bool altDigit = mods == Qt::AltModifier && key->key() >= Qt::Key_0 && key->key() <= Qt::Key_9;
        const bool settings = mods == Qt::ControlModifier && key->key() == Qt::Key_Comma;
        if ((isCommandChord(mods) && !ours) || altDigit || settings)
            return QAbstractScrollArea::event(event);
        event->accept();
        return true;
    }
    return QAbstractScrollArea::event(event);
}

bool TerminalView::handleShortcut(QKeyEvent *event)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (isCommandChord(mods) && !(mods & Qt::AltModifier)) {
        if (event->key() == Qt::Key_C) {
            copy();
            return true;
        }
        if (event->key() == Qt::Key_V) {
            paste();
            return true;
        }
    }
    if (mods == Qt::ShiftModifier) {
        switch (event->key()) {
        case Qt::Key_Insert:
            paste();
            return true;
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            if (const EngineLock lock = lockEngine(); m_emulator.screen().isAlternateScreen())
                return false;
            scrollLines(event->key() == Qt::Key_PageUp ? -(rows() - 1) : rows() - 1);
            return true;
        default:
            break;
        }
    }
    return false;
}

std::shared_ptr<const KeyboardLayout> TerminalView::keyboardLayout() const
{
    return m_keyboardLayoutSet ? m_keyboardLayout : KeyboardLayout::display();
}

void TerminalView::setKeyboardLayout(std::shared_ptr<const KeyboardLayout> layout)
{
    m_keyboardLayout = std::move(layout);
    m_keyboardLayoutSet = true;
}

void TerminalView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Control)
        updateHoveredLink(m_lastMousePoint, event->modifiers() | Qt::ControlModifier);
    if (handleShortcut(event))
        return;
    auto key = KeyTranslation::translate(*event, keyboardLayout().get());
    if (!key) {
        event->ignore();
        return;
    }
    if (event->isAutoRepeat())
        key->action = KeyAction::Repeat;
    m_modifierKeys.apply(*key);
    // The key is encoded in the modes the output before it set.
    finishOutput();
    std::string bytes;
    {
        const EngineLock lock = lockEngine();
        bytes = m_emulator.encodeKey(*key);
    }
    if (bytes.empty()) {
        event->ignore();
        return;
    }
    sendUserInput(QByteArray::fromStdString(bytes));
}

void TerminalView::keyReleaseEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Control)
        updateHoveredLink(m_lastMousePoint, event->modifiers() & ~Qt::ControlModifier);
    // Qt's releases between auto-repeated presses are not real ones.
    if (!event->isAutoRepeat()) {
        if (auto key = KeyTranslation::translate(*event, keyboardLayout().get())) {
            key->action = KeyAction::Release;
            m_modifierKeys.apply(*key);
            // Programs that asked the kitty keyboard protocol for key releases get them.
            EngineLock lock = lockEngine();
            if (m_emulator.modes().keyboardFlags & KittyKeyboard::Flag::EventTypes) {
                const std::string bytes = m_emulator.encodeKey(*key);
                lock.unlock();
                if (!bytes.empty()) {
                    sendUserInput(QByteArray::fromStdString(bytes));
                    return;
                }
            }
        }
    }
    QAbstractScrollArea::keyReleaseEvent(event);
}

// ---- Mouse ----

bool TerminalView::reportsMouse(Qt::KeyboardModifiers modifiers) const
{
    const EngineLock lock = lockEngine();
    return m_mouseReporting && m_emulator.modes().mouseTracking != MouseTracking::None
        && !(modifiers & Qt::ShiftModifier);
}

bool TerminalView::sendMouseReport(QMouseEvent *event, MouseAction action)
{
    MouseEvent report;
    report.action = action;
    report.button = buttonOf(action == MouseAction::Move ? heldButton(event->buttons()) : event->button());
    report.modifiers = KeyTranslation::modifiers(event->modifiers());
    const QPoint cell = cellAt(event->position().toPoint());
    report.cell = {cell.y(), cell.x()};
    std::string bytes;
    {
        const EngineLock lock = lockEngine();
        bytes = m_emulator.encodeMouse(report);
    }
    if (bytes.empty())
        return false;
    send(QByteArray::fromStdString(bytes));
    return true;
}

void TerminalView::mousePressEvent(QMouseEvent *event)
{
    // Clicks and wheel turns come after the output before them (which may have asked for
    // mouse reports); mere moves use the modes as they stand.
    finishOutput();
    const QPoint point = event->position().toPoint();
    m_lastMousePoint = point;
    if (reportsMouse(event->modifiers())) {
        m_reportedButton = event->button();
        sendMouseReport(event, MouseAction::Press);
        return;
    }
    if (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ControlModifier) && m_hoveredLink) {
        const QUrl url = m_hoveredLink->url;
        activeDelegate().openLink(this, url);
        return;
    }
    if (event->button() == Qt::MiddleButton) {
        pastePrimarySelection();
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;

    // Double and triple clicks counted here: Qt reports only the second as a double click.
    const bool near = (point - m_lastClickPoint).manhattanLength() <= QApplication::startDragDistance();
    const bool quick = m_lastClick.isValid() && m_lastClick.elapsed() <= QApplication::doubleClickInterval();
    m_clickCount = near && quick ? m_clickCount % 3 + 1 : 1;
    m_lastClick.restart();
    m_lastClickPoint = point;

    EngineLock lock = lockEngine();
    const ScreenLines lines(m_emulator.screen());
    // Shift+click selects from the last click (or extends the selection) to here.
    if (m_clickCount == 1 && (event->modifiers() & Qt::ShiftModifier) && m_selection.hasAnchor()) {
        extendSelectionTo(point);
    } else {
        const SelectionMode mode = m_clickCount == 1 ? SelectionMode::Character
            : m_clickCount == 2                      ? SelectionMode::Word
                                                     : SelectionMode::Line;
        m_selection.begin(lines, positionAt(point, mode == SelectionMode::Character), mode);
    }
    lock.unlock();
    m_selecting = true;
    invalidateAll();
}

void TerminalView::mouseDoubleClickEvent(QMouseEvent *event)
{
    mousePressEvent(event);
}

void TerminalView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint point = event->position().toPoint();
    const bool moved = cellAt(point) != cellAt(m_lastMousePoint);
    m_lastMousePoint = point;
    if (reportsMouse(event->modifiers()) && !m_selecting) {
        if (moved)
            sendMouseReport(event, MouseAction::Move);
        return;
    }
    if (m_selecting && (event->buttons() & Qt::LeftButton)) {
        extendSelectionTo(point);
        return;
    }
    updateHoveredLink(point, event->modifiers());
}

void TerminalView::mouseReleaseEvent(QMouseEvent *event)
{
    finishOutput();
    m_lastMousePoint = event->position().toPoint();
    if (m_reportedButton != Qt::NoButton && event->button() == m_reportedButton) {
        m_reportedButton = Qt::NoButton;
        if (reportsMouse(event->modifiers()))
            sendMouseReport(event, MouseAction::Release);
        return;
    }
    if (m_selecting && event->button() == Qt::LeftButton) {
        m_selecting = false;
        finishSelection();
    }
}

void TerminalView::wheelEvent(QWheelEvent *event)
{
    event->accept();
    finishOutput();
    // Touchpads and fine wheels send fractions of a notch (120): they add up until they make
    // whole lines, or whole notches for a program; a turn the other way starts afresh.
    const int angle = event->angleDelta().y();
    if (angle == 0)
        return;
    if ((angle > 0) != (m_wheelAngle > 0))
        m_wheelAngle = 0;
    m_wheelAngle += angle;
    if (reportsMouse(event->modifiers())) {
        const int notches = m_wheelAngle / 120;
        if (notches == 0)
            return;
        m_wheelAngle -= notches * 120;
        MouseEvent report;
        report.button = notches > 0 ? MouseButton::WheelUp : MouseButton::WheelDown;
        report.modifiers = KeyTranslation::modifiers(event->modifiers());
        const QPoint cell = cellAt(event->position().toPoint());
        report.cell = {cell.y(), cell.x()};
        std::string bytes;
        {
            const EngineLock lock = lockEngine();
            bytes = m_emulator.encodeMouse(report);
        }
        for (int i = 0; i < std::abs(notches); ++i)
            send(QByteArray::fromStdString(bytes));
        return;
    }
    const int linesPerNotch = std::max(1, QApplication::wheelScrollLines());
    const int lines = m_wheelAngle * linesPerNotch / 120;
    if (lines == 0)
        return;
    m_wheelAngle -= lines * 120 / linesPerNotch;
    EngineLock lock = lockEngine();
    if (m_emulator.screen().isAlternateScreen()) {
        // Full-screen programs have no history here: the wheel moves them with arrow keys.
        KeyEvent key;
        key.key = lines > 0 ? Key::Up : Key::Down;
        const std::string bytes = m_emulator.encodeKey(key);
        lock.unlock();
        QByteArray all;
        for (int i = 0; i < std::abs(lines); ++i)
            all += QByteArray::fromStdString(bytes);
        send(all);
    } else {
        lock.unlock();
        scrollLines(-lines);
    }
}

void TerminalView::updateHoveredLink(const QPoint &point, Qt::KeyboardModifiers modifiers)
{
    std::optional<DetectedLink> link;
    if ((modifiers & Qt::ControlModifier) && viewport()->rect().contains(point)) {
        const EngineLock lock = lockEngine();
        link = LinkDetector::linkAt(ScreenLines(m_emulator.screen()), m_emulator.screen().hyperlinks(),
                                    positionAt(point, false));
    }
    const bool same = link.has_value() == m_hoveredLink.has_value()
        && (!link || (link->start == m_hoveredLink->start && link->end == m_hoveredLink->end && link->url == m_hoveredLink->url));
    if (same)
        return;
    m_hoveredLink = link;
    viewport()->setCursor(link ? Qt::PointingHandCursor : Qt::IBeamCursor);
    invalidateAll();
}

// ---- Focus, menu, input methods ----

void TerminalView::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    finishOutput();  // the program may have asked for focus reports just before
    std::string report;
    {
        const EngineLock lock = lockEngine();
        report = m_emulator.encodeFocus(true);
    }
    if (!report.empty())
        send(QByteArray::fromStdString(report));
    restartCursorBlink();
    invalidateAll();
}

void TerminalView::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    m_modifierKeys.clear();
    finishOutput();
    std::string report;
    {
        const EngineLock lock = lockEngine();
        report = m_emulator.encodeFocus(false);
    }
    if (!report.empty())
        send(QByteArray::fromStdString(report));
    m_blinkTimer.stop();
    m_blinkOn = true;
    if (m_hoveredLink) {
        m_hoveredLink.reset();
        viewport()->setCursor(Qt::IBeamCursor);
    }
    invalidateAll();
}

void TerminalView::contextMenuEvent(QContextMenuEvent *event)
{
    if (event->reason() == QContextMenuEvent::Mouse && reportsMouse(event->modifiers()))
        return;  // the program got the click
    QMenu *menu = m_delegate ? m_delegate->contextMenu(this, event) : nullptr;
    if (!menu) {
        menu = new QMenu(this);
        QAction *copyAction = menu->addAction(L10n::string(QStringLiteral("action.copy")), this, &TerminalView::copy);
        copyAction->setEnabled(hasSelection());
        menu->addAction(L10n::string(QStringLiteral("action.paste")), this, &TerminalView::paste);
        menu->addAction(L10n::string(QStringLiteral("action.select_all")), this, &TerminalView::selectAll);
    }
    menu->exec(event->globalPos());
    delete menu;
}

void TerminalView::inputMethodEvent(QInputMethodEvent *event)
{
    if (!event->commitString().isEmpty())
        sendUserInput(event->commitString().toUtf8());
    m_preedit = event->preeditString();
    m_preeditCursor = int(m_preedit.size());
    for (const QInputMethodEvent::Attribute &attribute : event->attributes())
        if (attribute.type == QInputMethodEvent::Cursor)
            m_preeditCursor = std::clamp(attribute.start, 0, int(m_preedit.size()));
    m_fullRepaint = true;
    requestFrame();
    event->accept();
}

QVariant TerminalView::inputMethodQuery(Qt::InputMethodQuery query) const
{
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImCursorRectangle:
    case Qt::ImAnchorRectangle:
        return cursorRect();
    case Qt::ImFont:
        return m_renderer.font();
    case Qt::ImCursorPosition:
    case Qt::ImAnchorPosition:
    case Qt::ImAbsolutePosition:
        return 0;
    case Qt::ImSurroundingText:
    case Qt::ImCurrentSelection:
    case Qt::ImTextBeforeCursor:
    case Qt::ImTextAfterCursor:
        return QString();
    case Qt::ImHints:
        return int(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

}  // namespace terminal
