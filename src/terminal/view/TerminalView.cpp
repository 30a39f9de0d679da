/*
 * Connects the terminal engine to a scrollable widget: bytes go in, and repaints, delegate calls
 * and replies come out. Parsing happens on the view's thread or on an output thread, under the
 * engine lock, and leaves events, reads and counters in lists. The view's thread later hands these
 * on: first it adjusts scrolling and selection, then it applies the reads, then it runs the
 * events, with the lock released for the calls. Picture work can hold up output, so later bytes
 * and text queue behind it to keep their order. Methods that return screen text first catch up
 * with the waiting output.
 */
#include "view/TerminalView.h"

#include "pty/PseudoTerminal.h"
#include "view/ScreenLines.h"
#include "view/TerminalAccessible.h"

#include <QApplication>
#include <QScopedValueRollback>
#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QInputMethod>
#include <QScrollBar>
#include <QSysInfo>

#include <algorithm>
#include <utility>

namespace terminal {

namespace {

constexpr int cursorBlinkIntervalMs = 530;

// Stands in while no delegate is set, so queued events can call through a reference without a null
// check. All views share the one instance.
TerminalViewDelegate &fallbackDelegate()
{
    static TerminalViewDelegate delegate;
    return delegate;
}

// note: local-directory. A directory report (OSC 7) names a folder of this machine only when
// it names no host, "localhost" or this machine's name. Output of a remote shell (or a file
// shown with cat) naming another host says nothing about where the tab is here.
bool isThisMachine(const std::string &host)
{
    const QString name = QString::fromStdString(host);
    return name.isEmpty() || name.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0
           || name.compare(QSysInfo::machineHostName(), Qt::CaseInsensitive) == 0;
}

TerminalPalette defaultTerminalPalette()
{
    TerminalPalette palette;
    for (int i = 0; i < 16; ++i)
        palette.ansi[std::size_t(i)] = Palette::standardColor(i);
    palette.foreground = {229, 229, 229};
    palette.background = {0, 0, 0};
    palette.cursor = {229, 229, 229};
    palette.selection = {70, 110, 190};
    palette.selectionOpacity = 0.6;
    return palette;
}

}  // namespace

// Collects the engine's events during a parse, on whichever thread parses (the engine lock is
// held); the view hands them on, on its own thread, once the parse is done. Nothing here
// touches the view beyond the list: what an event needs of the engine is taken now.
class TerminalView::EventSink : public TerminalEventSink {
public:
    explicit EventSink(TerminalView &view) : m_view(view) {}

    void titleChanged(const std::string &title) override
    {
        later([title](TerminalView &v, TerminalViewDelegate &d) { d.titleChanged(&v, QString::fromStdString(title)); });
    }
    void workingDirectoryChanged(const std::string &host, const std::string &path) override
    {
        if (!isThisMachine(host))
            return;
        later([path](TerminalView &v, TerminalViewDelegate &d) {
            d.currentDirectoryChanged(&v, QString::fromStdString(path));
        });
    }
    void bell() override
    {
        later([](TerminalView &v, TerminalViewDelegate &d) { d.bell(&v); });
    }
    void clipboardWrite(const std::string &, const std::string &data) override
    {
        later([data](TerminalView &v, TerminalViewDelegate &d) { d.clipboardWrite(&v, QString::fromUtf8(data)); });
    }
    void paletteChanged() override
    {
        later([](TerminalView &v, TerminalViewDelegate &) { v.invalidateAll(); });
    }
    void modeChanged(int mode, bool decPrivate, bool enabled) override
    {
        // Private mode 2026 is synchronized output. Both its start and its end ask for a frame,
        // since `enabled` is not looked at.
        if (decPrivate && mode == 2026)
            later([](TerminalView &v, TerminalViewDelegate &) { v.requestFrame(); });
    }
    void cursorStyleChanged(CursorStyle style) override
    {
        // Read during the parse, because the engine may have parsed further by the time the queued
        // call runs.
        const bool isDefault = m_view.m_emulator.modes().cursorStyleIsDefault;
        later([style, isDefault](TerminalView &v, TerminalViewDelegate &) {
            if (isDefault)
                v.m_programCursorStyle.reset();
            else
                v.m_programCursorStyle = style;
            v.restartCursorBlink();
        });
    }
    void alternateScreenChanged(bool active) override
    {
        // Selection, hovered link and scroll position refer to lines of the screen being left, so
        // they are dropped before the repaint and before the delegate hears of the switch.
        later([active](TerminalView &v, TerminalViewDelegate &d) {
            v.m_selection.clear();
            v.m_hoveredLink.reset();
            v.m_scrollOffset = 0;
            v.invalidateAll();
            d.alternateScreenChanged(&v, active);
        });
    }

private:
    // Appends without locking, because the parse that raises the event already holds the engine
    // lock. The delegate is looked up when the call runs, so one set in the meantime receives the
    // event.
    void later(std::function<void(TerminalView &, TerminalViewDelegate &)> call)
    {
        TerminalView *view = &m_view;
        m_view.m_pendingEvents.push_back([view, call = std::move(call)] {
            call(*view, view->activeDelegate());
        });
    }

