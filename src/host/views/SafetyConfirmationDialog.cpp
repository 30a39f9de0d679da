/*
 * Builds a modal question as a grid of icon, heading, explanation, preview and buttons, and turns
 * the user's choice into a bool. The constructor wires the button box to the dialog's own accept
 * and reject, which end the wait. The static function makes the dialog on the heap, runs it in a
 * nested event loop and deletes it before returning, so its caller never holds a dialog.
 */
#include "host/views/SafetyConfirmationDialog.h"

#include "host/views/SafetyPreviewTextView.h"
#include "platform/L10n.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStyle>

SafetyConfirmationDialog::SafetyConfirmationDialog(Style style, const QString &title, const QString &message,
                                                   const QString &preview, const QString &acceptTitle, QWidget *parent)
    : QDialog(parent)
    , m_style(style)
{
    setObjectName(QStringLiteral("safetyConfirmation"));
    setWindowTitle(title);
    setModal(true);
    auto *layout = new QGridLayout(this);
    auto *icon = new QLabel(this);
    const QStyle::StandardPixmap pixmap =
        style == Style::critical ? QStyle::SP_MessageBoxCritical : QStyle::SP_MessageBoxWarning;
    icon->setPixmap(QWidget::style()->standardIcon(pixmap).pixmap(48, 48));
    // The icon takes rows 0 and 1, beside the heading and the explanation; the preview in row 2
    // starts in the second column, under the text.
    layout->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);
    auto *heading = new QLabel(title, this);
    // Without this the label would guess the format, and a title that looks like markup would be
    // rendered instead of shown as written.
    heading->setTextFormat(Qt::PlainText);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    layout->addWidget(heading, 0, 1);
    auto *explanation = new QLabel(message, this);
    explanation->setObjectName(QStringLiteral("safetyMessage"));
    explanation->setTextFormat(Qt::PlainText);
    explanation->setWordWrap(true);
    layout->addWidget(explanation, 1, 1);
    layout->addWidget(new SafetyPreviewTextView(preview, this), 2, 1);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *accept = buttons->addButton(acceptTitle, QDialogButtonBox::AcceptRole);
    accept->setObjectName(QStringLiteral("safetyAccept"));
    QPushButton *cancel = buttons->addButton(L10n::string(QStringLiteral("action.cancel")), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("safetyCancel"));
    // Return must not run a dangerous command by reflex: Cancel is the default.
    cancel->setDefault(true);
    cancel->setFocus();
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons, 3, 0, 1, 2);
}

bool SafetyConfirmationDialog::ask(Style style, const QString &title, const QString &message, const QString &preview,
                                   const QString &acceptTitle, QWidget *parent)
{
    // The nested event loop can delete the parent, and the dialog with it; the guarded pointer
    // then turns null instead of dangling, and deleting null below does nothing.
    QPointer<SafetyConfirmationDialog> dialog =
        new SafetyConfirmationDialog(style, title, message, preview, acceptTitle, parent);
    const int result = dialog->exec();
    const bool accepted = dialog && result == QDialog::Accepted;
    delete dialog.data();
    return accepted;
}
