#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// A text editor of the desktop that can open the shortcuts file: an application whose
// desktop entry handles text/plain (from $XDG_DATA_HOME/applications, then each of
// $XDG_DATA_DIRS, the first entry of an id winning as the desktop does). Editors that need
// a terminal of their own are left out. Opening with no editor uses xdg-open, the
// desktop's default application.
struct TerminalShortcutExternalEditor {
    QString name;
    // The desktop entry id ("org.gnome.TextEditor.desktop") and its file.
    QString desktopEntryID;
    QString desktopFilePath;
    // The entry's Exec line and icon name.
    QString exec;
    QString systemImage;

    QString id() const { return desktopEntryID.toLower(); }

    // The installed editors, sorted by name as a file browser sorts.
    static QList<TerminalShortcutExternalEditor> installedEditors();
    // The entry's program and arguments for opening `filePath` (field codes filled in); nothing
    // for an Exec line that cannot be read.
    std::optional<QStringList> commandLine(const QString &filePath) const;

    // Opens the file in the editor, or with the default application when there is none.
    // `completion` runs once, later, on `context`'s thread, with whether it opened.
    static void open(const QString &filePath, const std::optional<TerminalShortcutExternalEditor> &editor,
                     QObject *context, const std::function<void(bool)> &completion);

    bool operator==(const TerminalShortcutExternalEditor &) const = default;
};
