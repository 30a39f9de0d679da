#pragma once

#include "platform/RawValue.h"

// Which modifier key, tapped twice, summons the AI command assistant.
enum class AICommandActivation { doubleControl, doubleShift, disabled };

QString rawValue(AICommandActivation activation);
// The localization key of the settings picker's item ("settings.ai_command.activation.double_shift").
QString settingsTitleKey(AICommandActivation activation);
// The watched modifier as a key-binding modifier bit; 0 for disabled.
quint64 triggerModifier(AICommandActivation activation);

template <>
QList<AICommandActivation> allCases<AICommandActivation>();
