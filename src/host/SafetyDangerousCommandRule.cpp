/*
 * Tests a submitted line against a fixed table of command patterns. The line is normalized and
 * broken into plain commands, and a test sees one command at a time, so words from two commands
 * cannot match together. builtInRules() wraps each table entry as a rule usable on its own, while
 * firstBuiltInMatch() runs the table's tests directly and uses the index of the first hit to fetch
 * the wrapped rule. Both lists must therefore keep the same order.
 */
#include "host/SafetyDangerousCommandRule.h"

#include "platform/L10n.h"
#include "records/TerminalCommandRiskAnalyzer.h"
#include "records/TerminalPlainCommands.h"

#include <QStringList>

#include <algorithm>
#include <iterator>

namespace {

// The search is case-sensitive, so a needle must be spelled exactly as the commands handed to the
// tests are.
bool containsAny(const QString &text, const QStringList &needles)
{
    for (const QString &needle : needles)
        if (text.contains(needle))
            return true;
    return false;
}

using CommandTest = bool (*)(const QString &);

struct BuiltIn {
    const char *key;
    // Holds for one plain command of the line.
    CommandTest test;
};

// The seven built-in rules in their order, each on the commands the line runs, read as they
// run ("git -C repo reset -q --hard" is "git reset --hard -q"). Text that is only an argument
// ("echo 'rm -rf /'", a comment, an alias definition) runs nothing and asks nothing.
const BuiltIn builtIns[] = {
    {"safety.rule.recursive_delete",
     [](const QString &command) {
         // The slash makes any absolute path match, such as "rm -rf /tmp/x", while "rm -rf build"
         // matches only behind sudo.
         return containsAny(command, {QStringLiteral("rm -rf /"), QStringLiteral("rm -fr /"), QStringLiteral("sudo rm -rf"),
                                      QStringLiteral("sudo rm -fr")});
     }},
    {"safety.rule.database_drop",
     [](const QString &command) {
         return containsAny(command, {QStringLiteral("drop database"), QStringLiteral("drop schema"),
                                      QStringLiteral("truncate table")});
     }},
    {"safety.rule.kubernetes_delete",
     [](const QString &command) {
         return containsAny(command, {QStringLiteral("kubectl delete"), QStringLiteral("kubectl drain"),
                                      QStringLiteral("kubectl scale")});
     }},
    {"safety.rule.terraform_destroy", [](const QString &command) { return command.contains(QStringLiteral("terraform destroy")); }},
    {"safety.rule.disk_destroy",
     [](const QString &command) {
         // The Linux tools that erase disks stand beside the macOS one.
         return containsAny(command, {QStringLiteral("mkfs."), QStringLiteral("mkfs -t"), QStringLiteral("diskutil erase"),
                                      QStringLiteral("wipefs"), QStringLiteral("shred "), QStringLiteral("blkdiscard")})
                || TerminalPlainCommands::copiesOntoDevice(command);
     }},
    {"safety.rule.docker_prune",
     [](const QString &command) {
         // Both parts must stand in one command; "--all" counts as well, since it contains "-a".
         return command.contains(QStringLiteral("docker system prune")) && command.contains(QStringLiteral("-a"));
     }},
    {"safety.rule.git_reset", [](const QString &command) { return command.contains(QStringLiteral("git reset --hard")); }},
};

QStringList commandsOf(const QString &line)
{
    return TerminalPlainCommands::read(TerminalCommandRiskAnalyzer::normalizedCommand(line));
}

// A line that runs nothing gives an empty list, for which this is false, so no rule asks.
bool anyCommand(const QStringList &commands, CommandTest test)
{
    return std::any_of(commands.cbegin(), commands.cend(), test);
}

}  // namespace

const QList<SafetyDangerousCommandRule> &SafetyDangerousCommandRule::builtInRules()
{
    static const QList<SafetyDangerousCommandRule> rules = [] {
        QList<SafetyDangerousCommandRule> built;
        // Each closure keeps the entry's function pointer and reads the line itself, so a rule
        // taken from the list works without firstBuiltInMatch().
        for (const BuiltIn &rule : builtIns) {
            built.append({QString::fromLatin1(rule.key), std::nullopt,
                          [test = rule.test](const QString &line) { return anyCommand(commandsOf(line), test); }});
        }
        return built;
    }();
    return rules;
}

std::optional<SafetyDangerousCommandRule> SafetyDangerousCommandRule::firstBuiltInMatch(const QString &line)
{
    const QStringList commands = commandsOf(line);
    for (qsizetype index = 0; index < qsizetype(std::size(builtIns)); ++index) {
        // An entry is tried on all commands before the next entry, so table order decides, not the
        // order in the line.
        if (anyCommand(commands, builtIns[index].test))
            return builtInRules().at(index);
    }
    return std::nullopt;
}

QString SafetyDangerousCommandRule::localizedName() const
{
    if (displayName)
        return L10n::format(QStringLiteral("safety.rule.custom"), *displayName);
    if (nameKey)
        return L10n::string(*nameKey);
    return L10n::string(QStringLiteral("safety.rule.custom_fallback"));
}
