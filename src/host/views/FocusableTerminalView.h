#pragma once

#include "ssh/ShellQuoting.h"
#include "view/LocalProcessTerminalView.h"

#include <QByteArray>
#include <QString>
#include <QTimer>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

class QMenu;
struct TerminalSelectionAutoscroll;

// A tab's terminal view: the process-backed view with the host's hooks in both directions.
// Every byte sent to the process passes `onSendToProcess` first, and every chunk of output
// passes `onReceivedProcessData` before it is shown.
//
// The output path: the pseudo-terminal is read on a thread of its own and each chunk arrives
// here on the main thread, in stream order, then goes (1) to `onReceivedProcessData`, the
// controller's chain of consumers that see output before the engine: those that take it
// whole while they run (tunnel frames, ZMODEM transfers and detection) answer true and the
// chunk is never shown; observers (the SSH startup typer, SSH diagnostics) look and let it
// pass; (2) to the output reader (the session's reports, plain text and the running
// command's tail) and the engine: both at once here when the chunk is small and nothing
// waits, else on the view's output thread, with what the reader read applied here in order;
// (3) `onProcessOutputCommitted` then tells the controller, which takes its snapshots.
// While none of those consumers needs each chunk, the controller lets output pass by this
// thread (setOutputPassing): it goes from the reading thread straight to the output thread,
// `onReceivedProcessData` sees only what the passing check turns away and what follows it,
// and `onProcessOutputCommitted` is told as the output thread's work is handed on here.
// Input reaches `onSendToProcess` only after every consumer, the reader and the engine
// included, has seen the output written before it (deliverWaitingOutput, finishOutput). The
// owner (the tab's host controller) fills the hooks in once; a hook that is not set lets
// everything through. The view also tells its owner when it may be able to start the
// process (it moved into a window or changed size) and asks for focus on a click.
class FocusableTerminalView : public terminal::LocalProcessTerminalView
{
    Q_OBJECT

public:
    explicit FocusableTerminalView(QWidget *parent = nullptr);
    ~FocusableTerminalView() override;

    std::function<void()> onNeedsFocus;
    std::function<void()> onReadyForProcessStart;
    // The grid changed size (the process learns it once the size has settled).
    std::function<void()> onTerminalResized;
    // Bytes passed the send hook and go to the process.
    std::function<void()> onProcessInputSent;
    std::function<void()> onTerminalBell;
    std::function<void(const QString &)> onTerminalTitle;
    std::function<void(const std::optional<QString> &)> onCurrentDirectory;
    // A program switched to the alternate screen (true) or back.
    std::function<void(bool)> onAlternateScreen;
    // The bytes and whether the terminal echoes; false drops them.
    std::function<bool(const QByteArray &, bool)> onSendToProcess;
    // True when the chunk was consumed and must not be shown.
    std::function<bool(const QByteArray &)> onReceivedProcessData;
    // Output went to the screen.
    std::function<void()> onProcessOutputCommitted;
    // The process ended after all its output was shown; its shell-style status.
    std::function<void(std::optional<int>)> onProcessTerminated;
    // The syntax of the shell that reads what the menu types; a shell not identified when
    // not set.
    std::function<ShellSyntax()> promptShellSyntax;
    // Whether a program may be waiting for answers to its picture commands; false drops them
    // (the shell reads its command line: no program that asked runs any more). Sent when not
    // set.
    std::function<bool()> graphicsAnswersWanted;
    // Whether the menu may type a command for the user now (asked where no shell reported its
    // prompt); typed without asking when not set.
    std::function<bool(const QString &)> confirmTypingForUser;

    // Whether typed text would be shown: a process runs and its terminal is not in line mode
    // with echo off (a password prompt).
    bool isEchoEnabled();
    // Writes bytes of our own straight to the process, past every hook.
    void sendTrusted(const QByteArray &bytes);

    void send(const QByteArray &bytes) override;
    void receive(const QByteArray &bytes) override;

    // The menu of a secondary click: built afresh for every request. Besides copy, paste and
    // select all it offers what the selection looks like it is for (a path, a web address,
    // a port, a process, a commit, JSON, encoded text). Items carry their payload as data.
    QMenu *makeContextMenu();
    // Types the selection as a path quoted for the tab's shell after a blank; a beep without
    // a selection.
    void typeShellEscapedSelection();
    // The actions of the menu's items, each given its payload; a wrong or missing one beeps.
    // Typed commands go through send() without a line end, so they wait on the prompt line;
    // a command holding control or invisible characters is refused.
    void copyRepresentedText(const QVariant &payload);
    void typeRepresentedCommand(const QVariant &payload);
    void openRepresentedURL(const QVariant &payload);
    void revealRepresentedFile(const QVariant &payload);

    // The drag selection's automatic scrolling, for tests.
    bool isSelectionAutoscrolling() const { return m_selectionAutoscrollTimer.isActive(); }
    static constexpr int selectionAutoscrollIntervalMilliseconds = 80;

protected:
    void terminalSizeChanged(int columns, int rows) override;
    void sendGraphicsReply(const QByteArray &bytes) override;
    void processTerminated(const terminal::ProcessExitStatus &status) override;
    void backgroundOutputFed() override;
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    // Sends text the menu types for the user, once confirmTypingForUser lets it.
    void typeForUser(const QString &text);
    class DelegateRouter;

    enum class MenuAction { copy, type, open, reveal };

    void hintReadyForProcessStart(bool takeFocus);
    ShellSyntax shellSyntax() const;
    void addSmartSection(QMenu *menu, const QString &selectedText);
    QAction *addMenuAction(QMenu *menu, const char *key, MenuAction action, const QVariant &payload);
    void selectionAutoscrollTick();
    void stopSelectionAutoscroll();

    std::unique_ptr<DelegateRouter> m_router;
    // While a drag selection is near an edge: the timer, the step and the drag's last point.
    QTimer m_selectionAutoscrollTimer;
    int m_selectionAutoscrollLines = 0;  // negative: toward older lines
    QPoint m_lastSelectionDragPoint;
};
