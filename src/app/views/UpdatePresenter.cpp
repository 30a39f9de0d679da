/*
 * Turns the controller's three signals into windows. The constructor connects them, and from then
 * on each result either replaces the offer dialog or, for a check the user started, ends in
 * showAlert. The offer is shown without blocking, while an alert waits for its answer.
 */
#include "app/views/UpdatePresenter.h"

#include "app/UpdateController.h"
#include "app/views/UpdateOfferDialog.h"
#include "platform/AppIdentity.h"
#include "platform/L10n.h"
#include "preferences/views/OutsideText.h"


void UpdatePresenter::showAlert(QMessageBox::Icon icon, const QString &title, const QString &message)
{
    QMessageBox box(icon, QString::fromLatin1(AppIdentity::productName), title, QMessageBox::NoButton, m_parentWindow);
    box.setInformativeText(message);
    OutsideText::showPlain(box);
    box.addButton(L10n::string(QStringLiteral("action.ok")), QMessageBox::AcceptRole);
    // Runs a nested event loop, so other signals may arrive before this returns.
    box.exec();
}

UpdatePresenter::UpdatePresenter(UpdateController &controller, QWidget *parentWindow, QObject *parent)
    : QObject(parent)
    , m_controller(controller)
    , m_parentWindow(parentWindow)
{
    connect(&controller, &UpdateController::updateFound, this, [this](const AppcastItem &item, bool) {
        // The older offer goes first, as m_offer can follow only one dialog.
        if (m_offer)
            m_offer->close();
        m_offer = new UpdateOfferDialog(item, m_controller.currentVersion(), m_parentWindow);
        // The dialog deletes itself once closed. The QPointer then turns null, so the test above
        // never meets a dead dialog.
        m_offer->setAttribute(Qt::WA_DeleteOnClose);
        m_offer->show();
        m_offer->raise();
        m_offer->activateWindow();
    });
    connect(&controller, &UpdateController::noUpdateFound, this, [this](bool userInitiated) {
        if (!userInitiated)
            return;
        showAlert(QMessageBox::Information, L10n::string(QStringLiteral("update.up_to_date.title")),
                  L10n::format(QStringLiteral("update.up_to_date.message"), m_controller.currentVersion()));
    });
    connect(&controller, &UpdateController::checkFailed, this, [this](bool userInitiated, const QString &messageKey) {
        if (!userInitiated)
            return;
        showAlert(QMessageBox::Warning, L10n::string(QStringLiteral("update.check_failed.title")),
                  L10n::string(messageKey));
    });
}
