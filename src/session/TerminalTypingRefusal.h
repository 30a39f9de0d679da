#pragma once

#include <QString>

// Why the application will not type text into a tab on the user's behalf (an AI suggestion,
// a staged command): the text holds characters a line editor acts on or nobody sees, or the
// tab is busy with a running command or a full-screen program, which would take the text as
// its own input.
enum class TerminalTypingRefusal { unsafeText, commandRunning, alternateScreen };

QString localizedDescription(TerminalTypingRefusal refusal);
