#pragma once

#include <QString>

// Why the application will not type text into a tab on the user's behalf (an AI suggestion,
// a staged command): the text holds characters a line editor acts on or nobody sees, the
// tab is busy with a running command or a full-screen program, which would take the text as
// its own input, or the user, asked because no shell reported its prompt, chose not to type.
enum class TerminalTypingRefusal { unsafeText, commandRunning, alternateScreen, declined };

QString localizedDescription(TerminalTypingRefusal refusal);
