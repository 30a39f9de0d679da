#include "records/TerminalCommandRiskAnalyzer.h"

#include <QRegularExpression>
#include <QStringList>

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

void addDestructiveMarkers(const QString &n, Rating &rating)
{
    if (containsAny(n, {" && ", " || ", ";"}))
        rating.add(Reason::multiCommandSequence);
    if (n.contains(QLatin1Char('|')) && n.contains(QLatin1String(" sh")) && containsAny(n, {"curl ", "wget "}))
        rating.add(Reason::pipedRemoteScript);
    if (containsAny(n, {"rm -rf /", "rm -fr /", "sudo rm -rf", "sudo rm -fr"}))
        rating.add(Reason::fileDeletion);
    if (containsAny(n, {"drop database", "drop schema", "truncate table"}))
        rating.add(Reason::databaseDestructiveOperation);
    if (containsAny(n, {"kubectl delete", "kubectl drain", "kubectl scale"}))
        rating.add(Reason::kubernetesMutation);
    if (n.contains(QLatin1String("terraform destroy")))
        rating.add(Reason::infrastructureDestructiveOperation);
    // The Linux tools that erase disks or devices stand beside the macOS one.
    if (containsAny(n, {"mkfs.", "mkfs -t", "diskutil erase", "wipefs", "shred ", "blkdiscard"})
        || (n.contains(QLatin1String("dd if=")) && n.contains(QLatin1String(" of=/dev/"))))
        rating.add(Reason::diskDestructiveOperation);
    if (n.contains(QLatin1String("docker system prune")) && n.contains(QLatin1String("-a")))
        rating.add(Reason::dockerDestructiveCleanup);
    if (n.contains(QLatin1String("git reset --hard")))
        rating.add(Reason::gitDestructiveReset);
}

void addChangingCommands(const QString &n, Rating &rating)
{
    if (beginsWithAny(n, {"sudo", "doas"}))
        rating.add(Reason::privilegeEscalation);
    if (containsAny(n, {" > ", " >> ", " 2> ", "sed -i"}) || beginsWithAny(n, {"cp", "mv", "mkdir", "touch", "chmod", "chown", "ln"}))
        rating.add(Reason::fileMutation);
    if (beginsWithAny(n, {"rm", "rmdir"}))
        rating.add(Reason::fileDeletion);
    if (containsAny(n, {"git commit", "git merge", "git rebase", "git push", "git pull", "git checkout", "git switch",
                        "git reset"}))
        rating.add(Reason::gitStateChange);
    if (n.contains(QLatin1String(" install "))
        || beginsWithAny(n, {"brew install", "apt install", "apt-get install", "dnf install", "yum install", "pacman -s",
                             "apk add", "npm install", "npm i", "yarn add", "pnpm add", "pip install", "gem install",
                             "cargo install", "go install"}))
        rating.add(Reason::packageInstall);
    if (beginsWithAny(n, {"docker run", "docker build", "docker compose up", "docker stop", "docker rm"}))
        rating.add(Reason::serviceOrContainerChange);
    if (beginsWithAny(n, {"kubectl apply", "kubectl patch", "kubectl rollout", "kubectl exec"}))
        rating.add(Reason::kubernetesMutation);
    if (beginsWithAny(n, {"terraform apply", "terraform plan -out"}))
        rating.add(Reason::infrastructureDestructiveOperation);
}

}  // namespace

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

    addDestructiveMarkers(n, rating);
    if (rating.hasAny({Reason::fileDeletion, Reason::gitDestructiveReset, Reason::databaseDestructiveOperation,
                       Reason::kubernetesMutation, Reason::infrastructureDestructiveOperation,
                       Reason::diskDestructiveOperation, Reason::dockerDestructiveCleanup, Reason::pipedRemoteScript}))
        return rating.result(Level::dangerous);

    addChangingCommands(n, rating);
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
