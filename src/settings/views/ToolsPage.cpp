/*
 * Lays out the settings of the command-line tool and runs four actions: pair, revoke, install and
 * copy the path. Each action records a message, pairing and revoking also the paired flag, and
 * ends in refreshAccess or refreshInstall, which turn that state into labels and buttons. Pairing
 * is looked up once at construction and then tracked in the flag, while the installation is asked
 * for anew on each refresh. An event filter on the window repeats that check when the window is
 * activated, since files can change outside the application.
 */
#include "settings/views/ToolsPage.h"

#include "automation/TerminalToolAccess.h"
#include "automation/TidewellCLIInstaller.h"
#include "platform/Icons.h"
#include "platform/L10n.h"
#include "preferences/TerminalPreferences.h"
#include "settings/views/SettingsCard.h"
#include "settings/views/SettingsCodeBlock.h"
#include "settings/views/SettingsCodeRow.h"
#include "settings/views/SettingsToggle.h"
#include "settings/views/SymbolLabel.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>

using Property = TerminalPreferences::Property;

// The state and message labels are made empty in the initialisers and placed in the layout below.
// The two refresh calls at the end give the state labels their first content and hide the
// messages, which stay empty until an action runs.
ToolsPage::ToolsPage(TerminalPreferences &preferences, QWidget *parent)
    : SettingsPage(preferences, 12, parent)
    , m_isClientPaired(TerminalToolAccess::isPaired(TerminalToolAccess::cliClientID()))
    , m_pairingState(new SymbolLabel(QString(), QString(), TextStyle::caption, preferences))
    , m_pair(new QPushButton(Icons::icon(QStringLiteral("person.badge.key")),
                             L10n::string(QStringLiteral("settings.tools.pair_client"))))
    , m_revoke(new QPushButton(Icons::icon(QStringLiteral("person.crop.circle.badge.minus")),
                               L10n::string(QStringLiteral("settings.tools.revoke_client"))))
    , m_message(helpText(QString()))
    , m_installState(new SymbolLabel(QString(), QString(), TextStyle::caption, preferences))
    , m_installMessage(helpText(QString()))
{
    auto *top = new QHBoxLayout;
    top->addWidget(new SettingsLabel(L10n::string(QStringLiteral("settings.tools")), TextStyle::headline, preferences));
    top->addStretch(1);
    m_installState->setObjectName(QStringLiteral("installState"));
    top->addWidget(m_installState);
    column()->addLayout(top);
    addHelp(QStringLiteral("settings.tools.summary"));

    auto *access = new SettingsCard(preferences, 0.7, 9, 10, 8);
    auto *header = new QHBoxLayout;
    header->addWidget(new SymbolLabel(QStringLiteral("lock.shield"), L10n::string(QStringLiteral("settings.tools.access_control")),
                                      TextStyle::subheadline, preferences, SettingsLabel::Tone::primary, QFont::DemiBold));
    header->addStretch(1);
    header->addWidget(m_pairingState);
    access->column()->addLayout(header);
    access->column()->addWidget(new SettingsToggle(L10n::string(QStringLiteral("settings.tools.allow_paired_writes")),
                                                   preferences, Property::toolBridgeWritesEnabled));
    access->column()->addWidget(helpText(L10n::string(QStringLiteral("settings.tools.allow_paired_writes_desc"))));

    auto *client = new QHBoxLayout;
    client->setSpacing(10);
    // An auto-default button can answer Enter in a dialog; with it off, pairing and revoking need
    // a press of the button itself.
    m_pair->setAutoDefault(false);
    m_revoke->setAutoDefault(false);
    m_pair->setObjectName(QStringLiteral("pairClient"));
    m_revoke->setObjectName(QStringLiteral("revokeClient"));
    client->addWidget(m_pair);
    client->addWidget(m_revoke);
    auto *clientName = new SettingsLabel(L10n::string(QStringLiteral("settings.tools.client_name")), TextStyle::caption,
                                         preferences, SettingsLabel::Tone::secondary);
    clientName->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    client->addWidget(clientName);
    client->addStretch(1);
    access->column()->addLayout(client);
    access->column()->addWidget(m_message);
    access->column()->addWidget(new SettingsCodeRow(L10n::string(QStringLiteral("settings.tools.audit_path")),
                                                    TerminalToolAccess::auditLogPath(), preferences));
    add(access);

    add(new SettingsCodeRow(L10n::string(QStringLiteral("settings.tools.install_path")),
                            TidewellCLIInstaller::installPath(), preferences));
    add(new SettingsCodeRow(L10n::string(QStringLiteral("settings.tools.state_path")),
                            TidewellCLIInstaller::toolsFolderPath(), preferences));

    auto *installButtons = new QHBoxLayout;
    installButtons->setSpacing(10);
    auto *install = new QPushButton(Icons::icon(QStringLiteral("arrow.down.circle")),
                                    L10n::string(QStringLiteral("settings.tools.install_cli")));
    auto *copyPath = new QPushButton(Icons::icon(QStringLiteral("doc.on.doc")),
                                     L10n::string(QStringLiteral("settings.tools.copy_path")));
    install->setObjectName(QStringLiteral("installClient"));
    copyPath->setObjectName(QStringLiteral("copyClientPath"));
    for (QPushButton *button : {install, copyPath}) {
        button->setAutoDefault(false);
        installButtons->addWidget(button);
    }
    installButtons->addStretch(1);
    column()->addLayout(installButtons);
    // Shared by the install and copy buttons: the later result replaces the earlier one.
    add(m_installMessage);

    addDivider(4);
    addSubheading(QStringLiteral("settings.tools.commands"), 0);
    add(new SettingsCodeBlock(L10n::string(QStringLiteral("settings.tools.command_examples")), preferences));
    addSubheading(QStringLiteral("settings.tools.mcp"), 4);
    add(new SettingsCodeBlock(L10n::string(QStringLiteral("settings.tools.mcp_config")), preferences));

    addDivider(4);
    add(new SettingsToggle(L10n::string(QStringLiteral("settings.tools.applescript_input")), preferences,
                           Property::appleScriptInputEnabled));
    addHelp(QStringLiteral("settings.tools.applescript_input_desc"));
    addSubheading(QStringLiteral("settings.tools.applescript"), 4);
    add(new SettingsCodeBlock(L10n::string(QStringLiteral("settings.tools.applescript_examples")), preferences));

    connect(m_pair, &QPushButton::clicked, this, &ToolsPage::pairClient);
    connect(m_revoke, &QPushButton::clicked, this, &ToolsPage::revokeClient);
    connect(install, &QPushButton::clicked, this, &ToolsPage::installClient);
    connect(copyPath, &QPushButton::clicked, this, &ToolsPage::copyClientPath);
    refreshAccess();
    refreshInstall();
}

