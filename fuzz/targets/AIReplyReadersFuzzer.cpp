// The readers of whole answers from AI providers and the account service: the command
// assistant's reply parser, the model lists of every family and the sign-in status.
// Input: one byte choosing the reader, then the answer.
#include "FuzzEnvironment.h"

#include "ai/AICommandResponseParser.h"
#include "ai/AIModelDiscovery.h"
#include "ai/HalvonBrowserLoginConnector.h"

#include <QSet>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // Called for each input, but only the first call does any work.
    FuzzEnvironment::prepare();
    if (size < 1)
        return 0;
    // An input of one byte gives the chosen reader an empty answer.
    const QByteArray answer = FuzzEnvironment::bytes(data + 1, size - 1);
    switch (data[0] % 5) {
    case 0: {
        const std::optional<QList<AICommandSuggestion>> suggestions = AICommandResponseParser::parse(QString::fromUtf8(answer));
        if (!suggestions)
            break;
        // A reply that yields nothing usable must come back as nullopt, which left the switch
        // above, so an empty list here is a failure.
        if (suggestions->isEmpty() || suggestions->size() > AICommandResponseParser::maximumSuggestions)
            FuzzEnvironment::fail("one or two suggestions");
        QSet<QString> commands;
        for (const AICommandSuggestion &suggestion : *suggestions) {
            if (suggestion.command.isEmpty() || suggestion.command != suggestion.command.trimmed()
                || suggestion.command.contains(QLatin1Char('\n')) || suggestion.command.contains(QLatin1Char('\r')))
                FuzzEnvironment::fail("a suggestion is one trimmed line");
            if (suggestion.explanation.isEmpty())
                FuzzEnvironment::fail("every suggestion is explained");
            commands.insert(suggestion.command);
        }
        // The set merges equal commands, so it is smaller than the list as soon as one repeats:
        // two suggestions of "ls" leave one entry against two.
        if (commands.size() != suggestions->size())
            FuzzEnvironment::fail("no command is suggested twice");
        break;
    }
    case 1:
    case 2:
    case 3: {
        // The three cases map to the format values 0 to 2. A first byte of 7 gives 7 % 5 = 2, so
        // format 1. Another reader added to the switch changes the modulus and with it what saved
        // inputs select.
        const auto format = static_cast<AIModelDiscovery::Format>(data[0] % 5 - 1);
        if (const std::optional<QStringList> ids = AIModelDiscovery::modelIDs(format, answer)) {
            const QStringList cleaned = AIModelDiscovery::normalizedModelIDs(*ids);
            // The ids are cleaned once before comparing, since the raw list may still change; only
            // a second cleaning must leave it as it is.
            if (AIModelDiscovery::normalizedModelIDs(cleaned) != cleaned)
                FuzzEnvironment::fail("cleaning model ids twice changes nothing");
        }
        (void)AIModelDiscovery::errorMessage(answer);
        break;
    }
    case 4:
        // The order of the conditions matters: status and its key are both optional and are tested
        // before being dereferenced. An answer that does not decode, or has no key, passes.
        if (const std::optional<HalvonBrowserLoginConnector::LoginStatus> status =
                HalvonBrowserLoginConnector::decodeStatus(answer);
            status && status->apiKey && status->apiKey->trimmed() != *status->apiKey)
            FuzzEnvironment::fail("a received key is trimmed");
        break;
    }
    return 0;
}
