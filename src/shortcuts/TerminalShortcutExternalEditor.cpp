/*
 * Finds installed desktop applications that can edit plain text and opens a file in one of them,
 * or in the default application through xdg-open. Listing reads the desktop entries folder by
 * folder, drops unfit ones and sorts the rest by name. An entry is tested by building its command
 * line with the same method that opening uses later, so both agree on what can be run. The outcome
 * of opening arrives through a callback from the event loop, which therefore has to be running,
 * and is dropped if the context object has gone.
 */
#include "shortcuts/TerminalShortcutExternalEditor.h"

#include "platform/AppPaths.h"

#include <QCollator>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <memory>

namespace {

// xdg-open runs some default applications in the foreground; one still running after this
// long has opened the file.
constexpr int defaultApplicationSettleMilliseconds = 2000;

// The order is the precedence: installedEditors() keeps the first entry it meets for an id, so the
// application support folder overrides the data folders. An unset or empty XDG_DATA_DIRS falls
// back to the two usual folders, and empty parts are skipped: "/a::/b" gives two folders.
QStringList applicationFolders()
{
    QStringList folders{AppPaths::applicationSupport() + QStringLiteral("/applications")};
    QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dataDirs.isEmpty())
        dataDirs = QStringLiteral("/usr/local/share:/usr/share");
    for (const QString &folder : dataDirs.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        folders.append(folder + QStringLiteral("/applications"));
    return folders;
}

// The keys of a desktop entry's main group, escapes of string values undone.
QHash<QString, QString> desktopEntry(const QString &path)
{
    QHash<QString, QString> keys;
    QFile file(path);
    // An unreadable file gives no keys, and editorOf() then rejects it because its Type is not
    // "Application".
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return keys;
    bool inMainGroup = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // Any other group header switches reading off, so the Name and Exec of a "[Desktop
            // Action ...]" group can't replace the main ones.
            inMainGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (!inMainGroup || line.startsWith(QLatin1Char('#')) || equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed();
        // The first of two equal keys wins. A translated "Name[de]" is a key of its own and leaves
        // "Name" alone.
        if (keys.contains(key))
            continue;
        QString value;
        const QString raw = line.mid(equals + 1).trimmed();
        for (qsizetype i = 0; i < raw.size(); ++i) {
            // Undoes the escapes after trimming, so a leading "\s" survives as a blank. A
            // backslash at the very end is kept. Exec goes through a second round in splitExec():
            // inside quotes, "\\$" in the file becomes "\$" here and "$" there.
            if (raw.at(i) != QLatin1Char('\\') || i + 1 == raw.size()) {
                value.append(raw.at(i));
                continue;
            }
            const QChar next = raw.at(++i);
            value.append(next == QLatin1Char('s') ? QChar(u' ') : next == QLatin1Char('n') ? QChar(u'\n')
                         : next == QLatin1Char('t') ? QChar(u'\t') : next == QLatin1Char('r') ? QChar(u'\r') : next);
        }
        keys.insert(key, value);
    }
    return keys;
}

// The Exec line split into arguments: blanks separate them, double quotes group them (with
// backslash escaping a quote, backtick, dollar or backslash inside).
std::optional<QStringList> splitExec(const QString &exec)
{
    QStringList arguments;
    QString current;
    // hasArgument tells an empty quoted argument from no argument at all: "" yields an empty
    // string, while a run of blanks yields nothing. Quotes may also start inside a word, so
    // --title="a b" becomes the single argument --title=a b.
    bool inQuotes = false, hasArgument = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if (inQuotes) {
            if (c == QLatin1Char('\\') && i + 1 < exec.size()) {
                current.append(exec.at(++i));
            } else if (c == QLatin1Char('"')) {
                inQuotes = false;
            } else {
                current.append(c);
            }
        } else if (c == QLatin1Char('"')) {
            inQuotes = hasArgument = true;
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            if (hasArgument)
                arguments.append(current);
            current.clear();
            hasArgument = false;
        } else {
            current.append(c);
            hasArgument = true;
        }
    }
    // A quote left open makes the whole line invalid, so no command is guessed from it.
    if (inQuotes)
        return std::nullopt;
    if (hasArgument)
        arguments.append(current);
    return arguments;
}

