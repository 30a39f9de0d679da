#include "host/views/FocusableTerminalView.h"

#include "host/TerminalSelectionAutoscroll.h"
#include "platform/L10n.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>

// The engine's callbacks, routed to the view's hooks. It holds the view weakly.
class FocusableTerminalView::DelegateRouter : public terminal::TerminalViewDelegate
{
public:
    explicit DelegateRouter(FocusableTerminalView *owner)
        : m_owner(owner)
    {
    }

    void titleChanged(terminal::TerminalView *, const QString &title) override
    {
        if (m_owner && m_owner->onTerminalTitle)
            m_owner->onTerminalTitle(title);
    }
    void currentDirectoryChanged(terminal::TerminalView *, const QString &directory) override
    {
        if (m_owner && m_owner->onCurrentDirectory)
            m_owner->onCurrentDirectory(directory.isEmpty() ? std::nullopt : std::optional<QString>(directory));
    }
    void alternateScreenChanged(terminal::TerminalView *, bool active) override
    {
        if (m_owner && m_owner->onAlternateScreen)
            m_owner->onAlternateScreen(active);
    }
    void bell(terminal::TerminalView *view) override
    {
        if (!m_owner)
            return;
        terminal::TerminalViewDelegate::bell(view);
        if (m_owner->onTerminalBell)
            m_owner->onTerminalBell();
    }
    QMenu *contextMenu(terminal::TerminalView *, QContextMenuEvent *) override
    {
        return m_owner ? m_owner->makeContextMenu() : nullptr;
    }
    void processTerminated(terminal::TerminalView *, std::optional<int> status) override
    {
        if (m_owner && m_owner->onProcessTerminated)
            m_owner->onProcessTerminated(status);
    }

private:
    QPointer<FocusableTerminalView> m_owner;
};

FocusableTerminalView::FocusableTerminalView(QWidget *parent)
    : terminal::LocalProcessTerminalView(parent)
    , m_router(std::make_unique<DelegateRouter>(this))
{
    setDelegate(m_router.get());
    m_selectionAutoscrollTimer.setInterval(selectionAutoscrollIntervalMilliseconds);
    connect(&m_selectionAutoscrollTimer, &QTimer::timeout, this, &FocusableTerminalView::selectionAutoscrollTick);
}

FocusableTerminalView::~FocusableTerminalView() { setDelegate(nullptr); }

bool FocusableTerminalView::isEchoEnabled()
{
    if (!isProcessRunning())
        return false;
    const auto modes = pseudoTerminal().terminalModes();
    return modes && !(modes->canonical && !modes->echo);
}

void FocusableTerminalView::sendTrusted(const QByteArray &bytes) { terminal::LocalProcessTerminalView::send(bytes); }

void FocusableTerminalView::send(const QByteArray &bytes)
{
    // Output the program wrote before this input reaches every consumer first (the session
    // sees a command's start report before the Ctrl-C that interrupts it), however far the
    // output thread has got. The engine catches up too, so the input's checks read the screen
    // that output made and the answers to queries before it go out first.
    // Output its owner holds back stays where it is (the owner refuses input meanwhile).
    if (!isOutputHeldByOwner())
        pseudoTerminal().deliverWaitingOutput();
    finishOutput();
    // The hook may ask the user, and the tab may close while the question is open: the hook
    // runs from a copy, and nothing here is touched once the view is gone.
    QPointer<FocusableTerminalView> self(this);
    if (const auto hook = onSendToProcess; hook && (!hook(bytes, isEchoEnabled()) || !self))
        return;
    if (onProcessInputSent)
        onProcessInputSent();
    terminal::LocalProcessTerminalView::send(bytes);
}

void FocusableTerminalView::sendGraphicsReply(const QByteArray &bytes)
{
    if (graphicsAnswersWanted && !graphicsAnswersWanted())
        return;
    terminal::LocalProcessTerminalView::sendGraphicsReply(bytes);
}

