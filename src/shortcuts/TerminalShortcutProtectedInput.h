#pragma once

#include <QString>
#include <QUuid>

// One protected input (a step recorded with echo off) of a shortcut list, as the JSON
// editor's password panel lists it: which macro and step it belongs to and its vault account.
struct TerminalShortcutProtectedInput {
    QUuid shortcutID;
    QString shortcutTitle;
    QUuid eventID;
    // Position of the step among all steps of its macro, from 0.
    qint64 eventIndex = 0;
    QString account;

    // "<shortcut id>:<event id>:<account>".
    QString id() const;
    // The account is the one the store generates for this macro ("terminal-shortcut/<its
    // id>/..."), not a reference the user wrote.
    bool usesDefaultAccount() const;

    bool operator==(const TerminalShortcutProtectedInput &) const = default;
};
