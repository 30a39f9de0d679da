#pragma once

#include <QDialog>

// The modal question before risky input reaches a tab: a title, an explanation, a preview of
// the text and two buttons, the first of which lets the input through. Critical questions
// (a production environment) show the critical icon.
class SafetyConfirmationDialog : public QDialog
{
    Q_OBJECT

public:
    enum class Style { warning, critical };

    SafetyConfirmationDialog(Style style, const QString &title, const QString &message, const QString &preview,
                             const QString &acceptTitle, QWidget *parent = nullptr);

    Style style() const { return m_style; }

    // Shows the question and waits; true when the user chose the first button. A dialog
    // destroyed while it waits (its window closed) answers false.
    static bool ask(Style style, const QString &title, const QString &message, const QString &preview,
                    const QString &acceptTitle, QWidget *parent);

private:
    Style m_style;
};
