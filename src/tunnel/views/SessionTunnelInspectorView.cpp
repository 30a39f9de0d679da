/*
 * Builds the tunnel panel for one tab and paints its background. The tab's status is read afresh
 * and no copy is kept: when the tab reports a change or the skin switches, rebuild throws away the
 * body's widgets and makes new ones. It calls the four section methods after it has found a
 * status, since they read the status unchecked. Between rebuilds a one-second ticker rewrites just
 * the uptime label. Pointers to the scroll area, the uptime label and the buttons are good until
 * the next rebuild. Stop and Close act on the tab, and the panel follows once the tab signals the
 * change.
 */
#include "tunnel/views/SessionTunnelInspectorView.h"

#include "platform/Icons.h"
#include "platform/L10n.h"
#include "preferences/TerminalPreferences.h"
#include "preferences/views/TerminalSkinPalette.h"
#include "preferences/views/TextStyle.h"
#include "tunnel/SessionTunnelTab.h"
#include "tunnel/SessionTunnelTexts.h"

#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// These three mark phases, errors and warnings and do not depend on the skin, unlike the text,
// accent and box colours.
const QColor green(0x28, 0xa7, 0x45);
const QColor orange(0xe0, 0x8a, 0x1e);
const QColor red(0xd7, 0x3a, 0x31);

// Plain text is forced because names, endpoints and error messages pass through here. QLabel would
// otherwise guess the format, and a tunnel named "<b>db</b>" would lose its brackets and turn
// bold. The label comes back without a parent, and the layout it is put in hands it to a widget.
QLabel *text(const QString &content, TextStyle style, QFont::Weight weight = QFont::Normal, bool monospaced = false)
{
    auto *label = new QLabel(content);
    label->setFont(monospaced ? TextStyles::monospacedFont(style, weight) : TextStyles::font(style, weight));
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The colour is drawn into the pixmap, so a symbol in the body takes on a new skin by being made
// again in rebuild.
QLabel *symbol(const QString &name, const QColor &color, int size)
{
    auto *label = new QLabel;
    label->setPixmap(Icons::icon(name, color).pixmap(size, size));
    return label;
}

// With no inset the line itself is returned. Otherwise it sits in a holder whose left margin is
// the inset, so divider(13) starts 13 pixels in and still reaches the right edge.
QWidget *divider(int inset = 0)
{
    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid);
    if (inset == 0)
        return line;
    auto *holder = new QWidget;
    auto *layout = new QHBoxLayout(holder);
    layout->setContentsMargins(inset, 0, 0, 0);
    layout->addWidget(line);
    return holder;
}

// A framed box in the skin's control fill with a hairline edge.
QFrame *box(TerminalVisualSkin skin, const QString &objectName)
{
    auto *frame = new QFrame;
    frame->setObjectName(objectName);
    // Both colours are written with their alpha, since the plain name() form would drop it and a
    // translucent edge would turn solid.
    const QColor fill = TerminalSkinPalette::opaque(skin, TerminalSkin::controlFill(skin));
    const QColor edge = TerminalSkin::hairline(skin);
    // The rule is tied to the object name because QLabel is itself a QFrame: a bare QFrame
    // selector would also draw a border around the labels inside the box. The name set on the
    // frame and the one in the selector must therefore stay the same.
    frame->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 8px; }")
                             .arg(objectName, fill.name(QColor::HexArgb), edge.name(QColor::HexArgb)));
    return frame;
}

// The symbol is a bare pointer that nobody frees, so it has to point to a string literal, as those
// in look do.
struct PhaseLook {
    const char *symbol;
    QColor color;
};

// The switch has no default label, so a compiler that checks enum switches can point out a newly
// added phase. The return after it serves a value that matches no case.
PhaseLook look(SessionTunnelPhase phase)
{
    switch (phase) {
    case SessionTunnelPhase::starting: return {"hourglass", orange};
    case SessionTunnelPhase::running: return {"circle.fill", green};
    case SessionTunnelPhase::stopping: return {"stopwatch", orange};
    case SessionTunnelPhase::failed: return {"xmark.circle.fill", red};
    }
    return {"circle.fill", green};
}

}  // namespace