    TerminalView &m_view;
};

TerminalView::TerminalView(QWidget *parent)
    : QAbstractScrollArea(parent)
    , m_emulator({80, 24})
    , m_sink(std::make_unique<EventSink>(*this))
    , m_palette(defaultTerminalPalette())
{
    installTerminalAccessibility();
    m_emulator.setEventSink(m_sink.get());
    m_emulator.setReplyHandler([this](std::string_view bytes) { queueReply(bytes, false); });
    m_emulator.setGraphicsReplyHandler([this](std::string_view bytes) { queueReply(bytes, true); });
    applyPalette();

    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    viewport()->setMouseTracking(true);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setAutoFillBackground(false);

    m_frameTimer.setSingleShot(true);
    m_frameTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_frameTimer, &QTimer::timeout, this, &TerminalView::deliverFrame);
    m_blinkTimer.setInterval(cursorBlinkIntervalMs);
    connect(&m_blinkTimer, &QTimer::timeout, this, &TerminalView::cursorBlinkTick);
    m_engineReadRetry.setSingleShot(true);
    connect(&m_engineReadRetry, &QTimer::timeout, this, &TerminalView::tryWaitingEngineRead);
    m_animationTimer.setSingleShot(true);
    m_animationTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_animationTimer, &QTimer::timeout, this, &TerminalView::animationTick);
    m_animationClock.start();

    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    m_renderer.setFont(font, m_lineHeight);
    // The engine starts at 80 by 24; the grid can be fitted to the viewport only now that the font
    // has given the cell size.
    updateGridSize();
    updateScrollBar();
}

TerminalView::~TerminalView()
{
    // The output thread feeds the engine and the lists below: it stops first (and may be
    // waiting for the lock this thread keeps).
    m_stopping = true;
    if (m_engineHeld) {
        m_engineHeld = false;
        m_engineLock.unlock();
    }
    m_outputThread.reset();
}

TerminalViewDelegate &TerminalView::activeDelegate()
{
    return m_delegate ? *m_delegate : fallbackDelegate();
}

// ---- Appearance ----

void TerminalView::setTerminalFont(const QFont &font)
{
    m_renderer.setFont(font, m_lineHeight);
    updateGridSize();
    // `updateGridSize()` returns early when the new cells give the same grid, so the repaint has
    // to be asked for here as well.
    invalidateAll();
    if (hasFocus())
        QGuiApplication::inputMethod()->update(Qt::ImFont | Qt::ImCursorRectangle);
}

void TerminalView::setLineHeight(double factor)
{
    m_lineHeight = factor;
    m_renderer.setFont(m_renderer.font(), factor);
    updateGridSize();
    invalidateAll();
}

void TerminalView::setTerminalPalette(const TerminalPalette &palette)
{
    m_palette = palette;
    applyPalette();
    invalidateAll();
}

// Only the 16 ANSI colours, foreground, background and cursor go to the engine, as its defaults;
// the selection colour and its opacity stay in `m_palette`.
void TerminalView::applyPalette()
{
    const EngineLock lock = lockEngine();
    Palette palette;
    for (int i = 0; i < 16; ++i)
        palette.setColor(i, m_palette.ansi[std::size_t(i)]);
    palette.setForeground(m_palette.foreground);
    palette.setBackground(m_palette.background);
    palette.setCursor(m_palette.cursor);
    m_emulator.setDefaultPalette(palette);
}

void TerminalView::setBrightBold(bool on)
{
    m_brightBold = on;
    invalidateAll();
}

