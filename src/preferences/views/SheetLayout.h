#pragma once

#include <QString>

class QLabel;
class QPlainTextEdit;
class QVBoxLayout;
class QWidget;

// Small builders the editor sheets share: the caption above a control, the wrapping help line
// below it, and the framed multi-line editor in the fixed-pitch font.
namespace SheetLayout {

QLabel *caption(const QString &text);
QLabel *help(const QString &text);
// A framed plain-text editor of a fixed height; Tab moves on to the next control.
QPlainTextEdit *codeEditor(int height);
// A column of the given widgets, 4 points apart.
QWidget *group(const QList<QWidget *> &widgets);
// A thin line across the sheet.
QWidget *divider();

}  // namespace SheetLayout
