#pragma once

#include "platform/RawValue.h"

// The prompt preset a local profile asks the shell-integration startup files for. The raw
// value (the case name) is the JSON form and the value of TIDEWELL_PROFILE_PROMPT_STYLE.
enum class PromptStyle { system, minimal, path, git, twoLine, custom };

QString rawValue(PromptStyle style);
// The localization key of the style's title ("profile.prompt.twoLine").
QString titleKey(PromptStyle style);

template <>
QList<PromptStyle> allCases<PromptStyle>();
