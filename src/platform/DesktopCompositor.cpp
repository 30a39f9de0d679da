/*
 * Reports whether windows are composited: without a GUI application no, on platforms other than
 * xcb yes, and on xcb by asking the X server who owns the compositing selection.
 */
#include "platform/DesktopCompositor.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace DesktopCompositor {
namespace {

// The screen of the display name ("host:display.screen"); 0 when it names none.
int screenNumber()
{
    const QByteArray display = qgetenv("DISPLAY");
    const qsizetype colon = display.lastIndexOf(':');
    const qsizetype dot = display.lastIndexOf('.');
    // A dot counts only after the last colon: ":0.1" gives 1, ":0" gives 0, and the dot in
    // "host.example:0" is ignored.
    return dot > colon ? display.mid(dot + 1).toInt() : 0;
}

bool x11SelectionOwned(xcb_connection_t *connection)
{
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screenNumber());
    // xcb allocates replies with malloc, hence std::free as the deleter. Each reply call blocks
    // for a round trip, and a failed one counts as no compositor.
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, quint16(name.size()), name.constData()), nullptr),
        &std::free);
    if (!atom)
        return false;
    const std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr), &std::free);
    return owner && owner->owner != XCB_NONE;
}

}  // namespace

bool isActive()
{
    if (!qGuiApp)
        return false;
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return true;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 && x11->connection() && x11SelectionOwned(x11->connection());
}

}  // namespace DesktopCompositor
