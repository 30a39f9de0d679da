/*
 * Puts together the sidebar's SSH section and joins its list model, its actions and its sheets.
 * Search text and tag choices go to the model, whose listChanged signal leads to rebuildList(),
 * which updates the notes, buttons and chips. Activated rows and most menu choices go to
 * SSHProfileSidebarActions, whose messages come back to the status line. The editor, the preview
 * and the diagnosis each have at most one open sheet: a start method opens it, and a finish method
 * forgets its pointer before closing it.
 */
#include "sidebar/views/SSHProfilesSection.h"

#include "platform/Icons.h"
#include "platform/L10n.h"
#include "preferences/views/TerminalSkinPalette.h"
#include "preferences/views/TextStyle.h"
#include "session/TerminalSession.h"
#include "session/TerminalWorkspace.h"
#include "sidebar/SSHProfileListModel.h"
#include "sidebar/SSHProfileSidebarActions.h"
#include "sidebar/WorkspaceRouteCommandStager.h"
#include "sidebar/views/SSHProfileEditorSheet.h"
#include "sidebar/views/SSHProfileListView.h"
#include "sidebar/views/SSHProfileRowMenu.h"
#include "sidebar/views/SidebarCard.h"
#include "sidebar/views/SidebarConfirmation.h"
#include "sidebar/views/SidebarStyle.h"
#include "sidebar/views/SidebarTagChip.h"
#include "sidebar/views/WrappingHStack.h"
#include "ssh/SSHConnectionStore.h"
#include "ssh/views/SSHConfigPreviewSheet.h"
#include "ssh/views/SSHRouteDiagnosticPlanSheet.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

using L10n::text;

// These buttons show only a symbol, so the help text is also their accessible name. The symbol
// itself is set in setSkin(), as its colour depends on the skin.
QToolButton *symbolButton(const char *help)
{
    auto *button = new QToolButton;
    button->setAutoRaise(true);
    button->setToolTip(text(help));
    button->setAccessibleName(text(help));
    button->setIconSize(QSize(10, 10));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

}  // namespace

SSHProfilesSection::SSHProfilesSection(TerminalWorkspace &workspace, SSHConnectionStore &store,
                                       TerminalVisualSkin skin, QWidget *parent)
    : SidebarSection(L10n::string(QStringLiteral("ssh.section")), QStringLiteral("network"), skin, false, parent)
    , m_workspace(&workspace)
    , m_store(&store)
{
    setObjectName(QStringLiteral("SSHProfilesSection"));
    m_model = new SSHProfileListModel(store, this);
    m_actions = new SSHProfileSidebarActions(store, workspace, this);

    auto *actionRow = new QHBoxLayout;
    actionRow->setSpacing(6);
    m_addButton = new QToolButton;
    m_addButton->setText(L10n::string(QStringLiteral("ssh.add")));
    m_addButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_importButton = new QToolButton;
    m_importButton->setText(L10n::string(QStringLiteral("ssh.import")));
    m_importButton->setToolTip(L10n::string(QStringLiteral("ssh.import.help")));
    m_importButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    actionRow->addWidget(m_addButton);
    actionRow->addWidget(m_importButton);
    actionRow->addStretch(1);
    contentLayout()->addLayout(actionRow);

    m_status = new QLabel;
    m_status->setObjectName(QStringLiteral("sshStatusLine"));
    m_status->hide();
    contentLayout()->addWidget(m_status);
    m_emptyNote = new QLabel(L10n::string(QStringLiteral("ssh.empty")));
    contentLayout()->addWidget(m_emptyNote);

    // Search bar, chips, list and the no-match note share one parent, so rebuildList() can hide
    // them together while there are no profiles.
    m_browser = new QWidget;
    auto *browser = new QVBoxLayout(m_browser);
    browser->setContentsMargins(0, 0, 0, 0);
    browser->setSpacing(6);
    browser->addWidget(makeSearchBar());
    m_chips = new QWidget;
    m_chipLayout = new WrappingHStack(5, 5, m_chips);
    browser->addWidget(m_chips);
    m_listView = new SSHProfileListView(*m_model, skin);
    browser->addWidget(m_listView);
    m_noMatchNote = new QLabel(L10n::string(QStringLiteral("ssh.search.empty")));
    browser->addWidget(m_noMatchNote);
    contentLayout()->addWidget(m_browser);

    connect(m_addButton, &QToolButton::clicked, this, &SSHProfilesSection::startAdding);
    connect(m_importButton, &QToolButton::clicked, this, &SSHProfilesSection::confirmImport);
    // The import button follows the same signal: each message change also reads again whether an
    // import is running, and a running one disables the button.
    connect(m_actions, &SSHProfileSidebarActions::messageChanged, this, [this] {
        m_status->setText(m_actions->message());
        m_status->setVisible(!m_actions->message().isEmpty());
        m_importButton->setEnabled(!m_actions->isImporting());
    });
    connect(m_actions, &SSHProfileSidebarActions::failed, this, [] { QApplication::beep(); });
    connect(m_model, &SSHProfileListModel::listChanged, this, &SSHProfilesSection::rebuildList);
    connect(m_listView, &SSHProfileListView::profileActivated, m_actions, &SSHProfileSidebarActions::connectProfile);
    connect(m_listView, &SSHProfileListView::menuRequested, this, &SSHProfilesSection::showRowMenu);
    // Has to come last: it styles the widgets made above, and its call to rebuildList() sets what
    // is visible at first.
    setSkin(skin);
}