void ToolsPage::showEvent(QShowEvent *event)
{
    SettingsPage::showEvent(event);
    // The filter is installed here because during construction the page need not be inside its
    // final window yet, and window() would give something else. Repeating it on each show does not
    // pile up, as Qt keeps one entry per filter object.
    window()->installEventFilter(this);
    refreshInstall();
}

bool ToolsPage::eventFilter(QObject *watched, QEvent *event)
{
    // The settings window keeps its pages, so the filter stays on while another page is selected;
    // isVisible skips the check then, and showEvent makes it when this page returns.
    if (watched == window() && event->type() == QEvent::WindowActivate && isVisible())
        refreshInstall();
    // Returning true here would keep the activation from the window itself, so the base class
    // decides.
    return SettingsPage::eventFilter(watched, event);
}

// A space of 0 adds nothing, as for the subheading right after a divider; the ones that follow a
// block pass 4 to stand clear of it.
void ToolsPage::addSubheading(const QString &key, int spaceAbove)
{
    if (spaceAbove > 0)
        column()->addSpacing(spaceAbove);
    add(new SettingsLabel(L10n::string(key), TextStyle::subheadline, preferences(), SettingsLabel::Tone::primary,
                          QFont::DemiBold));
}

// The message comes from the result of install, the state label from a fresh isInstalled in
// refreshInstall, so the two are decided separately. The error text is used only on failure.
void ToolsPage::installClient()
{
    QString error;
    if (TidewellCLIInstaller::install(&error))
        m_cliInstallMessage = L10n::format(QStringLiteral("settings.tools.install_success"), TidewellCLIInstaller::installPath());
    else
        m_cliInstallMessage = L10n::format(QStringLiteral("settings.tools.install_failed"), error);
    refreshInstall();
}

