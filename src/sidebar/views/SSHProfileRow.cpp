/*
 * Builds one profile as a card: a wide connect button, whose face carries the route symbol and the
 * lines of text, and a menu button beside it. The constructor works out texts and symbols from the
 * profile, wires the click and then has buildMenu() fill the menu. The click and the menu entries
 * run the callbacks in m_actions, most of them with the profile the row holds and the port forward
 * entries with a URL. Each callback is tested first, so one left empty does nothing.
 */
#include "sidebar/views/SSHProfileRow.h"

#include "platform/Icons.h"
#include "platform/L10n.h"
#include "preferences/views/ElidedLabel.h"
#include "preferences/views/OutsideText.h"
#include "preferences/views/TerminalSkinPalette.h"
#include "preferences/views/TextStyle.h"
#include "sidebar/views/SSHProfileHealthBadges.h"
#include "sidebar/views/SSHProfilePortForwardBadge.h"
#include "sidebar/views/SidebarRowButton.h"
#include "sidebar/views/SidebarStyle.h"
#include "ssh/views/EnvironmentBadge.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

namespace {


// With an empty help the label has no tooltip of its own, and Qt offers the tooltip event to the
// parent widget instead.
QLabel *symbolLabel(const QString &symbol, const QColor &color, int side, const QString &help = {})
{
    auto *label = new QLabel;
    label->setPixmap(Icons::icon(symbol, color).pixmap(QSize(side, side)));
    label->setToolTip(help);
    return label;
}

// The tooltip carries the whole content, so text cut off by the elision can still be read.
ElidedLabel *line(const QString &content, Qt::TextElideMode mode, const QFont &font, const QColor &color)
{
    auto *label = new ElidedLabel(mode);
    label->setFont(font);
    label->setFullText(content);
    label->setToolTip(OutsideText::toolTip(content));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

}  // namespace

// The actions are moved into m_actions, so the body has to use the member: the parameter is left
// unspecified after the move.
SSHProfileRow::SSHProfileRow(const SSHConnectionProfile &profile, TerminalVisualSkin skin, Actions actions,
                             QWidget *parent)
    : SidebarCard(parent)
    , m_profile(profile)
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("SSHProfileRow"));
    setFill(TerminalSkin::controlFill(skin));
    // Set on the card and on the button, so the help also appears over the margins around the
    // button.
    const QString help = OutsideText::toolTip(tooltip(profile));
    setToolTip(help);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(7);

    const QColor secondary = TerminalSkinPalette::secondaryText(skin);
    m_connect = new SidebarRowButton;
    m_connect->setToolTip(help);
    m_connect->setAccessibleName(profile.displayName());
    auto *route = symbolLabel(routeSymbol(), secondary, 13);
    // A fixed column wider than the 13 pixel symbol, with the symbol centered, lets the texts of
    // all rows start at the same place.
    route->setFixedWidth(20);
    route->setAlignment(Qt::AlignCenter);
    m_connect->addToFace(route);

    // Three lines beside the route symbol, so a row fits the narrowest sidebar: the status
    // symbol and the name; the destination and the environment; the tags with the count
    // badges at the line's end.
    auto *texts = new QWidget;
    auto *lines = new QVBoxLayout(texts);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(1);
    auto *nameLine = new QHBoxLayout;
    nameLine->setSpacing(4);
    // Only the favorite's star gets its own yellow and help. Any other symbol from statusSymbol()
    // counts as the recent mark, so a third status would need its own branch here.
    if (statusSymbol() == QLatin1String("star.fill"))
        nameLine->addWidget(symbolLabel(statusSymbol(), QColor(0xff, 0xcc, 0x00), 9,
                                        L10n::string(QStringLiteral("ssh.favorite.status"))));
    else if (!statusSymbol().isEmpty())
        nameLine->addWidget(symbolLabel(statusSymbol(), secondary, 9, L10n::string(QStringLiteral("ssh.recent.status"))));
    nameLine->addWidget(line(profile.displayName(), Qt::ElideRight, TextStyles::font(TextStyle::caption2, QFont::DemiBold),
                             TerminalSkinPalette::text(skin)),
                        1);
    lines->addLayout(nameLine);
    auto *destinationLine = new QHBoxLayout;
    destinationLine->setSpacing(4);
    // Elided in the middle, so the start and the end of the destination both stay readable. The
    // stretch gives this label the spare width and leaves the environment badge at its own size.
    destinationLine->addWidget(line(profile.destination(), Qt::ElideMiddle, TextStyles::font(TextStyle::caption2), secondary), 1);
    destinationLine->addWidget(new EnvironmentBadge(profile.environment));
    lines->addLayout(destinationLine);
    auto *badgeLine = new QHBoxLayout;
    badgeLine->setSpacing(4);
    QFont small = TextStyles::font(TextStyle::caption2);
    // Nine tenths of the caption size with a floor of 7 points: 11 becomes 9.9, and 7.5 ends at 7
    // rather than 6.75.
    small.setPointSizeF(std::max(7.0, small.pointSizeF() * 0.9));
    ElidedLabel *tags = line(tagsText(), Qt::ElideRight, small, SidebarStyle::withOpacity(secondary, 0.8));
    // Without tags and badges the line takes no room.
    tags->setVisible(!tagsText().isEmpty());
    badgeLine->addWidget(tags, 1);
    m_health = new SSHProfileHealthBadges(profile.healthSummary());
    badgeLine->addWidget(m_health);
    m_forwards = SSHProfilePortForwardBadge::make(profile.normalizedPortForwards().size(), profile.portForwardSummary());
    if (m_forwards)
        badgeLine->addWidget(m_forwards);
    lines->addLayout(badgeLine);
    m_connect->addToFace(texts, 1);
    row->addWidget(m_connect, 1);

    m_menuButton = new QToolButton;
    m_menuButton->setObjectName(QStringLiteral("sshProfileMenuButton"));
    m_menuButton->setIcon(Icons::icon(QStringLiteral("ellipsis"), secondary));
    m_menuButton->setIconSize(QSize(14, 14));
    m_menuButton->setFixedSize(20, 22);
    m_menuButton->setAutoRaise(true);
    m_menuButton->setPopupMode(QToolButton::InstantPopup);
    // The ellipsis already stands for a menu, so the arrow the style would add to a button with a
    // menu is removed.
    m_menuButton->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
    // Given the button as parent because QToolButton::setMenu() does not take ownership; the menu
    // goes when the button does.
    m_menu = new QMenu(m_menuButton);
    // Menus don't show the tooltips of their actions by default, and the help texts set in
    // buildMenu() depend on this.
    m_menu->setToolTipsVisible(true);
    m_menuButton->setMenu(m_menu);
    row->addWidget(m_menuButton);

    connect(m_connect, &QAbstractButton::clicked, this, [this] {
        if (m_actions.connect)
            m_actions.connect(m_profile);
    });
    // Needs m_menu and m_actions, so it comes after both are set.
    buildMenu();
}