bool isOnPath(const QString &program)
{
    // An absolute path is checked directly; other names are searched for in PATH.
    return QFileInfo(program).isAbsolute() ? QFileInfo(program).isExecutable()
                                           : !QStandardPaths::findExecutable(program).isEmpty();
}

std::optional<TerminalShortcutExternalEditor> editorOf(const QString &path, const QString &id)
{
    const QHash<QString, QString> keys = desktopEntry(path);
    const auto isTrue = [&](const char *key) { return keys.value(QLatin1String(key)) == QLatin1String("true"); };
    const QStringList mimeTypes = keys.value(QStringLiteral("MimeType")).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (keys.value(QStringLiteral("Type")) != QLatin1String("Application") || isTrue("Hidden") || isTrue("NoDisplay")
        || isTrue("Terminal") || !mimeTypes.contains(QStringLiteral("text/plain")) || keys.value(QStringLiteral("Name")).isEmpty())
        return std::nullopt;
    const QString tryExec = keys.value(QStringLiteral("TryExec"));
    if (!tryExec.isEmpty() && !isOnPath(tryExec))
        return std::nullopt;
    TerminalShortcutExternalEditor editor{keys.value(QStringLiteral("Name")), id, path, keys.value(QStringLiteral("Exec")),
                                          keys.value(QStringLiteral("Icon"))};
    // A trial run of the command line; nothing is started. An entry without Exec yields only the
    // file itself as its command, and since /dev/null is not executable, that entry is rejected
    // here as well.
    const std::optional<QStringList> command = editor.commandLine(QStringLiteral("/dev/null"));
    if (!command || command->isEmpty() || !isOnPath(command->first()))
        return std::nullopt;
    return editor;
}

void finishLater(QObject *context, const std::function<void(bool)> &completion, bool opened)
{
    // Waits for the next pass of the event loop, so the completion does not run while open() is
    // still on the stack. The timer is bound to the context and does not fire once that object is
    // destroyed.
    QTimer::singleShot(0, context, [completion, opened] { completion(opened); });
}

}  // namespace

