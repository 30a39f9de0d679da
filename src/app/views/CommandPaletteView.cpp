/*
 * Builds the command palette and turns typing, keys, hovers and clicks into actions on the
 * workspace. A changed query resets the selection and fetches rows from the catalog; refreshRows
 * hands them to the list, fits its height and places the panel. Rows run through execute, whether
 * clicked or chosen by key, and mostly end in close(), which only emits closeRequested and leaves
 * removal to the owner. The view is either a dimmed layer over its parent or, after presentOver, a
 * window of its own; placement, painting and loss of focus depend on m_isOwnWindow.
 */
#include "app/views/CommandPaletteView.h"

#include "app/CommandPaletteCatalog.h"
#include "app/CommandPaletteScrollPolicy.h"
#include "app/views/CommandPaletteList.h"
#include "app/views/CommandPalettePanel.h"
#include "app/views/LearnedCommandConfirmation.h"
#include "platform/AppNotifications.h"
#include "platform/Icons.h"
#include "platform/L10n.h"
#include "preferences/TerminalKeyBinding.h"
#include "preferences/TerminalPreferences.h"
#include "preferences/views/OutsideText.h"
#include "preferences/views/TerminalSkinPalette.h"
#include "preferences/views/TextStyle.h"
#include "session/TerminalWorkspace.h"
#include "settings/views/SettingsWindowOpener.h"
#include "ssh/SSHConnectionStore.h"

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QScopedValueRollback>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace {

namespace Metrics = CommandPaletteScrollPolicy;
// placePanel adds these heights and two one-pixel dividers itself instead of asking the layout, so
// a change to the column must be made there as well.
constexpr int headerHeight = 58;
constexpr int footerHeight = 34;
constexpr int emptyHeight = 170;

// Merges several lambdas into one callable for std::visit, which picks the handler by the type of
// the row's action. An action type that no handler accepts does not compile.
template <class... Handlers>
struct Overloaded : Handlers... {
    using Handlers::operator()...;
};
// Lets the compiler deduce the lambda types from the braces.
template <class... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

QWidget *divider()
{
    // Made without a parent; the layout it is added to gives it one.
    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setFixedHeight(1);
    return line;
}

QLabel *symbolLabel(const QString &symbol, const QColor &color, int size)
{
    auto *label = new QLabel;
    label->setPixmap(Icons::icon(symbol, color).pixmap(size, size));
    return label;
}

// The keypad modifier is left out on purpose of the mask, so Enter on the keypad still counts as a
// plain key.
bool hasCommandModifiers(const QKeyEvent &event)
{
    return event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
}

}  // namespace

