/*
 * Shows a workspace's recorded shortcuts and turns clicks into calls on that workspace, which owns
 * the list. Changes come back as signals: a changed list rebuilds the rows, while a change of
 * recording or tabs only refreshes the record button and whether rows can play. Renaming and JSON
 * editing run in window-modal sheets, and the pointer to each sheet doubles as the check that no
 * second one opens. The workspace is held through a QPointer and tested before each use, since it
 * may go before the section or before a deferred callback runs.
 */
#include "sidebar/views/TerminalShortcutSection.h"

#include "platform/Icons.h"
#include "platform/L10n.h"
#include "preferences/views/TerminalSkinPalette.h"
#include "session/TerminalWorkspace.h"
#include "shortcuts/TerminalShortcutStore.h"
#include "shortcuts/views/TerminalShortcutJSONEditorSheet.h"
#include "sidebar/views/SidebarConfirmation.h"
#include "sidebar/views/SidebarStyle.h"
#include "sidebar/views/TerminalShortcutRenameSheet.h"
#include "sidebar/views/TerminalShortcutRow.h"
#include "ssh/SSHConnectionStore.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Used opaque as the record button's fill while recording, and at a tenth of its opacity
// otherwise.
const QColor recordingColor = QColor::fromRgbF(0.78f, 0.34f, 0.20f);

}  // namespace

TerminalShortcutSection::TerminalShortcutSection(TerminalWorkspace &workspace, SSHConnectionStore &sshStore,
                                                 TerminalVisualSkin skin, QWidget *parent)
    : SidebarSection(L10n::string(QStringLiteral("shortcut.section")), QStringLiteral("record.circle"), skin, false, parent)
    , m_workspace(&workspace)
    , m_sshStore(&sshStore)
{
    setObjectName(QStringLiteral("TerminalShortcutSection"));
    auto *toolbar = new QHBoxLayout;
    toolbar->setSpacing(6);
    m_recordButton = new QToolButton;
    m_recordButton->setObjectName(QStringLiteral("shortcutRecordButton"));
    m_recordButton->setFixedSize(28, 26);
    m_recordButton->setIconSize(QSize(13, 13));
    m_recordButton->setCursor(Qt::PointingHandCursor);
    m_editButton = new QToolButton;
    m_editButton->setObjectName(QStringLiteral("shortcutEditButton"));
    m_editButton->setFixedSize(28, 26);
    m_editButton->setIconSize(QSize(13, 13));
    m_editButton->setCursor(Qt::PointingHandCursor);
    m_editButton->setToolTip(L10n::string(QStringLiteral("shortcut.edit_json.help")));
    // Makes a right click emit customContextMenuRequested, which the handler below turns into the
    // menu of editors.
    m_editButton->setContextMenuPolicy(Qt::CustomContextMenu);
    toolbar->addWidget(m_recordButton);
    toolbar->addWidget(m_editButton);
    toolbar->addStretch(1);
    contentLayout()->addLayout(toolbar);

    m_messageLine = new QLabel;
    // Messages can carry error descriptions and application names; plain text keeps QLabel from
    // reading such text as markup.
    m_messageLine->setTextFormat(Qt::PlainText);
    m_messageLine->setObjectName(QStringLiteral("shortcutMessage"));
    m_messageLine->hide();
    contentLayout()->addWidget(m_messageLine);
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(5);
    contentLayout()->addLayout(m_rows);
    m_emptyNote = new QLabel(L10n::string(QStringLiteral("shortcut.empty")));
    m_emptyNote->setObjectName(QStringLiteral("shortcutEmpty"));
    contentLayout()->addWidget(m_emptyNote);

    connect(m_recordButton, &QToolButton::clicked, this, &TerminalShortcutSection::toggleRecording);
    connect(m_editButton, &QToolButton::clicked, this, &TerminalShortcutSection::startEditingJSON);
    connect(m_editButton, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        QMenu *menu = makeOpenWithMenu(this);
        // popup() returns at once, so the menu has to outlive this handler; without the attribute
        // each right click would leave one more menu on the section.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(m_editButton->mapToGlobal(at));
    });
    connect(&workspace, &TerminalWorkspace::shortcutsChanged, this, &TerminalShortcutSection::rebuildRows);
    connect(&workspace, &TerminalWorkspace::shortcutActivityChanged, this, &TerminalShortcutSection::refreshRecording);
    connect(&workspace, &TerminalWorkspace::tabsChanged, this, &TerminalShortcutSection::refreshRecording);
    // Only a notice with text replaces the message; a notice that is cleared leaves the last
    // message standing.
    connect(&workspace, &TerminalWorkspace::shortcutNoticeChanged, this, [this] {
        if (m_workspace && !m_workspace->shortcutNotice().isEmpty())
            setShortcutMessage(m_workspace->shortcutNotice());
    });
    connect(&workspace, &TerminalWorkspace::shortcutPlaybackFailed, this, [this](const QString &message) {
        QApplication::beep();
        setShortcutMessage(message);
    });
    // A notice set before the connections above existed would not be signalled again. Only the
    // field is filled here; setSkin below puts it into the label.
    if (!workspace.shortcutNotice().isEmpty())
        m_shortcutMessage = workspace.shortcutNotice();
    // Comes last because it styles the widgets made above and also builds the first rows, through
    // rebuildRows.
    setSkin(skin);
}

