#pragma once

#include <QString>

class QMessageBox;

// Text from outside the application (folder names, titles, profile and host names, commands,
// output, file names, error bodies) as widgets must show it: as the characters it holds,
// never as markup. Labels take `Qt::PlainText`; these cover the widgets that have no such
// setting of their own.
namespace OutsideText {

// A tool tip that shows `text` as it stands. Tool tips take any text that looks like markup
// as rich text; such a text is escaped into a paragraph, any other is returned unchanged.
QString toolTip(const QString &text);

// Shows the alert's message and informative text as plain text (call it after setting both).
void showPlain(QMessageBox &box);

}  // namespace OutsideText