void TerminalView::setCursorStyle(CursorStyle style)
{
    m_userCursorStyle = style;
    // A style chosen by the user overrides the one a program has set, until a program sets one
    // again.
    m_programCursorStyle.reset();
    restartCursorBlink();
    invalidateAll();
}

CursorStyle TerminalView::cursorStyle() const
{
    return m_programCursorStyle.value_or(m_userCursorStyle);
}

void TerminalView::setScrollbackLines(int lines)
{
    {
        const EngineLock lock = lockEngine();
        m_emulator.screen().setScrollbackLimit(lines);
    }
    // A lower limit can shorten the history below the current offset, so the offset is clamped
    // before the scroll bar is set from it.
    m_scrollOffset = std::min(m_scrollOffset, historySize());
    updateScrollBar();
    invalidateAll();
}

// ---- Data ----

void TerminalView::feed(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    finishOutput();
    // Picture work may still hold output back after `finishOutput()`. The text then waits in
    // `m_textAfterOutput`, since feeding it now would put it ahead of output that arrived earlier.
    if (outputWaiting()) {
        m_textAfterOutput.append(bytes);
        return;
    }
    {
        const EngineLock lock = lockEngine();
        feedEngine(std::string_view(bytes.constData(), std::size_t(bytes.size())), false);
    }
    handOnOutput();
}

void TerminalView::feedOutput(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    finishOutput();
    if (outputWaiting()) {
        feedInBackground(bytes);
        return;
    }
    std::function<void()> read;
    std::size_t taken = 0;
    bool workWaits = false;
    {
        const EngineLock lock = lockEngine();
        taken = feedEngine(std::string_view(bytes.constData(), std::size_t(bytes.size())), true);
        workWaits = m_emulator.hasPictureWork();
        // The reader sees just the bytes the engine has taken, while the engine still stands right
        // behind them. The function it returns runs after the lock is released.
        if (m_outputReader && taken > 0)
            read = m_outputReader(QByteArrayView(bytes.constData(), qsizetype(taken)));
    }
    if (read)
        read();
    if (workWaits) {
        // A picture (maybe the last of the bytes): decoded on the output thread, with what
        // follows it behind.
        feedInBackground({});
        // If the engine stops after 60 of 100 bytes, the remaining 40 are queued behind the
        // picture work and 60 is passed as the number already taken. The empty feed before it
        // makes sure that the output thread exists.
        m_outputThread->pushAfterWork(bytes.mid(qsizetype(taken)), qsizetype(taken));
    }
    handOnOutput();
}

// Output counts as waiting while bytes are queued or while the engine has unfinished picture work,
// even if no bytes follow it.
bool TerminalView::outputWaiting() const
{
    if (backgroundOutputBytes() > 0)
        return true;
    const EngineLock lock = lockEngine();
    return m_emulator.hasPictureWork();
}

void TerminalView::setOutputReader(OutputReader reader)
{
    const EngineLock lock = lockEngine();
    m_outputReader = std::move(reader);
}

void TerminalView::setPromptReport(const QByteArray &payloadStart)
{
    const EngineLock lock = lockEngine();
    m_emulator.setPromptReport(payloadStart.toStdString());
}

void TerminalView::feedText(const QString &text)
{
    feed(text.toUtf8());
}

// The caller holds the engine lock, as this runs on either thread. The counters add up over
// several feeds until `afterOutput()` takes them: going from 120 to 125 lines scrolled off adds 5.
// With `untilPictureWork` the result can be less than the size of `bytes`, and the caller must
// keep the rest.
std::size_t TerminalView::feedEngine(std::string_view bytes, bool untilPictureWork)
{
    TerminalScreen &screen = m_emulator.screen();
    const std::uint64_t before = screen.linesScrolledOff();
    std::size_t taken = bytes.size();
    if (untilPictureWork)
        taken = m_emulator.feedUntilPictureWork(bytes);
    else
        m_emulator.feed(bytes);
    m_scrolledSinceHandOn += screen.linesScrolledOff() - before;
    m_bytesSinceHandOn += qint64(taken);
    m_outputSinceHandOn = true;
    return taken;
}

void TerminalView::feedInBackground(const QByteArray &bytes) { outputThread().push(bytes); }

