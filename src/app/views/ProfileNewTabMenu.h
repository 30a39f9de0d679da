#pragma once

#include <QPointer>
#include <QToolButton>

class TerminalProfileStore;
class TerminalWorkspace;

// The sidebar's "new tab with profile" button: a menu of the local shell profiles in the
// store's order (the default one marked with a star); choosing one opens a tab with it.
class ProfileNewTabMenu : public QToolButton
{
    Q_OBJECT

public:
    ProfileNewTabMenu(TerminalWorkspace &workspace, TerminalProfileStore &store, QWidget *parent = nullptr);

    // Rebuilds the items from the store (also done each time the menu opens).
    void rebuild();
    // Redraws the button's symbol in this colour.
    void setSymbolColor(const QColor &color);

private:
    QPointer<TerminalWorkspace> m_workspace;
    QPointer<TerminalProfileStore> m_store;
};