QList<TerminalShortcutRow *> TerminalShortcutSection::rows() const
{
    // Reads the rows from the layout, in display order. Rows waiting for deletion have already
    // been taken out of it and are not returned.
    QList<TerminalShortcutRow *> result;
    for (int index = 0; index < m_rows->count(); ++index) {
        if (auto *row = qobject_cast<TerminalShortcutRow *>(m_rows->itemAt(index)->widget()))
            result.append(row);
    }
    return result;
}

TerminalShortcutRenameSheet *TerminalShortcutSection::renameSheet() const { return m_renameSheet; }
TerminalShortcutJSONEditorSheet *TerminalShortcutSection::jsonSheet() const { return m_jsonSheet; }

// Asks for the note's own hidden flag: isVisible() would also be false whenever the section or its
// window is not shown.
bool TerminalShortcutSection::showsEmptyNote() const { return !m_emptyNote->isHidden(); }

void TerminalShortcutSection::setSkin(TerminalVisualSkin skin)
{
    // Goes first, because the rows and the record button take their colours from skin() further
    // down.
    SidebarSection::setSkin(skin);
    m_editButton->setIcon(Icons::icon(QStringLiteral("square.and.pencil"), TerminalSkinPalette::text(skin)));
    m_editButton->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: none; border-radius: 7px; }")
                                    .arg(SidebarStyle::rgba(TerminalSkin::controlFill(skin))));
    SidebarStyle::styleNote(m_messageLine, skin);
    SidebarStyle::styleNote(m_emptyNote, skin);
    setShortcutMessage(m_shortcutMessage);
    // Rows are given their skin when they are made, so a new skin means new rows. This also
    // recolours the record button, through refreshRecording.
    rebuildRows();
}

void TerminalShortcutSection::rebuildRows()
{
    // Rows go later: one of them may be running the menu action that changed the list.
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        if (QWidget *row = item->widget()) {
            // The row stays a child widget until the event loop deletes it, and would be drawn
            // among the new rows if it were not hidden.
            row->hide();
            row->deleteLater();
        }
        // takeAt passes the layout item to the caller; deleting it does not delete the row widget.
        delete item;
    }
    if (!m_workspace)
        return;
    // Each row gets a copy of these callbacks, so what a row's menu or click does is decided here
    // and not in the row.
    const TerminalShortcutRow::Actions actions{
        [this](const TerminalShortcut &shortcut) { play(shortcut); },
        [this](const TerminalShortcut &shortcut) { startRenaming(shortcut); },
        [this](const TerminalShortcut &shortcut) { confirmDelete(shortcut); },
    };
    for (const TerminalShortcut &shortcut : m_workspace->shortcuts())
        m_rows->addWidget(new TerminalShortcutRow(shortcut, skin(), actions));
    m_emptyNote->setVisible(m_workspace->shortcuts().isEmpty());
    // New rows know nothing of a running recording; this turns their play off if the list changes
    // during one.
    refreshRecording();
}

