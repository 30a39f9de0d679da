#include "host/SafetyDangerousCommandRule.h"

#include "platform/L10n.h"
#include "records/TerminalCommandRiskAnalyzer.h"
#include "records/TerminalPlainCommands.h"

#include <QStringList>

#include <algorithm>

namespace {

bool containsAny(const QString &text, const QStringList &needles)
{
    for (const QString &needle : needles)
        if (text.contains(needle))
            return true;
    return false;
}

// A rule that matches when one of the commands the line runs satisfies `test`, read as it runs
// ("git -C repo reset -q --hard" is "git reset --hard -q"). Text that is only an argument
// ("echo 'rm -rf /'", a comment, an alias definition) runs nothing and asks nothing.
SafetyDangerousCommandRule builtIn(const char *key, std::function<bool(const QString &)> test)
{
    return {QString::fromLatin1(key), std::nullopt, [test = std::move(test)](const QString &line) {
                const QStringList commands =
                    TerminalPlainCommands::read(TerminalCommandRiskAnalyzer::normalizedCommand(line));
                return std::any_of(commands.cbegin(), commands.cend(), test);
            }};
}

}  // namespace

const QList<SafetyDangerousCommandRule> &SafetyDangerousCommandRule::builtInRules()
{
    static const QList<SafetyDangerousCommandRule> rules{
        builtIn("safety.rule.recursive_delete",
                [](const QString &line) {
                    return containsAny(line, {QStringLiteral("rm -rf /"), QStringLiteral("rm -fr /"),
                                              QStringLiteral("sudo rm -rf"), QStringLiteral("sudo rm -fr")});
                }),
        builtIn("safety.rule.database_drop",
                [](const QString &line) {
                    return containsAny(line, {QStringLiteral("drop database"), QStringLiteral("drop schema"),
                                              QStringLiteral("truncate table")});
                }),
        builtIn("safety.rule.kubernetes_delete",
                [](const QString &line) {
                    return containsAny(line, {QStringLiteral("kubectl delete"), QStringLiteral("kubectl drain"),
                                              QStringLiteral("kubectl scale")});
                }),
        builtIn("safety.rule.terraform_destroy",
                [](const QString &line) { return line.contains(QStringLiteral("terraform destroy")); }),
        builtIn("safety.rule.disk_destroy",
                [](const QString &line) {
                    // The Linux tools that erase disks stand beside the macOS one.
                    return containsAny(line, {QStringLiteral("mkfs."), QStringLiteral("mkfs -t"), QStringLiteral("diskutil erase"),
                                              QStringLiteral("wipefs"), QStringLiteral("shred "), QStringLiteral("blkdiscard")})
                           || TerminalPlainCommands::copiesOntoDevice(line);
                }),
        builtIn("safety.rule.docker_prune",
                [](const QString &line) {
                    return line.contains(QStringLiteral("docker system prune")) && line.contains(QStringLiteral("-a"));
                }),
        builtIn("safety.rule.git_reset",
                [](const QString &line) { return line.contains(QStringLiteral("git reset --hard")); }),
    };
    return rules;
}

QString SafetyDangerousCommandRule::localizedName() const
{
    if (displayName)
        return L10n::format(QStringLiteral("safety.rule.custom"), *displayName);
    if (nameKey)
        return L10n::string(*nameKey);
    return L10n::string(QStringLiteral("safety.rule.custom_fallback"));
}
