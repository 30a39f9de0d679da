#pragma once

#include "intelligence/LearnedCommandCategory.h"

#include <QString>

// Tells which program a command runs and what kind of work that is, from the words alone
// (no shell quoting is honoured).
namespace LearnedCommandClassifier {

// The lower-cased program name: the last path component of the first word, or for "sudo"
// the first later word that is not an option. Empty for a blank command.
QString executableName(const QString &command);
LearnedCommandCategory classify(const QString &command);

}  // namespace LearnedCommandClassifier
