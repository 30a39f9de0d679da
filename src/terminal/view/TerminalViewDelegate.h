#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

class QContextMenuEvent;
class QMenu;
class QWidget;

namespace terminal {

class TerminalView;

// What a terminal view asks of its owner. Every method has a default, so an owner overrides
// only what it acts on. The view holds its delegate without owning it: an owner that goes
// away first must clear it with TerminalView::setDelegate(nullptr).
class TerminalViewDelegate {
public:
    virtual ~TerminalViewDelegate() = default;

    // Bytes the view originates (keys, pastes, mouse and focus reports) when the view has no
    // process of its own. Dropped by default.
    virtual void send(TerminalView *view, const QByteArray &bytes) {}
    // The grid changed size (after layout, before any process is told).
    virtual void sizeChanged(TerminalView *view, int columns, int rows) {}
    virtual void titleChanged(TerminalView *view, const QString &title) {}
    // The shell reported its working directory on this machine (OSC 7 naming no host,
    // "localhost" or this machine's name; a directory on any other host is not passed on);
    // empty when it named none.
    virtual void currentDirectoryChanged(TerminalView *view, const QString &directory) {}
    // Plays the system beep by default.
    virtual void bell(TerminalView *view);
    // A link the user opened (Ctrl+click). By default http, https and mailto open at once
    // and any other scheme asks first, showing the target.
    virtual void openLink(TerminalView *view, const QUrl &url);
    // A program wrote the clipboard (OSC 52). Puts the text on the clipboard by default.
    virtual void clipboardWrite(TerminalView *view, const QString &text);
    // A program switched to the alternate screen (true) or back to the normal one.
    virtual void alternateScreenChanged(TerminalView *view, bool active) {}
    // The user scrolled through the history; `offset` is how many lines the view shows above
    // the live screen (0 at the bottom).
    virtual void scrolled(TerminalView *view, int offset) {}
    // The menu for a secondary click; the view shows it and deletes it. nullptr shows the
    // view's own copy, paste and select-all menu.
    virtual QMenu *contextMenu(TerminalView *view, QContextMenuEvent *event) { return nullptr; }
    // The view's process ended: its shell-style status (exit code, or 128 plus the signal),
    // none when it could not be learned. Called only by views that run a process.
    virtual void processTerminated(TerminalView *view, std::optional<int> status) {}
};

// How a link is opened: http, https and mailto at once, anything else only after the user
// agreed to a question that shows the target.
namespace TerminalLinkPolicy {
bool opensWithoutAsking(const QUrl &url);
// Opens the link as the policy says; `parent` owns the question. False when not opened.
bool open(const QUrl &url, QWidget *parent);
}  // namespace TerminalLinkPolicy

}  // namespace terminal
