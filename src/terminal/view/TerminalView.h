#pragma once

#include "core/TerminalPalette.h"
#include "emulator/TerminalEmulator.h"
#include "view/LinkDetector.h"
#include "view/ModifierKeyState.h"
#include "view/TerminalRenderer.h"
#include "view/TerminalSearch.h"
#include "view/TerminalOutputThread.h"
#include "view/TerminalSelection.h"
#include "view/TerminalViewDelegate.h"

#include <QAbstractScrollArea>
#include <QByteArrayView>
#include <QElapsedTimer>
#include <QRegion>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <utility>
#include <memory>
#include <mutex>
#include <optional>

namespace terminal {

class KeyboardLayout;

// The terminal widget: shows an emulator's screen and history, and turns the user's keys,
// mouse, pastes and input-method text into bytes for the program. Output is parsed as it is
// fed and painted at most once per display refresh, only the rows that changed, and held
// while a program draws in synchronized-output mode. Every byte the view originates passes
// through send(), which subclasses override (the process-backed view writes to its
// pseudo-terminal); replies to a program's queries go through sendReply().
//
// The engine and its threads: output handed over with feedInBackground() is parsed on an
// output thread of the view's own (TerminalOutputThread) while this thread paints; the
// engine lock makes one of them its owner at a time. Every use of the emulator on this
// thread holds the lock (painting holds it for the paint; the output thread feeds at most a
// slice per hold). The engine's events (titles, bells, replies, mode changes) are collected
// under the lock and handed on here, in stream order. Catching up (finishOutput) feeds here
// what still waits; as only this thread hands output over, the engine is then this thread's
// until it hands over more. An output reader (setOutputReader) reads the process's output
// beside the engine, on whichever thread parses it, and what it read is applied here ahead
// of the engine's events for the same output and at every catch-up.
class TerminalView : public QAbstractScrollArea {
    Q_OBJECT

public:
    explicit TerminalView(QWidget *parent = nullptr);
    ~TerminalView() override;

    void setDelegate(TerminalViewDelegate *delegate) { m_delegate = delegate; }
    TerminalViewDelegate *delegate() const { return m_delegate; }

    // ---- Appearance ----
    // The font; its families list gives the fallback order. Bold and italic follow from it.
    void setTerminalFont(const QFont &font);
    QFont terminalFont() const { return m_renderer.font(); }
    // Line height as a factor of the font's own (1.0 keeps it).
    void setLineHeight(double factor);
    double lineHeight() const { return m_lineHeight; }
    // Colours; existing text takes the new colours at once.
    void setTerminalPalette(const TerminalPalette &palette);
    const TerminalPalette &terminalPalette() const { return m_palette; }
    // Bold text in one of the eight normal colours shows in its bright colour.
    void setBrightBold(bool on);
    // The user's cursor shape; a program's own choice (DECSCUSR) overrides it until the
    // program asks for the default again or the user chooses anew.
    void setCursorStyle(CursorStyle style);
    CursorStyle cursorStyle() const;
    void setScrollbackLines(int lines);
    int scrollbackLines() const
    {
        const EngineLock lock = lockEngine();
        return m_emulator.screen().scrollbackLimit();
    }
    // Whether programs that ask for mouse reports get them (Shift always selects instead).
    void setMouseReporting(bool on) { m_mouseReporting = on; }
    bool mouseReporting() const { return m_mouseReporting; }
    // Alt sends an ESC prefix ("option as meta").
    void setAltSendsEscape(bool on)
    {
        const EngineLock lock = lockEngine();
        m_emulator.setAltSendsEscape(on);
    }
    void setScrollOnInput(bool on) { m_scrollOnInput = on; }
    void setScrollOnOutput(bool on) { m_scrollOnOutput = on; }