SessionTunnelInspectorView::SessionTunnelInspectorView(SessionTunnelTab *tab, TerminalPreferences &preferences,
                                                       std::function<void()> onDismiss, QWidget *parent)
    : QWidget(parent)
    , m_tab(tab)
    , m_preferences(&preferences)
    , m_onDismiss(std::move(onDismiss))
{
    setObjectName(QStringLiteral("SessionTunnelInspectorView"));
    setFixedWidth(panelWidth);
    auto *column = new QVBoxLayout(this);
    // The one-pixel left margin keeps the children off the hairline that paintEvent draws in the
    // first pixel column.
    column->setContentsMargins(1, 0, 0, 0);
    column->setSpacing(0);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(14, 12, 14, 12);
    header->setSpacing(8);
    const TerminalVisualSkin skin = preferences.skin();
    // Taking the symbol size from the headline font's height keeps both header symbols level with
    // the title when the font size changes.
    const int headline = QFontMetrics(TextStyles::font(TextStyle::headline)).height();
    header->addWidget(symbol(QStringLiteral("arrow.left.arrow.right"), TerminalSkin::accent(skin), headline));
    auto *title = text(L10n::string(QStringLiteral("session_tunnel.title")), TextStyle::headline);
    title->setObjectName(QStringLiteral("sessionTunnelInspector"));
    header->addWidget(title);
    header->addStretch(1);
    header->addWidget(symbol(QStringLiteral("pin"), TerminalSkinPalette::secondaryText(skin), headline));
    column->addLayout(header);
    column->addWidget(divider());
    m_body = new QWidget;
    m_bodyLayout = new QVBoxLayout(m_body);
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_bodyLayout->setSpacing(0);
    column->addWidget(m_body, 1);
    // rebuild sets the palette as well, but returns before that point when there is no status, so
    // an empty panel depends on this call.
    setPalette(TerminalSkinPalette::palette(skin));

    // Only the interval is set here; rebuild starts and stops the ticker according to whether the
    // status has a start time.
    m_uptimeTicker.setInterval(1000);
    connect(&m_uptimeTicker, &QTimer::timeout, this, &SessionTunnelInspectorView::refreshUptime);
    if (tab)
        connect(tab, &SessionTunnelTab::sessionTunnelStatusChanged, this, &SessionTunnelInspectorView::statusChanged);
    connect(&preferences, &TerminalPreferences::skinChanged, this, &SessionTunnelInspectorView::rebuild);
    // Recorded before any signal can arrive, so that a tunnel already present now counts as lost
    // when its status goes. A panel opened without a status is not dismissed by a further change
    // to none.
    m_hadStatus = tab && tab->sessionTunnelStatus().has_value();
    // Comes last because rebuild fills m_bodyLayout and compares against nothing set later.
    rebuild();
}

// Only the step from a status to none calls m_onDismiss. For running, failed, none the answers are
// no, then yes; a second none finds m_hadStatus already false and stays quiet.
void SessionTunnelInspectorView::statusChanged()
{
    const bool hasStatus = m_tab && m_tab->sessionTunnelStatus().has_value();
    rebuild();
    // Gone: the panel asks once to be dismissed. Changes between two statuses do nothing more.
    if (m_hadStatus && !hasStatus && m_onDismiss)
        m_onDismiss();
    m_hadStatus = hasStatus;
}

