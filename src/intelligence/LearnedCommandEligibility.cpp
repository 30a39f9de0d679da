#include "intelligence/LearnedCommandEligibility.h"

#include "intelligence/LearnedCommandClassifier.h"
#include "intelligence/LearnedCommandRecord.h"
#include "platform/LineBreaks.h"
#include "records/TerminalCommandRiskAnalyzer.h"
#include "text/RunbookSensitiveRedactor.h"

#include <QList>
#include <QRegularExpression>

namespace LearnedCommandEligibility {
namespace {

bool isOneOf(const QString &name, std::initializer_list<const char *> names)
{
    for (const char *candidate : names) {
        if (name == QLatin1String(candidate))
            return true;
    }
    return false;
}

const QList<QRegularExpression> &secretAssignments()
{
    static const QList<QRegularExpression> patterns = [] {
        QList<QRegularExpression> made;
        for (const char *name : {"api_key", "apikey", "api_token", "access_key", "access_token", "auth_token", "secret",
                                 "token", "password", "passwd", "private_key"}) {
            made.append(QRegularExpression(QStringLiteral("(?:^|[^a-z0-9_])") + QLatin1String(name)
                                               + QStringLiteral("\\s*="),
                                           QRegularExpression::UseUnicodePropertiesOption));
        }
        return made;
    }();
    return patterns;
}

}  // namespace

bool containsSecretAssignment(const QString &command)
{
    const QString lowered = command.toLower();
    for (const QRegularExpression &pattern : secretAssignments()) {
        if (pattern.match(lowered).hasMatch())
            return true;
    }
    return false;
}

bool isShellControlCommand(const QString &command)
{
    const QString lowered = command.toLower();
    if (isOneOf(lowered, {"cd", "pushd", "popd", "ssh", "sudo -i", "sudo -s", "exit", "logout", "clear"}))
        return true;
    for (const char *word : {"cd ", "pushd ", "ssh ", "su "}) {
        if (lowered.startsWith(QLatin1String(word)))
            return true;
    }
    return false;
}

bool isEligible(const TerminalCommandBlock &block)
{
    const QString command = normalizedLearnedCommandText(block.command);
    return block.endedAt.has_value() && !command.isEmpty() && !LineBreaks::contains(command)
           && block.boundaryConfidence() != TerminalCommandBoundaryConfidence::low && !block.isInteractive
           && !RunbookSensitiveRedactor::containsSensitiveData(command) && !containsSecretAssignment(command)
           && TerminalCommandRiskAnalyzer::analyze(command).level != TerminalCommandRiskLevel::dangerous
           && !isShellControlCommand(command)
           && !isOneOf(LearnedCommandClassifier::executableName(command),
                       {"bash", "fish", "less", "man", "more", "nano", "ssh", "su", "top", "vim", "vi", "zsh"});
}

}  // namespace LearnedCommandEligibility