    // ---- Data ----
    // Text of the view's own (status lines) or a test's: parsed now, pictures in it too, and
    // painted with the next frame. Behind a program's output still waiting for the output
    // thread, it is parsed once that output is.
    void feed(const QByteArray &bytes);
    // Parses here, now, the output still waiting for the output thread and hands on its
    // events, so that what this thread does next comes after every byte handed over before
    // (but for a picture the thread decodes, and what follows it: as if that came later).
    void finishOutput();
    // A local status line: shown as if the program wrote it, never sent anywhere.
    void feedText(const QString &text);
    // Bytes for the program. The base sends them to the delegate.
    virtual void send(const QByteArray &bytes);
    // Text as if typed (UTF-8, through send()).
    void sendText(const QString &text);
    // Pastes the clipboard (or the given text) as one send, framed when the program turned
    // on bracketed paste.
    void paste();
    void pasteText(const QString &text);
    // The X11 primary selection, as a middle click pastes it.
    void pastePrimarySelection();
    // Whether the bytes being sent are a paste (true only while pasteText sends them).
    bool isSendingPaste() const { return m_sendingPaste; }

    // ---- Geometry and scrolling ----
    int columns() const
    {
        const EngineLock lock = lockEngine();
        return m_emulator.screen().size().columns;
    }
    int rows() const
    {
        const EngineLock lock = lockEngine();
        return m_emulator.screen().size().rows;
    }
    QSize cellSize() const;
    int historySize() const;
    // Lines shown above the live screen (0 at the bottom).
    int scrollOffset() const { return m_scrollOffset; }
    // Negative scrolls towards older lines; clamped at the top and the bottom.
    void scrollLines(int delta);
    void scrollToBottom();

    // ---- Selection ----
    bool hasSelection() const { return !m_selection.isEmpty(); }
    QString selectedText() const;
    void selectAll();
    void clearSelection();
    // Copies the selection to the clipboard (nothing when there is none).
    void copy();
    // Grows the selection to the cell under a point of the viewport, as a drag does; points
    // above or below the viewport reach the first or last row in view.
    void extendSelectionTo(const QPoint &viewportPoint);

    // ---- Search ----
    // Finds the text towards older lines (previous) or newer ones (next), case-insensitive,
    // scrolls it into view and highlights every match. False when the text occurs nowhere.
    bool findPrevious(const QString &text);
    bool findNext(const QString &text);
    void clearSearch();
    std::optional<SearchMatch> currentSearchMatch() const { return m_search.current(); }

    // ---- Text ----
    // The visible rows, trailing blanks trimmed, joined with "\n".
    QString visibleText() const;
    // The output so far, all of it parsed, stops inside a sequence, a string or a character.
    bool isInsideSequence() const;
    // The history and the screen of the buffer on show, soft wraps joined.
    QString bufferText() const;
    // Input-method text being composed (shown at the cursor, not yet sent).
    QString markedText() const { return m_preedit; }
    bool hasMarkedText() const { return !m_preedit.isEmpty(); }

    // Reads the process's output where it stands in the stream, as the engine takes it, and
    // returns what to do with that on this thread (or nothing). It is called on this
    // thread for output fed at once, and what it returns runs there and then; for output
    // handed to the output thread it is called there, under the engine lock, so it must touch
    // nothing of this thread's, and what it returns runs here before the engine's events of
    // the same output are handed on, and at the latest when the engine is caught up (input,
    // the end of the process, emulator(), the texts). Output fed with feed() is not read.
    using OutputReader = std::function<std::function<void()>(QByteArrayView)>;
    void setOutputReader(OutputReader reader);
    // The start of the OSC payload of the shell's prompt report, for the engine (see
    // TerminalEmulator::setPromptReport); set before the process that sends it starts.
    void setPromptReport(const QByteArray &payloadStart);

    // Runs `read` with the engine as it stands, under the engine lock, without catching up:
    // output still waiting for the output thread is not in it, nor applied by the output
    // reader. For reads that may trail the output (periodic snapshots) and should not parse a
    // flood's backlog on this thread. True when something was still waiting.
    bool readEngineAsItStands(const std::function<void(const TerminalEmulator &)> &read) const;
    // Runs `read` with the engine as it stands, likewise, but never waits for the engine: here
    // and now when no other thread has it, else the output thread runs it once it is done
    // with the slice or step it holds the engine for (so `read` must touch nothing of this
    // thread's), or this thread does once the engine is free. `done` then runs here, told
    // whether something was still waiting. A read asked for before the last one ran takes its
    // place (the last one's `done` never runs).
    void readEngineWhenFree(std::function<void(const TerminalEmulator &)> read, std::function<void(bool)> done);

