#pragma once

#include <QString>

class QWidget;

// The sidebar's confirmations: a modal alert whose first button proceeds and whose second
// cancels (Escape cancels too).
namespace SidebarConfirmation {

bool ask(QWidget *parent, const QString &title, const QString &message, const QString &proceedTitle);

}  // namespace SidebarConfirmation