// Called once, from the constructor, after the model exists, since the connections below need it.
// It fills the member pointers that setSkin() and rebuildList() use later.
QWidget *SSHProfilesSection::makeSearchBar()
{
    m_searchBar = new SidebarCard;
    m_searchBar->setToolTip(L10n::string(QStringLiteral("ssh.search.help")));
    auto *row = new QHBoxLayout(m_searchBar);
    row->setContentsMargins(7, 5, 7, 5);
    row->setSpacing(5);
    m_searchSymbol = new QLabel;
    row->addWidget(m_searchSymbol);
    m_searchField = new QLineEdit;
    m_searchField->setObjectName(QStringLiteral("sshSearchField"));
    m_searchField->setFrame(false);
    m_searchField->setPlaceholderText(L10n::string(QStringLiteral("ssh.search.placeholder")));
    m_searchField->setFont(TextStyles::font(TextStyle::caption2));
    // A low minimum lets the field give way in a narrow sidebar, so the buttons beside it keep
    // their room.
    m_searchField->setMinimumWidth(40);
    m_searchField->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    // Lets eventFilter() see Escape before the field does.
    m_searchField->installEventFilter(this);
    row->addWidget(m_searchField, 1);
    m_clearSearch = symbolButton(L10n::key("action.clear"));
    m_expandAll = symbolButton(L10n::key("ssh.groups.expand_all"));
    m_collapseAll = symbolButton(L10n::key("ssh.groups.collapse_all"));
    for (QToolButton *button : {m_clearSearch, m_expandAll, m_collapseAll})
        row->addWidget(button);

    connect(m_searchField, &QLineEdit::textChanged, m_model, &SSHProfileListModel::setSearchText);
    // Clearing the field emits textChanged, so the model learns of it through the connection above
    // and needs no call of its own.
    connect(m_clearSearch, &QToolButton::clicked, m_searchField, &QLineEdit::clear);
    connect(m_expandAll, &QToolButton::clicked, m_model, &SSHProfileListModel::expandAll);
    connect(m_collapseAll, &QToolButton::clicked, m_model, &SSHProfileListModel::collapseAll);
    return m_searchBar;
}

void SSHProfilesSection::setSkin(TerminalVisualSkin skin)
{
    SidebarSection::setSkin(skin);
    SidebarStyle::styleFillButton(m_addButton, skin, QStringLiteral("plus"));
    SidebarStyle::styleFillButton(m_importButton, skin, QStringLiteral("tray.and.arrow.down"));
    for (QLabel *note : {m_status, m_emptyNote, m_noMatchNote})
        SidebarStyle::styleNote(note, skin);
    const QColor secondary = TerminalSkinPalette::secondaryText(skin);
    m_searchBar->setFill(TerminalSkin::controlFill(skin));
    // The symbol is small and thin, so its strokes blend into the field: drawn in the text's own
    // colour, it still reads at a glance.
    m_searchSymbol->setPixmap(
        Icons::icon(QStringLiteral("magnifyingglass"), TerminalSkinPalette::text(skin)).pixmap(QSize(10, 10)));
    // Starts from the field's present palette, so the roles not set here keep their colours.
    QPalette field = m_searchField->palette();
    field.setColor(QPalette::Text, TerminalSkinPalette::text(skin));
    field.setColor(QPalette::PlaceholderText, TerminalSkinPalette::tertiaryText(skin));
    m_searchField->setPalette(field);
    m_clearSearch->setIcon(Icons::icon(QStringLiteral("xmark.circle.fill"), secondary));
    m_expandAll->setIcon(Icons::icon(QStringLiteral("chevron.down"), secondary));
    m_collapseAll->setIcon(Icons::icon(QStringLiteral("chevron.right"), secondary));
    m_listView->setSkin(skin);
    // The chips take the new colours too.
    m_chipTags.clear();
    // With the remembered tags emptied, rebuildChips() cannot take its early return, so the chips
    // are made anew even though the tags are the same.
    rebuildList();
}

