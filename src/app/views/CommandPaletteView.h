#pragma once

#include "app/CommandPaletteItem.h"
#include "host/CommandPaletteKeyboardAction.h"

#include <QPointer>
#include <QWidget>

class CommandPaletteCatalog;
class CommandPaletteList;
class QLabel;
class QLineEdit;
class SSHConnectionStore;
class TerminalPreferences;
class TerminalWorkspace;

// The command palette: a dimmed layer over the whole window with a floating panel near the
// top: a search field (with the palette's own key as a badge), the ranked rows or an empty
// note, and a footer of key hints. Up and Down move the highlight (keeping three rows in view
// around it), Return runs the highlighted row, Escape or a click beside the panel closes it;
// the pointer highlights the row it rests on and a click runs it. Made anew for every showing;
// it asks its owner to close it with `closeRequested`. Its rows come from the owner's catalog.
class CommandPaletteView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int panelTop = 58;

    CommandPaletteView(TerminalWorkspace &workspace, SSHConnectionStore &sshStore, CommandPaletteCatalog &catalog,
                       TerminalPreferences &preferences, QWidget *parent = nullptr);

    // Shows the palette as a window of its own over `window` (made with it as parent), where
    // the window it belongs to is not the one the user works in (a detached panel): only the
    // floating panel, near the top of `window` and above it, with the keyboard. It closes when
    // the keyboard goes to another window.
    void presentOver(QWidget *window);
    // The last row run shows its effect in the workspace's own window (a tab chosen or opened
    // there, one of its side panels), which then has to come forward.
    bool ranRowOfWorkspaceWindow() const { return m_ranRowOfWorkspaceWindow; }

    // The keys of the open palette that the window's keyboard bridge took.
    void handleKeyboardAction(CommandPaletteKeyboardAction action);

    // The rows for the current query, as shown.
    QList<CommandPaletteItem> rows() const;
    int selectedIndex() const { return m_selectedIndex; }
    int topIndex() const { return m_topIndex; }
    QLineEdit *searchField() const { return m_search; }
    CommandPaletteList *list() const { return m_list; }
    QWidget *panel() const { return m_panel; }
    QLabel *keyBadge() const { return m_badge; }
    QWidget *emptyState() const { return m_empty; }

    void execute(const CommandPaletteItem &item);
    void executeSelected();

signals:
    void closeRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;

private:
    enum class Direction { up, down };

    QWidget *makeHeader();
    QWidget *makeFooter();
    void refreshRows();
    void queryChanged();
    void moveSelection(Direction direction);
    void setSelectedIndex(int index, bool byKeyboard);
    void followSelection();
    void placePanel();
    bool actsInWorkspaceWindow(const CommandPaletteItem &item) const;
    void applySkin();
    void close();
    void runLearned(const QString &recordID);
    void showError(const QString &message);

    QPointer<TerminalWorkspace> m_workspace;
    QPointer<SSHConnectionStore> m_sshStore;
    QPointer<CommandPaletteCatalog> m_catalog;
    QPointer<TerminalPreferences> m_preferences;

    QWidget *m_panel = nullptr;
    QLineEdit *m_search = nullptr;
    QLabel *m_badge = nullptr;
    CommandPaletteList *m_list = nullptr;
    QWidget *m_empty = nullptr;

    int m_selectedIndex = 0;
    int m_topIndex = 0;
    bool m_lastMoveWasKeyboard = false;
    // A row is running (an alert may be open): further requests to run wait for it.
    bool m_isExecuting = false;
    bool m_isClosing = false;
    bool m_ranRowOfWorkspaceWindow = false;
    // Shown by `presentOver`.
    bool m_isOwnWindow = false;
};
