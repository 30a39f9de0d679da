#pragma once

#include <QString>

class QHBoxLayout;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;

// Small builders the editor sheets share: the caption above a control, the wrapping help line
// below it, the framed multi-line editor in the fixed-pitch font and the closing buttons.
namespace SheetLayout {

QLabel *caption(const QString &text);
QLabel *help(const QString &text);
// A framed plain-text editor of a fixed height; Tab moves on to the next control.
QPlainTextEdit *codeEditor(int height);
// A column of the given widgets, 4 points apart.
QWidget *group(const QList<QWidget *> &widgets);
// A thin line across the sheet.
QWidget *divider();
// The row that closes a sheet, at its right edge: Cancel, then Save as the default button
// (Return saves; Cancel never becomes the default by taking the focus).
QHBoxLayout *cancelAndSaveRow(QPushButton *&cancel, QPushButton *&save);

}  // namespace SheetLayout
