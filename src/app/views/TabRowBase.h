#pragma once

#include "preferences/TerminalVisualSkin.h"
#include "session/TerminalSession.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QMenu;
class TabStatusDot;

// What both forms of a tab row share: the tab they follow (a row redraws on every change the
// tab publishes), the selection look (the skin's selection fill inside a rounded rectangle
// with a thin accent border), the status dot with its unread badge, and the context menu
// (detach, then close). A click anywhere on the row emits `clicked`; the sidebar selects the
// tab. Rows only show and forward: closing and detaching run the closures they are given.
class TabRowBase : public QWidget
{
    Q_OBJECT

public:
    TabRowBase(TerminalSession &tab, TerminalVisualSkin skin, int cornerRadius, QWidget *parent = nullptr);

    TerminalSession *tab() const { return m_tab; }
    bool isSelected() const { return m_isSelected; }
    void setSelected(bool selected);
    std::optional<int> shortcutNumber() const { return m_shortcutNumber; }
    void setShortcutNumber(std::optional<int> number);
    TerminalVisualSkin skin() const { return m_skin; }
    void setSkin(TerminalVisualSkin skin);
    // The tab shows in a panel of its own; the row says so where a number would be.
    bool isDetached() const { return m_isDetached; }
    void setDetached(bool detached);

    // Empty closures leave their menu item out.
    void setCloseAction(std::function<void()> action) { m_closeAction = std::move(action); }
    void setDetachAction(std::function<void()> action) { m_detachAction = std::move(action); }

    TabStatusDot *statusDot() const { return m_dot; }
    // The context menu as it would open now; the caller owns it.
    QMenu *makeContextMenu();
    // The hint for tab selection by number ("Alt+3"); empty without a number.
    QString shortcutHint() const;

signals:
    void clicked();

protected:
    // Brings every text and mark up to date with the tab, the selection and the skin.
    virtual void refresh() = 0;
    void refreshStatusDot();
    void runClose();

    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

    QPointer<TerminalSession> m_tab;
    TabStatusDot *m_dot = nullptr;

private:
    TerminalVisualSkin m_skin;
    const int m_cornerRadius;
    bool m_isSelected = false;
    bool m_isDetached = false;
    std::optional<int> m_shortcutNumber;
    std::function<void()> m_closeAction;
    std::function<void()> m_detachAction;
};
