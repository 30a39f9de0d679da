/*
 * Turns a bare Escape in the watched line edit into a clear followed by dismissed(), and leaves
 * other events to the base class.
 */
#include "preferences/views/SearchFieldEscape.h"

#include <QKeyEvent>
#include <QLineEdit>

SearchFieldEscape::SearchFieldEscape(QLineEdit *field) : QObject(field) { field->installEventFilter(this); }

bool SearchFieldEscape::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    // Escape with a modifier, such as Shift+Escape, is not taken.
    if (key->key() != Qt::Key_Escape || key->modifiers() != Qt::NoModifier)
        return QObject::eventFilter(watched, event);
    static_cast<QLineEdit *>(watched)->clear();
    emit dismissed();
    return true;
}
