/*
 * Builds one listening port as a card of real widgets: a heading, the endpoint, a folder line if
 * there is a folder, and a strip of buttons with the protocol. The constructor does all the work
 * from the port it is given, and nothing here refreshes the labels afterwards. The optional labels
 * stay null when their value is missing, which the text getters at the end rely on. Clicks go
 * straight to the callbacks passed in.
 */
#include "sidebar/views/ListeningPortRow.h"

#include "platform/Icons.h"
#include "platform/L10n.h"
#include "preferences/views/ElidedLabel.h"
#include "preferences/views/OutsideText.h"
#include "preferences/views/TerminalSkinPalette.h"
#include "preferences/views/TextStyle.h"
#include "records/TerminalPathText.h"
#include "sidebar/views/ClampedLabel.h"
#include "sidebar/views/SidebarStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace {

// The button is made without a parent and gets one through the layout it is put in. It shows only
// an icon, so the help text serves as its accessible name too.
QToolButton *actionButton(const QString &symbol, const QString &helpKey, const QColor &ink)
{
    auto *button = new QToolButton;
    button->setIcon(Icons::icon(symbol, ink));
    button->setIconSize(QSize(13, 13));
    button->setFixedSize(24, 22);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setToolTip(L10n::string(helpKey));
    button->setAccessibleName(L10n::string(helpKey));
    return button;
}

}  // namespace

