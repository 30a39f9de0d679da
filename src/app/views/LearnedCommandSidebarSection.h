#pragma once

#include "intelligence/LearnedCommandRecord.h"
#include "sidebar/views/SidebarSection.h"

#include <QList>
#include <QPointer>

class LearnedCommandRow;
class QLabel;
class QVBoxLayout;
class SidebarAlertStrip;
class SSHConnectionStore;
class TerminalWorkspace;

// The sidebar section of learned commands: the first six the workspace offers for recall,
// each run with a click (where it was learned, asking first unless it only reads), and
// pinned, hidden, forgotten or blacklisted from its context menu. A run that cannot happen,
// at once or later while its tab gets ready, beeps and says why in the section's alert strip.
class LearnedCommandSidebarSection : public SidebarSection
{
    Q_OBJECT

public:
    static constexpr qsizetype maxRows = 6;

    LearnedCommandSidebarSection(TerminalWorkspace &workspace, SSHConnectionStore &sshStore, TerminalVisualSkin skin,
                                 QWidget *parent = nullptr);

    // The records shown: the first six visible learned commands.
    QList<LearnedCommandRecord> records() const;
    QList<LearnedCommandRow *> rows() const;
    QLabel *emptyNote() const { return m_empty; }
    SidebarAlertStrip *alertStrip() const { return m_alert; }

    void run(const LearnedCommandRecord &record);
    // Reports a failed run: the system beep and the reason in the alert strip.
    void showFailure(const QString &message);

    void setSkin(TerminalVisualSkin skin) override;

private:
    void rebuildRows();

    QPointer<TerminalWorkspace> m_workspace;
    QPointer<SSHConnectionStore> m_sshStore;
    SidebarAlertStrip *m_alert = nullptr;
    QLabel *m_empty = nullptr;
    // Shown while pinned commands fill the store: it keeps them all and has no room left for
    // a newly learned command, which would otherwise vanish without a word.
    QLabel *m_storeFull = nullptr;
    QVBoxLayout *m_rows = nullptr;
};
