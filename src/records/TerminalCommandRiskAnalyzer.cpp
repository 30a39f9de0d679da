#include "records/TerminalCommandRiskAnalyzer.h"

#include "records/TerminalCommandWords.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <initializer_list>
#include <iterator>

namespace TerminalCommandRiskAnalyzer {
namespace {

using Reason = TerminalCommandRiskReason;
using Level = TerminalCommandRiskLevel;
using Words = std::initializer_list<const char *>;

bool containsAny(const QString &text, Words patterns)
{
    for (const char *pattern : patterns) {
        if (text.contains(QLatin1String(pattern)))
            return true;
    }
    return false;
}

// The text is the entry, or starts with the entry and a blank ("rm" but not "rmdir").
bool beginsWith(const QString &text, const char *entry)
{
    const QLatin1String word(entry);
    return text == word || (text.startsWith(word) && text.size() > word.size() && text.at(word.size()) == QLatin1Char(' '));
}

bool beginsWithAny(const QString &text, Words entries)
{
    for (const char *entry : entries) {
        if (beginsWith(text, entry))
            return true;
    }
    return false;
}

constexpr Words readOnlyCommands = {
    "ls",     "pwd",     "cat",   "less",       "more",     "tail",       "head",    "grep",
    "rg",     "find",    "awk",   "jq",         "yq",       "ps",         "lsof",    "netstat",
    "ss",     "journalctl", "whoami", "id",     "uname",    "date",       "df",      "du",
    "printenv", "which", "where", "type",       "echo",     "printf",     "git status", "git log",
    "git diff", "git show", "git branch", "git rev-parse"};

// note: env-wrapper. "env" alone lists the environment; "env NAME=value program" runs any
// program, so only the bare word counts as an inspection.
bool isReadOnlySegment(const QString &segment)
{
    return segment == QLatin1String("env") || beginsWithAny(segment, readOnlyCommands);
}

// The pieces of a command line between pipes, ";" and "&" (and their doubled forms); an
// ampersand that belongs to a redirection ("2>&1", "&>") does not separate.
QStringList segments(const QString &text)
{
    QStringList pieces;
    QString current;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const bool redirection = c == QLatin1Char('&')
                                 && ((i > 0 && (text.at(i - 1) == QLatin1Char('>') || text.at(i - 1) == QLatin1Char('<')))
                                     || (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('>')));
        if ((c == QLatin1Char('|') || c == QLatin1Char(';') || c == QLatin1Char('&')) && !redirection) {
            pieces.append(current.trimmed());
            current.clear();
        } else {
            current += c;
        }
    }
    pieces.append(current.trimmed());
    pieces.removeAll(QString());
    return pieces;
}

// note: hidden-writes. A redirection into a file writes it whatever the command, and a
// substituted command runs whatever it says: "echo x >f", "ls $(rm x)" and "cat <(rm x)" are
// not inspections. Duplicating a descriptor ("2>&1") and discarding into /dev/null are.
bool writesOrRunsMore(const QString &text)
{
    static const QRegularExpression harmless(QStringLiteral("\\d?>&\\d|&?>>? ?/dev/null\\b"));
    QString rest = text;
    rest.remove(harmless);
    return rest.contains(QLatin1Char('>')) || rest.contains(QLatin1Char('`')) || rest.contains(QLatin1String("$("))
           || rest.contains(QLatin1String("<("));
}

// The line must start with an inspecting command word, and (note: pipeline-segments) every
// other command of the line must inspect too: "cat x | sh" or "ls ; rm x" is not read-only.
bool isReadOnlyLine(const QString &text)
{
    if (!beginsWith(text, "env") && !beginsWithAny(text, readOnlyCommands))
        return false;
    if (writesOrRunsMore(text))
        return false;
    const QStringList pieces = segments(text);
    for (const QString &piece : pieces) {
        if (!isReadOnlySegment(piece))
            return false;
    }
    return !containsAny(text, {" -delete", " -exec ", "sed -i", " > ", " >> "});
}

// Programs that run the rest of their words as a command, with the options of theirs that
// take the next word as a value (the line is lower-cased: sudo's -u and -U are one) and how
// many plain words they take before the command (timeout's duration).
struct Wrapper {
    const char *name;
    Words valueOptions;
    int leadingArguments = 0;
    // Kept in the plain form: the rules name it ("sudo rm -rf").
    bool keepsName = false;
};

const Wrapper wrappers[] = {
    {"sudo", {"-u", "-g", "-h", "-p", "-c", "-r", "-t", "-d"}, 0, true},
    {"doas", {"-u", "-c"}, 0, true},
    {"env", {"-u", "-c", "-s"}},
    {"command", {}},
    {"builtin", {}},
    {"exec", {"-a"}},
    {"nice", {"-n"}},
    {"nohup", {}},
    {"time", {"-f", "-o"}},
    {"timeout", {"-s", "-k"}, 1},
    {"watch", {"-n", "-d"}},
    {"xargs", {"-n", "-l", "-p", "-i", "-d", "-e", "-s", "-a"}},
};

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

bool isOneOf(const QString &word, Words entries)
{
    for (const char *entry : entries) {
        if (word == QLatin1String(entry))
            return true;
    }
    return false;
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

// rm reads its options wherever they stand before "--", together or apart: "-r -f", "-fR /"
// and "--recursive --force" all read "-rf", which comes first, then the operands, then the
// other options.
QStringList rmArguments(const QStringList &words, qsizetype index)
{
    bool recursive = false;
    bool force = false;
    QString letters;
    QStringList operands;
    QStringList longOptions;
    bool optionsEnded = false;
    for (; index < words.size(); ++index) {
        const QString &word = words.at(index);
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
    QStringList arguments;
    if (recursive || force)
        arguments.append(QLatin1String(recursive && force ? "-rf" : recursive ? "-r" : "-f"));
    arguments.append(operands);
    if (!letters.isEmpty())
        arguments.append(QLatin1Char('-') + letters);
    arguments.append(longOptions);
    return arguments;
}

// Words of the shell's own grammar that run the command after them.
constexpr Words reservedWords = {"!", "{", "if", "elif", "then", "else", "do", "while", "until"};

// note: see-through. One command as the rules read it: the wrappers in front of it and their
// options, leading assignments, and a tool's global options are left out, so that
// "nice -n 5 env A=1 git -C repo reset --hard" reads "git reset --hard".
QString plainCommand(const QStringList &words)
{
    QStringList plain;
    qsizetype index = 0;
    while (index < words.size()) {
        const QString &word = words.at(index);
        if (isAssignment(word) || isOneOf(word, reservedWords)) {
            ++index;
            continue;
        }
        const QString name = programName(word);
        const auto wrapper = std::find_if(std::begin(wrappers), std::end(wrappers),
                                          [&](const Wrapper &w) { return name == QLatin1String(w.name); });
        if (wrapper == std::end(wrappers))
            break;
        if (wrapper->keepsName)
            plain.append(name);
        index = skipOptions(words, index + 1, wrapper->valueOptions) + wrapper->leadingArguments;
    }
    if (index >= words.size())
        return plain.join(QLatin1Char(' '));
    const QString program = programName(words.at(index));
    plain.append(program);
    ++index;
    if (program == QLatin1String("rm")) {
        plain.append(rmArguments(words, index));
        return plain.join(QLatin1Char(' '));
    }
    const auto tool = std::find_if(std::begin(tools), std::end(tools),
                                   [&](const Tool &t) { return program == QLatin1String(t.name); });
    if (tool != std::end(tools))
        index = skipOptions(words, index, tool->valueOptions);
    for (; index < words.size(); ++index)
        plain.append(words.at(index));
    return plain.join(QLatin1Char(' '));
}

class Rating
{
public:
    void add(Reason reason)
    {
        if (!m_reasons.contains(reason))
            m_reasons.append(reason);
    }
    bool hasAny(std::initializer_list<Reason> reasons) const
    {
        for (const Reason reason : reasons) {
            if (m_reasons.contains(reason))
                return true;
        }
        return false;
    }
    TerminalCommandRiskProfile result(Level level) const { return {level, m_reasons}; }

private:
    QList<Reason> m_reasons;
};

// The line as written and its plain commands: a rule holds when it holds for either.
struct Readings {
    QString written;
    QString plain;

    template <typename Test>
    bool either(Test test) const
    {
        return test(written) || test(plain);
    }
    bool containsAny(Words patterns) const
    {
        return either([&](const QString &text) { return TerminalCommandRiskAnalyzer::containsAny(text, patterns); });
    }
    bool beginsWithAny(Words entries) const
    {
        return either([&](const QString &text) { return TerminalCommandRiskAnalyzer::beginsWithAny(text, entries); });
    }
};

void addDestructiveMarkers(const Readings &line, Rating &rating)
{
    const QString &n = line.written;
    if (TerminalCommandRiskAnalyzer::containsAny(n, {" && ", " || ", ";"}))
        rating.add(Reason::multiCommandSequence);
    if (n.contains(QLatin1Char('|')) && n.contains(QLatin1String(" sh"))
        && TerminalCommandRiskAnalyzer::containsAny(n, {"curl ", "wget "}))
        rating.add(Reason::pipedRemoteScript);
    if (line.containsAny({"rm -rf /", "rm -fr /", "sudo rm -rf", "sudo rm -fr"}))
        rating.add(Reason::fileDeletion);
    if (line.containsAny({"drop database", "drop schema", "truncate table"}))
        rating.add(Reason::databaseDestructiveOperation);
    if (line.containsAny({"kubectl delete", "kubectl drain", "kubectl scale"}))
        rating.add(Reason::kubernetesMutation);
    if (line.containsAny({"terraform destroy"}))
        rating.add(Reason::infrastructureDestructiveOperation);
    // The Linux tools that erase disks or devices stand beside the macOS one.
    if (line.containsAny({"mkfs.", "mkfs -t", "diskutil erase", "wipefs", "shred ", "blkdiscard"})
        || line.either(copiesOntoDevice))
        rating.add(Reason::diskDestructiveOperation);
    if (line.either([](const QString &text) {
            return text.contains(QLatin1String("docker system prune")) && text.contains(QLatin1String("-a"));
        }))
        rating.add(Reason::dockerDestructiveCleanup);
    if (line.containsAny({"git reset --hard"}))
        rating.add(Reason::gitDestructiveReset);
}

void addChangingCommands(const Readings &line, Rating &rating)
{
    if (line.beginsWithAny({"sudo", "doas"}))
        rating.add(Reason::privilegeEscalation);
    if (line.containsAny({" > ", " >> ", " 2> ", "sed -i"}) || line.beginsWithAny({"cp", "mv", "mkdir", "touch", "chmod", "chown", "ln"}))
        rating.add(Reason::fileMutation);
    if (line.beginsWithAny({"rm", "rmdir"}))
        rating.add(Reason::fileDeletion);
    if (line.containsAny({"git commit", "git merge", "git rebase", "git push", "git pull", "git checkout", "git switch",
                          "git reset"}))
        rating.add(Reason::gitStateChange);
    if (line.containsAny({" install "})
        || line.beginsWithAny({"brew install", "apt install", "apt-get install", "dnf install", "yum install", "pacman -s",
                               "apk add", "npm install", "npm i", "yarn add", "pnpm add", "pip install", "gem install",
                               "cargo install", "go install"}))
        rating.add(Reason::packageInstall);
    if (line.beginsWithAny({"docker run", "docker build", "docker compose up", "docker stop", "docker rm"}))
        rating.add(Reason::serviceOrContainerChange);
    if (line.beginsWithAny({"kubectl apply", "kubectl patch", "kubectl rollout", "kubectl exec"}))
        rating.add(Reason::kubernetesMutation);
    if (line.beginsWithAny({"terraform apply", "terraform plan -out"}))
        rating.add(Reason::infrastructureDestructiveOperation);
}

}  // namespace

QString plainCommands(const QString &normalized)
{
    QStringList commands;
    for (const QStringList &words : TerminalCommandWords::commands(normalized))
        commands.append(plainCommand(words));
    commands.removeAll(QString());
    return commands.join(QStringLiteral(" ; "));
}

bool copiesOntoDevice(const QString &normalized)
{
    // /dev/null takes what is written and keeps nothing.
    static const QRegularExpression device(QStringLiteral(" of=/dev/(?!null(?: |$))"));
    return normalized.contains(QLatin1String("dd if=")) && normalized.contains(device);
}

QString normalizedCommand(const QString &command)
{
    // A line break runs the next line as a command of its own (unless a backslash continues
    // the line), so it separates commands like ";": "ls" then "rm x" is not an inspection.
    static const QRegularExpression lineBreak(QStringLiteral("(?<!\\\\)(\\r\\n|\\n|\\r)"));
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    QString text = command.trimmed().toLower();
    text.replace(lineBreak, QStringLiteral(" ; "));
    text.replace(whiteSpace, QStringLiteral(" "));
    return text.trimmed();
}

TerminalCommandRiskProfile analyze(const QString &command)
{
    const QString n = normalizedCommand(command);
    Rating rating;
    if (n.isEmpty()) {
        rating.add(Reason::unknownEffects);
        return rating.result(Level::unknown);
    }

    // The line as written, and its commands without wrappers and global options.
    const Readings line{n, plainCommands(n)};
    addDestructiveMarkers(line, rating);
    if (rating.hasAny({Reason::fileDeletion, Reason::gitDestructiveReset, Reason::databaseDestructiveOperation,
                       Reason::kubernetesMutation, Reason::infrastructureDestructiveOperation,
                       Reason::diskDestructiveOperation, Reason::dockerDestructiveCleanup, Reason::pipedRemoteScript}))
        return rating.result(Level::dangerous);

    addChangingCommands(line, rating);
    if (rating.hasAny({Reason::privilegeEscalation, Reason::fileMutation, Reason::fileDeletion, Reason::gitStateChange,
                       Reason::packageInstall, Reason::serviceOrContainerChange, Reason::kubernetesMutation,
                       Reason::infrastructureDestructiveOperation}))
        return rating.result(Level::mutating);

    if (beginsWithAny(n, {"curl", "wget", "ssh", "scp", "rsync", "sftp", "gh", "git clone", "git fetch"}))
        rating.add(Reason::networkOperation);
    if (isReadOnlyLine(n)) {
        rating.add(Reason::readOnlyInspection);
        return rating.result(Level::readOnly);
    }
    rating.add(Reason::unknownEffects);
    return rating.result(Level::unknown);
}

}  // namespace TerminalCommandRiskAnalyzer
