#pragma once

#include "platform/RawValue.h"

#include <QSet>

// One selectable base URL of a provider, shown in the AI settings under its title.
struct AIProviderBaseURLPreset {
    QString id;
    QString titleKey;
    QString url;

    QString title() const;
    bool operator==(const AIProviderBaseURLPreset &other) const = default;
};

// The service the AI features talk to, with its built-in model and base URL.
enum class AIProviderKind { openAI, anthropic, google, azureOpenAI, openRouter, halvon, ollama, llamaServer, custom };

QString rawValue(AIProviderKind provider);
// "ai.provider.<raw>.name" and "ai.provider.<raw>.summary", localized.
QString localizedName(AIProviderKind provider);
QString localizedSummary(AIProviderKind provider);
// The built-in model identifier; empty where the user must choose.
QString defaultModel(AIProviderKind provider);
// The built-in base URL; empty for Azure OpenAI and custom providers.
QString defaultBaseURL(AIProviderKind provider);
QList<AIProviderBaseURLPreset> baseURLPresets(AIProviderKind provider);
// Providers that run on this machine and need no API key.
bool isLocal(AIProviderKind provider);
// Whether the text, trimmed, is the provider's default base URL or one of its presets.
bool isBuiltInBaseURL(const QString &text, AIProviderKind provider);

// The non-empty default models of all providers.
QSet<QString> builtInDefaultModels();
// The non-empty default base URLs and the preset URLs of all providers.
QSet<QString> builtInBaseURLs();

template <>
QList<AIProviderKind> allCases<AIProviderKind>();
