#include "records/TerminalPlainCommands.h"

#include "records/TerminalCommandWords.h"

#include <QRegularExpression>

#include <algorithm>
#include <initializer_list>
#include <iterator>

namespace TerminalPlainCommands {
namespace {

using Words = std::initializer_list<const char *>;
using Command = TerminalCommandWords::Command;

// Commands inside commands are read this deep, and this many of their words in all.
constexpr int maxDepth = 8;
constexpr qsizetype maxWordsReadInside = 100000;

bool isOneOf(const QString &word, Words entries)
{
    for (const char *entry : entries) {
        if (word == QLatin1String(entry))
            return true;
    }
    return false;
}

// Programs that run the rest of their words as a command, with the options of theirs that
// take the next word as a value (the line is lower-cased: sudo's -u and -U are one) and how
// many plain words they take before the command (timeout's duration).
struct Wrapper {
    const char *name;
    Words valueOptions;
    int leadingArguments = 0;
    // The name it keeps in the plain form, where the rules name it ("sudo rm -rf"); doas is
    // sudo's counterpart and reads as sudo.
    const char *keptAs = nullptr;
};

const Wrapper wrappers[] = {
    {"sudo", {"-u", "-g", "-h", "-p", "-c", "-r", "-t", "-d"}, 0, "sudo"},
    {"doas", {"-u", "-c"}, 0, "sudo"},
    {"env", {"-u", "-c", "-s"}},
    {"command", {}},
    {"builtin", {}},
    {"exec", {"-a"}},
    {"nice", {"-n"}},
    {"ionice", {"-c", "-n", "-p", "-u"}},
    {"stdbuf", {"-i", "-o", "-e"}},
    {"setsid", {}},
    {"nohup", {}},
    {"time", {"-f", "-o"}},
    {"timeout", {"-s", "-k"}, 1},
    {"xargs", {"-n", "-l", "-p", "-i", "-d", "-e", "-s", "-a"}},
    {"busybox", {}},
};

const Wrapper *wrapperNamed(const QString &name)
{
    const auto wrapper = std::find_if(std::begin(wrappers), std::end(wrappers),
                                      [&](const Wrapper &w) { return name == QLatin1String(w.name); });
    return wrapper == std::end(wrappers) ? nullptr : wrapper;
}

// Tools whose global options stand between their name and the words the rules read
// ("git -C repo reset --hard"), with the options that take the next word as a value.
struct Tool {
    const char *name;
    Words valueOptions;
};

const Tool tools[] = {
    {"git", {"-c", "--git-dir", "--work-tree", "--namespace", "--config-env", "--super-prefix"}},
    {"kubectl", {"-n", "--namespace", "--context", "--kubeconfig", "--cluster", "--user", "-s", "--server", "--token",
                 "--as", "--as-group", "--request-timeout"}},
    {"docker", {"-h", "--host", "-c", "--context", "--config", "-l", "--log-level"}},
    {"terraform", {}},
};

// Programs that take their arguments as text to print, search for or define, and run none
// of it.
constexpr Words textPrograms = {"echo", "printf", "print", "grep", "egrep", "fgrep", "zgrep", "rg",
                                "alias", "abbr", ":", "true", "false", "man"};

// Programs that read their input as data and run none of it.
constexpr Words dataReaders = {"cat", "tee", "wc", "head", "tail", "less", "more", "sort", "uniq", "cut",
                               "tr", "column", "nl", "jq", "base64", "xxd", "od", "hexdump"};

constexpr Words shells = {"sh", "bash", "zsh", "dash", "ksh", "mksh", "ash", "yash", "fish", "tcsh", "csh"};

// Programs whose own handling the rules read; in an unknown program's words they start a command.
constexpr Words knownPrograms = {"rm", "git", "dd", "find", "dropdb", "mysqladmin", "eval", "watch", "su", "ssh"};

// Words of the shell's own grammar that run the command after them.
constexpr Words reservedWords = {"!", "{", "if", "elif", "then", "else", "do", "while", "until"};

// A word starting with "#" is a comment, or (where the shell reads none) a program that does
// not exist: either way it runs nothing.
bool takesTextArguments(const QString &program)
{
    return isOneOf(program, textPrograms) || program.startsWith(QLatin1Char('#'));
}

bool readsData(const QString &program) { return takesTextArguments(program) || isOneOf(program, dataReaders); }

bool startsCommand(const QString &program)
{
    return isOneOf(program, knownPrograms) || isOneOf(program, shells) || wrapperNamed(program);
}

bool isAssignment(const QString &word)
{
    static const QRegularExpression assignment(QStringLiteral("^[a-z_][a-z0-9_]*="));
    return assignment.match(word).hasMatch();
}

// Skips the options at `index` (and the values of those in `valueOptions`), up to the first
// plain word or "--".
qsizetype skipOptions(const QStringList &words, qsizetype index, Words valueOptions)
{
    while (index < words.size() && words.at(index).startsWith(QLatin1Char('-'))) {
        const QString &word = words.at(index);
        ++index;
        if (word == QLatin1String("--"))
            break;
        if (isOneOf(word, valueOptions))
            ++index;
    }
    return index;
}

// The name a command word runs: "/usr/bin/sudo" is sudo.
QString programName(const QString &word)
{
    const qsizetype slash = word.lastIndexOf(QLatin1Char('/'));
    return slash < 0 || slash + 1 == word.size() ? word : word.mid(slash + 1);
}

// Where the program of a command stands once assignments, grammar words and wrappers with
// their options are passed; the names of the wrappers the rules keep go to `kept`.
qsizetype programIndex(const QStringList &words, QStringList *kept = nullptr)
{
    qsizetype index = 0;
    while (index < words.size()) {
        const QString &word = words.at(index);
        if (isAssignment(word) || isOneOf(word, reservedWords)) {
            ++index;
            continue;
        }
        const QString name = programName(word);
        const Wrapper *wrapper = wrapperNamed(name);
        if (!wrapper)
            break;
        if (wrapper->keptAs && kept)
            kept->append(QLatin1String(wrapper->keptAs));
        index = skipOptions(words, index + 1, wrapper->valueOptions) + wrapper->leadingArguments;
    }
    return index;
}

QString programOf(const QStringList &words)
{
    const qsizetype index = programIndex(words);
    return index < words.size() ? programName(words.at(index)) : QString();
}

// The command after `index` in a line that reads what it writes into a pipe.
const Command *pipeReader(const QList<Command> &commands, qsizetype index)
{
    const Command &writer = commands.at(index);
    if (!writer.pipesOnward)
        return nullptr;
    for (qsizetype next = index + 1; next < commands.size(); ++next) {
        // Commands substituted into the writer's words come after it.
        if (commands.at(next).substitution <= writer.substitution)
            return commands.at(next).substitution == writer.substitution ? &commands.at(next) : nullptr;
    }
    return nullptr;
}

// For each command of a line, whether what it writes may run: it becomes another command's
// words, or a pipe carries it, directly or through programs that pass data on, into a program
// that may run what it reads.
QList<bool> outputsThatRun(const QList<Command> &commands)
{
    QList<bool> runs(commands.size(), false);
    for (qsizetype index = commands.size() - 1; index >= 0; --index) {
        const Command *reader = pipeReader(commands, index);
        const qsizetype readerIndex = reader ? reader - commands.constData() : -1;
        runs[index] = commands.at(index).substitution > 0
                      || (reader && (!readsData(programOf(reader->words)) || runs.at(readerIndex)));
    }
    return runs;
}

// rm reads its options wherever they stand before "--", together or apart: "-r -f", "-fR /"
// and "--recursive --force" all read "-rf". One reading for each operand, which comes after
// "-rf" and before the other options.
QList<QStringList> rmReadings(const QStringList &arguments)
{
    bool recursive = false;
    bool force = false;
    QString letters;
    QStringList operands;
    QStringList longOptions;
    bool optionsEnded = false;
    for (const QString &word : arguments) {
        if (optionsEnded || !word.startsWith(QLatin1Char('-')) || word == QLatin1String("-")) {
            operands.append(word);
        } else if (word == QLatin1String("--")) {
            optionsEnded = true;
        } else if (word == QLatin1String("--recursive")) {
            recursive = true;
        } else if (word == QLatin1String("--force")) {
            force = true;
        } else if (word.startsWith(QLatin1String("--"))) {
            longOptions.append(word);
        } else {
            for (const QChar c : QStringView(word).sliced(1)) {
                if (c == QLatin1Char('r'))
                    recursive = true;
                else if (c == QLatin1Char('f'))
                    force = true;
                else
                    letters += c;
            }
        }
    }
    QStringList options;
    if (recursive || force)
        options.append(QLatin1String(recursive && force ? "-rf" : recursive ? "-r" : "-f"));
    QStringList rest;
    if (!letters.isEmpty())
        rest.append(QLatin1Char('-') + letters);
    rest.append(longOptions);
    if (operands.isEmpty())
        return {options + rest};
    QList<QStringList> readings;
    for (const QString &operand : std::as_const(operands))
        readings.append(options + QStringList{operand} + rest);
    return readings;
}

class PlainReader
{
public:
    QStringList commands;

