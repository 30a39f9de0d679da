/*
 * Puts one question in a modal message box, blocks until it is answered and returns true when the
 * proceed button ended it.
 */
#include "sidebar/views/SidebarConfirmation.h"

#include "platform/AppIdentity.h"
#include "platform/L10n.h"
#include "preferences/views/OutsideText.h"

#include <QMessageBox>
#include <QPushButton>

namespace SidebarConfirmation {

bool ask(QWidget *parent, const QString &title, const QString &message, const QString &proceedTitle,
         Consequence consequence)
{
    // The question is the alert's text, in full; a title bar would cut it short.
    QMessageBox box(QMessageBox::Warning, QString::fromLatin1(AppIdentity::productName), title, QMessageBox::NoButton,
                    parent);
    box.setInformativeText(message);
    OutsideText::showPlain(box);
    QPushButton *proceed = box.addButton(proceedTitle, QMessageBox::AcceptRole);
    QPushButton *cancel = box.addButton(L10n::string(QStringLiteral("action.cancel")), QMessageBox::RejectRole);
    box.setDefaultButton(consequence == Consequence::destructive ? cancel : proceed);
    // Named explicitly so that Escape and closing the window both count as a press of Cancel, and
    // ask returns false.
    box.setEscapeButton(cancel);
    box.exec();
    // With custom buttons the result of exec is an opaque value, so the clicked button is compared
    // instead.
    return box.clickedButton() == proceed;
}

}  // namespace SidebarConfirmation
