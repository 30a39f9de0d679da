#pragma once

#include <QAccessible>
#include <QPointer>

class CommandBlockListView;
class QToolButton;

// One drawn part of the inspector's list for assistive technology: a card, or one of the
// buttons it shows, named as the button names itself and pressed as a click presses it.
class CommandBlockCardAccessible : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    // `button` is the index among the buttons the card shows; -1 for the card itself.
    CommandBlockCardAccessible(CommandBlockListView *view, int row, int button);

    bool isValid() const override;
    QObject *object() const override;
    QWindow *window() const override;
    QAccessibleInterface *parent() const override;
    QAccessibleInterface *child(int index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;
    QString text(QAccessible::Text kind) const override;
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    void *interface_cast(QAccessible::InterfaceType type) override;

    // QAccessibleActionInterface: a button's press.
    QStringList actionNames() const override;
    void doAction(const QString &actionName) override;
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

    int row() const { return m_row; }
    int button() const { return m_button; }

private:
    // The button as the row's drawn card shows it now; null when it shows no such button.
    const QToolButton *shownButton() const;

    QPointer<CommandBlockListView> m_view;
    int m_row;
    int m_button;
};