// Fills m_menu once and doesn't clear it first, so a second call would double the entries. The
// normalized copy decides which entries appear and which are enabled, while the actions receive
// m_profile as the row holds it.
void SSHProfileRow::buildMenu()
{
    const SSHConnectionProfile clean = m_profile.normalized();
    // Adds one entry and returns it, so the caller can still name or disable it.
    const auto add = [this](QMenu *menu, const char *symbol, const QString &title, const QString &help,
                            const ProfileAction &action) {
        QAction *item = menu->addAction(Icons::icon(QString::fromLatin1(symbol)), title);
        item->setToolTip(help);
        // The action is captured by value: the parameter is a reference that need not outlive this
        // call, while the entry can be triggered much later.
        connect(item, &QAction::triggered, this, [this, action] {
            if (action)
                action(m_profile);
        });
        return item;
    };
    // The row's own click, for the keyboard and for those who look for it here.
    add(m_menu, "plus.rectangle.on.rectangle", L10n::string(QStringLiteral("ssh.open")), QString(), m_actions.connect);
    // One of two entries, both running toggleFavorite; the callback has to work out the direction
    // from the profile it gets.
    if (clean.isFavorite)
        add(m_menu, "star.slash", L10n::string(QStringLiteral("ssh.favorite.remove")), L10n::string(QStringLiteral("ssh.favorite.remove.help")), m_actions.toggleFavorite);
    else
        add(m_menu, "star", L10n::string(QStringLiteral("ssh.favorite.add")), L10n::string(QStringLiteral("ssh.favorite.add.help")), m_actions.toggleFavorite);
    // Left out altogether without a last connection, unlike the port forward entries below, which
    // stay and are disabled.
    if (clean.lastConnectedAt)
        add(m_menu, "xmark.circle", L10n::string(QStringLiteral("ssh.recent.clear")), L10n::string(QStringLiteral("ssh.recent.clear.help")), m_actions.clearRecent);
    add(m_menu, "pencil", L10n::string(QStringLiteral("ssh.edit")), QString(), m_actions.edit);
    add(m_menu, "doc.on.doc", L10n::string(QStringLiteral("ssh.copy_config")), L10n::string(QStringLiteral("ssh.copy_config.help")), m_actions.copyConfig);
    add(m_menu, "terminal", L10n::string(QStringLiteral("ssh.copy_command")), L10n::string(QStringLiteral("ssh.copy_command.help")), m_actions.copyCommand);
    // The object name finds this entry whatever language its title is in.
    add(m_menu, "doc.plaintext", L10n::string(QStringLiteral("ssh.config_preview.open")),
        L10n::string(QStringLiteral("ssh.config_preview.open.help")), m_actions.showConfigPreview)
        ->setObjectName(QStringLiteral("configPreview"));
    add(m_menu, "arrow.left.arrow.right", L10n::string(QStringLiteral("ssh.copy_port_forwards")), L10n::string(QStringLiteral("ssh.copy_port_forwards.help")),
        m_actions.copyPortForwards)
        ->setEnabled(!clean.portForwards.isEmpty());

    QMenu *entries = m_menu->addMenu(Icons::icon(QStringLiteral("link")), L10n::string(QStringLiteral("ssh.open_port_forward_entries")));
    entries->setObjectName(QStringLiteral("portForwardEntries"));
    entries->menuAction()->setToolTip(L10n::string(QStringLiteral("ssh.open_port_forward_entries.help")));
    const QList<SSHPortForwardAccessEntry> access = clean.portForwardAccessEntries();
    // The submenu stays in the menu without entries, but can't be opened.
    entries->menuAction()->setEnabled(!access.isEmpty());
    for (const SSHPortForwardAccessEntry &entry : access) {
        // A copy for the lambdas below, since the list of entries is gone once this method
        // returns.
        const QString url = entry.urlString;
        // Each entry gets a single way to use it: opened in the browser if it can be, otherwise
        // copied.
        if (entry.opensInBrowser()) {
            QAction *item = entries->addAction(Icons::icon(QStringLiteral("safari")),
                                               L10n::format("ssh.open_port_forward_entry", url));
            connect(item, &QAction::triggered, this, [this, url] {
                if (m_actions.openPortForwardEntry)
                    m_actions.openPortForwardEntry(url);
            });
        } else {
            QAction *item = entries->addAction(Icons::icon(QStringLiteral("doc.on.doc")),
                                               L10n::format("ssh.copy_port_forward_entry", url));
            connect(item, &QAction::triggered, this, [this, url] {
                if (m_actions.copyPortForwardEntry)
                    m_actions.copyPortForwardEntry(url);
            });
        }
    }
    add(m_menu, "checklist", L10n::string(QStringLiteral("ssh.diagnostic_plan.open")),
        L10n::string(QStringLiteral("ssh.diagnostic_plan.open.help")), m_actions.showRouteDiagnostics)
        ->setObjectName(QStringLiteral("routeDiagnostics"));
    m_menu->addSeparator();
    add(m_menu, "trash", L10n::string(QStringLiteral("ssh.delete")), QString(), m_actions.remove)->setObjectName(QStringLiteral("delete"));
}