void ToolsPage::copyClientPath()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (clipboard) {
        // Emptied first so that the read-back below speaks for this copy and not for the same path
        // left by an earlier one.
        clipboard->clear();
        clipboard->setText(TidewellCLIInstaller::installPath());
    }
    // Success means that the clipboard gives the path back when read. A null clipboard stops at
    // the first test and yields the failure text.
    m_cliInstallMessage = clipboard && clipboard->text() == TidewellCLIInstaller::installPath()
                              ? L10n::format(QStringLiteral("settings.tools.copy_path_success"), TidewellCLIInstaller::installPath())
                              : L10n::string(QStringLiteral("settings.tools.copy_path_failed"));
    refreshInstall();
}

// Runs at construction, on show, on window activation and after either button. It leaves
// m_cliInstallMessage alone, so a result is still there when the user switches away and back,
// until the next install or copy replaces it.
void ToolsPage::refreshInstall()
{
    if (TidewellCLIInstaller::isInstalled())
        m_installState->set(QStringLiteral("checkmark.circle.fill"), L10n::string(QStringLiteral("settings.tools.installed")),
                            SettingsLabel::Tone::accent);
    else
        m_installState->set(QStringLiteral("exclamationmark.circle"), L10n::string(QStringLiteral("settings.tools.not_installed")),
                            SettingsLabel::Tone::secondary);
    m_installMessage->setText(m_cliInstallMessage);
    m_installMessage->setVisible(!m_cliInstallMessage.isEmpty());
}

void ToolsPage::pairClient()
{
    // A failure leaves the paired flag as it was, so the pair button stays for another try and
    // only the message changes.
    if (TerminalToolAccess::pair(TerminalToolAccess::cliClientID())) {
        m_isClientPaired = true;
        m_accessMessage = L10n::string(QStringLiteral("settings.tools.client_pair_success"));
    } else {
        m_accessMessage = L10n::string(QStringLiteral("settings.tools.client_pair_failed"));
    }
    refreshAccess();
}

void ToolsPage::revokeClient()
{
    TerminalToolAccess::revoke(TerminalToolAccess::cliClientID());
    m_isClientPaired = false;
    m_accessMessage = L10n::string(QStringLiteral("settings.tools.client_revoked"));
    refreshAccess();
}

// Works from m_isClientPaired and m_accessMessage without asking TerminalToolAccess, so a caller
// has to set them before the call.
void ToolsPage::refreshAccess()
{
    if (m_isClientPaired)
        m_pairingState->set(QStringLiteral("checkmark.seal.fill"), L10n::string(QStringLiteral("settings.tools.client_paired")),
                            SettingsLabel::Tone::success);
    else
        m_pairingState->set(QStringLiteral("lock.fill"), L10n::string(QStringLiteral("settings.tools.client_unpaired")),
                            SettingsLabel::Tone::secondary);
    // The two conditions are opposites, so one button shows at a time: a paired client can be
    // revoked, an unpaired one paired.
    m_pair->setVisible(!m_isClientPaired);
    m_revoke->setVisible(m_isClientPaired);
    m_message->setText(m_accessMessage);
    // An empty message takes no room at all.
    m_message->setVisible(!m_accessMessage.isEmpty());
}