// Creates the thread on first use, so a view whose output is parsed directly runs without one.
// What the reader returns is only stored by the feeding callback; the view's thread runs it later.
TerminalOutputThread &TerminalView::outputThread()
{
    if (!m_outputThread) {
        m_outputThread = std::make_unique<TerminalOutputThread>(
            m_engineLock,
            [this](std::string_view slice) {
                const std::size_t taken = feedEngine(slice, true);
                if (m_outputReader && taken > 0) {
                    if (std::function<void()> read = m_outputReader(QByteArrayView(slice.data(), qsizetype(taken))))
                        m_pendingReads.push_back(std::move(read));
                }
                publishWaitingEngineRead();
                return TerminalOutputThread::Fed {taken, m_emulator.hasPictureWork()};
            },
            [this] { return doPictureWork(); }, [this] { postOutputHandOn(); }, m_outputThreadRoomFreed);
        // `sendUserInput()` can announce typing only to a thread that exists, so one created
        // during the typing window is given the time that is left of it.
        if (const qint64 left = typingTimeLeftMs())
            m_outputThread->feedPromptlyFor(std::chrono::milliseconds(left));
    }
    return *m_outputThread;
}

// Returns true while picture work is left for a later call, and false when there is none or the
// view is being destroyed. Each round takes the lock afresh, so the state is checked again after
// every step.
bool TerminalView::doPictureWork()
{
    while (!m_stopping) {
        std::function<void()> decode;
        {
            const EngineLock lock = lockEngine();
            publishWaitingEngineRead();
            if (!m_emulator.hasPictureWork())
                return false;
            if (!m_emulator.pictureWorkHoldsOutput()) {
                // Compositions drawn behind the stream: a step at a time, and while output
                // waits no more than a step a frame. A key's echo behind a flood of them shows
                // without waiting for them, and the compositions the flood brings meanwhile
                // gather into those queued instead of each being drawn.
                const auto now = std::chrono::steady_clock::now();
                if (m_outputThread && m_outputThread->queuedBytes() > 0
                    && now - m_lastQueuedEditStep < TerminalOutputThread::workAhead)
                    return true;
                m_lastQueuedEditStep = now;
                m_emulator.continuePictureWork();
                m_outputSinceHandOn = true;
                return m_emulator.hasPictureWork();
            }
            decode = m_emulator.takePictureDecoding();
            if (!decode) {
                // One step at a time: between them the lock is free for painting and input.
                const std::uint64_t before = m_emulator.screen().linesScrolledOff();
                m_emulator.continuePictureWork();
                m_scrolledSinceHandOn += m_emulator.screen().linesScrolledOff() - before;
                m_outputSinceHandOn = true;
                continue;
            }
        }
        // Decoding runs with the lock released, so painting and input can use the engine
        // meanwhile. The next round takes the lock again and goes on from the decoded picture.
        decode();
    }
    return false;
}

void TerminalView::publishWaitingEngineRead()
{
    // The read has already run on the calling thread under the lock; only its completion is
    // queued, so that `done` runs on the view's thread.
    if (std::function<void()> done = runWaitingEngineRead())
        QMetaObject::invokeMethod(this, std::move(done), Qt::QueuedConnection);
}

void TerminalView::postOutputHandOn() const
{
    // One call waits at a time; it hands on everything parsed until it runs.
    if (!m_handOnPosted.exchange(true))
        QMetaObject::invokeMethod(const_cast<TerminalView *>(this), &TerminalView::outputThreadFed, Qt::QueuedConnection);
}

void TerminalView::outputThreadFed()
{
    // Cleared before handing on, so output parsed from here on posts a new call instead of relying
    // on this one.
    m_handOnPosted = false;
    handOnOutput();
    feedTextAfterOutput();
    backgroundOutputFed();
}

void TerminalView::feedTextAfterOutput()
{
    // The list is emptied before the loop because `feed()` can add to it: if the first text brings
    // picture work, the following ones queue up again in their order.
    if (!m_textAfterOutput.isEmpty() && !outputWaiting())
        for (const QByteArray &text : std::exchange(m_textAfterOutput, {}))
            feed(text);
}

// Brings the engine up to date for a read. The hand-on, with its events and delegate calls, is
// posted rather than run inside the read; only what the output reader returned is applied at once.
void TerminalView::catchUpEngine() const
{
    if (m_outputThread && m_outputThread->finish())
        postOutputHandOn();
    applyReadOutput();
    holdEngineUntilIdle();
}

