#include "records/TerminalCommandRiskAnalyzer.h"

#include "records/TerminalPlainCommands.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <initializer_list>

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
    QStringList commands;
    QString plain = commands.join(QStringLiteral(" ; "));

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
        || std::any_of(line.commands.cbegin(), line.commands.cend(), TerminalPlainCommands::copiesOntoDevice))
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

QString normalizedCommand(const QString &command)
{
    // A line break runs the next line as a command of its own, so it separates commands like
    // ";": "ls" then "rm x" is not an inspection. A backslash before it joins the two lines into
    // one, as if neither stood there: "rm -rf \" then "/x" is "rm -rf /x".
    static const QRegularExpression continuation(QStringLiteral("\\\\(\\r\\n|\\n|\\r)"));
    static const QRegularExpression lineBreak(QStringLiteral("\\r\\n|\\n|\\r"));
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    QString text = command.trimmed().toLower();
    text.remove(continuation);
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
    const Readings line{n, TerminalPlainCommands::read(n)};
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