// Escape in the search field clears the search and ends there: returning true keeps the key from
// the field and its parents. The signal comes after the clearing, so whoever handles it finds the
// field empty.
bool SSHProfilesSection::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_searchField && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        m_searchField->clear();
        emit searchDismissed();
        return true;
    }
    return SidebarSection::eventFilter(watched, event);
}

void SSHProfilesSection::clearLayout(QLayout *layout)
{
    // Widgets go later: one of them may be running the click that led here.
    while (QLayoutItem *item = layout->takeAt(0)) {
        // Taking an item out passes it to the caller, but deleting it does not delete its widget.
        // The widget is hidden at once, as it would otherwise stay on screen beside its successors
        // until its deferred deletion.
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

void SSHProfilesSection::rebuildChips()
{
    const QStringList tags = m_model->availableTags();
    const std::optional<QString> selected = m_model->selectedTag();
    // Runs on every list change, thus also while someone types a search. If the tags and the
    // choice are as before, the chips stay; choosing another tag changes only the selection, and
    // that is enough to rebuild them.
    if (!m_chipTags.isEmpty() && tags == m_chipTags && selected == m_chipSelection)
        return;
    m_chipTags = tags;
    m_chipSelection = selected;
    clearLayout(m_chipLayout);
    m_chips->setVisible(!tags.isEmpty());
    if (tags.isEmpty())
        return;
    // Comparing optionals covers the chip for all tags too: its tag is nullopt, which equals the
    // selection just when no tag is chosen. A click only tells the model; the chip's look changes
    // with the next rebuild. The tag is captured by value because the click comes after this call
    // has returned.
    const auto addChip = [this, &selected](const QString &title, const std::optional<QString> &tag) {
        auto *chip = new SidebarTagChip(title, tag, tag == selected, skin());
        connect(chip, &QToolButton::clicked, this, [this, tag] { m_model->setSelectedTag(tag); });
        m_chipLayout->addWidget(chip);
    };
    addChip(L10n::string(QStringLiteral("ssh.tags.all")), std::nullopt);
    for (const QString &tag : tags)
        addChip(QLatin1Char('#') + tag, tag);
}

// Sets only what surrounds the rows: the list view has the model itself and is not touched here.
// An empty store shows the empty or reading note and hides the browser; otherwise the browser
// shows, with its own note if the search or tag leaves no profile.
void SSHProfilesSection::rebuildList()
{
    const bool empty = m_model->storeIsEmpty();
    // While the saved profiles are still being read, the note says so rather than that there
    // are none.
    m_emptyNote->setText(L10n::string(showsReadingNote() ? QStringLiteral("ssh.reading") : QStringLiteral("ssh.empty")));
    m_emptyNote->setVisible(empty);
    m_browser->setVisible(!empty);
    m_clearSearch->setVisible(!m_model->searchText().isEmpty());
    m_expandAll->setVisible(m_model->showsGroupHeaders());
    m_collapseAll->setVisible(m_model->showsGroupHeaders());
    rebuildChips();
    // Tied to a store that has profiles, so this note and the empty note do not show together.
    m_noMatchNote->setVisible(!empty && !m_model->hasFilteredProfiles());
}

void SSHProfilesSection::showRowMenu(const SSHConnectionProfile &profile, const QPoint &globalPosition)
{
    // One row menu at a time: a menu still open for another row is closed first.
    if (m_rowMenu)
        m_rowMenu->close();
    // The entries are matched to the members of Actions by position. Most have the same type, so
    // two swapped lines would still compile and run the wrong action: keep the order of the
    // struct.
    const SSHProfileRowMenu::Actions actions{
        [this](const SSHConnectionProfile &chosen) { m_actions->connectProfile(chosen); },
        [this](const SSHConnectionProfile &chosen) { m_actions->toggleFavorite(chosen); },
        [this](const SSHConnectionProfile &chosen) { m_actions->clearRecent(chosen); },
        [this](const SSHConnectionProfile &chosen) { startEditing(chosen); },
        [this](const SSHConnectionProfile &chosen) { m_actions->copyConfig(chosen); },
        [this](const SSHConnectionProfile &chosen) { m_actions->copyCommand(chosen); },
        [this](const SSHConnectionProfile &chosen) { m_actions->copyPortForwards(chosen); },
        [this](const QString &url) { m_actions->openPortForwardEntry(url); },
        [this](const QString &url) { m_actions->copyPortForwardEntry(url); },
        [this](const SSHConnectionProfile &chosen) { confirmDelete(chosen); },
        [this](const SSHConnectionProfile &chosen) { showConfigPreview(chosen); },
        [this](const SSHConnectionProfile &chosen) { showRouteDiagnostics(chosen); },
    };
    m_rowMenu = new SSHProfileRowMenu(profile, actions, this);
    // popup() returns while the menu is still open, so nothing here could delete it afterwards; it
    // deletes itself when it closes.
    m_rowMenu->setAttribute(Qt::WA_DeleteOnClose);
    m_rowMenu->popup(globalPosition);
}

QMenu *SSHProfilesSection::rowMenu() const { return m_rowMenu; }

// isHidden() tells whether the label itself was hidden, not whether it is on screen, so the answer
// holds even while the section or its window is not shown.
QString SSHProfilesSection::statusText() const { return m_status->isHidden() ? QString() : m_status->text(); }

// The reading note uses the same label, so a visible label alone does not mean that there are no
// profiles.
bool SSHProfilesSection::showsEmptyNote() const { return !m_emptyNote->isHidden() && !showsReadingNote(); }

bool SSHProfilesSection::showsReadingNote() const { return m_store && m_store->isLoading(); }

// Hiding the browser does not mark its children as hidden, hence the check of both.
bool SSHProfilesSection::showsNoMatchNote() const { return !m_browser->isHidden() && !m_noMatchNote->isHidden(); }

// In layout order: the chip for all tags, then one for each tag. Chips replaced by a rebuild have
// already left the layout, so they are missing here even before they are deleted. The list is
// empty when there are no tags.
QList<SidebarTagChip *> SSHProfilesSection::tagChips() const
{
    QList<SidebarTagChip *> chips;
    for (int index = 0; index < m_chipLayout->count(); ++index) {
        if (auto *chip = qobject_cast<SidebarTagChip *>(m_chipLayout->itemAt(index)->widget()))
            chips.append(chip);
    }
    return chips;
}

void SSHProfilesSection::confirmImport()
{
    const bool confirmed = SidebarConfirmation::ask(window(), L10n::string(QStringLiteral("ssh.import.confirm.title")),
                                                    L10n::string(QStringLiteral("ssh.import.confirm.message")), L10n::string(QStringLiteral("ssh.import")),
                                                    SidebarConfirmation::Consequence::harmless);
    if (confirmed)
        m_actions->importDefaultConfig();
}

// The profile's name is in the question, so the user can see which one would go; without a yes,
// nothing is deleted.
void SSHProfilesSection::confirmDelete(const SSHConnectionProfile &profile)
{
    const bool confirmed =
        SidebarConfirmation::ask(window(), L10n::format("ssh.delete.confirm.title", profile.displayName()),
                                 L10n::string(QStringLiteral("ssh.delete.confirm.message")), L10n::string(QStringLiteral("ssh.delete")),
                                 SidebarConfirmation::Consequence::destructive);
    if (confirmed)
        m_actions->deleteProfile(profile);
}

void SSHProfilesSection::startAdding()
{
    // A new profile enters the store only when the sheet is saved.
    startEditing(SSHConnectionProfile());
}

void SSHProfilesSection::startEditing(const SSHConnectionProfile &profile)
{
    // A sheet that is already open stays as it is, with whatever was typed into it; the new
    // request is dropped.
    if (m_sheet)
        return;
    m_editingProfile = profile;
    // The sheet gets two callbacks. The first closes it without saving. The second tries to save:
    // a refusal returns its text and leaves the sheet open, while success closes it and returns
    // nullopt.
    m_sheet = new SSHProfileEditorSheet(
        profile, [this] { finishEditing(); },
        [this](const SSHConnectionProfile &edited) -> std::optional<QString> {
            if (const std::optional<SSHConfigError> refusal = m_actions->saveEditedProfile(edited))
                return refusal->localizedDescription();
            finishEditing();
            return std::nullopt;
        },
        window());
    // The sheet is a window of its own: it takes the skin's colours from here.
    m_sheet->setPalette(TerminalSkinPalette::palette(skin()));
    m_sheet->setWindowModality(Qt::WindowModal);
    // open() returns at once, unlike exec(), so the end of the editing is handled in
    // finishEditing() and not below this line.
    m_sheet->open();
}

// Reached from both of the sheet's callbacks. A call with no sheet open only resets the remembered
// profile.
void SSHProfilesSection::finishEditing()
{
    m_editingProfile.reset();
    if (!m_sheet)
        return;
    SSHProfileEditorSheet *sheet = m_sheet;
    // Forgotten before done(), whose signals could lead back here: a second call then finds no
    // sheet and returns.
    m_sheet = nullptr;
    // Rejected even after a save: the profile has been stored by then, and nothing here reads the
    // result.
    sheet->done(QDialog::Rejected);
    // Deferred, because the call usually comes from one of the sheet's own callbacks, which still
    // has to return into it.
    sheet->deleteLater();
}

SSHProfileEditorSheet *SSHProfilesSection::editorSheet() const { return m_sheet; }

SSHConfigPreviewSheet *SSHProfilesSection::configPreviewSheet() const { return m_previewSheet; }

SSHRouteDiagnosticPlanSheet *SSHProfilesSection::diagnosticPlanSheet() const { return m_diagnosticSheet; }

// Shared by the preview and the diagnosis. Window modality blocks the window the sheet belongs to,
// while the application's other windows stay usable.
void SSHProfilesSection::presentSheet(QDialog *sheet)
{
    // A sheet is a window of its own: it takes the skin's colours from here.
    sheet->setPalette(TerminalSkinPalette::palette(skin()));
    sheet->setWindowModality(Qt::WindowModal);
    sheet->open();
}

void SSHProfilesSection::showConfigPreview(const SSHConnectionProfile &profile)
{
    if (m_previewSheet)
        return;
    m_configPreviewProfile = profile;
    m_previewSheet = new SSHConfigPreviewSheet(profile, skin(), [this] { finishConfigPreview(); }, window());
    // The model gets a question it can ask later, not an answer fixed now, so tabs opened or
    // closed in the meantime count. It captures the workspace pointer and the profile's id;
    // without a workspace the answer is false. Tabs are matched by id, so a profile renamed since
    // its tab was opened still matches, and a tab without an SSH profile is passed over.
    m_previewSheet->model().setProfileTabOpen([workspace = m_workspace, id = profile.id] {
        if (!workspace)
            return false;
        return std::ranges::any_of(workspace->tabs(), [&id](const TerminalSession *tab) {
            const SSHConnectionProfile *open = tab->launchConfiguration().sshProfile();
            return open && open->id == id;
        });
    });
    presentSheet(m_previewSheet);
}

// Closes in the same order as finishEditing(): the member is cleared first, so a call that comes
// back through done() finds nothing to close.
void SSHProfilesSection::finishConfigPreview()
{
    m_configPreviewProfile.reset();
    if (QDialog *sheet = m_previewSheet.data()) {
        m_previewSheet = nullptr;
        sheet->done(QDialog::Rejected);
        sheet->deleteLater();
    }
}

void SSHProfilesSection::showRouteDiagnostics(const SSHConnectionProfile &profile)
{
    // Besides the sheet already open, a missing workspace ends this too, since the stager is built
    // on a reference to it.
    if (m_diagnosticSheet || !m_workspace)
        return;
    m_diagnosticProfile = profile;
    // Made before the sheet, whose constructor takes it, and therefore without a parent until the
    // sheet exists.
    auto *stager = new WorkspaceRouteCommandStager(*m_workspace);
    m_diagnosticSheet = new SSHRouteDiagnosticPlanSheet(profile, stager, skin(), [this] { finishRouteDiagnostics(); }, window());
    // The stager lives as long as the sheet that types through it.
    stager->setParent(m_diagnosticSheet);
    presentSheet(m_diagnosticSheet);
}

// Deleting the sheet also deletes the stager, its child, so the stager needs no step of its own
// here.
void SSHProfilesSection::finishRouteDiagnostics()
{
    m_diagnosticProfile.reset();
    if (QDialog *sheet = m_diagnosticSheet.data()) {
        m_diagnosticSheet = nullptr;
        sheet->done(QDialog::Rejected);
        sheet->deleteLater();
    }
}