    // The engine with all output handed over so far parsed, up to a picture the output thread
    // is still decoding (pictures are never decoded on this thread); the engine is this
    // thread's until control returns to the event loop, so use it before then.
    TerminalEmulator &emulator()
    {
        catchUpEngine();
        return m_emulator;
    }
    const TerminalEmulator &emulator() const
    {
        catchUpEngine();
        return m_emulator;
    }
    // The keymap that tells programs asking for alternate keys what a key types without and
    // with Shift. By default the X server's, as it is now; nothing elsewhere (then the US
    // keymap and the case of letters tell).
    void setKeyboardLayout(std::shared_ptr<const KeyboardLayout> layout);
    // The absolute line of the first row in view (see TextPosition).
    std::int64_t topLine() const;
    // The cell under a point of the viewport, clamped to the grid.
    QPoint cellAt(const QPoint &viewportPoint) const;
    // Input methods place their candidate window at the cursor cell.
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

    // Whether a frame is due, and whether the blink timer runs: a hidden view has neither, and
    // a shown one blinks only for a blinking cursor while focused or for blinking text.
    bool isFrameScheduled() const { return m_frameTimer.isActive(); }
    // Milliseconds until the frame due is painted; -1 when none is due.
    int frameDueInMs() const { return m_frameTimer.isActive() ? m_frameTimer.remainingTime() : -1; }
    bool isBlinkTimerRunning() const { return m_blinkTimer.isActive(); }
    // Picture animations move on by the view's timer, which runs only while the view shows.
    bool isAnimationTimerRunning() const { return m_animationTimer.isActive(); }

signals:
    // A frame reached the screen (measurement tools wait for it).
    void framePainted();

protected:
    using EngineLock = std::unique_lock<std::recursive_mutex>;
    // Held for every use of the emulator on this thread while an output thread may feed it.
    EngineLock lockEngine() const { return EngineLock(m_engineLock); }
    // The process's output, parsed here at once after everything handed over before it, and
    // read by the output reader as the engine takes it. Pictures are not decoded here: the
    // output from the first picture on goes to the output thread.
    void feedOutput(const QByteArray &bytes);
    // Hands the process's output to the output thread, behind whatever waits there; it is read
    // and parsed there and painted with a later frame. Output fed here with feed() or
    // feedOutput() never overtakes it.
    void feedInBackground(const QByteArray &bytes);
    // The output thread, made here if there is none yet. Another thread may push output to it
    // (behind what this thread handed over before), as feedInBackground() does.
    TerminalOutputThread &outputThread();
    // Called on the output thread when the output it fed or the picture work it did has made
    // room for more; set before the output thread is made.
    void setOutputThreadRoomFreed(std::function<void()> roomFreed) { m_outputThreadRoomFreed = std::move(roomFreed); }
    // Bytes handed to the output thread and not yet parsed.
    qsizetype backgroundOutputBytes() const { return m_outputThread ? m_outputThread->queuedBytes() : 0; }
    // Output the output thread still has to parse, or picture work it still has to do.
    bool outputWaiting() const;
    // Output the output thread parsed was handed on here (its events ran, a frame is due).
    virtual void backgroundOutputFed() {}

    // The grid changed size. The base tells the delegate.
    virtual void terminalSizeChanged(int columns, int rows);
    // Answers to a program's queries. The base sends them through send().
    virtual void sendReply(const QByteArray &bytes);
    // Answers to a program's picture commands, in order with the others. The base sends them
    // as those.
    virtual void sendGraphicsReply(const QByteArray &bytes);