CommandPaletteView::CommandPaletteView(TerminalWorkspace &workspace, SSHConnectionStore &sshStore,
                                       CommandPaletteCatalog &catalog, TerminalPreferences &preferences,
                                       QWidget *parent)
    : QWidget(parent)
    , m_workspace(&workspace)
    , m_sshStore(&sshStore)
    , m_catalog(&catalog)
    , m_preferences(&preferences)
{
    setObjectName(QStringLiteral("CommandPaletteView"));
    // The view paints its own translucent backdrop, so nothing opaque may be filled in beneath it.
    setAttribute(Qt::WA_NoSystemBackground);

    m_panel = new CommandPalettePanel(this);
    m_panel->setObjectName(QStringLiteral("CommandPalettePanel"));
    auto *column = new QVBoxLayout(m_panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Creates m_search and m_badge, so it must run before the connections and applySkin below,
    // which use them.
    column->addWidget(makeHeader());
    column->addWidget(divider());
    m_list = new CommandPaletteList;
    m_list->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_list);
    // Takes the list's place when there are no rows; refreshRows shows one of the two.
    m_empty = new QWidget;
    m_empty->setFixedHeight(emptyHeight);
    auto *empty = new QVBoxLayout(m_empty);
    empty->setSpacing(9);
    empty->addStretch(1);
    // The command key's glyph means nothing on Linux keyboards: an empty search shows the
    // search symbol.
    auto *emptySymbol = symbolLabel(QStringLiteral("magnifyingglass"), palette().color(QPalette::PlaceholderText), 24);
    emptySymbol->setObjectName(QStringLiteral("emptySymbol"));
    empty->addWidget(emptySymbol, 0, Qt::AlignHCenter);
    auto *emptyText = new QLabel(L10n::string(QStringLiteral("command_palette.empty")));
    emptyText->setFont(TextStyles::font(TextStyle::callout));
    emptyText->setForegroundRole(QPalette::PlaceholderText);
    empty->addWidget(emptyText, 0, Qt::AlignHCenter);
    empty->addStretch(1);
    column->addWidget(m_empty);
    column->addWidget(divider());
    column->addWidget(makeFooter());

    auto *shadow = new QGraphicsDropShadowEffect(m_panel);
    shadow->setBlurRadius(28);
    shadow->setOffset(0, 12);
    shadow->setColor(QColor(0, 0, 0, int(0.28 * 255)));
    m_panel->setGraphicsEffect(shadow);

    // The filter sees key presses before the field does, so arrows, Return and Escape can steer
    // the palette while the field keeps the focus.
    m_search->installEventFilter(this);
    connect(m_search, &QLineEdit::textChanged, this, &CommandPaletteView::queryChanged);
    // Passing false keeps a hover from scrolling: the list would otherwise move under the pointer
    // and put another row there.
    connect(m_list, &CommandPaletteList::rowHovered, this, [this](int row) { setSelectedIndex(row, false); });
    connect(m_list, &CommandPaletteList::rowClicked, this, [this](int row) {
        if (row >= 0 && row < m_list->rows().size())
            execute(m_list->rows().at(row));
    });
    // The rows follow the models they are built from.
    connect(&catalog, &CommandPaletteCatalog::changed, this, &CommandPaletteView::refreshRows);
    connect(&preferences, &TerminalPreferences::skinChanged, this, &CommandPaletteView::applySkin);

    // The signals above report only later changes, so the first skin and the first rows are
    // fetched here.
    applySkin();
    refreshRows();
}

QWidget *CommandPaletteView::makeHeader()
{
    auto *header = new QWidget;
    header->setFixedHeight(headerHeight);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(18, 0, 18, 0);
    row->setSpacing(11);
    row->addWidget(symbolLabel(QStringLiteral("magnifyingglass"), palette().color(QPalette::PlaceholderText), 16));
    m_search = new QLineEdit;
    m_search->setObjectName(QStringLiteral("CommandPaletteSearch"));
    m_search->setFrame(false);
    m_search->setPlaceholderText(L10n::string(QStringLiteral("command_palette.placeholder")));
    QFont queryFont = TextStyles::font(TextStyle::body, QFont::Medium);
    // Gives 18 points for a 13-point body font and scales with it otherwise.
    queryFont.setPointSizeF(queryFont.pointSizeF() * 18.0 / 13.0);
    m_search->setFont(queryFont);
    m_search->setAttribute(Qt::WA_MacShowFocusRect, false);
    // The stretch gives the field all the free width and pushes the badge to the trailing edge.
    row->addWidget(m_search, 1);
    // Its text, colours and visibility are set in applySkin, from the shortcut bound to the
    // palette.
    m_badge = new QLabel;
    m_badge->setObjectName(QStringLiteral("CommandPaletteKeyBadge"));
    m_badge->setFont(TextStyles::font(TextStyle::caption2, QFont::DemiBold));
    m_badge->setContentsMargins(7, 4, 7, 4);
    // Keeps the badge at the size of its text instead of letting the row stretch it.
    m_badge->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addWidget(m_badge, 0, Qt::AlignVCenter);
    return header;
}

