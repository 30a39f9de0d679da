/*
 * Sets up a fixed-size, read-only text box that shows its text literally.
 */
#include "host/views/SafetyPreviewTextView.h"

#include <QFontDatabase>

SafetyPreviewTextView::SafetyPreviewTextView(const QString &text, QWidget *parent)
    : QPlainTextEdit(parent)
{
    setObjectName(QStringLiteral("safetyPreview"));
    setReadOnly(true);
    // Has to follow the read-only call, which replaces the interaction flags with its own set;
    // these leave selecting as the one thing allowed.
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFrameShape(QFrame::StyledPanel);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(11);
    font.setWeight(QFont::Normal);
    setFont(font);
    setFixedSize(previewWidth, previewHeight);
    setPlainText(text);
}
