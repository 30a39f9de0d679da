#pragma once

#include <QString>

class QWidget;

// The sidebar's confirmations: a modal alert whose first button proceeds and whose second
// cancels (Escape cancels too). A question whose answer destroys something (a deletion, a
// command that changes things) makes Cancel the default, so Return alone never destroys.
namespace SidebarConfirmation {

enum class Consequence { harmless, destructive };

bool ask(QWidget *parent, const QString &title, const QString &message, const QString &proceedTitle,
         Consequence consequence);

}  // namespace SidebarConfirmation