QWidget *CommandPaletteView::makeFooter()
{
    auto *footer = new QWidget;
    footer->setObjectName(QStringLiteral("CommandPaletteFooter"));
    footer->setFixedHeight(footerHeight);
    auto *row = new QHBoxLayout(footer);
    row->setContentsMargins(14, 0, 14, 0);
    row->setSpacing(14);
    const QColor secondary = palette().color(QPalette::PlaceholderText);
    // Adds one symbol and its text to the row. It captures locals by reference, so it must not
    // outlive this function.
    const auto hint = [&](const QString &symbol, const QString &key) {
        auto *box = new QHBoxLayout;
        box->setSpacing(4);
        box->addWidget(symbolLabel(symbol, secondary, 11));
        auto *text = new QLabel(L10n::string(key));
        text->setFont(TextStyles::font(TextStyle::caption2));
        text->setForegroundRole(QPalette::PlaceholderText);
        box->addWidget(text);
        row->addLayout(box);
    };
    hint(QStringLiteral("arrow.up.arrow.down"), QStringLiteral("command_palette.hint.navigate"));
    hint(QStringLiteral("return"), QStringLiteral("command_palette.hint.execute"));
    // Pushes the context text to the trailing edge.
    row->addStretch(1);
    auto *context = new QLabel(L10n::string(QStringLiteral("command_palette.hint.context")));
    context->setFont(TextStyles::font(TextStyle::caption2));
    context->setForegroundRole(QPalette::PlaceholderText);
    row->addWidget(context);
    return footer;
}

QList<CommandPaletteItem> CommandPaletteView::rows() const { return m_list->rows().toList(); }

void CommandPaletteView::refreshRows()
{
    // Without a workspace or a catalog the palette shows its empty state.
    const CommandPaletteRows rows =
        m_workspace && m_catalog ? m_catalog->rows(m_search->text()) : CommandPaletteRows();
    m_list->setRows(rows);
    const bool hasRows = !rows.isEmpty();
    // Visibility and list height must both be settled before placePanel, which reads them to work
    // out the panel's height.
    m_list->setVisible(hasRows);
    m_empty->setVisible(!hasRows);
    m_list->setFixedHeight(Metrics::listHeight(int(rows.size())));
    // The selection is kept by position, not by item. With index 4 and only 3 rows left it becomes
    // 2; with no rows it becomes 0, which the users of the index check against the row count.
    if (m_selectedIndex >= rows.size())
        m_selectedIndex = std::max(0, int(rows.size()) - 1);
    m_list->setSelectedIndex(m_selectedIndex);
    placePanel();
}

void CommandPaletteView::queryChanged()
{
    // Reset before refreshRows, so that the new rows are shown with the first one selected.
    m_selectedIndex = 0;
    m_topIndex = 0;
    m_lastMoveWasKeyboard = false;
    refreshRows();
    // Comes after the refresh and matches m_topIndex, from which the next keyboard scroll is
    // planned.
    m_list->scrollRowToTop(0);
}

// Leads to the same calls as the plain keys in eventFilter, so both ways in behave alike.
void CommandPaletteView::handleKeyboardAction(CommandPaletteKeyboardAction action)
{
    switch (action) {
    case CommandPaletteKeyboardAction::selectPrevious:
        moveSelection(Direction::up);
        break;
    case CommandPaletteKeyboardAction::selectNext:
        moveSelection(Direction::down);
        break;
    case CommandPaletteKeyboardAction::execute:
        executeSelected();
        break;
    case CommandPaletteKeyboardAction::dismiss:
        close();
        break;
    }
}

void CommandPaletteView::moveSelection(Direction direction)
{
    const int count = int(m_list->rows().size());
    if (count == 0)
        return;
    // Stops at the ends without wrapping: with 5 rows, down from 4 stays at 4 and up from 0 stays
    // at 0.
    const int next = direction == Direction::up ? std::max(m_selectedIndex - 1, 0)
                                                : std::min(count - 1, m_selectedIndex + 1);
    setSelectedIndex(next, true);
}

void CommandPaletteView::setSelectedIndex(int index, bool byKeyboard)
{
    // Recorded before the early return and before followSelection, which scrolls only for keyboard
    // moves.
    m_lastMoveWasKeyboard = byKeyboard;
    if (index == m_selectedIndex)
        return;
    // The index is held here and in the list; both must change together, or the row drawn as
    // selected is not the one Return runs.
    m_selectedIndex = index;
    m_list->setSelectedIndex(index);
    followSelection();
}