    void readLine(const QString &text, const QStringList &kept, int depth)
    {
        const QList<Command> lineCommands = TerminalCommandWords::commands(text);
        const QList<bool> runs = outputsThatRun(lineCommands);
        for (qsizetype index = 0; index < lineCommands.size(); ++index)
            readCommand(lineCommands.at(index).words, kept, runs.at(index), depth);
    }

private:
    void add(const QStringList &words) { commands.append(words.join(QLatin1Char(' '))); }

    // Commands inside commands are read while the budget lasts: the words of a line are read
    // again at each level they may run at, and some levels read them twice.
    bool mayReadInside(int depth, qsizetype words)
    {
        if (depth >= maxDepth || words > m_budget)
            return false;
        m_budget -= words;
        return true;
    }

    void readWords(const QStringList &words, const QStringList &kept, int depth)
    {
        if (mayReadInside(depth, words.size()))
            readCommand(words, kept, false, depth + 1);
    }

    void readText(const QString &text, const QStringList &kept, int depth)
    {
        if (mayReadInside(depth, text.count(QLatin1Char(' ')) + 1))
            readLine(text, kept, depth + 1);
    }

    qsizetype m_budget = maxWordsReadInside;

    void readCommand(const QStringList &words, QStringList kept, bool outputRuns, int depth)
    {
        const qsizetype index = programIndex(words, &kept);
        if (index >= words.size()) {
            if (!kept.isEmpty())
                add(kept);
            return;
        }
        const QString program = programName(words.at(index));
        const QStringList arguments = words.mid(index + 1);
        const QStringList plain = kept + QStringList{program};
        if (takesTextArguments(program)) {
            add(plain);
            if (outputRuns)
                readText(arguments.join(QLatin1Char(' ')), kept, depth);
            return;
        }
        if (program == QLatin1String("rm")) {
            for (const QStringList &reading : rmReadings(arguments))
                add(plain + reading);
            return;
        }
        const Tool *tool = std::find_if(std::begin(tools), std::end(tools),
                                        [&](const Tool &t) { return program == QLatin1String(t.name); });
        QStringList rest = tool != std::end(tools) ? arguments.mid(skipOptions(arguments, 0, tool->valueOptions)) : arguments;
        if (program == QLatin1String("git"))
            hardResetFirst(rest);
        add(plain + rest);
        if (program == QLatin1String("find")) {
            readFind(arguments, kept, depth);
        } else if (program == QLatin1String("dropdb")) {
            add(kept + QStringList{QStringLiteral("drop"), QStringLiteral("database")} + arguments);
        } else if (program == QLatin1String("mysqladmin") && arguments.contains(QLatin1String("drop"))) {
            add(kept + QStringList{QStringLiteral("drop"), QStringLiteral("database")}
                + arguments.mid(arguments.indexOf(QLatin1String("drop")) + 1));
        } else if (program == QLatin1String("eval")) {
            readText(arguments.join(QLatin1Char(' ')), kept, depth);
            return;
        } else if (program == QLatin1String("watch")) {
            readText(arguments.mid(skipOptions(arguments, 0, {"-n"})).join(QLatin1Char(' ')), kept, depth);
            return;
        }
        readArgumentCommands(program, arguments, kept, depth);
    }

