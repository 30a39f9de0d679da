#include "app/views/TidewellApp.h"

#include "app/views/AboutWindowOpener.h"
#include "app/views/ContentView.h"
#include "app/views/DetachedTerminalPanelManager.h"
#include "app/views/TerminalCommands.h"
#include "app/views/UpdatePresenter.h"
#include "platform/AppIdentity.h"
#include "platform/DesktopCompositor.h"
#include "platform/KeyMapping.h"
#include "platform/L10n.h"
#include "platform/UserDefaults.h"
#include "preferences/TerminalPreferences.h"
#include "preferences/views/VisibleCheckBoxStyle.h"
#include "session/TerminalWorkspace.h"
#include "settings/views/SettingsWindowOpener.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QWidget>

using namespace std::chrono_literals;

namespace {

// The first check waits until the window is up and the shell has started.
constexpr std::chrono::seconds firstUpdateCheckDelay{10};

}  // namespace

TidewellApp::TidewellApp(UserDefaults &defaults, const QString &updateFeedBaseURL, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_updates(defaults, updateFeedBaseURL, firstUpdateCheckDelay)
{
    if (!qobject_cast<VisibleCheckBoxStyle *>(QApplication::style()))
        QApplication::setStyle(new VisibleCheckBoxStyle);
    m_updates.start();
    // Every request to quit (the Quit command, a signal, the session ending) reaches the
    // application as one event before any window is asked to close.
    qApp->installEventFilter(this);
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { m_delegate.willTerminate(); });
}

TidewellApp::~TidewellApp()
{
    // The window (and with it the tabs) goes before the settings it shows.
    delete m_window;
}

TerminalPreferences &TidewellApp::preferences()
{
    if (!m_preferences)
        m_preferences = std::make_unique<TerminalPreferences>(m_defaults);
    return *m_preferences;
}

void TidewellApp::showMainWindow()
{
    if (!m_window)
        buildMainWindow();
    // A second launch may find this instance after its last tab closed: it gets a tab again.
    else if (m_content->workspace().tabs().isEmpty())
        m_content->workspace().newTab();
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void TidewellApp::buildMainWindow()
{
    m_window = new QMainWindow;
    m_window->setObjectName(QStringLiteral("MainWindow"));
    // The glass shows what lies behind the window only in a window with an alpha channel, which
    // the window gets when it is made; without a compositor such a window would show black
    // where it is see-through, so it stays opaque and the glass is drawn opaque.
    if (DesktopCompositor::isActive())
        m_window->setAttribute(Qt::WA_TranslucentBackground);
    m_window->setWindowTitle(QString::fromLatin1(AppIdentity::productName));
    // Roomy, but never larger than most of the screen.
    QSize size(1180, 760);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() * 0.9);
    m_window->resize(size.expandedTo(QSize(ContentView::minimumWidth, ContentView::minimumHeight)));
    m_content = new ContentView(preferences());
    m_window->setCentralWidget(m_content);

    QMenuBar *bar = m_window->menuBar();
    QMenu *file = bar->addMenu(L10n::string(QStringLiteral("menu.file")));
    QMenu *tab = bar->addMenu(L10n::string(QStringLiteral("menu.tab")));
    m_commands = new TerminalCommands(preferences(), this);
    m_commands->install(file, tab);
    file->addSeparator();
    // Settings take the key Linux programs use for them, Ctrl+, (it types nothing in a shell).
    QAction *settings = file->addAction(L10n::string(QStringLiteral("menu.settings")));
    settings->setObjectName(QStringLiteral("menu.settings"));
    settings->setShortcut(KeyMapping::keySequence(KeyMapping::controlFlag, QStringLiteral("char:,")));
    settings->setShortcutContext(Qt::ApplicationShortcut);
    settings->setMenuRole(QAction::PreferencesRole);
    connect(settings, &QAction::triggered, this, [this] { SettingsWindowOpener::open(preferences()); });
    file->addSeparator();
    QAction *quit = file->addAction(L10n::string(QStringLiteral("menu.quit")));
    quit->setShortcut(KeyMapping::keySequence(KeyMapping::commandFlag, QStringLiteral("char:q")));
    quit->setShortcutContext(Qt::ApplicationShortcut);
    quit->setMenuRole(QAction::QuitRole);
    connect(quit, &QAction::triggered, this, &TidewellApp::requestQuit);
    m_settingsAction = settings;
    m_quitAction = quit;
    DetachedTerminalPanelManager::shared().setApplicationActions(QList<QAction *>{settings, quit}
                                                                 + m_commands->allActions());

    QMenu *help = bar->addMenu(L10n::string(QStringLiteral("menu.help")));
    help->addAction(L10n::string(QStringLiteral("halvon.update.check")), &m_updates, &UpdateController::checkForUpdates);
    QAction *about = help->addAction(L10n::string(QStringLiteral("menu.about")), this,
                                     [this] { AboutWindowOpener::open(preferences()); });
    about->setMenuRole(QAction::AboutRole);
    m_updatePresenter = new UpdatePresenter(m_updates, m_window, this);
}

int TidewellApp::tabsWithRunningCommands() const
{
    if (!m_content)
        return 0;
    int count = 0;
    for (const TerminalSession *tab : m_content->workspace().tabs()) {
        const QList<TerminalCommandBlock> &blocks = tab->commandBlocks();
        count += tab->isProcessRunning() && !blocks.isEmpty() && !blocks.last().endedAt;
    }
    return count;
}

bool TidewellApp::requestQuit()
{
    // A stray quit would end running commands without a word, so a Quit the user chose asks
    // once while one runs. Quitting from outside (logout, a signal) never asks.
    if (const int running = tabsWithRunningCommands(); running > 0) {
        QMessageBox confirm(QMessageBox::Warning, QString::fromLatin1(AppIdentity::productName),
                            L10n::string(QStringLiteral("quit.confirm.title")), QMessageBox::NoButton, m_window);
        confirm.setInformativeText(L10n::format(QStringLiteral("quit.confirm.message"), running));
        QPushButton *proceed =
            confirm.addButton(L10n::string(QStringLiteral("quit.confirm.action")), QMessageBox::AcceptRole);
        // Quitting ends the running commands: Return alone must not.
        confirm.setDefaultButton(confirm.addButton(L10n::string(QStringLiteral("action.cancel")), QMessageBox::RejectRole));
        confirm.exec();
        if (confirm.clickedButton() != proceed)
            return false;
    }
    QCoreApplication::quit();
    return true;
}

bool TidewellApp::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == qApp && event->type() == QEvent::Quit)
        m_delegate.shouldTerminate();
    else if (event->type() == QEvent::Show && watched->isWidgetType())
        offerApplicationKeys(static_cast<QWidget *>(watched));
    return QObject::eventFilter(watched, event);
}

void TidewellApp::offerApplicationKeys(QWidget *window)
{
    // A sheet holds the window it is over, and with it the menu bar, whose Settings and Quit
    // keys then go unheard. Every other window of the application carries the two keys too, so
    // they work from anywhere in it. A question that holds the whole application (Quit's own)
    // keeps them off, so Quit never asks twice.
    if (!window->isWindow() || window == m_window || window->windowModality() == Qt::ApplicationModal
        || window->testAttribute(Qt::WA_DontShowOnScreen))
        return;
    if (const Qt::WindowType type = window->windowType(); type == Qt::Popup || type == Qt::ToolTip)
        return;
    for (QAction *action : {m_settingsAction.data(), m_quitAction.data()})
        if (action && !window->actions().contains(action))
            window->addAction(action);
}