void CommandPaletteView::followSelection()
{
    const int count = int(m_list->rows().size());
    if (!m_lastMoveWasKeyboard || m_selectedIndex < 0 || m_selectedIndex >= count)
        return;
    // The plan is worked out from m_topIndex, the top row the palette last asked for, and may call
    // for no scrolling at all.
    const CommandPaletteScrollPlan plan =
        CommandPaletteScrollPolicy::plan(m_topIndex, m_selectedIndex, Metrics::visibleRowCount(count), count,
                                         Metrics::visibleMargin);
    if (const auto *to = std::get_if<CommandPaletteScrollPlan::ScrollTopTo>(&plan.value)) {
        // m_topIndex and the list's scroll position are moved together, and only to a row that
        // exists.
        if (to->index >= 0 && to->index < count) {
            m_topIndex = to->index;
            m_list->scrollRowToTop(to->index);
        }
    }
}

void CommandPaletteView::executeSelected()
{
    // With no rows the index is 0 and the size is 0, so Return does nothing.
    if (m_selectedIndex >= 0 && m_selectedIndex < m_list->rows().size())
        execute(m_list->rows().at(m_selectedIndex));
}

void CommandPaletteView::execute(const CommandPaletteItem &item)
{
    // One row at a time: a Return that reaches the palette while a row's alert is open, or a
    // second click, runs nothing more.
    if (m_isExecuting || m_isClosing || !m_workspace)
        return;
    // While this is set, event() also ignores the window losing the keyboard, so an alert opened
    // by a row does not close the palette.
    QScopedValueRollback<bool> executing(m_isExecuting, true);
    // Known before the row runs: closing after it asks who gets the keyboard.
    m_ranRowOfWorkspaceWindow = actsInWorkspaceWindow(item);
    const QPointer<CommandPaletteView> self(this);
    TerminalWorkspace &workspace = *m_workspace;
    QList<SSHConnectionProfile> profiles = m_sshStore ? m_sshStore->profiles() : QList<SSHConnectionProfile>();
    std::visit(Overloaded{
                   [&](const CommandPaletteItem::Tab &tab) {
                       // The row holds only the session's id, so the session is looked up again.
                       // If it has gone since the rows were built, nothing is selected and the
                       // palette still closes.
                       for (TerminalSession *session : workspace.tabs() + workspace.detachedTabs()) {
                           if (session->id() == tab.sessionID) {
                               workspace.select(session);
                               break;
                           }
                       }
                       close();
                   },
                   [&](const CommandPaletteItem::QuickPath &path) {
                       workspace.newTabInDirectory(path.path);
                       close();
                   },
                   [&](const CommandPaletteItem::SSH &ssh) {
                       const auto found = std::find_if(profiles.cbegin(), profiles.cend(), [&](const SSHConnectionProfile &profile) {
                           return profile.id == ssh.profileID;
                       });
                       // A profile deleted since the rows were built opens nothing; the palette
                       // closes all the same.
                       if (found != profiles.cend() && m_sshStore) {
                           // A copy of the one profile: the list itself is let go first, so
                           // recording the connection changes it in place.
                           const SSHConnectionProfile profile = *found;
                           // From here on `found` points into a list that has been let go; only
                           // the copy may be used.
                           profiles = {};
                           // The tab is opened with what recordConnection returns, not with the
                           // copy passed in.
                           workspace.openTab(m_sshStore->recordConnection(profile, QDateTime::currentDateTime()));
                       }
                       close();
                   },
                   [&](const CommandPaletteItem::Shortcut &shortcut) {
                       for (const TerminalShortcut &candidate : workspace.shortcuts()) {
                           // Shortcuts are matched by id as well; one that no longer exists falls
                           // through to close().
                           if (candidate.id != shortcut.shortcutID)
                               continue;
                           if (m_sshStore && m_sshStore->isLoading()) {
                               // Its place may be a saved profile: played once they are read.
                               m_sshStore->whenLoaded(this, [this, candidate] {
                                   // candidate was captured by value, because the loop's variable
                                   // is gone when this runs. The workspace is checked again at
                                   // that time.
                                   TerminalContextExecutionError error;
                                   if (m_workspace && !m_workspace->playShortcut(candidate, m_sshStore->profiles(), &error))
                                       showError(error.localizedDescription());
                               });
                               // Leaves the loop for the close() below, without waiting for the
                               // shortcut to be played.
                               break;
                           }
                           TerminalContextExecutionError error;
                           if (!workspace.playShortcut(candidate, profiles, &error)) {
                               showError(error.localizedDescription());
                               // Leaves only this handler, past close(): the palette stays open
                               // after the error, and execute goes on to its last step.
                               return;
                           }
                           break;
                       }
                       close();
                   },
                   [&](const CommandPaletteItem::Learned &learned) { runLearned(learned.recordID); },
                   [&](const CommandPaletteItem::NewTab &) {
                       workspace.newTab();
                       close();
                   },
                   [&](const CommandPaletteItem::CommandInspector &) {
                       // The inspector is toggled through an application-wide notification, not
                       // through the workspace.
                       AppNotifications::shared().post(AppNotifications::toggleCommandInspector);
                       close();
                   },
                   [&](const CommandPaletteItem::Tasks &) {
                       AppNotifications::shared().post(AppNotifications::toggleTaskPortPanel);
                       close();
                   },
                   [&](const CommandPaletteItem::Settings &) {
                       if (m_preferences)
                           SettingsWindowOpener::open(*m_preferences);
                       close();
                   },
               },
               item.action);
    // A row that did not run to its end (the palette stays) handed nothing over.
    if (self && !m_isClosing)
        m_ranRowOfWorkspaceWindow = false;
}

