/*
 * Turns Return and Shift+Return in the composer field into a submit or a line break before the
 * field itself sees the key. The constructor hooks into the whole application, and eventFilter
 * narrows each press by focus, window and key code before the resolver picks the action.
 */
#include "ai/views/AICommandComposerKeyMonitor.h"

#include "ai/AICommandComposerKeyResolver.h"
#include "platform/KeyMapping.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>

AICommandComposerKeyMonitor::AICommandComposerKeyMonitor(QPlainTextEdit *field, std::function<void()> onSubmit,
                                                         QObject *parent)
    : QObject(parent)
    , m_field(field)
    , m_onSubmit(std::move(onSubmit))
{
    QCoreApplication::instance()->installEventFilter(this);
}

AICommandComposerKeyMonitor::~AICommandComposerKeyMonitor()
{
    // The application object can already be gone at shutdown; instance() is null then.
    if (QCoreApplication *application = QCoreApplication::instance())
        application->removeEventFilter(this);
}

bool AICommandComposerKeyMonitor::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !m_field || !m_field->hasFocus())
        return false;
    // Only keys on their way to the composer's own window.
    auto *receiver = qobject_cast<QWidget *>(watched);
    // Qt first hands a key to the native window object, which is no widget. Letting that pass
    // means the press is acted on once, when it reaches a widget.
    if (!receiver || receiver->window() != m_field->window())
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    const std::optional<quint16> code = KeyMapping::virtualKeyCode(*key);
    if (!code)
        return false;
    switch (AICommandComposerKeyResolver::resolve(*code, KeyMapping::modifierFlags(*key))) {
    case AICommandComposerKeyAction::submit:
        if (m_onSubmit)
            m_onSubmit();
        return true;
    case AICommandComposerKeyAction::insertNewline:
        m_field->textCursor().insertText(QStringLiteral("\n"));
        m_field->ensureCursorVisible();
        return true;
    case AICommandComposerKeyAction::passthrough: break;
    }
    return false;
}
