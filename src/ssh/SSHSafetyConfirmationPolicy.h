#pragma once

#include "platform/RawValue.h"

// How a profile's tabs treat the global confirmation settings (dangerous commands and
// multi-line pastes). The raw value (the case name) is the JSON form.
enum class SSHSafetyConfirmationPolicy { inherit, forceConfirm, disableConfirmations };

QString rawValue(SSHSafetyConfirmationPolicy policy);
QString localizedName(SSHSafetyConfirmationPolicy policy);
// The one-line explanation shown under the choice.
QString localizedSummary(SSHSafetyConfirmationPolicy policy);
// The confirmation setting that applies in a tab with this policy, given the global one.
bool effectiveSetting(SSHSafetyConfirmationPolicy policy, bool globalSetting);

template <>
QList<SSHSafetyConfirmationPolicy> allCases<SSHSafetyConfirmationPolicy>();
