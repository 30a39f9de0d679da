#include "intelligence/LearnedCommandCategory.h"

#include "platform/L10n.h"

namespace {

struct CategoryTexts {
    const char *raw;
    const char *labelKey;
    const char *symbol;
};

CategoryTexts texts(LearnedCommandCategory category)
{
    using C = LearnedCommandCategory;
    switch (category) {
    case C::development: return {"development", L10n::key("learned_command.category.development"), "terminal"};
    case C::build: return {"build", L10n::key("learned_command.category.build"), "hammer"};
    case C::test: return {"test", L10n::key("learned_command.category.test"), "checkmark.seal"};
    case C::git: return {"git", L10n::key("learned_command.category.git"), "arrow.triangle.branch"};
    case C::service: return {"service", L10n::key("learned_command.category.service"), "server.rack"};
    case C::deploy: return {"deploy", L10n::key("learned_command.category.deploy"), "shippingbox"};
    case C::database: return {"database", L10n::key("learned_command.category.database"), "cylinder"};
    case C::network: return {"network", L10n::key("learned_command.category.network"), "network"};
    case C::system: return {"system", L10n::key("learned_command.category.system"), "gearshape.2"};
    case C::custom: return {"custom", L10n::key("learned_command.category.custom"), "command"};
    }
    return {"custom", L10n::key("learned_command.category.custom"), "command"};
}

}  // namespace

QString rawValue(LearnedCommandCategory category) { return QString::fromLatin1(texts(category).raw); }

template <>
QList<LearnedCommandCategory> allCases<LearnedCommandCategory>()
{
    using C = LearnedCommandCategory;
    return {C::development, C::build, C::test, C::git, C::service, C::deploy, C::database, C::network, C::system, C::custom};
}

namespace LearnedCommandCategories {

QString label(LearnedCommandCategory category) { return L10n::string(QString::fromLatin1(texts(category).labelKey)); }

QString systemImage(LearnedCommandCategory category) { return QString::fromLatin1(texts(category).symbol); }

}  // namespace LearnedCommandCategories