void FocusableTerminalView::receive(const QByteArray &bytes)
{
    if (onReceivedProcessData && onReceivedProcessData(bytes)) {
        outputTakenByOwner();
        return;
    }
    terminal::LocalProcessTerminalView::receive(bytes);
    if (onProcessOutputCommitted)
        onProcessOutputCommitted();
}

void FocusableTerminalView::backgroundOutputFed()
{
    // Told first: the base may tell of the process's end, after which the view may be gone.
    if (onProcessOutputCommitted)
        onProcessOutputCommitted();
    terminal::LocalProcessTerminalView::backgroundOutputFed();
}

void FocusableTerminalView::terminalSizeChanged(int columns, int rows)
{
    terminal::LocalProcessTerminalView::terminalSizeChanged(columns, rows);
    if (onTerminalResized)
        onTerminalResized();
}

void FocusableTerminalView::processTerminated(const terminal::ProcessExitStatus &status)
{
    terminal::LocalProcessTerminalView::processTerminated(status);
}

bool FocusableTerminalView::event(QEvent *event)
{
    const bool handled = terminal::LocalProcessTerminalView::event(event);
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::ParentChange:
        hintReadyForProcessStart(true);
        break;
    case QEvent::Resize:
        hintReadyForProcessStart(false);
        break;
    default:
        break;
    }
    return handled;
}

void FocusableTerminalView::hintReadyForProcessStart(bool takeFocus)
{
    // After the current event: the layout that moved or sized the view has finished then.
    QTimer::singleShot(0, this, [this, takeFocus] {
        if (takeFocus && isVisible())
            setFocus(Qt::OtherFocusReason);
        if (onReadyForProcessStart)
            onReadyForProcessStart();
    });
}

void FocusableTerminalView::mousePressEvent(QMouseEvent *event)
{
    stopSelectionAutoscroll();
    setFocus(Qt::MouseFocusReason);
    if (onNeedsFocus)
        onNeedsFocus();
    terminal::LocalProcessTerminalView::mousePressEvent(event);
}

// ---- Scrolling while a selection is dragged past an edge ----

void FocusableTerminalView::mouseMoveEvent(QMouseEvent *event)
{
    terminal::LocalProcessTerminalView::mouseMoveEvent(event);
    if (!(event->buttons() & Qt::LeftButton) || !hasSelection()) {
        stopSelectionAutoscroll();
        return;
    }
    m_lastSelectionDragPoint = event->position().toPoint();
    // Measured upwards from the bottom edge, as the step expects.
    const double height = viewport()->height();
    const std::optional<TerminalSelectionAutoscroll> step =
        TerminalSelectionAutoscroll::step(height - event->position().y(), height);
    if (!step) {
        stopSelectionAutoscroll();
        return;
    }
    m_selectionAutoscrollLines = step->direction == TerminalSelectionAutoscroll::Direction::up ? -step->lines : step->lines;
    if (!m_selectionAutoscrollTimer.isActive())
        m_selectionAutoscrollTimer.start();
}

void FocusableTerminalView::mouseReleaseEvent(QMouseEvent *event)
{
    stopSelectionAutoscroll();
    terminal::LocalProcessTerminalView::mouseReleaseEvent(event);
}

void FocusableTerminalView::hideEvent(QHideEvent *event)
{
    stopSelectionAutoscroll();
    terminal::LocalProcessTerminalView::hideEvent(event);
}

void FocusableTerminalView::selectionAutoscrollTick()
{
    if (!hasSelection() || m_selectionAutoscrollLines == 0) {
        stopSelectionAutoscroll();
        return;
    }
    scrollLines(m_selectionAutoscrollLines);
    // The selection follows the pointer into the lines that came into view.
    extendSelectionTo(m_lastSelectionDragPoint);
}

void FocusableTerminalView::stopSelectionAutoscroll()
{
    m_selectionAutoscrollTimer.stop();
    m_selectionAutoscrollLines = 0;
}
