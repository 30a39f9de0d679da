#pragma once

#include <QString>
#include <QStringView>

// Text the host writes into a tab's terminal itself (its status lines and messages), which
// may come from the remote side: control characters are shown as spaces, so such text can
// never act as a terminal command.
namespace TerminalStatusText {

QString printable(QStringView text);

}  // namespace TerminalStatusText