bool CommandPaletteView::actsInWorkspaceWindow(const CommandPaletteItem &item) const
{
    // Settings opens a window of its own, so the workspace window is not where this row acts.
    if (std::holds_alternative<CommandPaletteItem::Settings>(item.action))
        return false;
    // A detached tab's row brings its panel forward instead.
    if (const auto *tab = std::get_if<CommandPaletteItem::Tab>(&item.action); tab && m_workspace) {
        const QList<TerminalSession *> detached = m_workspace->detachedTabs();
        // True for a tab still in the window: if only session B is detached, a row for A gives
        // true and one for B gives false.
        return std::none_of(detached.cbegin(), detached.cend(),
                            [tab](const TerminalSession *session) { return session->id() == tab->sessionID; });
    }
    return true;
}

// Relies on execute having checked m_workspace, and on its flag to keep a second row from running
// during the confirmation.
void CommandPaletteView::runLearned(const QString &recordID)
{
    const QList<LearnedCommandRecord> records = m_workspace->learnedCommands();
    const auto found = std::find_if(records.cbegin(), records.cend(),
                                    [&](const LearnedCommandRecord &record) { return record.id == recordID; });
    // A record forgotten meanwhile: nothing to run, and the palette stays.
    if (found == records.cend())
        return;
    const LearnedCommandRecord record = *found;
    QPointer<CommandPaletteView> self(this);
    // The confirmation can last a while, and the palette or the workspace may go away meanwhile.
    // `self` must be tested before m_workspace, which is a member of the palette. A refusal leaves
    // the palette open.
    if (!LearnedCommandConfirmation::ask(this, record) || !self || !m_workspace)
        return;
    if (m_sshStore && m_sshStore->isLoading()) {
        // Its place may be a saved profile: run once they are read.
        m_sshStore->whenLoaded(this, [this, record] {
            // Works on its own copy of the record, with the profiles as they are once loaded.
            TerminalContextExecutionError error;
            if (m_workspace && !m_workspace->runLearnedCommand(record, m_sshStore->profiles(), &error))
                showError(error.localizedDescription());
        });
        // Closes right away instead of waiting for the profiles.
        close();
        return;
    }
    TerminalContextExecutionError error;
    // Without a store the command runs against an empty list of profiles.
    if (!m_workspace->runLearnedCommand(record, m_sshStore ? m_sshStore->profiles() : QList<SSHConnectionProfile>(), &error)) {
        showError(error.localizedDescription());
        // As with shortcuts, a failure keeps the palette open.
        return;
    }
    close();
}

