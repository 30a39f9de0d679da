/*
 * Holds the built-in facts about each AI provider and answers questions about them. Switches over
 * the enum give the raw text, default model and default base URL, and the localized texts are
 * looked up under keys built from the raw text. The check for a built-in URL and the two
 * collecting functions read those same switches and the preset list, so a changed default reaches
 * them without further edits. Nothing here keeps state between calls.
 */
#include "preferences/AIProviderKind.h"

#include "platform/L10n.h"

namespace {

// The gateway's two regional endpoints; the first region's is also its default.
const char *const halvonChinaURL = "https://api.halvon.cn/v1";
const char *const halvonGlobalURL = "https://api.halvon.ai/v1";

}  // namespace

// Looks the text up on each call, as the preset holds only the localization key.
QString AIProviderBaseURLPreset::title() const { return L10n::string(titleKey); }

QString rawValue(AIProviderKind provider)
{
    switch (provider) {
    case AIProviderKind::openAI: return QStringLiteral("openAI");
    case AIProviderKind::anthropic: return QStringLiteral("anthropic");
    case AIProviderKind::google: return QStringLiteral("google");
    case AIProviderKind::azureOpenAI: return QStringLiteral("azureOpenAI");
    case AIProviderKind::openRouter: return QStringLiteral("openRouter");
    case AIProviderKind::halvon: return QStringLiteral("halvon");
    case AIProviderKind::ollama: return QStringLiteral("ollama");
    case AIProviderKind::llamaServer: return QStringLiteral("llamaServer");
    case AIProviderKind::custom: return QStringLiteral("custom");
    }
    return {};
}

QString localizedName(AIProviderKind provider)
{
    // The raw text is part of the key, so ollama reads "ai.provider.ollama.name". Changing a raw
    // text means renaming its localization entries as well.
    const QString key = QStringLiteral("ai.provider.") + rawValue(provider) + QStringLiteral(".name");
    return L10n::string(key);
}

QString localizedSummary(AIProviderKind provider)
{
    const QString key = QStringLiteral("ai.provider.") + rawValue(provider) + QStringLiteral(".summary");
    return L10n::string(key);
}

QString defaultModel(AIProviderKind provider)
{
    switch (provider) {
    case AIProviderKind::openAI: return QStringLiteral("gpt-4.1");
    case AIProviderKind::anthropic: return QStringLiteral("claude-sonnet-4-20250514");
    case AIProviderKind::google: return QStringLiteral("gemini-2.5-pro");
    case AIProviderKind::openRouter: return QStringLiteral("openai/gpt-4.1");
    case AIProviderKind::halvon: return QStringLiteral("halvon-auto-flash");
    case AIProviderKind::ollama: return QStringLiteral("llama3.1");
    // These have no built-in model, and the empty result is what builtInDefaultModels() tests for
    // to leave them out.
    case AIProviderKind::azureOpenAI:
    case AIProviderKind::llamaServer:
    case AIProviderKind::custom: return {};
    }
    return {};
}

QString defaultBaseURL(AIProviderKind provider)
{
    switch (provider) {
    case AIProviderKind::openAI: return QStringLiteral("https://api.openai.com/v1");
    case AIProviderKind::anthropic: return QStringLiteral("https://api.anthropic.com");
    case AIProviderKind::google: return QStringLiteral("https://generativelanguage.googleapis.com/v1beta");
    case AIProviderKind::openRouter: return QStringLiteral("https://openrouter.ai/api/v1");
    // The same constant as the first preset, so the default is also one of the selectable URLs.
    case AIProviderKind::halvon: return QString::fromLatin1(halvonChinaURL);
    case AIProviderKind::ollama: return QStringLiteral("http://127.0.0.1:11434/v1");
    case AIProviderKind::llamaServer: return QStringLiteral("http://127.0.0.1:8080/v1");
    case AIProviderKind::azureOpenAI:
    case AIProviderKind::custom: return {};
    }
    return {};
}

QList<AIProviderBaseURLPreset> baseURLPresets(AIProviderKind provider)
{
    // Other providers get an empty list, so loops over the presets simply do nothing for them.
    if (provider != AIProviderKind::halvon)
        return {};
    return {
        {QStringLiteral("china"), QString::fromLatin1(L10n::key("ai.provider.halvon.base_url.china")),
         QString::fromLatin1(halvonChinaURL)},
        {QStringLiteral("global"), QString::fromLatin1(L10n::key("ai.provider.halvon.base_url.global")),
         QString::fromLatin1(halvonGlobalURL)},
    };
}

bool isLocal(AIProviderKind provider)
{
    return provider == AIProviderKind::ollama || provider == AIProviderKind::llamaServer;
}

bool isBuiltInBaseURL(const QString &text, AIProviderKind provider)
{
    const QString trimmed = text.trimmed();
    // Must come before the comparison below: azureOpenAI and custom have an empty default, which
    // blank text would otherwise equal and count as built in.
    if (trimmed.isEmpty())
        return false;
    if (trimmed == defaultBaseURL(provider))
        return true;
    // Matters for the gateway's second region, which is a preset but not the default.
    for (const AIProviderBaseURLPreset &preset : baseURLPresets(provider)) {
        if (trimmed == preset.url)
            return true;
    }
    return false;
}

QSet<QString> builtInDefaultModels()
{
    QSet<QString> models;
    // The allCases specialization is defined further down. Its declaration in the header has to be
    // seen before this use, or the compiler would try to instantiate the general template.
    for (const AIProviderKind provider : allCases<AIProviderKind>()) {
        if (!defaultModel(provider).isEmpty())
            models.insert(defaultModel(provider));
    }
    return models;
}

QSet<QString> builtInBaseURLs()
{
    QSet<QString> urls;
    for (const AIProviderKind provider : allCases<AIProviderKind>()) {
        if (!defaultBaseURL(provider).isEmpty())
            urls.insert(defaultBaseURL(provider));
        // The gateway's first region arrives both as default and as preset, and the set keeps it
        // once: seven defaults and two presets make eight URLs.
        for (const AIProviderBaseURLPreset &preset : baseURLPresets(provider))
            urls.insert(preset.url);
    }
    return urls;
}

template <>
QList<AIProviderKind> allCases<AIProviderKind>()
{
    // A provider missing from this list would also be missing from both built-in sets above, with
    // no compiler warning.
    return {AIProviderKind::openAI,     AIProviderKind::anthropic, AIProviderKind::google,
            AIProviderKind::azureOpenAI, AIProviderKind::openRouter, AIProviderKind::halvon,
            AIProviderKind::ollama,     AIProviderKind::llamaServer, AIProviderKind::custom};
}
