/*
 * Ties each prompt style to its raw text and builds the title key from it, so changing a raw value
 * also changes the JSON form and the localization key.
 */
#include "preferences/PromptStyle.h"

QString rawValue(PromptStyle style)
{
    switch (style) {
    case PromptStyle::system: return QStringLiteral("system");
    case PromptStyle::minimal: return QStringLiteral("minimal");
    case PromptStyle::path: return QStringLiteral("path");
    case PromptStyle::git: return QStringLiteral("git");
    case PromptStyle::twoLine: return QStringLiteral("twoLine");
    case PromptStyle::custom: return QStringLiteral("custom");
    }
    return {};
}

QString titleKey(PromptStyle style) { return QStringLiteral("profile.prompt.") + rawValue(style); }

template <>
QList<PromptStyle> allCases<PromptStyle>()
{
    // RawValueLookup::find searches this list, so a new style must be added here.
    return {PromptStyle::system, PromptStyle::minimal, PromptStyle::path,
            PromptStyle::git,    PromptStyle::twoLine, PromptStyle::custom};
}
