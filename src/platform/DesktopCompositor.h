#pragma once

// Whether the desktop shows windows over what lies behind them, so a window with an alpha
// channel is really see-through. On X11 that takes a compositing manager, which owns the
// screen's "_NET_WM_CM_S<n>" selection while it runs. Elsewhere the answer is yes: a Wayland
// display server is itself the compositor, and an offscreen window has nothing behind it that
// could show wrongly.
namespace DesktopCompositor {

// Asked anew on each call: a compositing manager may start or stop at any time.
bool isActive();

}  // namespace DesktopCompositor