void TerminalView::holdEngineUntilIdle() const
{
    if (m_engineHeld || !outputWaiting())
        return;
    // The lock stays with this thread until the event loop turns, so the output thread cannot
    // change the engine between several reads in a row. The destructor unlocks it if the timer has
    // not fired by then.
    m_engineLock.lock();
    m_engineHeld = true;
    QTimer::singleShot(0, this, [this] {
        if (m_engineHeld) {
            m_engineHeld = false;
            m_engineLock.unlock();
        }
    });
}

// The result tells the caller whether more is to come: queued bytes, reads not yet applied, or
// picture work.
bool TerminalView::readEngineAsItStands(const std::function<void(const TerminalEmulator &)> &read) const
{
    const EngineLock lock = lockEngine();
    read(m_emulator);
    return backgroundOutputBytes() > 0 || !m_pendingReads.empty() || m_emulator.hasPictureWork();
}

void TerminalView::readEngineWhenFree(std::function<void(const TerminalEmulator &)> read, std::function<void(bool)> done)
{
    {
        const std::lock_guard lock(m_engineReadMutex);
        // There is one slot. A new request replaces a read still waiting in it, and the replaced
        // request's `done` is not called.
        m_engineRead = std::move(read);
        m_engineReadDone = std::move(done);
        m_engineReadWaiting = true;
    }
    tryWaitingEngineRead();
}

void TerminalView::tryWaitingEngineRead()
{
    std::function<void()> done;
    {
        // Only tried, so the view's thread does not block while the output thread is parsing.
        const EngineLock lock(m_engineLock, std::try_to_lock);
        if (!lock.owns_lock()) {
            // The output thread has the engine: it runs the read when it lets go, unless it
            // let go just now and waits for output; then this thread does, a frame later.
            m_engineReadRetry.start(int(refreshIntervalMs()));
            return;
        }
        done = runWaitingEngineRead();
    }
    if (done)
        done();
}

// The caller holds the engine lock. The slot is emptied under its own mutex, so whichever thread
// gets here first runs the read, and it runs once. `trailing` is taken at the moment of the read,
// and the returned function is to be called without the lock.
std::function<void()> TerminalView::runWaitingEngineRead()
{
    if (!m_engineReadWaiting)
        return {};
    std::function<void(const TerminalEmulator &)> read;
    std::function<void(bool)> done;
    {
        const std::lock_guard lock(m_engineReadMutex);
        read = std::exchange(m_engineRead, {});
        done = std::exchange(m_engineReadDone, {});
        m_engineReadWaiting = false;
    }
    if (!read)
        return {};
    read(m_emulator);
    const bool trailing = backgroundOutputBytes() > 0 || !m_pendingReads.empty() || m_emulator.hasPictureWork();
    return [done = std::move(done), trailing] {
        if (done)
            done(trailing);
    };
}

void TerminalView::applyReadOutput() const
{
    for (;;) {
        std::vector<std::function<void()>> reads;
        {
            const EngineLock lock = lockEngine();
            if (m_applyingReads)
                return;
            // The list is swapped out under the lock and run without it. The output thread can add
            // reads meanwhile, so the loop goes round until it finds the list empty. A nested call
            // returns early and leaves new reads to the outer loop, which keeps their order.
            reads.swap(m_pendingReads);
        }
        if (reads.empty())
            return;
        runReadOutput(reads);
    }
}

void TerminalView::runReadOutput(std::vector<std::function<void()>> &reads) const
{
    // What one of them does may catch up again (input, a text read): the rest waits for it
    // here, in order.
    m_applyingReads = true;
    for (auto &apply : reads)
        apply();
    m_applyingReads = false;
}

void TerminalView::finishOutput()
{
    const bool caughtUp = m_outputThread && m_outputThread->finish();
    handOnOutput();
    feedTextAfterOutput();
    if (caughtUp)
        backgroundOutputFed();
}

// The order matters: the scroll offset and selection are adjusted to the new output first, so
// reads and delegate callbacks that ask the view find them up to date.
void TerminalView::handOnOutput()
{
    afterOutput();
    scheduleAnimation();
    applyReadOutput();
    dispatchEvents();
}