void CommandPaletteView::showError(const QString &message)
{
    // The palette is the box's parent, which is how event() recognises the alert as its own and
    // does not close.
    QMessageBox box(QMessageBox::Warning, L10n::string(QStringLiteral("learned_command.error.title")),
                    L10n::string(QStringLiteral("learned_command.error.title")), QMessageBox::NoButton, this);
    box.setInformativeText(message);
    OutsideText::showPlain(box);
    box.addButton(L10n::string(QStringLiteral("action.ok")), QMessageBox::AcceptRole);
    // Blocks until the box is dismissed, while other events are still handled.
    box.exec();
}

void CommandPaletteView::close()
{
    if (m_isClosing)
        return;
    // Set before the signal, so that anything its receivers trigger, such as the window losing
    // focus, cannot ask a second time. It also stops further rows from running.
    m_isClosing = true;
    emit closeRequested();
}

bool CommandPaletteView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_search && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // With Shift, Control, Alt or Meta held, the key is left to the search field and its own
        // editing commands.
        if (!hasCommandModifiers(*key)) {
            switch (key->key()) {
            case Qt::Key_Up:
                moveSelection(Direction::up);
                // True consumes the key, so the field does not act on it too.
                return true;
            case Qt::Key_Down:
                moveSelection(Direction::down);
                return true;
            case Qt::Key_Return:
            case Qt::Key_Enter:
                executeSelected();
                return true;
            case Qt::Key_Escape:
                close();
                return true;
            default:
                break;
            }
        }
    }
    // Everything else, ordinary typing included, goes on to the field.
    return QWidget::eventFilter(watched, event);
}

void CommandPaletteView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Each showing starts at the first row. The two indices here and the list's selection and
    // scroll position are reset together so that they agree.
    m_selectedIndex = 0;
    m_topIndex = 0;
    m_list->setSelectedIndex(0);
    m_list->scrollRowToTop(0);
    // Deferred to the next turn of the event loop, when the showing has been dealt with.
    QTimer::singleShot(0, this, [this] { m_search->setFocus(Qt::OtherFocusReason); });
}

void CommandPaletteView::presentOver(QWidget *window)
{
    // A tool window of `window`: the window manager keeps it above it (and the keys of that
    // window keep working), and it floats above other windows while that window does.
    Qt::WindowFlags flags = Qt::Tool | Qt::FramelessWindowHint;
    if (window->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        flags |= Qt::WindowStaysOnTopHint;
    // Set before placePanel is called below, as it chooses between the two layouts by this flag.
    m_isOwnWindow = true;
    // Changing the parent hides the widget, so show() is needed further down even if it was
    // visible.
    setParent(window, flags);
    // Only the panel shows: the window takes the panel's colour where its rounding leaves gaps.
    setAttribute(Qt::WA_NoSystemBackground, false);
    setAutoFillBackground(true);
    // The panel now fills the whole window and leaves no room around it for a shadow. The effect
    // is deleted by this call.
    m_panel->setGraphicsEffect(nullptr);
    const QRect over = window->frameGeometry();
    const QScreen *screen = window->screen();
    const QRect free = screen ? screen->availableGeometry() : over;
    // Leaves 24 pixels in all: a screen 500 wide allows at most 476.
    const int width = std::min(Metrics::panelWidth, std::max(0, free.width() - 24));
    // Uses the greatest list height, since the window keeps its top and grows downwards as rows
    // come in.
    const int tallest = headerHeight + 1 + Metrics::maxListHeight + 1 + footerHeight;
    // Centred across the window, near its top; on the screen, whatever its height becomes.
    const int x = std::clamp(over.center().x() - width / 2, free.left(), std::max(free.left(), free.right() + 1 - width));
    const int y = std::clamp(over.top() + panelTop, free.top(), std::max(free.top(), free.bottom() + 1 - tallest));
    move(x, y);
    // Only the width matters here; placePanel reads it and then sets the height.
    resize(width, height());
    placePanel();
    show();
    raise();
    // The window must become active for typing to reach the search field.
    activateWindow();
}

bool CommandPaletteView::event(QEvent *event)
{
    // As a window of its own it closes once the keyboard goes elsewhere (a click beside it),
    // unless to one of its own alerts.
    if (event->type() == QEvent::WindowDeactivate && m_isOwnWindow && !m_isExecuting) {
        // Climbs from the active window through its parents: reaching the palette means one of its
        // own dialogs took over. No active window at all counts as elsewhere.
        const QWidget *active = QApplication::activeWindow();
        while (active && active != this)
            active = active->parentWidget();
        if (!active)
            close();
    }
    return QWidget::event(event);
}

void CommandPaletteView::paintEvent(QPaintEvent *)
{
    // In its own window the panel covers everything, so there is no backdrop to dim.
    if (m_isOwnWindow)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, int(0.22 * 255)));
}

