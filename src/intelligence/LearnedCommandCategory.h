#pragma once

#include "platform/RawValue.h"

#include <QString>

// What kind of work a learned command does; chosen once when the command is first learned.
enum class LearnedCommandCategory { development, build, test, git, service, deploy, database, network, system, custom };

QString rawValue(LearnedCommandCategory category);

template <>
QList<LearnedCommandCategory> allCases<LearnedCommandCategory>();

namespace LearnedCommandCategories {

// The localized name ("learned_command.category." and the raw value).
QString label(LearnedCommandCategory category);
// The symbol shown beside the command.
QString systemImage(LearnedCommandCategory category);

}  // namespace LearnedCommandCategories
