#pragma once

#include "host/views/SafetyConfirmationDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStringList>
#include <QTimer>

// Answers every question the application asks before input reaches a tab (a paste, a
// dangerous command, text typed for the user where no shell reported its prompt) while it
// lives, as the user clicking one of its buttons, and records what was asked.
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
            titles.append(dialog->windowTitle());
            messages.append(dialog->findChild<QLabel *>(QStringLiteral("safetyMessage"))->text());
            previews.append(dialog->findChild<QPlainTextEdit *>(QStringLiteral("safetyPreview"))->toPlainText());
            styles.append(dialog->style());
            const char *button = accept ? "safetyAccept" : "safetyCancel";
            dialog->findChild<QAbstractButton *>(QString::fromLatin1(button))->click();
        });
        m_timer.start();
    }

    // The questions of one title asked so far.
    qsizetype count(const QString &title) const { return titles.count(title); }

    bool accept = false;
    QStringList titles;
    QStringList messages;
    QStringList previews;
    QList<SafetyConfirmationDialog::Style> styles;

private:
    QTimer m_timer;
};