ListeningPortRow::ListeningPortRow(const LocalListeningPort &port, TerminalVisualSkin skin, Actions actions, QWidget *parent)
    : TaskPanelCard(skin, 9, 7, parent)
    , m_port(port)
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("ListeningPortRow"));
    const QColor accent = TerminalSkin::accent(skin);
    const QColor ink = TerminalSkinPalette::text(skin);
    const QColor secondary = TerminalSkinPalette::secondaryText(skin);

    auto *heading = new QHBoxLayout;
    heading->setSpacing(8);
    m_portLabel = new QLabel(QStringLiteral(":") + QString::number(port.port));
    m_portLabel->setObjectName(QStringLiteral("portNumber"));
    m_portLabel->setFont(TextStyles::font(TextStyle::callout, QFont::DemiBold));
    SidebarStyle::setTextColor(m_portLabel, accent);
    heading->addWidget(m_portLabel, 0, Qt::AlignBaseline);
    // An unset name and an empty one are treated alike: no chip is made and m_service stays null.
    if (port.serviceName && !port.serviceName->isEmpty()) {
        m_service = new QLabel(*port.serviceName);
        // By default QLabel guesses the format, so a name that looks like HTML would be rendered
        // as markup instead of shown as it is.
        m_service->setTextFormat(Qt::PlainText);
        m_service->setObjectName(QStringLiteral("portService"));
        m_service->setFont(TextStyles::monospacedFont(TextStyle::caption2, QFont::DemiBold));
        // The chip is the accent at 12 percent opacity behind accent text, with 5 pixels of
        // padding at the sides and 1 above and below.
        m_service->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 4px; padding: 1px 5px; }")
                                     .arg(SidebarStyle::rgba(accent), SidebarStyle::rgba(SidebarStyle::withOpacity(accent, 0.12))));
        heading->addWidget(m_service, 0, Qt::AlignBaseline);
    }
    auto *process = new ElidedLabel(Qt::ElideRight);
    process->setFullText(port.command.isEmpty() ? L10n::string(QStringLiteral("task_panel.unknown_process")) : port.command);
    m_process = process;
    m_process->setObjectName(QStringLiteral("portProcess"));
    m_process->setFont(TextStyles::font(TextStyle::caption, QFont::DemiBold));
    SidebarStyle::setTextColor(m_process, ink);
    // This is the only stretching item in the heading, so the process takes the width the others
    // leave and is the text that gets shortened.
    heading->addWidget(m_process, 1, Qt::AlignBaseline);
    m_pid = new QLabel(QStringLiteral("PID ") + QString::number(port.pid));
    m_pid->setObjectName(QStringLiteral("portPid"));
    m_pid->setFont(TextStyles::font(TextStyle::caption2));
    SidebarStyle::setTextColor(m_pid, secondary);
    heading->addWidget(m_pid, 0, Qt::AlignBaseline);
    column()->addLayout(heading);

    m_endpoint = new ClampedLabel(2);
    m_endpoint->setObjectName(QStringLiteral("portEndpoint"));
    m_endpoint->setFont(TextStyles::monospacedFont(TextStyle::caption2));
    SidebarStyle::setTextColor(m_endpoint, secondary);
    // The label is limited to two lines but is handed the whole endpoint.
    m_endpoint->setFullText(port.endpoint);
    column()->addWidget(m_endpoint);

    if (port.workingDirectory && !port.workingDirectory->isEmpty()) {
        auto *folderLine = new QHBoxLayout;
        folderLine->setSpacing(3);
        auto *icon = new QLabel;
        icon->setPixmap(Icons::icon(QStringLiteral("folder"), secondary).pixmap(QSize(9, 9)));
        folderLine->addWidget(icon);
        // Only the last part of the path is shown, to keep the line short; the tooltip carries the
        // whole path.
        m_folder = new QLabel(TerminalPathText::lastPathComponent(*port.workingDirectory));
        m_folder->setObjectName(QStringLiteral("portFolder"));
        m_folder->setFont(TextStyles::font(TextStyle::caption2));
        m_folder->setTextFormat(Qt::PlainText);
        m_folder->setToolTip(OutsideText::toolTip(*port.workingDirectory));
        SidebarStyle::setTextColor(m_folder, secondary);
        folderLine->addWidget(m_folder, 1);
        column()->addLayout(folderLine);
    }

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_open = actionButton(QStringLiteral("safari"), QStringLiteral("task_panel.open_localhost"), ink);
    m_copy = actionButton(QStringLiteral("doc.on.doc"), QStringLiteral("task_panel.copy_endpoint"), ink);
    m_kill = actionButton(QStringLiteral("xmark.octagon"), QStringLiteral("task_panel.stage_kill"), ink);
    for (QToolButton *button : {m_open, m_copy, m_kill})
        buttons->addWidget(button);
    // The stretch takes up the free width, which keeps the buttons at the left and pushes the
    // protocol to the right edge.
    buttons->addStretch(1);
    auto *protocol = new QLabel(port.protocolName);
    protocol->setTextFormat(Qt::PlainText);
    protocol->setObjectName(QStringLiteral("portProtocol"));
    protocol->setFont(TextStyles::font(TextStyle::caption2));
    SidebarStyle::setTextColor(protocol, TerminalSkinPalette::tertiaryText(skin));
    buttons->addWidget(protocol);
    column()->addLayout(buttons);

    // Each handler holds its own copy of the callback and tests it at the click, because calling
    // an empty std::function throws. An action left unset therefore makes its button do nothing.
    // With the row as context object, the connections end when the row is destroyed.
    const auto run = [](const std::function<void()> &action) {
        return [action] {
            if (action)
                action();
        };
    };
    connect(m_open, &QToolButton::clicked, this, run(m_actions.openLocalURL));
    connect(m_copy, &QToolButton::clicked, this, run(m_actions.copyEndpoint));
    connect(m_kill, &QToolButton::clicked, this, run(m_actions.stageKill));
}

QString ListeningPortRow::portText() const { return m_portLabel->text(); }
QString ListeningPortRow::serviceText() const { return m_service ? m_service->text() : QString(); }
// The constructor always puts an ElidedLabel in m_process, which is what permits the cast. The
// full text is returned even when the label shows a shortened one.
QString ListeningPortRow::processText() const { return static_cast<ElidedLabel *>(m_process)->fullText(); }
QString ListeningPortRow::pidText() const { return m_pid->text(); }
QString ListeningPortRow::folderText() const { return m_folder ? m_folder->text() : QString(); }
