#pragma once

#include "preferences/TerminalVisualSkin.h"
#include "sidebar/views/DrawnRowListView.h"
#include "ssh/SSHConnectionProfile.h"

class SSHProfileListModel;
class SSHProfileRowDelegate;

// The SSH profile list of the sidebar: group headers and profile rows drawn by a delegate, so
// tens of thousands of profiles cost no more than the rows in sight. It is as tall as its rows
// and scrolls with the sidebar. A click on a profile opens it, a click on its "ellipsis" or a
// right click asks for its menu, a click on a header opens or closes the group. From the
// keyboard (Tab reaches it; a click does not take the keys from the terminal) the arrows move
// between the rows, Return or Space opens a profile or a group, and the menu key or
// Shift+F10 asks for the row's menu.
class SSHProfileListView : public DrawnRowListView
{
    Q_OBJECT

public:
    SSHProfileListView(SSHProfileListModel &model, TerminalVisualSkin skin, QWidget *parent = nullptr);

    void setSkin(TerminalVisualSkin skin);
    SSHProfileRowDelegate *rowDelegate() const { return m_delegate; }

    // Where a row and its menu button lie in the viewport, and the texts a profile row shows
    // (name, destination, tags): for tests that look and click as a person does.
    QRect rowRect(int row) const;
    QRect menuButtonRect(int row) const;
    QStringList shownTexts(int row) const;


signals:
    void profileActivated(const SSHConnectionProfile &profile);
    void menuRequested(const SSHConnectionProfile &profile, const QPoint &globalPosition);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // Opens the profile or the group of a row.
    void activate(const QModelIndex &index);
    void requestMenu(const QModelIndex &index, const QPoint &globalPosition);
    // Every row in sight at once: the sidebar scrolls, not the list.
    void fitHeight();
    void rememberCurrent();
    void restoreCurrent();

    SSHProfileListModel &m_model;
    SSHProfileRowDelegate *m_delegate = nullptr;
    QPersistentModelIndex m_pressed;
    bool m_pressedMenu = false;
    // The row that had the keyboard before the rows were rebuilt: its group and profile.
    QString m_currentGroup;
    std::optional<QUuid> m_currentProfile;
};