QList<TerminalShortcutExternalEditor> TerminalShortcutExternalEditor::installedEditors()
{
    QList<TerminalShortcutExternalEditor> editors;
    QSet<QString> seen;
    for (const QString &folder : applicationFolders()) {
        QDirIterator entries(folder, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        QStringList paths;
        while (entries.hasNext())
            paths.append(entries.next());
        // A directory iterator promises no order; sorting makes the winner the same on every run
        // when two paths in a folder give one id, such as "a-b.desktop" and "a/b.desktop".
        std::sort(paths.begin(), paths.end());
        for (const QString &path : std::as_const(paths)) {
            // The id is the path below the folder with "/" written as "-"; the first wins.
            const QString id = QDir(folder).relativeFilePath(path).replace(QLatin1Char('/'), QLatin1Char('-'));
            if (seen.contains(id))
                continue;
            // Marked as seen before the entry is judged, so a hidden or unfit entry in an earlier
            // folder also masks a usable one with the same id further down.
            seen.insert(id);
            if (std::optional<TerminalShortcutExternalEditor> editor = editorOf(path, id))
                editors.append(*editor);
        }
    }
    QCollator collator;
    // Numeric mode puts "Editor 2" before "Editor 10". The stable sort leaves entries with equal
    // names in folder order.
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(editors.begin(), editors.end(), [&](const auto &a, const auto &b) { return collator.compare(a.name, b.name) < 0; });
    return editors;
}

std::optional<QStringList> TerminalShortcutExternalEditor::commandLine(const QString &filePath) const
{
    // Splitting comes before the codes are filled in, so a file path with blanks or quotes stays
    // one argument.
    const std::optional<QStringList> split = splitExec(exec);
    if (!split)
        return std::nullopt;
    QStringList arguments;
    bool placedFile = false;
    for (const QString &argument : *split) {
        if (argument == QLatin1String("%f") || argument == QLatin1String("%F")) {
            arguments.append(filePath);
            placedFile = true;
        } else if (argument == QLatin1String("%u") || argument == QLatin1String("%U")) {
            arguments.append(QUrl::fromLocalFile(filePath).toString(QUrl::FullyEncoded));
            placedFile = true;
        } else if (argument == QLatin1String("%i")) {
            // The icon code grows into two arguments, or into none if the entry has no icon.
            if (!systemImage.isEmpty())
                arguments << QStringLiteral("--icon") << systemImage;
        } else if (argument == QLatin1String("%c")) {
            arguments.append(name);
        } else if (argument == QLatin1String("%k")) {
            arguments.append(desktopFilePath);
        } else if (argument.size() == 2 && argument.startsWith(QLatin1Char('%')) && argument != QLatin1String("%%")) {
            continue;  // deprecated codes (%d %D %n %N %v %m) are dropped
        } else {
            // "%%" stands for a plain percent sign, which is why the branch above leaves it out:
            // "100%%" becomes "100%".
            arguments.append(QString(argument).replace(QLatin1String("%%"), QLatin1String("%")));
        }
    }
    // An Exec line with no file code still gets the file, as its last argument: "ed --wait"
    // becomes ed, --wait and the path.
    if (!placedFile)
        arguments.append(filePath);
    return arguments;
}

void TerminalShortcutExternalEditor::open(const QString &filePath, const std::optional<TerminalShortcutExternalEditor> &editor,
                                          QObject *context, const std::function<void(bool)> &completion)
{
    // Nothing can open a file that is not there; xdg-open would say so only after looking for
    // the desktop, which on a busy machine can outlast the wait that takes a running
    // application for success.
    if (!QFileInfo::exists(filePath)) {
        finishLater(context, completion, false);
        return;
    }
    if (editor) {
        const std::optional<QStringList> command = editor->commandLine(filePath);
        // True means that the process was started, not that the application could read the file.
        // It runs detached, so it outlives this program.
        const bool opened = command && !command->isEmpty() && isOnPath(command->first())
                            && QProcess::startDetached(command->first(), command->mid(1));
        finishLater(context, completion, opened);
        // A chosen editor that fails to start is reported as a failure; there is no fallback to
        // xdg-open.
        return;
    }
    // The process belongs to no one: a default application that runs in the foreground of
    // xdg-open keeps it alive after the caller has gone.
    auto *process = new QProcess;
    // The exit, a failed start and the timer can all report. The copies of the lambda share this
    // flag, so only the first one reaches the completion.
    auto reported = std::make_shared<bool>(false);
    QPointer<QObject> guard(context);
    const auto report = [guard, completion, reported](bool opened) {
        if (*reported || !guard)
            return;
        *reported = true;
        completion(opened);
    };
    QObject::connect(process, &QProcess::finished, process, [process, report](int code, QProcess::ExitStatus status) {
        report(status == QProcess::NormalExit && code == 0);
        process->deleteLater();
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, report](QProcess::ProcessError error) {
        // QProcess sends no finished signal after a failed start, so the object has to be released
        // here. A crash does lead to finished, and reporting and releasing are left to that
        // handler.
        if (error == QProcess::FailedToStart) {
            report(false);
            process->deleteLater();
        }
    });
    // If xdg-open exits with code 3 after 300 ms, false is reported and this timer then does
    // nothing. If it is still running after 2000 ms, true is reported and its later exit only
    // frees the process.
    QTimer::singleShot(defaultApplicationSettleMilliseconds, context, [report] { report(true); });
    // Started last, once the handlers are connected, so that even an immediate failure to start is
    // noticed.
    process->start(QStringLiteral("xdg-open"), {filePath});
}