void CommandPaletteView::mousePressEvent(QMouseEvent *event)
{
    // A click on the dimmed backdrop closes the palette; the panel takes its own clicks.
    close();
    event->accept();
}

void CommandPaletteView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // In its own window placePanel resizes again, but to a height that depends only on the rows,
    // so the second pass changes nothing and the calls end.
    placePanel();
}

void CommandPaletteView::placePanel()
{
    // isVisibleTo asks whether the list would show if the panel did. Plain isVisible() is false
    // until the palette is on screen and would give the wrong height then.
    const int bodyHeight = m_list->isVisibleTo(m_panel) ? m_list->height() : emptyHeight;
    // With no rows this is 58 + 1 + 170 + 1 + 34 = 264.
    const int height = headerHeight + 1 + bodyHeight + 1 + footerHeight;
    if (m_isOwnWindow) {
        // The window is the panel; it keeps its top as the rows change.
        resize(width(), height);
        m_panel->setGeometry(rect());
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), CommandPalettePanel::cornerRadius, CommandPalettePanel::cornerRadius);
        // A mask belongs to one size, so it is rebuilt whenever the height or width changes.
        setMask(QRegion(shape.toFillPolygon().toPolygon()));
        return;
    }
    // Keeps at least 12 pixels free on each side: a view 400 wide gets a panel of at most 376.
    const int width = std::min(Metrics::panelWidth, std::max(0, this->width() - 24));
    m_panel->setGeometry((this->width() - width) / 2, panelTop, width, height);
}

void CommandPaletteView::applySkin()
{
    if (!m_preferences)
        return;
    const TerminalVisualSkin skin = m_preferences->skin();
    // Must come before the badge's colours below, which are read back from this palette.
    setPalette(TerminalSkinPalette::palette(skin));
    // The accent is handed over separately, as the list paints with it and not with a palette
    // role.
    m_list->setAccent(TerminalSkin::accent(skin));
    const std::optional<TerminalKeyBinding> binding =
        TerminalKeyBinding::parse(m_preferences->appShortcutBinding(TerminalAppShortcutAction::commandPalette));
    // No binding that can be parsed means no badge, rather than an empty one.
    m_badge->setVisible(binding.has_value());
    if (binding)
        m_badge->setText(binding->displayString());
    QColor badgeFill = palette().color(QPalette::WindowText);
    badgeFill.setAlphaF(0.07f);
    // A style sheet holds fixed colours and does not follow the palette, so it is written anew on
    // each skin change. name() gives #rrggbb, without alpha.
    m_badge->setStyleSheet(QStringLiteral("QLabel { background: rgba(%1,%2,%3,%4); border-radius: 5px; color: %5; }")
                               .arg(badgeFill.red())
                               .arg(badgeFill.green())
                               .arg(badgeFill.blue())
                               .arg(badgeFill.alphaF())
                               .arg(palette().color(QPalette::PlaceholderText).name()));
    update();
}
