#include "session/TerminalContextExecutionError.h"

#include "platform/L10n.h"

namespace {

// The text with every character that would not print (controls, invisible format characters)
// shown as a replacement mark, so the message itself stays one readable line.
QString printable(const QString &text)
{
    QString shown;
    for (const char32_t code : text.toUcs4()) {
        const QChar::Category category = QChar::category(code);
        const bool hidden = code < 0x20 || (code >= 0x7f && code <= 0x9f) || category == QChar::Other_Format
                            || category == QChar::Separator_Line || category == QChar::Separator_Paragraph;
        if (hidden)
            shown.append(QChar(0xfffd));
        else
            shown.append(QString::fromUcs4(&code, 1));
    }
    return shown;
}

}  // namespace

QString TerminalContextExecutionError::localizedDescription() const
{
    switch (kind) {
    case Kind::directoryUnavailable:
        return L10n::format(QStringLiteral("learned_command.error.directory_unavailable"), text);
    case Kind::localProfileUnavailable:
        return L10n::format(QStringLiteral("learned_command.error.local_profile_unavailable"), text);
    case Kind::unsafeText:
        return L10n::format(QStringLiteral("learned_command.error.unsafe_text"), printable(text));
    case Kind::sshProfileUnavailable:
        break;
    }
    return L10n::format(QStringLiteral("learned_command.error.ssh_profile_unavailable"), text);
}
