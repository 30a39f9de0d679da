/*
 * Pins the spellings, defaults and preset addresses of the AI providers as the free functions on
 * AIProviderKind report them. Loops over allCases bring a newly added provider into the checks,
 * while the fixed lists and counts have to be updated by hand.
 */
#include "preferences/AIProviderKind.h"

#include <gtest/gtest.h>

#include <QUrl>

namespace {

TEST(AIProviderKind, RawValuesAreExact)
{
    QStringList raw;
    for (const AIProviderKind provider : allCases<AIProviderKind>()) {
        raw << rawValue(provider);
        // A text that is absent comes back as its own key, so equality would mean a missing
        // string.
        EXPECT_NE(localizedName(provider), "ai.provider." + rawValue(provider) + ".name") << "missing string";
    }
    // Order counts as well as spelling.
    EXPECT_EQ(raw, (QStringList{"openAI", "anthropic", "google", "azureOpenAI", "openRouter", "halvon", "ollama",
                                "llamaServer", "custom"}));
    EXPECT_EQ(fromRawValue<AIProviderKind>("openRouter"), AIProviderKind::openRouter);
    EXPECT_FALSE(fromRawValue<AIProviderKind>("OpenAI"));
    EXPECT_FALSE(fromRawValue<AIProviderKind>(""));
}

TEST(AIProviderKind, BuiltInSetsHoldEveryNonEmptyDefault)
{
    const QSet<QString> models = builtInDefaultModels();
    // The set leaves out empty defaults and would merge equal ones, so it is smaller than the nine
    // providers.
    EXPECT_EQ(models.size(), 6);
    EXPECT_TRUE(models.contains("gpt-4.1"));
    EXPECT_TRUE(models.contains("openai/gpt-4.1"));
    EXPECT_FALSE(models.contains(""));
    EXPECT_EQ(builtInBaseURLs().size(), 8);
    for (const QString &url : builtInBaseURLs()) {
        const QUrl parsed(url);
        // An address without https is accepted only for a server on this machine.
        EXPECT_TRUE(parsed.scheme() == "https" || parsed.host() == "127.0.0.1") << url.toStdString();
    }
}

TEST(AIProviderKind, BuiltInBaseURLsAreRecognisedAfterTrimming)
{
    const QList<AIProviderBaseURLPreset> presets = baseURLPresets(AIProviderKind::halvon);
    ASSERT_EQ(presets.size(), 2);
    EXPECT_EQ(presets.at(0).id, "china");
    EXPECT_EQ(presets.at(0).url, defaultBaseURL(AIProviderKind::halvon));
    EXPECT_EQ(presets.at(1).id, "global");
    EXPECT_TRUE(isBuiltInBaseURL(" " + presets.at(1).url + "\n", AIProviderKind::halvon));
    for (const AIProviderKind provider : allCases<AIProviderKind>()) {
        // Blank text trims to nothing and must not match a provider whose default address is
        // empty.
        EXPECT_FALSE(isBuiltInBaseURL("  ", provider));
        if (provider != AIProviderKind::halvon) {
            EXPECT_TRUE(baseURLPresets(provider).isEmpty());
        }
    }
    EXPECT_FALSE(isBuiltInBaseURL(defaultBaseURL(AIProviderKind::openAI), AIProviderKind::azureOpenAI));
    EXPECT_FALSE(isBuiltInBaseURL(defaultBaseURL(AIProviderKind::openAI), AIProviderKind::custom));
    EXPECT_TRUE(isLocal(AIProviderKind::ollama));
    EXPECT_TRUE(isLocal(AIProviderKind::llamaServer));
    EXPECT_FALSE(isLocal(AIProviderKind::halvon));
}

}  // namespace
