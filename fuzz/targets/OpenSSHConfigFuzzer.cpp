// The OpenSSH client configuration reader: a user's config text split into lines and Host
// blocks, every value reader on every argument, and the profiles made from the blocks.
#include "FuzzEnvironment.h"

#include "ssh/OpenSSHConfigImporter.h"

#include <QStringList>

#include <cstdint>

namespace Importer = OpenSSHConfigImporter;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzEnvironment::prepare();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = QString::fromUtf8(FuzzEnvironment::bytes(data, size));
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const std::optional<Importer::ParsedLine> parsed = Importer::parseLine(line);
        if (!parsed)
            continue;
        for (const QString &argument : parsed->args) {
            (void)Importer::parseProxyJump(argument);
            (void)Importer::parseEndpoint(argument, true);
            (void)Importer::parseEndpoint(argument, false);
            (void)Importer::persistMinutes(argument.toLower());
            (void)Importer::expandTokens(argument, QStringLiteral("alias"), QStringLiteral("host.example"),
                                         QStringLiteral("ops"));
            (void)Importer::isConcreteAlias(argument);
            (void)Importer::hostPatternMatches(argument, QStringLiteral("db1.example"));
        }
        (void)Importer::concreteAliases(parsed->args);
        (void)Importer::hostLineMatches(parsed->args, QStringLiteral("db1"));
    }
    const Importer::Configuration configuration = Importer::hostBlocks(text);
    // A configuration beyond the import's bounds makes no profiles at all.
    for (const SSHConnectionProfile &profile : Importer::profiles(configuration).value_or(QList<SSHConnectionProfile>())) {
        if (profile.normalized() != profile)
            FuzzEnvironment::fail("imported profiles come normalized");
        FuzzEnvironment::checkRoundTrip(profile, "imported profile round trip");
    }
    return 0;
}
