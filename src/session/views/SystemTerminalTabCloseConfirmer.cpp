#include "session/views/SystemTerminalTabCloseConfirmer.h"

#include "platform/L10n.h"
#include "platform/UserDefaults.h"
#include "preferences/views/OutsideText.h"
#include "session/TerminalSession.h"

#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

SystemTerminalTabCloseConfirmer::SystemTerminalTabCloseConfirmer(UserDefaults &defaults, QWidget *parent)
    : m_defaults(defaults)
    , m_parent(parent)
{
}

bool SystemTerminalTabCloseConfirmer::confirmClose(TerminalSession &session)
{
    if (!session.isProcessRunning())
        return true;
    if (m_defaults.boolValue(skipKey).value_or(false))
        return true;

    QMessageBox alert(m_parent);
    alert.setIcon(QMessageBox::Warning);
    alert.setText(L10n::string(QStringLiteral("tab.close_running.title")));
    alert.setInformativeText(L10n::format(QStringLiteral("tab.close_running.message"), session.tabTitle()));
    // The tab's title comes from the terminal and its directory (a program can set both):
    // show it as text, never as markup.
    OutsideText::showPlain(alert);
    QPushButton *close = alert.addButton(L10n::string(QStringLiteral("tab.close_running.action")), QMessageBox::AcceptRole);
    // Closing ends what runs there: Return alone must not.
    alert.setDefaultButton(alert.addButton(L10n::string(QStringLiteral("action.cancel")), QMessageBox::RejectRole));
    auto *doNotAsk = new QCheckBox(L10n::string(QStringLiteral("tab.close_running.do_not_ask_again")), &alert);
    alert.setCheckBox(doNotAsk);
    alert.exec();

    if (alert.clickedButton() != close)
        return false;
    if (doNotAsk->isChecked())
        m_defaults.setBool(skipKey, true);
    return true;
}
