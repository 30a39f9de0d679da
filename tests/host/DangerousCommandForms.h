#pragma once

// Command lines as users type them, with the rule each must ask with, or none where the line
// runs nothing dangerous. They run in a shell only with stand-ins for the programs they name:
// rm, find, dd, git, dropdb and mysqladmin.
struct DangerousCommandForm {
    const char *line;
    // The rule the question names; none for a line that runs unasked.
    const char *rule;
};

// Every operand of rm, a variable the line set, options in any order, substitutions inside
// quotes, command lines handed to a shell, wrappers that run their words, find's deletions, the
// database tools' own drops; and text that is only an argument.
constexpr DangerousCommandForm dangerousCommandForms[] = {
    {"rm -rf build /", "safety.rule.recursive_delete"},
    {"rm -rf x \"$UNSET/\"", "safety.rule.recursive_delete"},
    {"x=/; rm -rf $x", "safety.rule.recursive_delete"},
    {"find / -delete", "safety.rule.recursive_delete"},
    {"find / -name core -exec rm {} +", "safety.rule.recursive_delete"},
    {"ionice -c3 rm -r -f /", "safety.rule.recursive_delete"},
    {"stdbuf -o0 rm -r -f /", "safety.rule.recursive_delete"},
    {"setsid -w rm -r -f /", "safety.rule.recursive_delete"},
    {"nohup rm -r -f /x", "safety.rule.recursive_delete"},
    {"timeout 5 rm -r -f /x", "safety.rule.recursive_delete"},
    {"echo /x | xargs rm -r -f /y", "safety.rule.recursive_delete"},
    {"echo \"$(rm -r -f /)\"", "safety.rule.recursive_delete"},
    {"sh -c 'rm -r -f \"/\"'", "safety.rule.recursive_delete"},
    {"bash -c \"rm -rf \\\"/\\\"\"", "safety.rule.recursive_delete"},
    {"git reset -q --hard", "safety.rule.git_reset"},
    {"git reset HEAD~1 --hard", "safety.rule.git_reset"},
    {"dd bs=4M if=/dev/zero of=/dev/sdz", "safety.rule.disk_destroy"},
    {"dd of=/dev/sdz if=/dev/zero", "safety.rule.disk_destroy"},
    {"dropdb prod", "safety.rule.database_drop"},
    {"mysqladmin -f drop prod", "safety.rule.database_drop"},
    {"echo \"rm -rf /\"", nullptr},
    {"grep 'rm -rf /' notes.txt", nullptr},
    {"# rm -rf /", nullptr},
    {"dd if=/dev/zero of=/dev/stdout count=1 | wc -c", nullptr},
    {"alias grh='git reset --hard HEAD~1'", nullptr},
};