void TerminalView::dispatchEvents()
{
    if (m_inFeed)
        return;
    m_inFeed = true;
    // A callback may feed more output, which adds to the list: the loop takes it too. What the
    // output reader read is taken with the events the same output raised, and applied first.
    for (;;) {
        std::vector<std::function<void()>> reads;
        std::vector<std::function<void()>> events;
        {
            const EngineLock lock = lockEngine();
            if (!m_applyingReads)
                reads.swap(m_pendingReads);
            events.swap(m_pendingEvents);
        }
        if (reads.empty() && events.empty())
            break;
        if (!reads.empty())
            runReadOutput(reads);
        for (auto &call : events)
            call();
    }
    m_inFeed = false;
}

void TerminalView::afterOutput()
{
    const EngineLock lock = lockEngine();
    if (!m_outputSinceHandOn)
        return;
    m_outputSinceHandOn = false;
    m_bytesSinceFrame += std::exchange(m_bytesSinceHandOn, 0);
    // The cap keeps the cast to `int` in range after a huge burst of output.
    const int scrolled = int(std::min<std::uint64_t>(std::exchange(m_scrolledSinceHandOn, 0), 1u << 30));
    if (m_scrollOffset > 0) {
        if (m_scrollOnOutput)
            m_scrollOffset = 0;
        else  // keep the lines the user is reading in place
            m_scrollOffset = std::min(m_scrollOffset + scrolled, historySize());
        m_fullRepaint = true;
    }
    const ScreenLines lines(m_emulator.screen());
    m_selection.forgetLinesBefore(lines.first());
    if (m_selection.forgetIfChanged(lines))
        m_fullRepaint = true;
    m_scrollBarStale = true;  // brought up to date with the next frame
    requestFrame();
}

void TerminalView::send(const QByteArray &bytes)
{
    if (m_delegate)
        m_delegate->send(this, bytes);
}

void TerminalView::sendReply(const QByteArray &bytes)
{
    send(bytes);
}

void TerminalView::sendGraphicsReply(const QByteArray &bytes)
{
    sendReply(bytes);
}

// Called during a parse with the lock held. A reply that would exceed the limit is dropped whole,
// not cut. Neighbouring replies of one kind are joined: two plain, one graphics and one plain
// reply make three entries. Only the first of a batch queues the sending event.
void TerminalView::queueReply(std::string_view bytes, bool graphics)
{
    // The answers of one parse go out together, and a flood of queries keeps no more of them
    // than the pseudo-terminal would take.
    if (m_pendingReplyBytes + qsizetype(bytes.size()) > PseudoTerminal::maxPendingReplyBytes)
        return;
    if (m_pendingReplies.empty())
        m_pendingEvents.push_back([this] { sendPendingReplies(); });
    if (m_pendingReplies.empty() || m_pendingReplies.back().graphics != graphics)
        m_pendingReplies.push_back({{}, graphics});
    m_pendingReplies.back().bytes.append(bytes.data(), qsizetype(bytes.size()));
    m_pendingReplyBytes += qsizetype(bytes.size());
}

void TerminalView::sendPendingReplies()
{
    std::vector<PendingReply> replies;
    {
        const EngineLock lock = lockEngine();
        // Taking the replies and resetting the count together gives the next parse its full
        // allowance. Sending happens after the lock is released, since it calls the delegate.
        replies.swap(m_pendingReplies);
        m_pendingReplyBytes = 0;
    }
    // In the order they were asked for.
    for (const PendingReply &reply : replies) {
        if (reply.graphics)
            sendGraphicsReply(reply.bytes);
        else
            sendReply(reply.bytes);
    }
}

void TerminalView::sendUserInput(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    if (m_scrollOnInput && m_scrollOffset > 0)
        scrollToBottom();
    m_lastInput.start();
    if (resetCursorBlink())
        requestEchoFrame();
    // Tells the output thread that an echo is likely soon, before the bytes that cause it are
    // sent.
    if (m_outputThread)
        m_outputThread->feedPromptlyFor(std::chrono::milliseconds(typingWindowMs));
    send(bytes);
}

void TerminalView::sendText(const QString &text)
{
    sendUserInput(text.toUtf8());
}

void TerminalView::paste()
{
    pasteText(QApplication::clipboard()->text());
}

void TerminalView::pastePrimarySelection()
{
    QClipboard *clipboard = QApplication::clipboard();
    // Platforms without a primary selection fall back to the ordinary clipboard.
    pasteText(clipboard->supportsSelection() ? clipboard->text(QClipboard::Selection) : clipboard->text());
}