void TerminalShortcutSection::refreshRecording()
{
    // A workspace that is gone counts as not recording. The state is read afresh on each call, so
    // calling this more often than needed does no harm.
    const bool recording = m_workspace && m_workspace->isRecordingShortcut();
    const QString label = L10n::string(recording ? QStringLiteral("shortcut.stop_recording") : QStringLiteral("shortcut.start_recording"));
    m_recordButton->setToolTip(label);
    m_recordButton->setAccessibleName(label);
    QColor fill = recordingColor;
    if (!recording)
        fill.setAlphaF(0.1f);
    // White stands on the opaque fill; on the faint one the icon's colour is worked out from the
    // skin and the fill, which is why the fill is settled first.
    m_recordButton->setIcon(Icons::icon(recording ? QStringLiteral("stop.fill") : QStringLiteral("record.circle"),
                                        recording ? QColor(Qt::white) : TerminalSkinPalette::readable(skin(), recordingColor, fill)));
    m_recordButton->setStyleSheet(
        QStringLiteral("QToolButton { background: %1; border: none; border-radius: 7px; }").arg(SidebarStyle::rgba(fill)));
    for (TerminalShortcutRow *row : rows())
        row->setPlayEnabled(!recording);
}

// Keeps the field and the label in step; an empty message hides the line so that it takes no room.
void TerminalShortcutSection::setShortcutMessage(const QString &message)
{
    m_shortcutMessage = message;
    m_messageLine->setText(message);
    m_messageLine->setVisible(!message.isEmpty());
}

void TerminalShortcutSection::toggleRecording()
{
    if (!m_workspace)
        return;
    if (m_workspace->isRecordingShortcut())
        m_workspace->stopShortcutRecording();
    else
        m_workspace->startShortcutRecording();
    // Shows what the workspace now reports, so a start that did not take effect leaves the button
    // in its idle look.
    refreshRecording();
}

// Does nothing while a recording runs, even if a row's play is still reached. The shortcut is
// copied into the callback, because the row that passed it may have been replaced by the time the
// profiles are loaded.
void TerminalShortcutSection::play(const TerminalShortcut &shortcut)
{
    if (!m_workspace || !m_sshStore || m_workspace->isRecordingShortcut())
        return;
    // Its place may be a saved profile: played once they are read, the window going on meanwhile.
    m_sshStore->whenLoaded(this, [this, shortcut] {
        TerminalContextExecutionError error;
        // The workspace is tested again, as it may have gone while the profiles were loading.
        if (m_workspace && !m_workspace->playShortcut(shortcut, m_sshStore->profiles(), &error)) {
            QApplication::beep();
            setShortcutMessage(L10n::format(QStringLiteral("shortcut.context_error"), error.localizedDescription()));
        }
    });
}

void TerminalShortcutSection::startRenaming(const TerminalShortcut &shortcut)
{
    if (m_renameSheet)
        return;
    // Keeps the shortcut's id and not a reference, so saving still finds it after the rows were
    // rebuilt under the open sheet.
    m_renameDraft = RenameDraft{QUuid::createUuid(), shortcut.id, shortcut.title};
    m_renameSheet = new TerminalShortcutRenameSheet(
        shortcut.title, [this] { finishRenaming(); },
        [this](const QString &title) {
            // Renames before finishRenaming, which clears the draft that holds the id.
            if (m_workspace && m_renameDraft)
                m_workspace->renameShortcut(m_renameDraft->shortcutID, title);
            finishRenaming();
        },
        window());
    m_renameSheet->setWindowModality(Qt::WindowModal);
    // open() returns at once; the outcome arrives through the two callbacks.
    m_renameSheet->open();
}