// Can run at any time after the constructor has made m_bodyLayout, with or without a tab or a
// status. The old scroll position has to be read first, as the scroll area holding it is deleted
// further down.
void SessionTunnelInspectorView::rebuild()
{
    // The panel is made afresh for each status; the reader's place in a long list stays.
    const int scrolled = m_scroll ? m_scroll->verticalScrollBar()->value() : 0;
    // Cleared before the widgets are deleted, so that refreshUptime and the button getters find
    // null and not a deleted widget, also when the method returns early.
    m_scroll = nullptr;
    m_uptime = nullptr;
    m_stop = nullptr;
    m_close = nullptr;
    // takeAt gives up the layout item but leaves its widget alive, so both are deleted here;
    // deleting a widget takes its children along. A stretch has no widget, and deleting null does
    // nothing.
    while (QLayoutItem *item = m_bodyLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const std::optional<SessionTunnelStatus> status = m_tab ? m_tab->sessionTunnelStatus() : std::nullopt;
    // Without a status the body is one stretch, and both button pointers stay null.
    if (!status) {
        m_uptimeTicker.stop();
        m_bodyLayout->addStretch(1);
        return;
    }
    const TerminalVisualSkin skin = m_preferences ? m_preferences->skin() : TerminalVisualSkin{};
    auto *content = new QWidget;
    auto *sections = new QVBoxLayout(content);
    sections->setContentsMargins(14, 14, 14, 14);
    sections->setSpacing(18);
    sections->addWidget(phaseSection());
    sections->addWidget(routeSection());
    sections->addWidget(statisticsSection());
    sections->addWidget(connectionsSection());
    // Error and notice are independent: either, both or neither may be set, and the error comes
    // first.
    for (const auto &[message, color, name] : {std::tuple{status->errorMessage, red, "sessionTunnelError"},
                                              std::tuple{status->notice, orange, "sessionTunnelNotice"}}) {
        if (!message)
            continue;
        auto *row = new QWidget;
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(6);
        // The message may be of any length, so the label wraps and the symbol beside it is aligned
        // to the first line.
        auto *label = text(*message, TextStyle::caption);
        label->setObjectName(QString::fromLatin1(name));
        label->setWordWrap(true);
        TextStyles::setColor(label, color);
        layout->addWidget(symbol(QStringLiteral("exclamationmark.triangle.fill"), color, 14), 0, Qt::AlignTop);
        layout->addWidget(label, 1);
        sections->addWidget(row);
    }
    sections->addStretch(1);
    // The sections scroll while the footer below stays outside the scroll area, so Stop or Close
    // remains in view however many connections are listed.
    auto *scroll = new QScrollArea;
    m_scroll = scroll;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    // Lets the background from paintEvent show through. This has to follow setWidget, which turns
    // automatic filling on for the widget it is given.
    for (QWidget *clear : {static_cast<QWidget *>(scroll), scroll->viewport(), content})
        clear->setAutoFillBackground(false);
    m_bodyLayout->addWidget(scroll, 1);
    m_bodyLayout->addWidget(divider());
    // The new scroll bar has no range until the layout has run, and a value set now would be cut
    // to 0. The call therefore waits for the event loop, and with scroll as its context it is
    // dropped if another rebuild deletes the area first.
    if (scrolled > 0)
        QTimer::singleShot(0, scroll, [scroll, scrolled] { scroll->verticalScrollBar()->setValue(scrolled); });

    auto *footer = new QWidget;
    auto *footerLayout = new QVBoxLayout(footer);
    footerLayout->setContentsMargins(14, 14, 14, 14);
    footerLayout->setSpacing(10);
    // Exactly one of the two buttons exists while there is a status: Stop if the tunnel holds the
    // terminal, Close if not. The other pointer stays null, which stopButton and closeButton pass
    // on to their callers.
    if (status->occupiesTerminal()) {
        auto *warning = new QWidget;
        auto *warningLayout = new QHBoxLayout(warning);
        warningLayout->setContentsMargins(0, 0, 0, 0);
        warningLayout->setSpacing(6);
        auto *label = text(L10n::string(QStringLiteral("session_tunnel.close_tab_warning")), TextStyle::caption);
        label->setWordWrap(true);
        TextStyles::setColor(label, orange);
        warningLayout->addWidget(symbol(QStringLiteral("exclamationmark.triangle.fill"), orange, 14), 0, Qt::AlignTop);
        warningLayout->addWidget(label, 1);
        footerLayout->addWidget(warning);
        m_stop = new QPushButton(L10n::string(QStringLiteral("session_tunnel.stop")));
        m_stop->setObjectName(QStringLiteral("sessionTunnelStopButton"));
        m_stop->setAutoDefault(false);
        QPalette destructive = m_stop->palette();
        destructive.setColor(QPalette::ButtonText, red);
        m_stop->setPalette(destructive);
        connect(m_stop, &QPushButton::clicked, this, [this] {
            // Asking again while it stops simply asks again.
            if (m_tab)
                m_tab->stopSessionTunnel();
        });
        footerLayout->addWidget(m_stop);
    } else {
        m_close = new QPushButton(L10n::string(QStringLiteral("action.close")));
        m_close->setObjectName(QStringLiteral("sessionTunnelCloseButton"));
        m_close->setAutoDefault(false);
        connect(m_close, &QPushButton::clicked, this, &SessionTunnelInspectorView::closeFailedTunnel);
        footerLayout->addWidget(m_close);
    }
    m_bodyLayout->addWidget(footer);
    setPalette(TerminalSkinPalette::palette(skin));
    // A ticker that is already running is left alone, because starting it again would begin its
    // second anew at every status change.
    if (status->startedAt && !m_uptimeTicker.isActive())
        m_uptimeTicker.start();
    else if (!status->startedAt)
        m_uptimeTicker.stop();
}

// Like the other three section methods, this one dereferences the tab and its status without a
// check, so it may be called only from rebuild once a status is known to exist. The returned
// widget has no parent until it is added to the sections layout.
QWidget *SessionTunnelInspectorView::phaseSection()
{
    const SessionTunnelStatus status = *m_tab->sessionTunnelStatus();
    const TerminalVisualSkin skin = m_preferences ? m_preferences->skin() : TerminalVisualSkin{};
    auto *section = new QWidget;
    auto *layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    const PhaseLook phaseLook = look(status.phase);
    auto *phaseRow = new QWidget;
    phaseRow->setObjectName(QStringLiteral("sessionTunnelPhase.") + rawValue(status.phase));
    auto *phaseLayout = new QHBoxLayout(phaseRow);
    phaseLayout->setContentsMargins(0, 0, 0, 0);
    phaseLayout->setSpacing(6);
    // The raw value completes both the row's object name and the text key, so a new phase also
    // needs a string under this prefix.
    const QString phaseKey = QStringLiteral("session_tunnel.phase.") + rawValue(status.phase);
    auto *phaseText = text(L10n::string(phaseKey), TextStyle::callout, QFont::DemiBold);
    TextStyles::setColor(phaseText, phaseLook.color);
    phaseRow->setAccessibleName(phaseText->text());
    phaseLayout->addWidget(symbol(QString::fromLatin1(phaseLook.symbol), phaseLook.color, 14));
    phaseLayout->addWidget(phaseText, 1);
    layout->addWidget(phaseRow);

    QFrame *nameBox = box(skin, QStringLiteral("sessionTunnelNameBox"));
    auto *nameLayout = new QHBoxLayout(nameBox);
    nameLayout->setContentsMargins(10, 9, 10, 9);
    nameLayout->setSpacing(8);
    auto *name = text(status.configuration.displayName(), TextStyle::title2, QFont::DemiBold);
    name->setObjectName(QStringLiteral("sessionTunnelName"));
    const int size = QFontMetrics(name->font()).height();
    nameLayout->addWidget(symbol(QStringLiteral("cylinder.split.1x2"), TerminalSkinPalette::text(skin), size));
    nameLayout->addWidget(name, 1);
    layout->addWidget(nameBox);
    return section;
}

// The three rows follow the path of the traffic, from the local endpoint through the tab's session
// to the remote endpoint.
QWidget *SessionTunnelInspectorView::routeSection()
{
    const SessionTunnelStatus status = *m_tab->sessionTunnelStatus();
    const TerminalVisualSkin skin = m_preferences ? m_preferences->skin() : TerminalVisualSkin{};
    auto *section = new QWidget;
    auto *layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(11);
    const struct {
        const char *symbol;
        const char *title;
        QString value;
        const char *name;
    } rows[] = {
        {"desktopcomputer", "session_tunnel.route.local", status.configuration.localEndpoint(), "sessionTunnelRouteLocal"},
        {"terminal", "session_tunnel.route.session",
         SessionTunnelTexts::sessionDescription(m_tab->tabTitle(), m_tab->executionContext()), "sessionTunnelRouteSession"},
        {"server.rack", "session_tunnel.route.remote", status.configuration.remoteEndpoint(), "sessionTunnelRouteRemote"},
    };
    bool first = true;
    for (const auto &row : rows) {
        // The divider goes before each row but the first, which gives two dividers for three rows.
        if (!first)
            layout->addWidget(divider(13));
        first = false;
        auto *line = new QWidget;
        auto *lineLayout = new QHBoxLayout(line);
        lineLayout->setContentsMargins(0, 0, 0, 0);
        lineLayout->setSpacing(10);
        QLabel *icon = symbol(QString::fromLatin1(row.symbol), green, 14);
        icon->setFixedWidth(18);
        lineLayout->addWidget(icon, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(3);
        texts->addWidget(text(L10n::string(QString::fromLatin1(row.title)), TextStyle::caption, QFont::DemiBold));
        auto *value = text(row.value, TextStyle::caption, QFont::Normal, true);
        value->setObjectName(QString::fromLatin1(row.name));
        // Selecting by mouse lets the user copy part of any of the values; the button below copies
        // the whole local endpoint.
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        value->setWordWrap(true);
        TextStyles::setColor(value, TerminalSkinPalette::secondaryText(skin));
        texts->addWidget(value);
        lineLayout->addLayout(texts, 1);
        // The string_view makes this a comparison of characters. Two const char pointers would be
        // compared by address, which need not match for equal literals.
        if (row.name == std::string_view("sessionTunnelRouteLocal")) {
            auto *copy = new QToolButton;
            copy->setObjectName(QStringLiteral("sessionTunnelCopyLocalEndpoint"));
            copy->setAutoRaise(true);
            copy->setIcon(Icons::icon(QStringLiteral("doc.on.doc"), TerminalSkinPalette::text(skin)));
            copy->setToolTip(L10n::string(QStringLiteral("session_tunnel.copy_local_endpoint")));
            copy->setAccessibleName(copy->toolTip());
            connect(copy, &QToolButton::clicked, this, &SessionTunnelInspectorView::copyLocalEndpoint);
            lineLayout->addWidget(copy, 0, Qt::AlignTop);
        }
        layout->addWidget(line);
    }
    return section;
}

QWidget *SessionTunnelInspectorView::statisticsSection()
{
    const SessionTunnelStatus status = *m_tab->sessionTunnelStatus();
    const TerminalVisualSkin skin = m_preferences ? m_preferences->skin() : TerminalVisualSkin{};
    QFrame *frame = box(skin, QStringLiteral("sessionTunnelStatistics"));
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Adds one line to the frame, with the caption at the left and the given label pushed to the
    // right; the label then belongs to that line.
    const auto row = [&](const QString &key, QLabel *value) {
        auto *line = new QWidget;
        auto *lineLayout = new QHBoxLayout(line);
        lineLayout->setContentsMargins(10, 9, 10, 9);
        lineLayout->addWidget(text(L10n::string(key), TextStyle::caption));
        lineLayout->addStretch(1);
        lineLayout->addWidget(value);
        layout->addWidget(line);
    };
    // Made empty and filled by refreshUptime below, so the ticker and the first display share one
    // way of writing the time. m_uptime has to be set before that call, which does nothing while
    // it is null.
    m_uptime = text(QString(), TextStyle::caption, QFont::Medium, true);
    m_uptime->setObjectName(QStringLiteral("sessionTunnelUptime"));
    row(QStringLiteral("session_tunnel.uptime"), m_uptime);
    layout->addWidget(divider());
    auto *traffic = text(SessionTunnelTexts::byteCount(status.totalTransferredBytes()), TextStyle::caption, QFont::Medium, true);
    traffic->setObjectName(QStringLiteral("sessionTunnelTransferred"));
    row(QStringLiteral("session_tunnel.transferred"), traffic);
    refreshUptime();
    return frame;
}

QWidget *SessionTunnelInspectorView::connectionsSection()
{
    const SessionTunnelStatus status = *m_tab->sessionTunnelStatus();
    const TerminalVisualSkin skin = m_preferences ? m_preferences->skin() : TerminalVisualSkin{};
    auto *section = new QWidget;
    section->setObjectName(QStringLiteral("sessionTunnelConnections"));
    auto *layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto *header = new QHBoxLayout;
    header->addWidget(text(L10n::string(QStringLiteral("session_tunnel.connections")), TextStyle::caption, QFont::DemiBold));
    header->addStretch(1);
    auto *count = text(QString::number(status.clients.size()), TextStyle::caption, QFont::Normal, true);
    count->setObjectName(QStringLiteral("sessionTunnelConnectionCount"));
    TextStyles::setColor(count, TerminalSkinPalette::secondaryText(skin));
    header->addWidget(count);
    layout->addLayout(header);
    // The header above shows a count of 0 in this case, and the loop below adds no rows.
    if (status.clients.isEmpty()) {
        auto *empty = text(L10n::string(QStringLiteral("session_tunnel.connections.empty")), TextStyle::caption2);
        TextStyles::setColor(empty, TerminalSkinPalette::tertiaryText(skin));
        layout->addWidget(empty);
    }
    // In the order the status keeps them (oldest connection first).
    for (const SessionTunnelClientSnapshot &client : status.clients) {
        auto *row = new QWidget;
        // The client's id makes the row's name, so a connection can be found under the same name
        // after a rebuild.
        row->setObjectName(QStringLiteral("sessionTunnelClient-%1").arg(client.id));
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 3, 0, 3);
        rowLayout->setSpacing(8);
        rowLayout->addWidget(symbol(QStringLiteral("network"), TerminalSkin::accent(skin), 14));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(text(client.endpoint, TextStyle::caption, QFont::Normal, true));
        auto *traffic = text(L10n::format(QStringLiteral("session_tunnel.connection_traffic"),
                                          SessionTunnelTexts::byteCount(client.uploadedBytes),
                                          SessionTunnelTexts::byteCount(client.downloadedBytes)),
                             TextStyle::caption2, QFont::Normal, true);
        TextStyles::setColor(traffic, TerminalSkinPalette::secondaryText(skin));
        texts->addWidget(traffic);
        rowLayout->addLayout(texts, 1);
        layout->addWidget(row);
    }
    return section;
}

QString SessionTunnelInspectorView::uptimeText() const { return m_uptime ? m_uptime->text() : QString(); }

// Runs on each tick and while statisticsSection builds the label. A tick can still come after the
// tab has been destroyed, hence the check on m_tab. The current time is taken in UTC, so a change
// of the local time zone does not shift it.
void SessionTunnelInspectorView::refreshUptime()
{
    if (!m_uptime || !m_tab || !m_tab->sessionTunnelStatus())
        return;
    m_uptime->setText(SessionTunnelTexts::uptime(m_tab->sessionTunnelStatus()->startedAt, QDateTime::currentDateTimeUtc()));
}

// Reads the endpoint from the status at the moment of the click, not from the label, and leaves
// the clipboard untouched when there is no tunnel.
void SessionTunnelInspectorView::copyLocalEndpoint()
{
    if (!m_tab || !m_tab->sessionTunnelStatus())
        return;
    QClipboard *clipboard = QApplication::clipboard();
    clipboard->clear();
    clipboard->setText(m_tab->sessionTunnelStatus()->configuration.localEndpoint());
}

// Empties the tab's status and does not touch the panel; statusChanged clears the body and asks
// for dismissal when the tab reports the change. The phase is not checked here: rebuild offers
// Close just when the terminal is free, and another caller has to keep to that.
void SessionTunnelInspectorView::closeFailedTunnel()
{
    if (m_tab)
        m_tab->setSessionTunnelStatus(std::nullopt);
}

// The order matters: the backdrop lies under the gradient, which may be translucent, and the
// hairline goes on top at the left edge. The gradient is stretched to the current height on each
// paint, so it fits after a resize.
void SessionTunnelInspectorView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const TerminalVisualSkin skin = m_preferences ? m_preferences->skin() : TerminalVisualSkin{};
    QLinearGradient gradient = TerminalSkin::sidebarGradient(skin);
    gradient.setStart(0, 0);
    gradient.setFinalStop(0, height());
    painter.fillRect(rect(), TerminalSkinPalette::backdrop(skin));
    painter.fillRect(rect(), gradient);
    painter.fillRect(QRect(0, 0, 1, height()), TerminalSkin::hairline(skin));
}
