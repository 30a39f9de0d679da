#pragma once

#include "preferences/TerminalVisualSkin.h"
#include "sidebar/views/DrawnRowListView.h"
#include "sidebar/views/ListeningPortRowDelegate.h"

class LocalListeningPortListModel;

// The task panel's listening ports, drawn by a delegate, so thousands of ports cost no more
// than the rows in sight. It is as tall as its rows and scrolls with the panel. A click on a
// row's button opens the port in the browser, copies its address or types a kill command; a
// right click (or the menu key) offers the same. From the keyboard (Tab reaches it) the
// arrows move between the ports and Return opens one in the browser. Assistive technology
// finds each port and its buttons by name.
class ListeningPortListView : public DrawnRowListView
{
    Q_OBJECT

public:
    using Button = ListeningPortRowDelegate::Button;

    ListeningPortListView(LocalListeningPortListModel &model, TerminalVisualSkin skin, QWidget *parent = nullptr);

    void setSkin(TerminalVisualSkin skin);
    ListeningPortRowDelegate *rowDelegate() const { return m_delegate; }

    // Where a row and its buttons lie in the viewport, and the texts the row shows (port,
    // service, process, pid, folder): for tests that look and click as a person does.
    QRect rowRect(int row) const;
    QRect buttonRect(int row, Button button) const;
    QStringList shownTexts(int row) const;
    // A press of a row's button, as a click on it (what assistive technology presses).
    void pressButton(int row, Button button);

signals:
    void buttonClicked(const LocalListeningPort &port, ListeningPortListView::Button button);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    std::optional<Button> buttonAt(const QModelIndex &index, const QPoint &point) const;
    void showMenu(const QModelIndex &index, const QPoint &globalPosition);
    void fitHeight();

    LocalListeningPortListModel &m_model;
    ListeningPortRowDelegate *m_delegate = nullptr;
    QPersistentModelIndex m_pressed;
    std::optional<Button> m_pressedButton;
};
