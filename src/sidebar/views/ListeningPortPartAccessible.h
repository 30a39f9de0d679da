#pragma once

#include "sidebar/views/ListeningPortRowDelegate.h"

#include <QAccessible>
#include <QPointer>

#include <optional>

class ListeningPortListView;

// One drawn part of the listening ports for assistive technology: a port's row, or one of its
// icon-only buttons, named by its help and pressed as a click presses it.
class ListeningPortPartAccessible : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    using Button = ListeningPortRowDelegate::Button;

    ListeningPortPartAccessible(ListeningPortListView *view, int row, std::optional<Button> button);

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
    std::optional<Button> button() const { return m_button; }

    // A row's buttons in the order they lie in it.
    static constexpr Button buttons[] = {Button::open, Button::copy, Button::kill};

private:
    QPointer<ListeningPortListView> m_view;
    int m_row;
    std::optional<Button> m_button;
};
