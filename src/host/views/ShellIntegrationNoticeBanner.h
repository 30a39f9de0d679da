#pragma once

#include "preferences/TerminalVisualSkin.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QToolButton;
class TerminalSession;

// The strip above a tab's terminal that says why its shell reports nothing (the tab's shell
// integration is off). It is the app's own widget, never text in the terminal, where a line
// editor would draw over it or cut it. Shown while the tab has such a notice, until the user
// closes it; a new notice shows again.
class ShellIntegrationNoticeBanner : public QWidget
{
    Q_OBJECT

public:
    ShellIntegrationNoticeBanner(TerminalSession *session, QWidget *parent = nullptr);

    QLabel *textLabel() const { return m_text; }
    QToolButton *closeButton() const { return m_close; }
    // Whether the tab has a notice the user has not closed.
    bool isWanted() const { return m_wanted; }
    void setSkin(TerminalVisualSkin skin);

signals:
    // The banner came or went: the terminal beside it takes the rest of the tab.
    void wantedChanged();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void follow();
    void setWanted(bool wanted);

    QPointer<TerminalSession> m_session;
    TerminalVisualSkin m_skin{};
    QLabel *m_symbol = nullptr;
    QLabel *m_text = nullptr;
    QToolButton *m_close = nullptr;
    bool m_wanted = false;
};