void TerminalView::pasteText(const QString &text)
{
    if (text.isEmpty())
        return;
    // Output that arrived before the paste is parsed first, so the text is encoded for the modes
    // that output has set.
    finishOutput();
    std::string bytes;
    {
        const EngineLock lock = lockEngine();
        bytes = m_emulator.encodePaste(text.toStdString());
    }
    // Code reached while sending can tell a paste from typing by this flag; the rollback restores
    // it on every way out.
    const QScopedValueRollback<bool> pasting(m_sendingPaste, true);
    sendUserInput(QByteArray::fromStdString(bytes));
}

// ---- Geometry and scrolling ----

QSize TerminalView::cellSize() const
{
    return {m_renderer.metrics().width, m_renderer.metrics().height};
}

int TerminalView::historySize() const
{
    const EngineLock lock = lockEngine();
    const TerminalScreen &screen = m_emulator.screen();
    // The alternate screen counts as having no history, so clamping to this value also holds the
    // scroll offset at 0 there.
    return screen.isAlternateScreen() ? 0 : screen.scrollbackSize();
}

std::int64_t TerminalView::topLine() const
{
    const EngineLock lock = lockEngine();
    return std::int64_t(m_emulator.screen().linesScrolledOff()) - m_scrollOffset;
}

void TerminalView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateGridSize();
}

void TerminalView::updateGridSize()
{
    EngineLock lock = lockEngine();
    const CellMetrics &cell = m_renderer.metrics();
    m_emulator.setCellPixelSize(cell.width, cell.height);
    // Partial cells are left over: 805 pixels at 10 per cell give 80 columns. The minimum of 2
    // columns and 1 row holds even for a viewport without any size.
    const Size size {std::max(2, viewport()->width() / cell.width), std::max(1, viewport()->height() / cell.height)};
    if (size == m_emulator.screen().size())
        return;
    m_emulator.resize(size);
    lock.unlock();
    // Rewrapping moves text between lines, so places in it no longer hold.
    m_selection.clear();
    m_hoveredLink.reset();
    m_search.setText(QString());
    m_scrollOffset = std::min(m_scrollOffset, historySize());
    m_lastCursorRow = -1;
    updateScrollBar();
    invalidateAll();
    // Told last, when offset, scroll bar and selection already fit the new grid, as the delegate
    // may call back into the view.
    terminalSizeChanged(size.columns, size.rows);
}

void TerminalView::terminalSizeChanged(int columns, int rows)
{
    if (m_delegate)
        m_delegate->sizeChanged(this, columns, rows);
}

void TerminalView::updateScrollBar()
{
    QScrollBar *bar = verticalScrollBar();
    const int history = historySize();
    m_scrollBarStale = false;
    // Setting range and value can come back through `scrollContentsBy()`, which would take a
    // half-updated bar for a user's scroll; the flag makes it ignore them.
    m_updatingScrollBar = true;
    bar->setRange(0, history);
    bar->setPageStep(rows());
    bar->setSingleStep(1);
    // The bar counts from the top and the offset from the bottom: a history of 200 and an offset
    // of 30 give 170.
    bar->setValue(history - m_scrollOffset);
    m_updatingScrollBar = false;
}

void TerminalView::scrollContentsBy(int, int)
{
    if (!m_updatingScrollBar)
        setScrollOffset(historySize() - verticalScrollBar()->value(), true);
}

// The offset is the number of lines above the bottom, 0 being the newest output. An unchanged
// offset returns early, without a repaint or a call to the delegate.
void TerminalView::setScrollOffset(int offset, bool notify)
{
    offset = std::clamp(offset, 0, historySize());
    if (offset == m_scrollOffset)
        return;
    m_scrollOffset = offset;
    updateScrollBar();
    invalidateAll();
    if (notify && m_delegate)
        m_delegate->scrolled(this, offset);
}

void TerminalView::scrollLines(int delta)
{
    // A positive `delta` moves towards newer lines: from offset 10, a delta of 3 leads to 7.
    setScrollOffset(m_scrollOffset - delta, true);
}

void TerminalView::scrollToBottom()
{
    setScrollOffset(0, true);
}

QPoint TerminalView::cellAt(const QPoint &point) const
{
    const CellMetrics &cell = m_renderer.metrics();
    return {std::clamp(point.x() / cell.width, 0, columns() - 1), std::clamp(point.y() / cell.height, 0, rows() - 1)};
}