void TerminalShortcutSection::finishRenaming()
{
    m_renameDraft.reset();
    if (!m_renameSheet)
        return;
    TerminalShortcutRenameSheet *sheet = m_renameSheet;
    // Cleared before done(), so a nested call during closing finds no sheet and returns.
    m_renameSheet = nullptr;
    sheet->done(QDialog::Rejected);
    // This runs inside the sheet's own callback, so the sheet must survive until control is back
    // in the event loop.
    sheet->deleteLater();
}

void TerminalShortcutSection::confirmDelete(const TerminalShortcut &shortcut)
{
    const bool confirmed = SidebarConfirmation::ask(window(), L10n::string(QStringLiteral("shortcut.delete_confirm.title")),
                                                    L10n::format(QStringLiteral("shortcut.delete_confirm.message"), shortcut.title),
                                                    L10n::string(QStringLiteral("shortcut.delete")),
                                                    SidebarConfirmation::Consequence::destructive);
    // Tested after the question, since the workspace may go while it is open.
    if (confirmed && m_workspace)
        m_workspace->deleteShortcut(shortcut.id);
}

void TerminalShortcutSection::startEditingJSON()
{
    if (m_jsonSheet || !m_workspace)
        return;
    // The sheet starts from the text as it is now. Saving goes through the callback, whose false
    // result, with the error text, tells the sheet that the list was not replaced.
    m_jsonSheet = new TerminalShortcutJSONEditorSheet(
        m_workspace->shortcutsJSONText(),
        [this](const QString &text, QString *error) {
            return m_workspace && m_workspace->replaceShortcutsFromJSON(text, error);
        },
        window());
    m_jsonSheet->setWindowModality(Qt::WindowModal);
    // The sheet closes itself on Cancel, Escape and a save that read.
    connect(m_jsonSheet, &QDialog::finished, this, &TerminalShortcutSection::finishEditingJSON);
    m_jsonSheet->open();
}

void TerminalShortcutSection::finishEditingJSON()
{
    // Unlike finishRenaming this does not call done(): it is reached from the finished signal,
    // when the sheet has already closed.
    if (!m_jsonSheet)
        return;
    TerminalShortcutJSONEditorSheet *sheet = m_jsonSheet;
    m_jsonSheet = nullptr;
    // Deferred because the sheet is still emitting finished.
    sheet->deleteLater();
}

QMenu *TerminalShortcutSection::makeOpenWithMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("shortcutOpenWithMenu"));
    menu->addAction(Icons::icon(QStringLiteral("doc.text")), L10n::string(QStringLiteral("shortcut.open_external.default")),
                    this, [this] { openShortcutsExternally(std::nullopt); });
    // Asked anew for each menu, so the entries match the editors found at that moment.
    const QList<TerminalShortcutExternalEditor> editors = TerminalShortcutExternalEditor::installedEditors();
    if (!editors.isEmpty())
        menu->addSeparator();
    for (const TerminalShortcutExternalEditor &editor : editors) {
        // The editor is captured by value; the list it comes from is gone when the action is
        // triggered.
        menu->addAction(QIcon::fromTheme(editor.systemImage), L10n::format(QStringLiteral("shortcut.open_external.with"), editor.name),
                        this, [this, editor] { openShortcutsExternally(editor); });
    }
    return menu;
}

void TerminalShortcutSection::openShortcutsExternally(const std::optional<TerminalShortcutExternalEditor> &editor)
{
    if (!m_workspace)
        return;
    // The file shows the current list (after taking in a change made to it meanwhile).
    m_workspace->persistShortcuts();
    const QString application =
        editor ? editor->name : L10n::string(QStringLiteral("shortcut.open_external.default_app"));
    // Set before open(), so that the outcome replaces this message and not the other way round.
    setShortcutMessage(L10n::format(QStringLiteral("shortcut.open_external.opening"), application));
    TerminalShortcutExternalEditor::open(TerminalShortcutStore::filePath(), editor, this, [this, application](bool opened) {
        if (opened) {
            setShortcutMessage(L10n::format(QStringLiteral("shortcut.open_external.opened"), application));
        } else {
            QApplication::beep();
            setShortcutMessage(L10n::format(QStringLiteral("shortcut.open_external.failed"), application));
        }
    });
}