    bool event(QEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    bool focusNextPrevChild(bool next) override { return false; }
    void scrollContentsBy(int dx, int dy) override;

private:
    class EventSink;
    friend class EventSink;

    // Parses bytes, the pictures in them too, or (`untilPictureWork`) up to picture work;
    // returns the bytes taken. The engine lock is held, on either thread.
    std::size_t feedEngine(std::string_view bytes, bool untilPictureWork);
    // The output thread's work: the engine's picture work, decoded without the engine lock
    // and applied in steps under it. True when compositions drawn behind the stream are left.
    bool doPictureWork();
    // Keeps the engine lock until the event loop turns while the output thread still has
    // work, so that what emulator() returned stays this thread's meanwhile.
    void holdEngineUntilIdle() const;
    // Feeds the rest of the output thread's queue on this thread (up to picture work, which
    // stays the thread's) and applies what the output reader read; the engine's events follow
    // from the event loop.
    void catchUpEngine() const;
    // Runs the read waiting for the engine, if any (the engine lock held, on either thread),
    // and returns what is to follow it on this thread.
    std::function<void()> runWaitingEngineRead();
    // On the output thread, the engine lock held: runs the read waiting, and posts what follows.
    void publishWaitingEngineRead();
    // Runs it here when no other thread has the engine, else tries again a frame later.
    void tryWaitingEngineRead();
    // Runs what the output reader read, in order; not again from inside one of them.
    void applyReadOutput() const;
    void runReadOutput(std::vector<std::function<void()>> &reads) const;
    void postOutputHandOn() const;
    // An answer of the engine's (the engine lock held), sent with the others of its parse.
    void queueReply(std::string_view bytes, bool graphics);
    void sendPendingReplies();
    void outputThreadFed();
    // Feeds the view's own text that waited for a program's output, once none waits.
    void feedTextAfterOutput();
    // What output changed (scrolling, the selection, a frame) and the events it raised.
    void handOnOutput();
    void afterOutput();
    void requestFrame();
    void requestEchoFrame();
    qint64 refreshIntervalMs() const;
    QRect cursorArea(int column, int row) const;
    void deliverFrame();
    void invalidateAll() { m_fullRepaint = true; requestFrame(); }
    void updateGridSize();
    void updateScrollBar();
    void setScrollOffset(int offset, bool notify);
    void applyPalette();
    void restartCursorBlink();
    // Shows the cursor and starts its blink over; true when it was off.
    bool resetCursorBlink();
    void cursorBlinkTick();
    void scheduleAnimation();
    void animationTick();
    void dispatchEvents();
    bool reportsMouse(Qt::KeyboardModifiers modifiers) const;
    bool sendMouseReport(QMouseEvent *event, MouseAction action);
    TextPosition positionAt(const QPoint &viewportPoint, bool boundary) const;
    void updateHoveredLink(const QPoint &viewportPoint, Qt::KeyboardModifiers modifiers);
    void finishSelection();
    bool handleShortcut(QKeyEvent *event);
    std::shared_ptr<const KeyboardLayout> keyboardLayout() const;
    void sendUserInput(const QByteArray &bytes);
    bool find(const QString &text, bool backwards);
    // The delegate, or one with the default behaviour when none is set.
    TerminalViewDelegate &activeDelegate();
    QRect cursorRect() const;

    mutable std::recursive_mutex m_engineLock;
    TerminalEmulator m_emulator;
    std::unique_ptr<EventSink> m_sink;
    TerminalViewDelegate *m_delegate = nullptr;
    TerminalRenderer m_renderer;
    TerminalPalette m_palette;
    double m_lineHeight = 1.0;
    bool m_brightBold = true;
    CursorStyle m_userCursorStyle = CursorStyle::BlinkingBlock;
    std::optional<CursorStyle> m_programCursorStyle;
    bool m_mouseReporting = true;
    bool m_scrollOnInput = true;
    bool m_scrollOnOutput = false;

    // Frames: damage collects between frames; a frame is delivered at most once per refresh.
    QTimer m_frameTimer;
    QElapsedTimer m_lastFrame;
    QElapsedTimer m_lastInput;  // the user's last key, paste or input-method text
    bool m_sendingPaste = false;
    // For this long after the user typed, frames keep every refresh even in a flood and the
    // output thread feeds what it gets at once, so the echo of a key shows with the next
    // refresh.
    static constexpr qint64 typingWindowMs = 500;
    // What is left of that window: 0 once it has passed, or before the user ever typed.
    qint64 typingTimeLeftMs() const
    {
        return m_lastInput.isValid() ? std::max<qint64>(0, typingWindowMs - m_lastInput.elapsed()) : 0;
    }
    qint64 m_bytesSinceFrame = 0;
    QElapsedTimer m_syncStarted;
    bool m_fullRepaint = true;
    std::vector<bool> m_dirtyRows;
    int m_lastCursorRow = -1;
    // Where a cursor was painted and no later paint has covered it: the screen may still show
    // it there, so the next frame paints those cells again.
    QRegion m_paintedCursorArea;

    int m_scrollOffset = 0;
    bool m_updatingScrollBar = false;
    bool m_scrollBarStale = false;

    QTimer m_blinkTimer;
    QTimer m_animationTimer;
    QElapsedTimer m_animationClock;
    bool m_blinkOn = true;
    bool m_textBlinkPhaseChanged = false;  // the next frame repaints the rows with blinking text

    TerminalSelection m_selection;
    bool m_selecting = false;
    QPoint m_pressPoint;
    int m_clickCount = 0;
    QElapsedTimer m_lastClick;
    QPoint m_lastClickPoint;
    Qt::MouseButton m_reportedButton = Qt::NoButton;
    int m_wheelAngle = 0;  // wheel turn not yet used up, in eighths of a degree

    TerminalSearch m_search;
    std::optional<DetectedLink> m_hoveredLink;
    QPoint m_lastMousePoint;

    QString m_preedit;
    int m_preeditCursor = 0;

    ModifierKeyState m_modifierKeys;
    std::shared_ptr<const KeyboardLayout> m_keyboardLayout;
    bool m_keyboardLayoutSet = false;

    // Engine events are collected during a parse and handed on after it, so a delegate may
    // feed or send from inside its callbacks. These and the counts after them are guarded by
    // the engine lock.
    std::vector<std::function<void()>> m_pendingEvents;
    // What the output reader read on the output thread, applied ahead of the events.
    OutputReader m_outputReader;
    mutable std::vector<std::function<void()>> m_pendingReads;
    mutable bool m_applyingReads = false;
    // Answers to queries, sent by one of the pending events: runs of answers of one kind.
    struct PendingReply {
        QByteArray bytes;
        bool graphics = false;
    };
    std::vector<PendingReply> m_pendingReplies;
    qsizetype m_pendingReplyBytes = 0;
    std::uint64_t m_scrolledSinceHandOn = 0;  // lines scrolled off by output not handed on yet
    qint64 m_bytesSinceHandOn = 0;
    bool m_outputSinceHandOn = false;
    bool m_inFeed = false;
    // The view's own text that came while a program's output still waited.
    QList<QByteArray> m_textAfterOutput;
    mutable bool m_engineHeld = false;
    std::atomic<bool> m_stopping = false;
    std::function<void()> m_outputThreadRoomFreed;
    // Created with the first output for it; stopped before anything it feeds goes away.
    std::unique_ptr<TerminalOutputThread> m_outputThread;
    mutable std::atomic<bool> m_handOnPosted = false;
    // The read waiting for the engine (readEngineWhenFree), taken by whichever thread next has
    // the engine; the flag spares the output thread the mutex while none waits.
    std::mutex m_engineReadMutex;
    std::function<void(const TerminalEmulator &)> m_engineRead;
    std::function<void(bool)> m_engineReadDone;
    std::atomic<bool> m_engineReadWaiting = false;
    QTimer m_engineReadRetry;
    // When the output thread last drew a step of compositions queued behind the stream.
    std::chrono::steady_clock::time_point m_lastQueuedEditStep;
};

}  // namespace terminal