    // "git reset -q --hard" and "git reset HEAD~1 --hard" read "git reset --hard …".
    static void hardResetFirst(QStringList &gitArguments)
    {
        if (gitArguments.value(0) != QLatin1String("reset"))
            return;
        const qsizetype end = gitArguments.contains(QLatin1String("--")) ? gitArguments.indexOf(QLatin1String("--"))
                                                                           : gitArguments.size();
        const qsizetype hard = gitArguments.indexOf(QLatin1String("--hard"));
        if (hard > 1 && hard < end)
            gitArguments.move(hard, 1);
    }

    // A program may run what it is given: a quoted argument with blanks (sh -c '…', su -c '…',
    // ssh host '…'), or its words from a program the rules know on (chroot /mnt rm -rf /).
    void readArgumentCommands(const QString &program, const QStringList &arguments, const QStringList &kept, int depth)
    {
        if (program == QLatin1String("dd") || program == QLatin1String("find"))
            return;
        for (const QString &argument : arguments) {
            if (argument.contains(QLatin1Char(' ')))
                readText(argument, kept, depth);
        }
        const auto start = std::find_if(arguments.cbegin(), arguments.cend(),
                                        [](const QString &word) { return startsCommand(programName(word)); });
        if (start != arguments.cend())
            readWords(QStringList(start, arguments.cend()), kept, depth);
    }