// The favorite comes first: a favorite that was also connected before shows only the star. A
// profile that is neither gives an empty string, and the constructor then adds no symbol.
QString SSHProfileRow::statusSymbol() const
{
    const SSHConnectionProfile clean = m_profile.normalized();
    if (clean.isFavorite)
        return QStringLiteral("star.fill");
    if (clean.lastConnectedAt)
        return QStringLiteral("clock");
    return {};
}

QString SSHProfileRow::routeSymbol() const
{
    return m_profile.jumpHosts.isEmpty() ? QStringLiteral("network") : QStringLiteral("point.3.connected.trianglepath.dotted");
}

// The tags db and web give "#db #web". Without tags the result is empty, which hides the label in
// the constructor.
QString SSHProfileRow::tagsText() const
{
    QStringList tags;
    for (const QString &tag : m_profile.normalized().tags)
        tags.append(QLatin1Char('#') + tag);
    return tags.join(QLatin1Char(' '));
}

// One line for each part, from the name down to the port forwards. The forwards may bring line
// breaks of their own, as they are added as one string.
QString SSHProfileRow::tooltip(const SSHConnectionProfile &profile)
{
    QStringList lines{profile.displayName()};
    // With jump hosts the whole route takes the place of the bare destination.
    lines.append(profile.jumpHosts.isEmpty() ? profile.destination()
                                             : L10n::format("ssh.tooltip_route", profile.routeSummary()));
    if (const std::optional<QString> recent = profile.recentSummary())
        lines.append(*recent);
    lines.append(profile.capabilitySummary());
    const SSHProfileHealthSummary health = profile.healthSummary();
    if (health.hasFindings())
        lines.append(health.localizedDescription());
    lines.append(profile.portForwardCopyText());
    // Parts without text drop out here, so that they leave no blank lines: "name", "host", ""
    // becomes two lines.
    lines.removeAll(QString());
    return lines.join(QLatin1Char('\n'));
}
