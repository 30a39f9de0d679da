#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QUuid>
#include <QWidget>

class CompactTabRowView;
class IconButton;
class FileTransferSection;
class LearnedCommandSidebarSection;
class ProfileNewTabMenu;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class SidebarResizeHandle;
class SSHConnectionStore;
class SSHProfilesSection;
class TabRowBase;
class TabRowView;
class TerminalPreferences;
class TerminalSession;
class TerminalProfileStore;
class TerminalProfilesSection;
class TerminalQuickPathSection;
class TerminalShortcutSection;
class TerminalWorkspace;

// The main window's left column: the tab list with its tool buttons. Expanded, it is a column
// as wide as the stored width with full tab rows and a resize strip on its trailing edge;
// collapsed, an 88-point rail of compact rows. Whether it is expanded and how wide are
// settings, kept across launches. Rows follow the workspace's tabs in order and keep their
// identity by tab; a click on a row selects its tab. Below the full rows the expanded column
// stacks the sections of quick paths, learned commands, shortcuts, local profiles and SSH
// profiles.
class SidebarView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int collapsedWidth = 88;
    static constexpr int numberedTabCount = 9;

    SidebarView(TerminalWorkspace &workspace, SSHConnectionStore &sshStore, TerminalProfileStore &profileStore,
                TerminalPreferences &preferences, QWidget *parent = nullptr);

    bool isExpanded() const;
    QList<TabRowView *> expandedRows() const;
    QList<CompactTabRowView *> compactRows() const;
    SidebarResizeHandle *resizeHandle() const { return m_resizeHandle; }
    IconButton *collapseButton() const { return m_collapseButton; }
    IconButton *expandButton() const { return m_expandButton; }
    IconButton *newTabButton() const { return m_newTabButton; }
    IconButton *inspectorButton() const { return m_inspectorButton; }
    IconButton *tasksButton() const { return m_tasksButton; }
    IconButton *settingsButton() const { return m_settingsButton; }
    ProfileNewTabMenu *profileMenu() const { return m_profileMenu; }
    TerminalQuickPathSection *quickPathSection() const { return m_quickPathSection; }
    LearnedCommandSidebarSection *learnedCommandSection() const { return m_learnedSection; }
    TerminalShortcutSection *shortcutSection() const { return m_shortcutSection; }
    FileTransferSection *fileTransferSection() const { return m_fileTransferSection; }
    TerminalProfilesSection *profilesSection() const { return m_profilesSection; }
    SSHProfilesSection *sshSection() const { return m_sshSection; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *makeHeader();
    void syncRows();
    void refreshRows();
    void applyExpansion();
    void applySkin();
    void placeResizeHandle();
    template <typename Row>
    Row *rowFor(QHash<QUuid, Row *> &rows, QVBoxLayout *list, TerminalSession *tab, int position);
    // The workspace's tabs, then its detached ones.
    QList<TerminalSession *> listedTabs() const;

    QPointer<TerminalWorkspace> m_workspace;
    QPointer<TerminalPreferences> m_preferences;

    QWidget *m_expandedHeader = nullptr;
    QWidget *m_collapsedHeader = nullptr;
    QLabel *m_appName = nullptr;
    IconButton *m_collapseButton = nullptr;
    IconButton *m_expandButton = nullptr;
    IconButton *m_newTabButton = nullptr;
    IconButton *m_inspectorButton = nullptr;
    IconButton *m_tasksButton = nullptr;
    IconButton *m_railNewTabButton = nullptr;
    ProfileNewTabMenu *m_profileMenu = nullptr;
    ProfileNewTabMenu *m_railProfileMenu = nullptr;

    QWidget *m_expandedList = nullptr;
    QVBoxLayout *m_expandedRowsLayout = nullptr;
    QWidget *m_compactList = nullptr;
    QVBoxLayout *m_compactRowsLayout = nullptr;
    QHash<QUuid, TabRowView *> m_expandedRows;
    QHash<QUuid, CompactTabRowView *> m_compactRows;
    TerminalQuickPathSection *m_quickPathSection = nullptr;
    LearnedCommandSidebarSection *m_learnedSection = nullptr;
    TerminalShortcutSection *m_shortcutSection = nullptr;
    FileTransferSection *m_fileTransferSection = nullptr;
    TerminalProfilesSection *m_profilesSection = nullptr;
    SSHProfilesSection *m_sshSection = nullptr;

    QHBoxLayout *m_footer = nullptr;
    IconButton *m_settingsButton = nullptr;
    SidebarResizeHandle *m_resizeHandle = nullptr;
};