TextPosition TerminalView::positionAt(const QPoint &point, bool boundary) const
{
    const CellMetrics &cell = m_renderer.metrics();
    const int row = std::clamp(point.y() < 0 ? 0 : point.y() / cell.height, 0, rows() - 1);
    int column;
    if (point.y() < 0)
        column = 0;
    else if (point.y() >= rows() * cell.height)
        column = boundary ? columns() : columns() - 1;
    else if (boundary)
        column = std::clamp((point.x() + cell.width / 2) / cell.width, 0, columns());
    else
        column = std::clamp(point.x() / cell.width, 0, columns() - 1);
    return {topLine() + row, column};
}

QRect TerminalView::cursorRect() const
{
    const CellMetrics &cell = m_renderer.metrics();
    const EngineLock lock = lockEngine();
    const Point cursor = m_emulator.screen().cursor();
    // Scrolling back moves the cursor down in the view: row 5 at offset 3 shows on row 8, and a
    // larger offset can put it below the viewport. The translation turns viewport coordinates into
    // those of the widget.
    return QRect(cursor.column * cell.width, (cursor.row + m_scrollOffset) * cell.height, cell.width, cell.height)
        .translated(viewport()->pos());
}

// ---- Selection ----

QString TerminalView::selectedText() const
{
    const EngineLock lock = lockEngine();
    return m_selection.text(ScreenLines(m_emulator.screen()));
}

void TerminalView::selectAll()
{
    {
        const EngineLock lock = lockEngine();
        m_selection.selectAll(ScreenLines(m_emulator.screen()));
    }
    finishSelection();
    invalidateAll();
}

void TerminalView::clearSelection()
{
    m_selection.clear();
    invalidateAll();
}

void TerminalView::copy()
{
    const QString text = selectedText();
    if (!text.isEmpty())
        QApplication::clipboard()->setText(text);
}

void TerminalView::finishSelection()
{
    QClipboard *clipboard = QApplication::clipboard();
    const QString text = selectedText();
    if (!text.isEmpty() && clipboard->supportsSelection())
        clipboard->setText(text, QClipboard::Selection);
}

void TerminalView::extendSelectionTo(const QPoint &viewportPoint)
{
    {
        const EngineLock lock = lockEngine();
        // `positionAt()` takes the engine lock again while it is held here, so the lock must allow
        // the same thread to take it twice.
        m_selection.extend(ScreenLines(m_emulator.screen()),
                           positionAt(viewportPoint, m_selection.mode() == SelectionMode::Character));
    }
    invalidateAll();
}

// ---- Search ----

bool TerminalView::findPrevious(const QString &text)
{
    return find(text, true);
}

bool TerminalView::findNext(const QString &text)
{
    return find(text, false);
}

bool TerminalView::find(const QString &text, bool backwards)
{
    m_search.setText(text);
    EngineLock lock = lockEngine();
    const ScreenLines lines(m_emulator.screen());
    const auto match = m_search.find(lines, backwards);
    const std::int64_t screenTop = lines.screenTop();
    // Released before scrolling, which can call the delegate; `match` and `screenTop` are copies
    // and stay valid without it.
    lock.unlock();
    invalidateAll();
    if (!match)
        return false;
    const std::int64_t top = topLine();
    if (match->start.line < top || match->end.line >= top + rows())
        setScrollOffset(int(screenTop - match->start.line) + rows() / 2, true);
    return true;
}

void TerminalView::clearSearch()
{
    m_search.clear();
    invalidateAll();
}

// ---- Text ----

QString TerminalView::visibleText() const
{
    // Catching up comes before locking, so the text includes output that has arrived but was still
    // queued.
    catchUpEngine();
    const EngineLock lock = lockEngine();
    return QString::fromStdString(m_emulator.screen().visibleText());
}

bool TerminalView::isInsideSequence() const
{
    catchUpEngine();
    const EngineLock lock = lockEngine();
    return m_emulator.isInsideSequence();
}

QString TerminalView::bufferText() const
{
    // Catching up may apply reads and leave the engine held until the event loop runs, so a caller
    // that asks for several texts in a row gets them from the same state while output is waiting.
    catchUpEngine();
    const EngineLock lock = lockEngine();
    return QString::fromStdString(m_emulator.screen().exportText());
}

}  // namespace terminal
