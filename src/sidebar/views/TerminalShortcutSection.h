#pragma once

#include "shortcuts/TerminalShortcut.h"
#include "shortcuts/TerminalShortcutExternalEditor.h"
#include "sidebar/views/SidebarSection.h"

#include <QPointer>

#include <optional>

class QLabel;
class QMenu;
class QToolButton;
class QVBoxLayout;
class SSHConnectionStore;
class TerminalShortcutJSONEditorSheet;
class TerminalShortcutRenameSheet;
class TerminalShortcutRow;
class TerminalWorkspace;

// The sidebar section of recorded shortcuts: a record button that starts and stops recording
// in the selected tab, an edit button that opens all shortcuts as JSON (its context menu opens
// the shortcuts file in a desktop editor instead), one row per shortcut that plays it, and a
// message line for what went wrong or what the list had to leave out. The shortcuts belong to
// the workspace; the section keeps only what is being renamed or deleted and its message.
class TerminalShortcutSection : public SidebarSection
{
    Q_OBJECT

public:
    // The rename in progress: a fresh id per rename, the shortcut, and its title at the start.
    struct RenameDraft {
        QUuid id;
        QUuid shortcutID;
        QString title;
    };

    TerminalShortcutSection(TerminalWorkspace &workspace, SSHConnectionStore &sshStore, TerminalVisualSkin skin,
                            QWidget *parent = nullptr);

    QToolButton *recordButton() const { return m_recordButton; }
    QToolButton *editButton() const { return m_editButton; }
    QLabel *messageLine() const { return m_messageLine; }
    QString shortcutMessage() const { return m_shortcutMessage; }
    QList<TerminalShortcutRow *> rows() const;
    bool showsEmptyNote() const;
    std::optional<RenameDraft> renameDraft() const { return m_renameDraft; }
    TerminalShortcutRenameSheet *renameSheet() const;
    TerminalShortcutJSONEditorSheet *jsonSheet() const;
    bool isEditingJSON() const { return !m_jsonSheet.isNull(); }
    // The edit button's context menu, as it is built when it opens.
    QMenu *makeOpenWithMenu(QWidget *parent);

    void setSkin(TerminalVisualSkin skin) override;

    // What the controls do.
    void toggleRecording();
    void play(const TerminalShortcut &shortcut);
    void startRenaming(const TerminalShortcut &shortcut);
    // Asks first; deletes only when confirmed.
    void confirmDelete(const TerminalShortcut &shortcut);
    void startEditingJSON();
    // Writes the shortcuts file, then opens it in `editor`, or with the default application.
    void openShortcutsExternally(const std::optional<TerminalShortcutExternalEditor> &editor);

private:
    void rebuildRows();
    void refreshRecording();
    void setShortcutMessage(const QString &message);
    void finishRenaming();
    void finishEditingJSON();

    QPointer<TerminalWorkspace> m_workspace;
    QPointer<SSHConnectionStore> m_sshStore;
    QToolButton *m_recordButton = nullptr;
    QToolButton *m_editButton = nullptr;
    QLabel *m_messageLine = nullptr;
    QVBoxLayout *m_rows = nullptr;
    QLabel *m_emptyNote = nullptr;
    QString m_shortcutMessage;
    std::optional<RenameDraft> m_renameDraft;
    QPointer<TerminalShortcutRenameSheet> m_renameSheet;
    QPointer<TerminalShortcutJSONEditorSheet> m_jsonSheet;
};
