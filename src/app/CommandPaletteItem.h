#pragma once

#include <QString>
#include <QUuid>

#include <variant>

// One row of the command palette: what it shows (title, second line, the kind's name, a
// symbol), its base rank, what choosing it does, and the score the current query gave it.
struct CommandPaletteItem {
    // What choosing the row does.
    struct Tab {
        QUuid sessionID;
        bool operator==(const Tab &) const = default;
    };
    struct QuickPath {
        QString path;
        bool operator==(const QuickPath &) const = default;
    };
    struct SSH {
        QUuid profileID;
        bool operator==(const SSH &) const = default;
    };
    struct Shortcut {
        QUuid shortcutID;
        bool operator==(const Shortcut &) const = default;
    };
    struct Learned {
        QString recordID;
        bool operator==(const Learned &) const = default;
    };
    struct NewTab {
        bool operator==(const NewTab &) const = default;
    };
    struct CommandInspector {
        bool operator==(const CommandInspector &) const = default;
    };
    struct Tasks {
        bool operator==(const Tasks &) const = default;
    };
    struct Settings {
        bool operator==(const Settings &) const = default;
    };
    using Action = std::variant<Tab, QuickPath, SSH, Shortcut, Learned, NewTab, CommandInspector, Tasks, Settings>;

    // A kind prefix and the source's identifier ("learned:<id>", "tab:<UUID>").
    QString id;
    QString title;
    QString subtitle;
    QString kindTitle;
    QString systemImage;
    qint64 priority = 0;
    Action action;
    qint64 searchScore = 0;

    // Title, subtitle and kind title joined by single blanks: what a query is matched against.
    QString haystack() const;

    bool operator==(const CommandPaletteItem &) const = default;
};
