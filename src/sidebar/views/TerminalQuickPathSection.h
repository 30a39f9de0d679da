#pragma once

#include "intelligence/TerminalQuickPathRecord.h"
#include "sidebar/SidebarAlertTone.h"
#include "sidebar/views/SidebarSection.h"

#include <QPointer>
#include <QUrl>

#include <functional>

class QLabel;
class QToolButton;
class QVBoxLayout;
class SidebarAlertStrip;
class TerminalQuickPathRow;
class TerminalWorkspace;

// The sidebar section of the directories the user works in: the three most recent, then the
// most visited (three, or ten when expanded), each opening a tab there with one click. A
// folder chosen in a dialog can be added; a row's menu opens the folder in the file manager,
// removes it or hides it for good. Outcomes show in a notice that goes away after 5 s. The
// records belong to the workspace; the section keeps only its view state.
class TerminalQuickPathSection : public SidebarSection
{
    Q_OBJECT

public:
    // Shows a folder in the desktop's file manager; false when that failed.
    using FolderOpener = std::function<bool(const QUrl &)>;

    TerminalQuickPathSection(TerminalWorkspace &workspace, TerminalVisualSkin skin, QWidget *parent = nullptr);

    // Replaces the desktop's opener (tests).
    void setFolderOpener(FolderOpener opener) { m_folderOpener = std::move(opener); }

    QToolButton *addButton() const { return m_addButton; }
    QToolButton *showMoreButton() const { return m_showMoreButton; }
    SidebarAlertStrip *alertStrip() const { return m_alertStrip; }
    QList<TerminalQuickPathRow *> recentRows() const { return rowsOf(m_recentRows); }
    QList<TerminalQuickPathRow *> frequentRows() const { return rowsOf(m_frequentRows); }
    // The visible texts of the lists: headings and the empty note, for tests and screenshots.
    bool showsEmptyNote() const;
    bool showsRecentHeading() const;
    bool showsFrequentHeading() const;
    bool showsMoreFrequentPaths() const { return m_showsMoreFrequentPaths; }

    void setSkin(TerminalVisualSkin skin) override;

    // What the controls do.
    void openRecord(const TerminalQuickPathRecord &record);
    void revealFolder(const TerminalQuickPathRecord &record);
    void removeRecord(const TerminalQuickPathRecord &record);
    void blacklistRecord(const TerminalQuickPathRecord &record);
    // Asks for a folder, then adds it.
    void addQuickPath();
    // Records a visit of the folder and reports it.
    void addDirectory(const QString &path);
    void toggleShowsMore();
    void showAlert(const QString &message, SidebarAlertTone tone);

private:
    static QList<TerminalQuickPathRow *> rowsOf(QVBoxLayout *layout);
    void rebuildLists();
    void fillRows(QVBoxLayout *layout, const QList<TerminalQuickPathRecord> &records);

    QPointer<TerminalWorkspace> m_workspace;
    bool m_showsMoreFrequentPaths = false;
    FolderOpener m_folderOpener;
    QToolButton *m_addButton = nullptr;
    SidebarAlertStrip *m_alertStrip = nullptr;
    QLabel *m_recentHeading = nullptr;
    QVBoxLayout *m_recentRows = nullptr;
    QLabel *m_emptyNote = nullptr;
    QLabel *m_frequentHeading = nullptr;
    QVBoxLayout *m_frequentRows = nullptr;
    QToolButton *m_showMoreButton = nullptr;
};
