// The pure checks behind the input confirmations.
#include "DangerousCommandForms.h"
#include "host/SafetyInputAnalyzer.h"
#include "platform/L10n.h"

#include <gtest/gtest.h>

#include <iterator>
#include <vector>

namespace {

using namespace SafetyInputAnalyzer;

TEST(SafetyInputAnalyzer, TheLineBufferFollowsTypedBytes)
{
    struct Case {
        const char *pending;
        QByteArray bytes;
        bool echo;
        const char *expected;
    };
    const Case cases[] = {
        {"", "rm -rf /x\x7f", true, "rm -rf /"},      // Delete removes the last byte
        {"ab", "\x08", true, "a"},                     // and so does Backspace
        {"ls", "\x03", true, ""},                      // Ctrl-C, Return and line feed empty it
        {"ls", " -l\rpwd", true, "pwd"},
        {"ls", "\n", true, ""},
        {"git", "\x1b[A", true, "git[A"},              // only the ESC of a key sequence is dropped
        {"a", "\tb\x01\x1f", true, "a\tb"},            // Tab kept, other controls ignored
        {"secret", "more", false, ""},                 // echo off: nothing is kept
        {"", "\xc3\xa9\x7f", true, ""},                 // a whole character, as the line editor deletes it
        {"ab", "e\xcc\x81\x08", true, "ab"},             // with its combining accent
        {"x", "\xf0\x9f\x87\xab\xf0\x9f\x87\xb7\x7f", true, "x"},  // a flag of two code points
        {"\xff\xfe", "\x7f", true, "\xff"},             // bytes that are no UTF-8 go one by one
        {"ls", "\x1b[200~ -l\x1b[201~", true, "ls -l"},  // paste markers are not typed text
    };
    for (const Case &c : cases)
        EXPECT_EQ(accumulatePendingInput(c.pending, c.bytes, c.echo, 8192), QByteArray(c.expected))
            << c.bytes.toStdString();
    const QByteArray flood(9000, 'x');
    EXPECT_EQ(accumulatePendingInput("start", flood + "yz", true, 8192), flood.right(8190) + "yz");
    EXPECT_TRUE(accumulatePendingInput("a", "b", true, 0).isEmpty());
}

TEST(SafetyInputAnalyzer, TheSubmittedLineEndsAtTheFirstLineEnd)
{
    EXPECT_EQ(submittedLine("git reset", " --hard\r"), QStringLiteral("git reset --hard"));
    EXPECT_EQ(submittedLine("  ls  ", "\nrm -rf /\n"), QStringLiteral("ls"));
    EXPECT_EQ(submittedLine("", "\r"), QString());
    EXPECT_EQ(submittedLine("git reset --hard", "x"), std::nullopt);
    // Where the terminal's line mode ends a read at Ctrl-D, the shell takes the line there.
    EXPECT_EQ(submittedLine("git reset --hard", "\x04", "\r\n\x04"), QStringLiteral("git reset --hard"));
    EXPECT_EQ(submittedLine("git reset --hard", "\x04"), std::nullopt);
    EXPECT_EQ(submittedLine("\xff", "\r"), std::nullopt);
    EXPECT_EQ(submittedLine("", "\x1b[200~rm -rf /x\r\x1b[201~"), QStringLiteral("rm -rf /x"));
    EXPECT_EQ(withoutPasteMarkers("\x1b[200~a\nb\x1b[201~"), QByteArray("a\nb"));
    // Long text before the last character does not change what Backspace removes.
    const QByteArray typed(5000, 'a');
    EXPECT_EQ(accumulatePendingInput(typed + "\xc3\xa9", "\x7f", true, 8192), typed);
}

TEST(SafetyInputAnalyzer, BuiltInRulesMatchTheNormalizedLine)
{
    struct Case {
        const char *line;
        const char *rule;  // nullptr: no rule
    };
    const Case cases[] = {
        {"rm -rf /tmp/build", "safety.rule.recursive_delete"},
        {"rm -rf ./build", nullptr},
        {"sudo  RM -fr build", "safety.rule.recursive_delete"},
        {"DROP   DATABASE shop;", "safety.rule.database_drop"},
        {"psql -c 'truncate table users'", "safety.rule.database_drop"},
        {"kubectl drain node-1", "safety.rule.kubernetes_delete"},
        {"terraform destroy -auto-approve", "safety.rule.terraform_destroy"},
        {"mkfs.ext4 /dev/sdb1", "safety.rule.disk_destroy"},
        {"dd if=image.iso of=/dev/sdb bs=4M", "safety.rule.disk_destroy"},
        {"dd if=/dev/zero of=file.img", nullptr},
        {"docker system prune --all", "safety.rule.docker_prune"},
        {"docker system prune", nullptr},
        {"git reset --hard HEAD~1", "safety.rule.git_reset"},
        {"git reset --soft HEAD~1", nullptr},
        {"wipefs -a /dev/sdb", "safety.rule.disk_destroy"},
        // Through wrappers and global options.
        {"git -C . reset --hard", "safety.rule.git_reset"},
        {"git -c core.pager=cat reset --hard", "safety.rule.git_reset"},
        {"env GIT_DIR=.git git reset --hard", "safety.rule.git_reset"},
        {"command git reset --hard", "safety.rule.git_reset"},
        {"nice -n 10 git reset --hard", "safety.rule.git_reset"},
        {"nohup git reset --hard", "safety.rule.git_reset"},
        {"time git reset --hard", "safety.rule.git_reset"},
        {"sudo -u deploy git -C /srv/app reset --hard", "safety.rule.git_reset"},
        {"sudo -u deploy rm -rf build", "safety.rule.recursive_delete"},
        {"kubectl --context prod -n web delete pod x", "safety.rule.kubernetes_delete"},
        {"terraform -chdir=infra destroy", "safety.rule.terraform_destroy"},
        {"docker --host tcp://h:2375 system prune -a", "safety.rule.docker_prune"},
        {"echo git -C . reset --hard", nullptr},
        {"git -C . reset --soft", nullptr},
        // The words as the shell reads them: quoted, escaped, split or empty-variable forms.
        {"\"git\" reset --hard", "safety.rule.git_reset"},
        {"'git' reset --hard", "safety.rule.git_reset"},
        {"g\\it reset --hard", "safety.rule.git_reset"},
        {"git reset \"--hard\"", "safety.rule.git_reset"},
        {"git reset --ha\"\"rd", "safety.rule.git_reset"},
        {"rm -rf \"/\"", "safety.rule.recursive_delete"},
        {"rm -rf '/'", "safety.rule.recursive_delete"},
        {"\"rm\" -rf /", "safety.rule.recursive_delete"},
        {"rm \"-rf\" /", "safety.rule.recursive_delete"},
        {"rm -r\"\"f /", "safety.rule.recursive_delete"},
        {"rm -rf \"/\"*", "safety.rule.recursive_delete"},
        {"rm -rf \"$UNSET/\"", "safety.rule.recursive_delete"},
        {"rm -r -f /x", "safety.rule.recursive_delete"},
        {"rm --force -R /x", "safety.rule.recursive_delete"},
        {"dd if=/dev/zero of='/dev/sdb'", "safety.rule.disk_destroy"},
        {"dd if=/dev/zero of=/dev/null count=1", nullptr},
        {"rm -r -f ./x", nullptr},
        {"rm -rf '$UNSET/'", nullptr},
        {"echo \"git\" -C . reset \"--hard\"", nullptr},
        // As the shell runs them, beside the forms the shells themselves run: variables set in
        // other ways, command lines in other commands, pipes into a shell, more wrappers.
        {"export X=/ && rm -rf \"${X}\"", "safety.rule.recursive_delete"},
        {"set x = /; rm -rf $x", "safety.rule.recursive_delete"},
        {"set x /; rm -rf $x", "safety.rule.recursive_delete"},
        {"opts='-r -f /'; rm $opts", "safety.rule.recursive_delete"},
        {"echo \"`rm -r -f /`\"", "safety.rule.recursive_delete"},
        {"sudo sh -c 'cd /srv && rm -r -f build'", "safety.rule.recursive_delete"},
        {"eval rm -r -f /", "safety.rule.recursive_delete"},
        {"ssh prod 'rm -r -f \"/srv\"'", "safety.rule.recursive_delete"},
        {"chroot /mnt rm -r -f /", "safety.rule.recursive_delete"},
        {"echo 'rm -rf /' | sh", "safety.rule.recursive_delete"},
        {"printf 'git reset --hard' | tr a a | bash", "safety.rule.git_reset"},
        {"doas rm -rf build", "safety.rule.recursive_delete"},
        {"ls | xargs -0 rm -r -f /x", "safety.rule.recursive_delete"},
        {"find / -name '*.log' -exec rm {} +", "safety.rule.recursive_delete"},
        {"find /srv -type f -exec sh -c 'git reset --hard' \\;", "safety.rule.git_reset"},
        // zsh and tcsh read no comments at their prompt: what follows the ";" runs there.
        {"echo a # ; rm -rf /x", "safety.rule.recursive_delete"},
        // Text that is only an argument, or a command that gets nothing dangerous.
        {"printf '%s\\n' 'git reset --hard' | wc -l", nullptr},
        {"echo 'dropdb prod'", nullptr},
        {"x=/ rm -rf $x", nullptr},
        {"x=/tmp; rm -rf ./$x", nullptr},
        {"find . -delete", nullptr},
        {"find / -name core", nullptr},
        {"git reset -q -- --hard", nullptr},
    };
    std::vector<Case> all(std::cbegin(cases), std::cend(cases));
    for (const DangerousCommandForm &form : dangerousCommandForms)
        all.push_back({form.line, form.rule});
    for (const Case &c : all) {
        const std::optional<SafetyDangerousCommandRule> rule = matchingDangerousRule(QString::fromUtf8(c.line), {});
        if (!c.rule) {
            EXPECT_FALSE(rule) << c.line;
            continue;
        }
        ASSERT_TRUE(rule) << c.line;
        EXPECT_EQ(rule->nameKey, QString::fromLatin1(c.rule)) << c.line;
        EXPECT_EQ(rule->localizedName(), L10n::string(QString::fromLatin1(c.rule)));
    }
}

TEST(SafetyInputAnalyzer, APasteIsCheckedAsTheShellJoinsItsLines)
{
    struct Case {
        const char *earlier;
        const char *pasted;
        QStringList flagged;
    };
    const Case cases[] = {
        {"", "echo first\nrm -rf \\\n/nonexistent\necho third\n", {"rm -rf /nonexistent"}},
        // As a terminal sends a paste: carriage returns.
        {"", "echo first\rrm -rf \\\r/nonexistent\recho third\r", {"rm -rf /nonexistent"}},
        {"rm -rf ", "/x\nls\n", {"rm -rf /x"}},
        // A here-document is run by a shell, and only read by cat (but for its substitutions).
        {"", "bash <<'EOF'\necho first\nrm -rf \\\n/nonexistent\nEOF\necho after\n", {"rm -rf /nonexistent"}},
        {"", "ssh prod <<-EOF\n\tgit reset --hard\n\tEOF\n", {"git reset --hard"}},
        {"", "cat > notes.txt <<'EOF'\nrm -rf /\nEOF\nls\n", {}},
        {"", "cat <<EOF\n$(rm -rf /x)\nEOF\n", {"$(rm -rf /x)"}},
        // A quote open across lines keeps them in one argument.
        {"", "echo \"a\nrm -rf /\nb\"\nls\n", {}},
        {"", "echo 'rm -rf /' |\nsh\n", {"echo 'rm -rf /' | sh"}},
        // Read with comments (bash) and without (zsh): each reading's lines count.
        {"", "# don't\nrm -rf /x\n", {"rm -rf /x"}},
        {"", "echo $((1<<2))\nrm -rf /x\n", {"rm -rf /x"}},
    };
    for (const Case &c : cases) {
        QStringList flagged;
        for (const auto &[line, rule] : dangerousLines(QString::fromUtf8(c.earlier), QString::fromUtf8(c.pasted), {}))
            flagged.append(line);
        EXPECT_EQ(flagged.join(QLatin1Char('|')).toStdString(), c.flagged.join(QLatin1Char('|')).toStdString()) << c.pasted;
    }
}

TEST(SafetyInputAnalyzer, CustomRulesSkipCommentsAndBrokenExpressions)
{
    const QString rules = QStringLiteral("# my rules\nregex: (\n\nshutdown -h\r\nREGEX: helm\\s+uninstall\u2028reboot");
    const QList<SafetyDangerousCommandRule> parsed = customRules(rules);
    ASSERT_EQ(parsed.size(), 3);
    EXPECT_EQ(parsed.at(0).displayName, QStringLiteral("shutdown -h"));
    EXPECT_EQ(parsed.at(1).displayName, QStringLiteral("regex:helm\\s+uninstall"));
    EXPECT_EQ(parsed.at(2).displayName, QStringLiteral("reboot"));

    const std::optional<SafetyDangerousCommandRule> shutdown = matchingDangerousRule(QStringLiteral("sudo SHUTDOWN   -h now"), rules);
    ASSERT_TRUE(shutdown);
    EXPECT_EQ(shutdown->localizedName(), L10n::format(QStringLiteral("safety.rule.custom"), QStringLiteral("shutdown -h")));
    EXPECT_EQ(matchingDangerousRule(QStringLiteral("HELM  uninstall web"), rules)->displayName,
              QStringLiteral("regex:helm\\s+uninstall"));
    EXPECT_EQ(matchingDangerousRule(QStringLiteral("sudo reboot"), rules)->displayName, QStringLiteral("reboot"));
    // Built-in rules come first.
    EXPECT_EQ(matchingDangerousRule(QStringLiteral("git reset --hard && reboot"), rules)->nameKey,
              QStringLiteral("safety.rule.git_reset"));
    EXPECT_FALSE(matchingDangerousRule(QStringLiteral("ls"), rules));
    EXPECT_FALSE(customRule(QStringLiteral("regex:   ")));
}

TEST(SafetyInputAnalyzer, MultiLinePastesCountNonEmptyLines)
{
    EXPECT_TRUE(isMultilinePaste(QStringLiteral("ls\ndate")));
    EXPECT_EQ(nonEmptyLineCount(QStringLiteral("ls\r\n\n  \ndate\n")), 2);
    EXPECT_FALSE(isMultilinePaste(QStringLiteral("ls\n")));
    EXPECT_FALSE(isMultilinePaste(QStringLiteral("\r")));
    EXPECT_TRUE(multilineMessage(QStringLiteral("a\nb\nc")).startsWith(L10n::format(QStringLiteral("safety.multiline.message"), 3)));
    const QString long5000(5000, QLatin1Char('x'));
    EXPECT_EQ(previewText(long5000), QString(4000, QLatin1Char('x')) + QStringLiteral("\n..."));
    EXPECT_EQ(previewText(QStringLiteral("short")), QStringLiteral("short"));
}

}  // namespace
