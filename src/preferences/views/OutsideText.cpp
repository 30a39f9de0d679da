#include "preferences/views/OutsideText.h"

#include <QLabel>
#include <QMessageBox>
#include <QTextDocument>

namespace OutsideText {

QString toolTip(const QString &text)
{
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text) : text;
}

void showPlain(QMessageBox &box)
{
    box.setTextFormat(Qt::PlainText);
    // The informative text has a label of its own, which the alert's format does not reach
    // (and which opens links).
    if (auto *informative = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel")))
        informative->setTextFormat(Qt::PlainText);
}

}  // namespace OutsideText
