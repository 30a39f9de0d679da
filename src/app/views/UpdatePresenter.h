#pragma once

#include "app/views/UpdateOfferDialog.h"

#include <QMessageBox>
#include <QObject>
#include <QPointer>

class QWidget;
class UpdateController;

// Shows what the update controller found: a newer release in an offer window (one at a
// time), and, for a check the user asked for, "up to date" or why the check failed.
// Automatic checks that find nothing new stay silent.
class UpdatePresenter : public QObject
{
    Q_OBJECT

public:
    UpdatePresenter(UpdateController &controller, QWidget *parentWindow = nullptr, QObject *parent = nullptr);

    void setParentWindow(QWidget *window) { m_parentWindow = window; }
    UpdateOfferDialog *offerDialog() const { return m_offer; }

private:
    void showAlert(QMessageBox::Icon icon, const QString &title, const QString &message);

    UpdateController &m_controller;
    QPointer<QWidget> m_parentWindow;
    QPointer<UpdateOfferDialog> m_offer;
};
