#pragma once

#include "host/views/SafetyConfirmationDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStringList>
#include <QTimer>

// Answers every safety question that opens while it lives, recording what was asked.
class SafetyQuestionAnswerer
{
public:
    SafetyQuestionAnswerer()
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto *dialog = qobject_cast<SafetyConfirmationDialog *>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            messages.append(dialog->findChild<QLabel *>(QStringLiteral("safetyMessage"))->text());
            previews.append(dialog->findChild<QPlainTextEdit *>(QStringLiteral("safetyPreview"))->toPlainText());
            styles.append(dialog->style());
            const char *button = accept ? "safetyAccept" : "safetyCancel";
            dialog->findChild<QAbstractButton *>(QString::fromLatin1(button))->click();
        });
        m_timer.start();
    }

    bool accept = false;
    QStringList messages;
    QStringList previews;
    QList<SafetyConfirmationDialog::Style> styles;

private:
    QTimer m_timer;
};
