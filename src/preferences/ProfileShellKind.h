#pragma once

#include "platform/RawValue.h"

// The shell a local profile starts. The raw value (the case name) is the JSON form.
enum class ProfileShellKind { login, zsh, bash, fish, custom };

QString rawValue(ProfileShellKind kind);
// The localization key of the kind's title ("profile.shell.zsh").
QString titleKey(ProfileShellKind kind);

template <>
QList<ProfileShellKind> allCases<ProfileShellKind>();
