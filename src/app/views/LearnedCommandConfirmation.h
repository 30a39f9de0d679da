#pragma once

class QWidget;
struct LearnedCommandRecord;

// The question before a learned command runs: a command rated read-only runs at once; any
// other asks in a modal warning alert that shows the command and where it will run.
namespace LearnedCommandConfirmation {

// True when the command may run (it is read-only, or the user chose to run it).
bool ask(QWidget *parent, const LearnedCommandRecord &record);

}  // namespace LearnedCommandConfirmation