    // find [-h|-l|-p|-d debug|-olevel] [start point…] [expression]: -delete removes what it
    // finds under each start point, and so does -exec rm; any -exec command runs.
    void readFind(const QStringList &arguments, const QStringList &kept, int depth)
    {
        qsizetype index = 0;
        while (index < arguments.size() && isOneOf(arguments.at(index), {"-h", "-l", "-p", "-d"})) {
            if (arguments.at(index) == QLatin1String("-d"))
                ++index;
            ++index;
        }
        QStringList starts;
        for (; index < arguments.size(); ++index) {
            const QString &word = arguments.at(index);
            if (word.startsWith(QLatin1Char('-')) || word == QLatin1String("!") || word == QLatin1String("(") || word == QLatin1String(","))
                break;
            starts.append(word);
        }
        if (starts.isEmpty())
            starts.append(QStringLiteral("."));
        const auto removesUnder = [&] {
            for (const QString &start : std::as_const(starts))
                add(kept + QStringList{QStringLiteral("rm"), QStringLiteral("-rf"), start});
        };
        for (; index < arguments.size(); ++index) {
            const QString &word = arguments.at(index);
            if (word == QLatin1String("-delete")) {
                removesUnder();
                continue;
            }
            if (!isOneOf(word, {"-exec", "-execdir", "-ok", "-okdir"}))
                continue;
            QStringList command;
            for (++index; index < arguments.size() && !isOneOf(arguments.at(index), {";", "+"}); ++index)
                command.append(arguments.at(index));
            if (programOf(command) == QLatin1String("rm"))
                removesUnder();
            for (const QString &start : std::as_const(starts)) {
                QStringList run = command;
                run.replaceInStrings(QStringLiteral("{}"), start);
                readWords(run, kept, depth);
            }
        }
    }
};

}  // namespace

QStringList read(const QString &normalized)
{
    PlainReader reader;
    reader.readLine(normalized, {}, 0);
    return reader.commands;
}

bool copiesOntoDevice(const QString &plainCommand)
{
    // Character devices that print or discard what is written and keep nothing.
    static const QRegularExpression keepsNothing(
        QStringLiteral("^of=/dev/(null|zero|full|u?random|std(in|out|err)|tty\\d*|fd/.*|pts/.*)$"));
    const QStringList words = plainCommand.split(QLatin1Char(' '));
    const qsizetype dd = words.indexOf(QLatin1String("dd"));
    if (dd < 0)
        return false;
    return std::any_of(words.cbegin() + dd + 1, words.cend(), [](const QString &word) {
        return word.startsWith(QLatin1String("of=/dev/")) && !keepsNothing.match(word).hasMatch();
    });
}

bool readsInputAsData(const QString &normalized)
{
    const QList<Command> commands = TerminalCommandWords::commands(normalized);
    return std::all_of(commands.cbegin(), commands.cend(),
                       [](const Command &command) { return readsData(programOf(command.words)); });
}

}  // namespace TerminalPlainCommands
