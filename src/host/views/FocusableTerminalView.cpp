#include "host/views/FocusableTerminalView.h"

#include "preferences/L10n.h"
#include "session/TerminalShellArgumentEscaper.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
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
    // output thread has got.
    pseudoTerminal().deliverWaitingOutput();
    if (onSendToProcess && !onSendToProcess(bytes, isEchoEnabled()))
        return;
    if (onProcessInputSent)
        onProcessInputSent();
    terminal::LocalProcessTerminalView::send(bytes);
}

void FocusableTerminalView::receive(const QByteArray &bytes)
{
    if (onReceivedProcessData && onReceivedProcessData(bytes))
        return;
    terminal::LocalProcessTerminalView::receive(bytes);
    if (onProcessOutputCommitted)
        onProcessOutputCommitted();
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
    setFocus(Qt::MouseFocusReason);
    if (onNeedsFocus)
        onNeedsFocus();
    terminal::LocalProcessTerminalView::mousePressEvent(event);
}

QMenu *FocusableTerminalView::makeContextMenu()
{
    auto *menu = new QMenu(this);
    menu->addAction(L10n::string(QStringLiteral("terminal.context.type_escaped_selection")), this,
                    &FocusableTerminalView::typeShellEscapedSelection);
    menu->addSeparator();
    menu->addAction(L10n::string(QStringLiteral("action.copy")), this, &FocusableTerminalView::copy);
    menu->addAction(L10n::string(QStringLiteral("action.paste")), this, [this] {
        if (onNeedsFocus)
            onNeedsFocus();
        paste();
    });
    menu->addAction(L10n::string(QStringLiteral("action.select_all")), this, &FocusableTerminalView::selectAll);
    return menu;
}

void FocusableTerminalView::typeShellEscapedSelection()
{
    const std::optional<QString> typed =
        hasSelection() ? TerminalShellArgumentEscaper::spacePrefixedPath(selectedText()) : std::nullopt;
    if (!typed) {
        QApplication::beep();
        return;
    }
    send(typed->toUtf8());
}
